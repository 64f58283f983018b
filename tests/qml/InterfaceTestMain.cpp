#include "InterfaceTestContext.h"
#include "TestEnvironment.h"
#include "TestSupport.h"

#include <QApplication>
#include <QQmlEngine>
#include <QtQuickTest>

// The interface's QML tests (tst_*.qml of this folder): every test file gets a new engine with
// the program's context objects and stand-ins (InterfaceTestContext.h).
class InterfaceTestSetup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* p_engine)
    {
        if (!InterfaceTestContext::publish(p_engine))
            qFatal("the context objects of the interface's tests could not be made");
    }

private:
    TestSupport m_support;
};

int main(int argc, char** argv)
{
    TestEnvironment environment;
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication application(argc, argv);
    InterfaceTestContext::prepareApplication();
    InterfaceTestSetup setup;
    return quick_test_main_with_setup(argc, argv, "interface", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "InterfaceTestMain.moc"
