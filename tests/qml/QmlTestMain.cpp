#include "QmlTestSetup.h"
#include "TestEnvironment.h"
#include "startup/EngineApi.h"
#include "startup/Translations.h"

#include <QApplication>
#include <QFontDatabase>
#include <QQmlEngine>
#include <QtQuickTest>
#include <vector>

// A QML test runner with a QApplication (the charts need one) under the test display. Each test
// executable is built from this file with QUICK_TEST_SOURCE_DIR naming its folder of tst_*.qml.

namespace {
std::vector<QmlTestSetup::EngineHook>& hooks()
{
    static std::vector<QmlTestSetup::EngineHook> list;
    return list;
}
} // namespace

bool QmlTestSetup::addEngineHook(EngineHook p_hook)
{
    hooks().push_back(std::move(p_hook));
    return true;
}

void QmlTestSetup::applicationAvailable()
{
    for (const char* face : {"Black", "Regular", "Bold", "Thin", "Medium", "Light"})
        QFontDatabase::addApplicationFont(
            QStringLiteral(":/qml/fonts/qml/fonts/Roboto-%1.ttf").arg(QLatin1String(face)));
    static Translations::Installed translations = Translations::install(*QCoreApplication::instance());
    EngineApi::registerTypes();
}

void QmlTestSetup::qmlEngineAvailable(QQmlEngine* p_engine)
{
    for (const EngineHook& hook : hooks())
        hook(*p_engine);
}

int main(int argc, char** argv)
{
    TestEnvironment environment;
    qputenv("QT_QUICK_CONTROLS_CONF", ":/qtquickcontrols2.conf");
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication application(argc, argv);
    QmlTestSetup setup;
    return quick_test_main_with_setup(argc, argv, "velmira", QUICK_TEST_SOURCE_DIR, &setup);
}
