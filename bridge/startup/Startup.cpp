#include "startup/Startup.h"

#include "automation/AutomationHook.h"
#include "crashdump/CrashDump.h"
#include "info/ApplicationInfo.h"
#include "logging/LogMgr.h"
#include "logging/MainAppCategory.h"
#include "priority/ProcessPriority.h"
#include "remotedisplay/BrowserGateway.h"
#include "remotedisplay/XvncDisplay.h"
#include "screenshots/AcquisitionMgr.h"
#include "settings/ApplicationSettings.h"
#include "singleinstance/InstanceChannel.h"
#include "startup/EngineApi.h"
#include "startup/QtSingleApplication.h"
#include "startup/RemoteMode.h"
#include "startup/StartupProbe.h"
#include "startup/Translations.h"
#include "termination/TerminationRequest.h"
#include "termination/UnplannedExit.h"

#include <QFontDatabase>
#include <QLocale>
#include <QMessageBox>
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

void startLog()
{
    LogMgr::instance()->init(ApplicationSettings::desktopDir().absolutePath() +
                                 QLatin1String("/VELMIRA/logs"),
                             QStringLiteral("log"));
}

// A start refused because the instance lock has no safe place says why on the screen too: the
// user who started it from a menu sees neither the standard error nor the log.
void showUnsafeLockFolder(QtSingleApplication& p_application, const QString& p_problem)
{
    const Translations::Installed translations = Translations::install(p_application);
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(),
                    QCoreApplication::translate("Startup",
                                                "VELMIRA cannot start: the folder that keeps it from "
                                                "running twice is not safe (%1).")
                        .arg(p_problem),
                    QMessageBox::Ok);
    StartupProbe::watchRefusal(box);
    box.exec();
}

// Qt's xcb platform ends the program with exit() once its X server is gone (the remote display
// killed, a desktop's X server crashed): no quit comes, and nothing that a quit closes would be
// closed. This runs at that exit, before anything is destroyed, and closes what a quit closes
// first: the record in progress gets its summary. The window is lost: the program cannot go on.
void closeAtUnplannedExit(XvncDisplay& p_remoteDisplay, QObject* p_window)
{
    // Xvnc may still be ending when its connection has already broken.
    const QString ending = p_remoteDisplay.ending(1000);
    if (!ending.isEmpty())
        qCCritical(mainapp,
                   "Remote mode : Xvnc, the display of the interface, %s; the program cannot go on "
                   "without it and ends",
                   qUtf8Printable(ending));
    else
        qCCritical(mainapp, "The program is being ended without a quit (its display is gone, or a library "
                            "ended it)");
    if (!QMetaObject::invokeMethod(p_window, "stopRecordBeforeQuit"))
        qCCritical(mainapp, "The window has no stopRecordBeforeQuit: a record in progress is not closed");
    qCInfo(mainapp, "Ended without a quit: start the program again");
}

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

void onTerminationRequest(int p_signal)
{
    static bool quitting = false;
    if (quitting) {
        qCInfo(mainapp, "Termination requested again (signal %d): the quit goes on", p_signal);
        return;
    }
    quitting = true;
    qCInfo(mainapp, "Termination requested (signal %d)", p_signal);
    QCoreApplication::quit();
}

int run(int& p_argc, char** p_argv, const Options& p_options)
{
    // 1. The settings store, before anything else.
    ApplicationSettings* settings = ApplicationSettings::instance();

    // One instance per user, decided before this start changes anything: a refused start leaves
    // remote mode, switched on for the next start, to the start after it. The instance lock needs
    // no application object; the running instance hears of this start once it exists (step 8).
    std::unique_ptr<InstanceChannel> instance =
        InstanceChannel::create(ApplicationSettings::applicationName());
    const InstanceChannel::Claim claim = instance->claim();
    const QString instanceProblem = instance->problem();

    // 2. Remote mode, for this run only.
    std::unique_ptr<BrowserGateway> browserGateway = BrowserGateway::create();
    // The remote display outlives the application object, which is connected to it.
    auto remoteDisplay = std::make_unique<XvncDisplay>();
    const RemoteMode::Plan remotePlan =
        claim == InstanceChannel::Claim::Holder
            ? RemoteMode::settle(*settings, p_argc, *browserGateway, *remoteDisplay)
            : RemoteMode::Plan();

    // 3. Application attributes, before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_UseOpenGLES, true);
    // Where OpenGL is drawn by the processor (Mesa's llvmpipe: no graphics card, a virtual machine),
    // it rasterises on a pool of threads that it wakes for every frame. For the one frame a second
    // this program draws, waking them costs more than drawing on the render thread itself: 3.1 %
    // of a core instead of 3.7 to 3.9 % with the window maximised on a 1920x1080 screen. Graphics
    // drivers ignore the variable; a value set by the user stays.
    if (!qEnvironmentVariableIsSet("LP_NUM_THREADS"))
        qputenv("LP_NUM_THREADS", "0");

    // 4. Crash dumps and priority.
    const bool crashHandler = CrashDump::install();
    const ProcessPriority::Result priority = ProcessPriority::raise();

    // 5. The controls' style comes from the resources.
    qputenv("QT_QUICK_CONTROLS_CONF", ":/qtquickcontrols2.conf");

    // 6. and 7. The application object and its names.
    auto application = std::make_unique<QtSingleApplication>(p_argc, p_argv, std::move(instance));
    QCoreApplication::setApplicationName(ApplicationSettings::applicationName());
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4.99.1741"));
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));

    // 8. One instance per user: a second one hands its message to the first and ends. Where the
    // lock cannot be held safely, no start runs: two could write the same files.
    if (application->isRunning()) {
        if (claim == InstanceChannel::Claim::Unsafe) {
            startLog();
            qCCritical(mainapp, "Not started: no safe place for the instance lock (%s)",
                       qUtf8Printable(instanceProblem));
            showUnsafeLockFolder(*application, instanceProblem);
        } else {
            application->sendMessage(secondInstanceMessage(), secondInstanceTimeout);
        }
        application.reset();
        return -1;
    }

    // 9. Logging.
    startLog();
    qCInfo(mainapp, "Priority : %s", qUtf8Printable(priority.description));
    if (!crashHandler)
        qCInfo(mainapp, "No crash handler installed");
    // What a remote run killed outright left in the temporary folder.
    BrowserGateway::removeLeftovers();
    RemoteMode::serve(remotePlan, *browserGateway);
    ApplicationInfo::instance()->setRemoteDisplay(!remotePlan.vncSocket.isEmpty());
    // A request of the system to end (log-out, shut-down) quits like the user would.
    TerminationRequest::install(application.get(), &onTerminationRequest);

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
        QObject* window = engine->rootObjects().constFirst();
        UnplannedExit::arm([&remoteDisplay, window] { closeAtUnplannedExit(*remoteDisplay, window); });
        result = application->exec();
        UnplannedExit::disarm();
        qCInfo(mainapp, "Event loop ended (exit code %d)", result);
    }

    // 17. Tear-down; the service objects outlive this function. The browsers go first, before
    // the VNC server they are connected to.
    // A request that comes meanwhile is logged between the steps; no event loop reads it now.
    TerminationRequest::deliverPending();
    browserGateway.reset();
    TerminationRequest::deliverPending();
    engine.reset();
    translations.qt.reset();
    translations.program.reset();
    application.reset();
    TerminationRequest::deliverPending();
    remoteDisplay.reset();
    TerminationRequest::deliverPending();
    return result;
}

} // namespace Startup
