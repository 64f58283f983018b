#pragma once

#include <QObject>
#include <QString>

class QQmlEngine;

// The context objects of the program, as the interface's tests give them to a QML engine: the
// real settings store, application information, update, record and screenshot managers (cheap,
// and isolated by the test environment), and a QML stand-in from tests/qml/standins/<name>.qml
// for each object that is expensive here (the measurement and device facades, which open capture
// devices). Also "TestSupport" (TestSupport.h), and "ChartFeed" (ChartFeed.h) to fill the real
// chart model that the measurement facade's stand-in holds as realTimeModel.
namespace InterfaceTestContext {

// The context properties that stand-ins take; the others are the real objects.
QStringList standInNames();

// The application's name, version and organisation, as the program's start-up gives them.
void nameApplication();
// For test programs with a main of their own: what the program's start-up does before the first
// document is loaded, as far as the interface sees it (the names above, the French catalogues
// and locale, the program's QML types). Call once, after the application object exists.
void prepareApplication();

// Sets the context properties on the engine's root context. The stand-ins are created by the
// engine, owned by it, and report their load errors as test failures (false).
bool publish(QQmlEngine* p_engine);

// The stand-in published under the name on this engine, or null.
QObject* standIn(QQmlEngine* p_engine, const QString& p_name);

} // namespace InterfaceTestContext
