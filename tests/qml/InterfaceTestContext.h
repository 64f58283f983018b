#pragma once

#include <QObject>
#include <QString>

class QQmlEngine;

// The context objects of the program, as the interface's tests give them to a QML engine: the
// real settings store, application information, update manager and record manager (cheap, and
// isolated by the test environment), and a QML stand-in from tests/qml/standins/<name>.qml for
// each object that is expensive here (the measurement and device facades, which open capture
// devices) or not built yet. Also "TestSupport" (TestSupport.h).
namespace InterfaceTestContext {

// The context properties that stand-ins take; the others are the real objects.
QStringList standInNames();

// What the program's start-up does before the first document is loaded, as far as the
// interface sees it: application name and version, the French catalogues and locale, the
// program's QML types. Call once, after the application object exists.
void prepareApplication();

// Sets the context properties on the engine's root context. The stand-ins are created by the
// engine, owned by it, and report their load errors as test failures (false).
bool publish(QQmlEngine* p_engine);

// The stand-in published under the name on this engine, or null.
QObject* standIn(QQmlEngine* p_engine, const QString& p_name);

} // namespace InterfaceTestContext
