/*
 * Implements the helpers that QML tests reach through the TestSupport context object: file and
 * image utilities, grabs of windows, dialogs and the screen, and access to settings, the clipboard
 * and the fake installation. The constructor makes the object the process-wide instance and the
 * desktop's handler for mailto and http URLs. openUrl collects those URLs until takeOpenedUrls
 * drains them, and the destructor undoes both. Warnings are gathered through file-level statics by
 * a message handler, so recordWarnings must be called again after anything else installs a
 * handler.
 */
#include "TestSupport.h"

#include "FakeInstallation.h"
#include "FileDialogDriver.h"
#include "FileSystemFaults.h"
#include "TestEnvironment.h"
#include "XPlacement.h"
#include "info/ApplicationInfo.h"
#include "settings/ApplicationSettings.h"
#include "update/UpdateMgr.h"

#include <QClipboard>
#include <QColor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QQuickView>
#include <QQuickWindow>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>

namespace {
// Set by the latest constructor and cleared by any destructor; with two objects alive, destroying
// either one clears it.
TestSupport* s_instance = nullptr;
// The handler that was active before recordMessage; every message is still handed on to it.
QtMessageHandler s_previousHandler = nullptr;
QStringList s_warnings;

// The visible application window (not the test's own view, nor the audience display).
QQuickWindow* applicationWindow()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        auto* quickWindow = qobject_cast<QQuickWindow*>(window);
        // Skips hidden windows, windows that are not Quick windows, and the QQuickView in which
        // QtQuickTest shows the test; the first remaining top-level window in Qt's list wins.
        if (!quickWindow || !quickWindow->isVisible() || qobject_cast<QQuickView*>(window))
            continue;
        // The audience display is a window of its own; the pages are in the main window.
        if (quickWindow->objectName() == QLatin1String("measurementWidget"))
            continue;
        return quickWindow;
    }
    return nullptr;
}

void recordMessage(QtMsgType p_type, const QMessageLogContext& p_context, const QString& p_message)
{
    // Only warnings are kept; debug, info, critical and fatal messages are just handed on.
    if (p_type == QtWarningMsg)
        s_warnings.append(p_message);
    if (s_previousHandler)
        s_previousHandler(p_type, p_context, p_message);
}
} // namespace

TestSupport::TestSupport(QObject* p_parent)
    : QObject(p_parent), m_installation(std::make_unique<FakeInstallation>())
{
    s_instance = this;
    UpdateMgr::setToolFolderForTesting(m_installation->folder());
    // The slot is looked up by name, so openUrl must stay a slot that takes a QUrl.
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
}

TestSupport::~TestSupport()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    s_instance = nullptr;
}

QVariantMap TestSupport::nativePlacement(QObject* p_window) const
{
    auto* window = qobject_cast<QWindow*>(p_window);
    // Off the xcb platform there is no X window to ask, so the map holds only valid set to false.
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return {{QStringLiteral("valid"), false}};
    const XPlacement::Placement placement = XPlacement::of(window->winId());
    return {{QStringLiteral("valid"), placement.valid},
            {QStringLiteral("screen"), placement.screen},
            {QStringLiteral("x"), placement.x},
            {QStringLiteral("y"), placement.y},
            {QStringLiteral("width"), placement.width},
            {QStringLiteral("height"), placement.height},
            {QStringLiteral("viewable"), placement.viewable}};
}

TestSupport* TestSupport::instance()
{
    return s_instance;
}

void TestSupport::recordWarnings()
{
    const QtMessageHandler previous = qInstallMessageHandler(&recordMessage);
    // Without this check, a second call would store recordMessage as its own previous handler and
    // pass each message to itself without end.
    if (previous != &recordMessage)
        s_previousHandler = previous;
    s_warnings.clear();
}

QString TestSupport::newFolder()
{
    // The counter keeps names unique for this object: the first call gives "<root>/folder 1", the
    // next "<root>/folder 2". mkpath also succeeds on a folder that already exists.
    const QString path = TestEnvironment::root() + QStringLiteral("/folder %1").arg(++m_folderCount);
    QDir().mkpath(path);
    return path;
}

bool TestSupport::writeFile(const QString& p_path, const QString& p_text)
{
    QDir().mkpath(QFileInfo(p_path).absolutePath());
    QFile file(p_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = p_text.toUtf8();
    // A short write counts as a failure; success needs every UTF-8 byte written.
    return file.write(bytes) == bytes.size();
}

bool TestSupport::copyFile(const QString& p_from, const QString& p_to)
{
    QDir().mkpath(QFileInfo(p_to).absolutePath());
    // QFile::copy does not overwrite, so any old target is removed first.
    QFile::remove(p_to);
    return QFile::copy(p_from, p_to);
}

QString TestSupport::readFile(const QString& p_path) const
{
    QFile file(p_path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void TestSupport::clearFolder(const QString& p_folder)
{
    QDir folder(p_folder);
    // Hidden files are removed too; subfolders and their content stay.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        folder.remove(name);
}

QStringList TestSupport::fileNames(const QString& p_folder) const
{
    return QDir(p_folder).entryList(QDir::Files, QDir::Name);
}

bool TestSupport::writeImage(const QString& p_path, int p_width, int p_height)
{
    // One bit a pixel for a PNG: 20000 x 20000 is 50 MB in memory and a few hundred kB on disk.
    const bool png = p_path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
    // Format_Mono takes one bit a pixel, so 20000 x 20000 is 400 million bits, or 50 MB. An image
    // too large to allocate comes back null.
    QImage image(p_width, p_height, png ? QImage::Format_Mono : QImage::Format_RGB32);
    if (image.isNull())
        return false;
    if (png)
        image.fill(1);
    else
        image.fill(QColor(200, 40, 40));
    QDir().mkpath(QFileInfo(p_path).absolutePath());
    return image.save(p_path);
}

bool TestSupport::writeFiles(const QString& p_folder, int p_count)
{
    QDir().mkpath(p_folder);
    for (int i = 0; i < p_count; ++i) {
        // The index is padded to five digits, so i = 7 gives logo00007.png and the names sort in
        // number order. The files are only opened for writing, so each ends up empty.
        QFile file(QStringLiteral("%1/logo%2.png").arg(p_folder).arg(i, 5, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

QSize TestSupport::imageSize(const QString& p_path) const
{
    QImageReader reader(p_path);
    // canRead only checks that the format is recognised; an unreadable file gives the default
    // QSize, which is invalid.
    return reader.canRead() ? reader.read().size() : QSize();
}

QString TestSupport::logosFolder() const
{
    return ApplicationSettings::desktopDir().filePath(ApplicationSettings::applicationName() +
                                                      QStringLiteral("/logos"));
}

void TestSupport::setStoredValue(const QString& p_key, const QVariant& p_value)
{
    ApplicationSettings::instance()->settings()->setValue(p_key, p_value);
}

bool TestSupport::saveWindowImage(const QString& p_path)
{
    QQuickWindow* window = applicationWindow();
    // grabWindow renders the scene, so the picture shows the window's own content rather than
    // whatever covers it on the screen.
    return window && window->grabWindow().save(p_path);
}

QVariantMap TestSupport::shownFileDialog() const
{
    const QFileDialog* dialog = FileDialogDriver::shown();
    if (!dialog)
        return {};
    const QWindow* handle = dialog->windowHandle();
    const QWindow* window = applicationWindow();
    QVariantMap shown;
    shown.insert(QStringLiteral("title"), dialog->windowTitle());
    shown.insert(QStringLiteral("folder"), dialog->directory().absolutePath());
    shown.insert(QStringLiteral("fileMode"), FileDialogDriver::fileModeName(*dialog));
    shown.insert(QStringLiteral("sideBarVisible"), FileDialogDriver::sideBarVisible(*dialog));
    shown.insert(QStringLiteral("exposed"), handle && handle->isExposed());
    // Both conditions must hold: the dialog's transient parent is the application window, and the
    // dialog is the application's modal window.
    shown.insert(QStringLiteral("aboveWindow"), window && handle && handle->transientParent() == window &&
                                                    QGuiApplication::modalWindow() == handle);
    return shown;
}

bool TestSupport::chooseInFileDialog(const QString& p_path)
{
    QFileDialog* dialog = FileDialogDriver::shown();
    return dialog && FileDialogDriver::choose(*dialog, p_path);
}

bool TestSupport::cancelFileDialog()
{
    QFileDialog* dialog = FileDialogDriver::shown();
    return dialog && FileDialogDriver::cancel(*dialog);
}

bool TestSupport::saveFileDialogImage(const QString& p_path) const
{
    QFileDialog* dialog = FileDialogDriver::shown();
    return dialog && dialog->grab().save(p_path);
}

bool TestSupport::saveScreenImage(const QString& p_path) const
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Window id 0 stands for the whole screen, so every window shown on it is captured.
    return screen && screen->grabWindow(0).save(p_path);
}

QString TestSupport::reviewFolder() const
{
    QDir().mkpath(QStringLiteral(REVIEW_DIR));
    return QStringLiteral(REVIEW_DIR);
}

QString TestSupport::clipboardText() const
{
    return QGuiApplication::clipboard()->text();
}

QString TestSupport::deviceIdentifier() const
{
    return QString::fromLatin1(ApplicationInfo::instance()->deviceUUID());
}

void TestSupport::setUpdateReply(const QString& p_reply)
{
    m_installation->setReply(p_reply.toUtf8());
}

QStringList TestSupport::takeWarnings()
{
    QStringList warnings;
    // swap hands the list over and leaves the store empty, so each warning is returned once.
    warnings.swap(s_warnings);
    return warnings;
}

QStringList TestSupport::takeOpenedUrls()
{
    QStringList urls;
    urls.swap(m_openedUrls);
    return urls;
}

int TestSupport::updaterRunCount() const
{
    return m_installation->updaterRuns().size();
}

void TestSupport::openUrl(const QUrl& p_url)
{
    m_openedUrls.append(p_url.toString());
}

bool TestSupport::fillDisk(qint64 p_bytesLeft)
{
    // The old limit is released before the new one is made, so two limits never exist at the same
    // time.
    m_fullDisk.reset();
    m_fullDisk = std::make_unique<FileSizeLimit>(p_bytesLeft);
    return m_fullDisk->isActive();
}

void TestSupport::freeDisk()
{
    m_fullDisk.reset();
}

QString TestSupport::homeUrl() const
{
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::HomeLocation)).toString();
}

QString TestSupport::homeFolder() const
{
    return QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
}

QString TestSupport::workingFolder() const
{
    return QDir::currentPath();
}
