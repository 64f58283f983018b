#include "startup/Startup.h"

#include "automation/AutomationHook.h"
#include "crashdump/CrashDump.h"
#include "info/ApplicationInfo.h"
#include "logging/LogMgr.h"
#include "logging/MainAppCategory.h"
#include "priority/ProcessPriority.h"
#include "remotedisplay/BrowserGateway.h"
#include "screenshots/AcquisitionMgr.h"
#include "settings/ApplicationSettings.h"
#include "startup/EngineApi.h"
#include "startup/QtSingleApplication.h"
#include "startup/RemoteMode.h"
#include "startup/StartupProbe.h"
#include "startup/Translations.h"
#include "termination/TerminationRequest.h"

#include <QFontDatabase>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QWindow>
#include <memory>

namespace Startup {

namespace {
const char* const fonts[] = {
    ":/qml/fonts/qml/fonts/Roboto-Black.ttf",  ":/qml/fonts/qml/fonts/Roboto-Regular.ttf",
    ":/qml/fonts/qml/fonts/Roboto-Bold.ttf",   ":/qml/fonts/qml/fonts/Roboto-Thin.ttf",
    ":/qml/fonts/qml/fonts/Roboto-Medium.ttf",
};

QStringList loadedCatalogues(const Translations::Installed& p_translations)
{
    QStringList files;
    for (const QTranslator* translator : {p_translations.program.get(), p_translations.qt.get()}) {
        if (translator)
            files << translator->filePath();
    }
    return files;
}
} // namespace

QString secondInstanceMessage()
{
    const QString message = QLatin1String("An instance of ") + QCoreApplication::applicationName() +
                            QLatin1String(" is already running !");
    return QCoreApplication::translate("QCoreApplication", message.toUtf8().constData());
}

int run(int& p_argc, char** p_argv, const Options& p_options)
{
    // 1. The settings store, before anything else.
    ApplicationSettings* settings = ApplicationSettings::instance();

    // 2. Remote mode, for this run only.
    std::unique_ptr<BrowserGateway> browserGateway = BrowserGateway::create();
    const RemoteMode::Plan remotePlan = RemoteMode::settle(*settings, p_argc, *browserGateway);

    // 3. Application attributes, before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_UseOpenGLES, true);

    // 4. Crash dumps and priority.
    const bool crashHandler = CrashDump::install();
    const ProcessPriority::Result priority = ProcessPriority::raise();

    // 5. The controls' style comes from the resources.
    qputenv("QT_QUICK_CONTROLS_CONF", ":/qtquickcontrols2.conf");

    // 6. and 7. The application object and its names.
    auto application = std::make_unique<QtSingleApplication>(p_argc, p_argv);
    QCoreApplication::setApplicationName(ApplicationSettings::applicationName());
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4.99.1741"));
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));

    // 8. One instance per user: a second one hands its message to the first and ends.
    if (application->isRunning()) {
        application->sendMessage(secondInstanceMessage(), secondInstanceTimeout);
        application.reset();
        return -1;
    }

    // 9. Logging.
    LogMgr::instance()->init(ApplicationSettings::desktopDir().absolutePath() +
                                 QLatin1String("/VELMIRA/logs"),
                             QStringLiteral("log"));
    qCInfo(mainapp, "Priority : %s", qUtf8Printable(priority.description));
    if (!crashHandler)
        qCInfo(mainapp, "No crash handler installed");
    RemoteMode::serve(remotePlan, *browserGateway);
    // A request of the system to end (log-out, shut-down) quits like the user would.
    TerminationRequest::install(application.get(), [](int p_signal) {
        qCInfo(mainapp, "Termination requested (signal %d)", p_signal);
        QCoreApplication::quit();
    });

    // 10. Fonts.
    for (const char* font : fonts)
        QFontDatabase::addApplicationFont(QString::fromLatin1(font));

    // 11. Locale and catalogues.
    Translations::Installed translations = Translations::install(*application);
    for (const QString& file : loadedCatalogues(translations))
        qCInfo(mainapp, "Catalogue loaded : %s", qUtf8Printable(file));

    // 12. Types for QML.
    EngineApi::registerTypes();

    // 13. The engine and its context objects.
    auto engine = std::make_unique<QQmlApplicationEngine>();
    EngineApi::publishContextObjects(*engine, QLocale(translations.localeName));

    // 14. Ready notifications once the main window exists.
    QObject::connect(engine.get(), &QQmlApplicationEngine::objectCreated, AcquisitionMgr::instance(),
                     &AcquisitionMgr::onReady);
    QObject::connect(engine.get(), &QQmlApplicationEngine::objectCreated, ApplicationInfo::instance(),
                     &ApplicationInfo::onReady);
    StartupProbe::attachIfRequested(*application, *engine, loadedCatalogues(translations));
    AutomationHook::attachIfRequested(*engine);

    // 15. The main window.
    engine->load(p_options.rootDocument);

    // 16. The event loop.
    int result = -1;
    if (engine->rootObjects().isEmpty()) {
        qCCritical(mainapp, "The main window could not be created");
    } else {
        RemoteMode::fitWindow(remotePlan, qobject_cast<QWindow*>(engine->rootObjects().constFirst()));
        QObject::connect(application.get(), SIGNAL(messageReceived(QString)), ApplicationInfo::instance(),
                         SLOT(handleMessage(QString)));
        result = application->exec();
        qCInfo(mainapp, "Event loop ended (exit code %d)", result);
    }

    // 17. Tear-down; the service objects outlive this function. The browsers go first, before
    // the VNC server they are connected to.
    browserGateway.reset();
    engine.reset();
    translations.qt.reset();
    translations.program.reset();
    application.reset();
    return result;
}

} // namespace Startup
