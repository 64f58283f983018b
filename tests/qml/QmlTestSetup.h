#pragma once

#include <QObject>
#include <functional>

class QQmlEngine;

// The set-up shared by the QML tests (QtQuickTest): the program's resources, style, fonts,
// catalogues and QML types are in place before the first test file is loaded, as they are in the
// program. The documents of the resources are imported with
//     import "qrc:/qml/qml"
// A test that needs context objects (the program's own or stand-ins) adds an engine hook:
//     static const bool hooked = QmlTestSetup::addEngineHook([](QQmlEngine& p_engine) { ... });
class QmlTestSetup : public QObject
{
    Q_OBJECT

public:
    using EngineHook = std::function<void(QQmlEngine&)>;
    // Runs for the engine of every test file, in the order added. Returns true (for static use).
    static bool addEngineHook(EngineHook p_hook);

public slots:
    void applicationAvailable();
    void qmlEngineAvailable(QQmlEngine* p_engine);
};
