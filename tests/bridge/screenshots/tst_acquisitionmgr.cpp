// Screenshots on the test display (Xvfb, which scripts/test.sh starts): the primary screen before
// any window exists, then a small QML window of known colours.
#include "FileSystemFaults.h"
#include "TestEnvironment.h"
#include "screenshots/AcquisitionMgr.h"

#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// 320 x 200: a red quarter at the top left on a green window.
const QByteArray windowQml = "import QtQuick 2.15\n"
                             "import QtQuick.Window 2.15\n"
                             "Window {\n"
                             "    width: 320; height: 200; visible: true; color: \"#00ff00\"\n"
                             "    Rectangle { width: 160; height: 100; color: \"#ff0000\" }\n"
                             "}\n";

const QByteArray otherWindowQml = "import QtQuick 2.15\n"
                                  "import QtQuick.Window 2.15\n"
                                  "Window { width: 100; height: 50; visible: true; color: \"#0000ff\" }\n";

// The engine's first window, shown.
QQuickWindow* shownWindow(QQmlApplicationEngine& p_engine)
{
    if (p_engine.rootObjects().isEmpty())
        return nullptr;
    auto* window = qobject_cast<QQuickWindow*>(p_engine.rootObjects().first());
    return window && QTest::qWaitForWindowExposed(window) ? window : nullptr;
}

} // namespace

class TestAcquisitionMgr : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;

private slots:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        if (!QGuiApplication::primaryScreen())
            QFAIL("no screen: ./scripts/test.sh starts a test display");
    }

    void singleton() { QCOMPARE(AcquisitionMgr::instance(), AcquisitionMgr::instance()); }

    // Before the main window exists: the whole primary screen, with what other windows show.
    void primaryScreenWithoutEngine()
    {
        QQuickWindow other;
        other.setColor(QColor(0, 0, 255));
        other.setGeometry(100, 120, 200, 150);
        QSignalSpy shown(&other, &QQuickWindow::frameSwapped);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QTRY_VERIFY(shown.count() > 0);

        AcquisitionMgr manager;
        QSignalSpy taken(&manager, &AcquisitionMgr::screenshotTaken);
        QSignalSpy errors(&manager, &AcquisitionMgr::error);
        const QString path = folder.filePath("screen.png");
        manager.takeScreenshot(path);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(taken.count(), 1);
        QCOMPARE(taken.at(0).at(0).toString(), path);
        QScreen* screen = QGuiApplication::primaryScreen();
        const QImage image(path);
        QCOMPARE(image.size(), screen->geometry().size() * screen->devicePixelRatio());
        const QPoint inside = other.geometry().center() - screen->geometry().topLeft();
        QCOMPARE(image.pixelColor(inside * screen->devicePixelRatio()), QColor(0, 0, 255));
    }

    // One file and one screenshotTaken per call, holding the window at its size.
    void windowOfTheEngine()
    {
        AcquisitionMgr manager;
        QQmlApplicationEngine engine;
        connect(&engine, &QQmlApplicationEngine::objectCreated, &manager, &AcquisitionMgr::onReady);
        engine.loadData(windowQml);
        QQuickWindow* window = shownWindow(engine);
        QVERIFY(window);

        // A second engine reporting later changes nothing.
        QQmlApplicationEngine other;
        connect(&other, &QQmlApplicationEngine::objectCreated, &manager, &AcquisitionMgr::onReady);
        other.loadData(otherWindowQml);
        QVERIFY(shownWindow(other));

        QSignalSpy taken(&manager, &AcquisitionMgr::screenshotTaken);
        QSignalSpy errors(&manager, &AcquisitionMgr::error);
        const QString path = folder.filePath("window.png");
        manager.takeScreenshot(path);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(taken.count(), 1);
        QCOMPARE(taken.at(0).at(0).toString(), path);

        const QImage image(path);
        const qreal ratio = window->effectiveDevicePixelRatio();
        QCOMPARE(image.size(), QSize(320, 200) * ratio);
        QCOMPARE(image.pixelColor(QPoint(10, 10) * ratio), QColor(255, 0, 0));
        QCOMPARE(image.pixelColor(QPoint(300, 180) * ratio), QColor(0, 255, 0));
        QCOMPARE(image.pixelColor(QPoint(170, 50) * ratio), QColor(0, 255, 0));
    }

    void failedSave_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing folder") << "missing/screenshot.png";
        QTest::newRow("unknown format") << "screenshot.nosuchformat";
    }

    // The error text names the path in the system's separators; nothing is reported as taken.
    void failedSave()
    {
        QFETCH(QString, name);
        AcquisitionMgr manager;
        QQmlApplicationEngine engine;
        connect(&engine, &QQmlApplicationEngine::objectCreated, &manager, &AcquisitionMgr::onReady);
        engine.loadData(windowQml);
        QVERIFY(shownWindow(engine));

        QSignalSpy taken(&manager, &AcquisitionMgr::screenshotTaken);
        QSignalSpy errors(&manager, &AcquisitionMgr::error);
        const QString path = folder.filePath(name);
        manager.takeScreenshot(path);
        QCOMPARE(taken.count(), 0);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(),
                 QString("The image could not be saved to \"%1\".").arg(QDir::toNativeSeparators(path)));
        QVERIFY(!QFile::exists(path));
    }

    void fullDisk_data()
    {
        QTest::addColumn<int>("percentLeft");
        QTest::newRow("no byte left") << 0;
        QTest::newRow("room for half of the image") << 50;
        QTest::newRow("one byte short") << -1;
    }

    // On a full disk the PNG cannot be written whole: the error, nothing reported as taken, and no
    // file at all (neither a cut one nor a temporary one beside it).
    void fullDisk()
    {
        QFETCH(int, percentLeft);
        AcquisitionMgr manager;
        QQmlApplicationEngine engine;
        connect(&engine, &QQmlApplicationEngine::objectCreated, &manager, &AcquisitionMgr::onReady);
        engine.loadData(windowQml);
        QQuickWindow* window = shownWindow(engine);
        QVERIFY(window);
        const QDir dir(folder.filePath(QString("full-%1").arg(QTest::currentDataTag())));
        QVERIFY(dir.mkpath("."));

        // The same window saved while the disk has room gives the size of the image.
        QSignalSpy taken(&manager, &AcquisitionMgr::screenshotTaken);
        QSignalSpy errors(&manager, &AcquisitionMgr::error);
        const QString roomy = dir.filePath("roomy.png");
        manager.takeScreenshot(roomy);
        QCOMPARE(taken.count(), 1);
        const qint64 size = QFileInfo(roomy).size();
        QVERIFY(size > 100);
        QVERIFY(QFile::remove(roomy));

        const QString path = dir.filePath("full.png");
        {
            const FileSizeLimit fullDisk(percentLeft < 0 ? size - 1 : size * percentLeft / 100);
            QVERIFY(fullDisk.isActive());
            manager.takeScreenshot(path);
        }
        QCOMPARE(taken.count(), 1);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(),
                 QString("The image could not be saved to \"%1\".").arg(QDir::toNativeSeparators(path)));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());

        // With room again the same path is written whole.
        manager.takeScreenshot(path);
        QCOMPARE(taken.count(), 2);
        QCOMPARE(QImage(path).size(), QSize(320, 200) * window->effectiveDevicePixelRatio());
    }
};

VELMIRA_TEST_GUI_MAIN(TestAcquisitionMgr)
#include "tst_acquisitionmgr.moc"
