// The dialog in which the user picks a maker's calibration file (CalibrationFileDialog in QML), in
// a window of its own as the Settings page holds it, on the platform the test runs on: the test
// display, and (a second run) Qt's VNC platform of remote mode. The dialog is driven as a user
// does: a path typed, its buttons pressed.
#include "FileDialogDriver.h"
#include "TestEnvironment.h"
#include "startup/EngineApi.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <memory>

class TestCalibrationFileDialog : public QObject
{
    Q_OBJECT

private:
    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_window;
    QObject* m_dialog = nullptr;

    static QString home() { return QDir::homePath(); }

    // A file of the home folder with the text, at the path below it.
    static QString homeFile(const QString& p_relativePath)
    {
        const QString path = home() + QLatin1Char('/') + p_relativePath;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("\"Sens Factor =-1.23dB, SERNO: 7001234\"\n") <= 0)
            return QString();
        return path;
    }

    // The share of the dialog's pixels that the screen shows where the dialog is: what reaches the
    // user (on the VNC platform, what the browser gets).
    static double shownOnScreen(QFileDialog& p_dialog)
    {
        const QRect area = p_dialog.geometry();
        const QImage onScreen = QGuiApplication::primaryScreen()
                                    ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                    .toImage()
                                    .convertToFormat(QImage::Format_RGB32);
        const QImage drawn = p_dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (onScreen.size() != drawn.size())
            return 0;
        qint64 same = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x)
                same += onScreen.pixel(x, y) == drawn.pixel(x, y);
        }
        return double(same) / (double(drawn.width()) * drawn.height());
    }

    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(m_window.get()); }

    // Opens the dialog and waits until it is on the screen.
    QFileDialog* open()
    {
        QMetaObject::invokeMethod(m_dialog, "open");
        QFileDialog* dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = FileDialogDriver::shown()) != nullptr; }, 10000))
            return nullptr;
        return QTest::qWaitForWindowExposed(dialog) ? dialog : nullptr;
    }

private slots:
    void initTestCase()
    {
        EngineApi::registerTypes();
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick 2.15\nimport QtQuick.Window 2.15\nimport EngineAPI 1.0\n"
                          "Window { width: 800; height: 500; visible: true; color: \"#303030\"\n"
                          "  Item { anchors.fill: parent\n"
                          "    CalibrationFileDialog { objectName: \"fileDialog\"\n"
                          "      title: \"Please select 7001234.txt file : \" } } }",
                          QUrl(QStringLiteral("qrc:/tst_calibrationfiledialog.qml")));
        m_window.reset(component.create());
        QVERIFY2(window(), qPrintable(component.errorString()));
        m_dialog = m_window->findChild<QObject*>(QStringLiteral("fileDialog"));
        QVERIFY(m_dialog);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }

    void cleanup()
    {
        // A test that failed half-way leaves no dialog for the next.
        if (QFileDialog* dialog = FileDialogDriver::shown())
            dialog->reject();
        QTRY_VERIFY(!m_dialog->property("visible").toBool());
    }

    void cleanupTestCase() { m_window.reset(); }

    // What the user sees: the title given, the home folder, one existing file to open, no side bar;
    // the dialog stays above the program's window and takes its input while open.
    void showsTheHomeFolderWithoutSideBar()
    {
        QSignalSpy visibleChanged(m_dialog, SIGNAL(visibleChanged()));
        QFileDialog* dialog = open();
        QVERIFY(dialog);
        QVERIFY(m_dialog->property("visible").toBool());
        QCOMPARE(visibleChanged.count(), 1);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Please select 7001234.txt file : "));
        QCOMPARE(dialog->directory().absolutePath(), home());
        QVERIFY(home() != QDir::currentPath());
        QCOMPARE(FileDialogDriver::fileModeName(*dialog), QStringLiteral("ExistingFile"));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
        QVERIFY(!FileDialogDriver::sideBarVisible(*dialog));
        QCOMPARE(dialog->windowHandle()->transientParent(), window());
        QCOMPARE(QGuiApplication::modalWindow(), dialog->windowHandle());

        // On the screen, above the window (the cursor in the name field may blink meanwhile).
        QTRY_VERIFY2(shownOnScreen(*dialog) > 0.95, qPrintable(QString::number(shownOnScreen(*dialog))));

        QDir().mkpath(SCREENSHOT_DIR);
        const QString platform = QGuiApplication::platformName();
        QVERIFY(dialog->grab().save(SCREENSHOT_DIR "/calibration-file-dialog-" + platform + ".png"));
        // The screen as the user sees it: on the VNC platform, what the browser shows.
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(
            SCREENSHOT_DIR "/calibration-file-dialog-screen-" + platform + ".png"));
    }

    // The event loop runs on while the dialog is open: the measurement's timers keep firing.
    void openReturnsAtOnce()
    {
        QVERIFY(open());
        QTimer timer;
        QSignalSpy fired(&timer, &QTimer::timeout);
        timer.start(10);
        QTRY_VERIFY(fired.count() >= 3);
        QVERIFY(FileDialogDriver::shown());
    }

    void choosingAFileGivesItsUrl_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::newRow("in the home folder") << QStringLiteral("7001234.txt");
        QTest::newRow("space and percent") << QStringLiteral("Mic 100%/7001234.txt");
        QTest::newRow("signs of a URL") << QStringLiteral("a#b?c/7001234 %41.txt");
    }

    void choosingAFileGivesItsUrl()
    {
        QFETCH(QString, relativePath);
        const QString path = homeFile(relativePath);
        QVERIFY(!path.isEmpty());
        QSignalSpy accepted(m_dialog, SIGNAL(accepted(QUrl)));
        QSignalSpy rejected(m_dialog, SIGNAL(rejected()));
        QFileDialog* dialog = open();
        QVERIFY(dialog);
        // Typed from the folder the dialog opened in.
        QVERIFY(FileDialogDriver::choose(*dialog, relativePath));
        QTRY_COMPARE(accepted.count(), 1);
        const QUrl url = accepted.first().first().toUrl();
        QCOMPARE(url, QUrl::fromLocalFile(path));
        QCOMPARE(url.toLocalFile(), path);
        QCOMPARE(rejected.count(), 0);
        QVERIFY(!m_dialog->property("visible").toBool());
        QVERIFY(!FileDialogDriver::shown());
    }

    // A folder typed opens it; a file that is not there cannot be taken.
    void onlyAnExistingFileIsTaken()
    {
        QSignalSpy accepted(m_dialog, SIGNAL(accepted(QUrl)));
        QFileDialog* dialog = open();
        QVERIFY(dialog);
        QVERIFY(FileDialogDriver::choose(*dialog, QStringLiteral("/usr/share")));
        QTRY_COMPARE(dialog->directory().absolutePath(), QStringLiteral("/usr/share"));
        QVERIFY(dialog->isVisible());
        QVERIFY(!FileDialogDriver::sideBarVisible(*dialog));
        QFileDialog* sameDialog = FileDialogDriver::shown();
        QCOMPARE(sameDialog, dialog);
        // A file that is not there cannot be opened.
        QVERIFY(FileDialogDriver::type(*dialog, QStringLiteral("/usr/share/not-there.txt")));
        QVERIFY(!FileDialogDriver::accept(*dialog));
        QVERIFY(dialog->isVisible());
        QCOMPARE(accepted.count(), 0);
    }

    void cancellingRejects_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << QStringLiteral("cancel");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("window closed") << QStringLiteral("close");
    }

    void cancellingRejects()
    {
        QFETCH(QString, how);
        QSignalSpy accepted(m_dialog, SIGNAL(accepted(QUrl)));
        QSignalSpy rejected(m_dialog, SIGNAL(rejected()));
        QFileDialog* dialog = open();
        QVERIFY(dialog);
        if (how == QLatin1String("cancel"))
            QVERIFY(FileDialogDriver::cancel(*dialog));
        else if (how == QLatin1String("escape"))
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
        else
            QVERIFY(dialog->windowHandle()->close());
        QTRY_COMPARE(rejected.count(), 1);
        QCOMPARE(accepted.count(), 0);
        QVERIFY(!m_dialog->property("visible").toBool());
        QVERIFY(!FileDialogDriver::shown());
    }

    // Every opening starts in the home folder again, with nothing typed before.
    void opensAgainInTheHomeFolder()
    {
        QFileDialog* dialog = open();
        QVERIFY(dialog);
        QVERIFY(FileDialogDriver::choose(*dialog, QStringLiteral("/usr/share")));
        QTRY_COMPARE(dialog->directory().absolutePath(), QStringLiteral("/usr/share"));
        QVERIFY(FileDialogDriver::type(*dialog, QStringLiteral("doc")));
        QVERIFY(FileDialogDriver::cancel(*dialog));
        QTRY_VERIFY(!FileDialogDriver::shown());

        dialog = open();
        QVERIFY(dialog);
        QCOMPARE(dialog->directory().absolutePath(), home());
        QVERIFY(!FileDialogDriver::sideBarVisible(*dialog));
        QCOMPARE(FileDialogDriver::typedName(*dialog), QString());
    }

    // A second opening while it is open keeps the one dialog.
    void openWhileOpenKeepsOneDialog()
    {
        QFileDialog* dialog = open();
        QVERIFY(dialog);
        QMetaObject::invokeMethod(m_dialog, "open");
        QCoreApplication::processEvents();
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            count += qobject_cast<QFileDialog*>(widget) && widget->isVisible();
        QCOMPARE(count, 1);
        QCOMPARE(FileDialogDriver::shown(), dialog);
    }

    // The page goes (the window closes) while the dialog is open: the dialog goes with it and
    // answers no one.
    void goesWithItsOwner()
    {
        QQmlComponent component(&m_engine);
        component.setData("import QtQml 2.15\nimport EngineAPI 1.0\nCalibrationFileDialog { title: \"t\" }",
                          QUrl(QStringLiteral("qrc:/owner.qml")));
        std::unique_ptr<QObject> owned(component.create());
        QVERIFY2(owned, qPrintable(component.errorString()));
        QSignalSpy accepted(owned.get(), SIGNAL(accepted(QUrl)));
        QSignalSpy rejected(owned.get(), SIGNAL(rejected()));
        QMetaObject::invokeMethod(owned.get(), "open");
        QPointer<QFileDialog> dialog;
        QTRY_VERIFY((dialog = FileDialogDriver::shown()) != nullptr);
        owned.reset();
        QVERIFY(!dialog || !dialog->isVisible());
        QTRY_VERIFY(!dialog);
        QCOMPARE(accepted.count() + rejected.count(), 0);
        QVERIFY(!QGuiApplication::modalWindow());
    }
};

VELMIRA_TEST_MAIN_IMPL(QApplication, TestCalibrationFileDialog)
#include "tst_calibrationfiledialog.moc"
