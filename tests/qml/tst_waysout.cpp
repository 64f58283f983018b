#include "InterfaceTestContext.h"
#include "TestEnvironment.h"
#include "TestSupport.h"
#include "records/DataMusicRecordMgr.h"
#include "settings/ApplicationSettings.h"
#include "startup/Startup.h"
#include "termination/TerminationRequest.h"
#include "update/UpdateMgr.h"

#include <QApplication>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <functional>
#include <memory>
#include <unistd.h>

// Every way out of the program closes a running record with its summary. Qt announces the end
// of the event loop (aboutToQuit) once per process, so each way out is run by a process of its
// own: ctest runs one test function per process.
#define ONE_WAY_OUT_PER_PROCESS()                                                                            \
    if (s_quitDone)                                                                                          \
    QSKIP("one way out per process: run this test function on its own")
class TestWaysOut : public QObject
{
    Q_OBJECT

private:
    static inline bool s_quitDone = false;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QObject* m_audio = nullptr;
    QString m_recordFile;

    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(m_engine->rootObjects().value(0)); }

    QObject* find(const char* p_objectName) const
    {
        return window()->findChild<QObject*>(QLatin1String(p_objectName));
    }

    QByteArray recordText() const
    {
        QFile file(m_recordFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The program's window over the context objects, with a concert being recorded. The stand-in
    // facade has no record manager behind it: the test does what the facade does with
    // audioRecording.
    void openWindowRecording()
    {
        m_engine = std::make_unique<QQmlApplicationEngine>();
        QVERIFY(InterfaceTestContext::publish(m_engine.get()));
        m_audio = InterfaceTestContext::standIn(m_engine.get(), QStringLiteral("QMLAudio"));
        QVERIFY(m_audio);
        connect(m_audio, SIGNAL(audioRecordingChanged()), this, SLOT(onAudioRecordingChanged()));
        m_engine->load(QUrl(QStringLiteral("qrc:/qml/qml/main_windows.qml")));
        QVERIFY(window());
        QVERIFY(QTest::qWaitForWindowExposed(window()));

        DataMusicRecordMgr* records = DataMusicRecordMgr::instance();
        records->setBaseDir(ApplicationSettings::desktopDir());
        records->setEventName(QStringLiteral("Bal"));
        QVERIFY(m_audio->setProperty("recordMode", 0)); // a concert: records at once
        QVERIFY(m_audio->property("audioRecording").toBool());
        QVERIFY(records->isRecordFileOpen());
        m_recordFile = records->recordFileName();
        QVERIFY(!recordText().isEmpty());
        QVERIFY2(!recordText().contains("NbLignes"), "no summary while recording");
    }

    // Runs the application's event loop until the program quits by the given way out.
    void quitBy(const std::function<void()>& p_wayOut)
    {
        openWindowRecording();
        if (QTest::currentTestFailed())
            return;
        s_quitDone = true;
        QTimer::singleShot(0, this, p_wayOut);
        // A program that does not quit fails here instead of hanging.
        QTimer::singleShot(20000, this, [] { QCoreApplication::exit(99); });
        QCOMPARE(QCoreApplication::exec(), 0);

        QCOMPARE(m_audio->property("recordMode").toInt(), -1);
        QVERIFY(!m_audio->property("audioRecording").toBool());
        QVERIFY(!DataMusicRecordMgr::instance()->isRecordFileOpen());
        QVERIFY2(recordText().contains("NbLignes"), recordText().constData());
    }

public slots:
    // The facade starts and stops the record manager's record with audioRecording.
    void onAudioRecordingChanged()
    {
        if (m_audio->property("audioRecording").toBool())
            DataMusicRecordMgr::instance()->startRecord();
        else
            DataMusicRecordMgr::instance()->stopRecord();
    }

private slots:
    void initTestCase() { InterfaceTestContext::prepareApplication(); }

    void quitDialog()
    {
        ONE_WAY_OUT_PER_PROCESS();
        quitBy([this] {
            QObject* dialog = find("quitDialog");
            QVERIFY(dialog);
            QMetaObject::invokeMethod(dialog, "open");
            QMetaObject::invokeMethod(dialog, "accept");
        });
    }

    void windowClosed()
    {
        ONE_WAY_OUT_PER_PROCESS();
        quitBy([this] { window()->close(); });
    }

    // Yes in the update prompt starts the updater, which quits the program.
    void updateQuits()
    {
        ONE_WAY_OUT_PER_PROCESS();
        quitBy([this] {
            UpdateMgr::instance()->setUpdateAvailable(true);
            QObject* dialog = find("updateDialog");
            QVERIFY(dialog);
            QVERIFY(dialog->property("visible").toBool());
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QTRY_COMPARE(TestSupport::instance()->updaterRunCount(), 1);
    }

    // The system asks the program to end twice (timeout(1) and service managers signal the
    // process and then its group): the quit goes on to the summary.
    void terminationSignals()
    {
        ONE_WAY_OUT_PER_PROCESS();
        QVERIFY(TerminationRequest::install(qApp, &Startup::onTerminationRequest));
        quitBy([] {
            // A signal a process sends itself is delivered before kill() returns: two deliveries.
            ::kill(::getpid(), SIGTERM);
            ::kill(::getpid(), SIGTERM);
        });
    }

    void cleanupTestCase() { m_engine.reset(); }
};

int main(int argc, char** argv)
{
    TestEnvironment environment;
    qputenv("QT_QUICK_CONTROLS_CONF", ":/qtquickcontrols2.conf");
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication application(argc, argv);
    TestSupport support;
    TestWaysOut test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_waysout.moc"
