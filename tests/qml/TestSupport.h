#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <memory>

class FakeInstallation;
class FileSizeLimit;

// What the interface's QML tests need beyond QML ("TestSupport" in the tests): files and folders
// under the test's temporary root, a grab of the window under test, the
// clipboard, the update tool's reply, the warnings the engine printed and the URLs the pages
// asked the desktop to open. One object per test process, on the GUI thread.
class TestSupport : public QObject
{
    Q_OBJECT

public:
    // Sets the update manager's tool folder to a stand-in installation; make it before the first
    // UpdateMgr::instance(). The last one made is instance().
    explicit TestSupport(QObject* p_parent = nullptr);
    ~TestSupport() override;

    static TestSupport* instance();

    // A new empty folder under the test's root.
    Q_INVOKABLE QString newFolder();
    // Writes the text as UTF-8, making the folders on the way; false when it cannot.
    Q_INVOKABLE bool writeFile(const QString& p_path, const QString& p_text);
    Q_INVOKABLE bool copyFile(const QString& p_from, const QString& p_to);
    // The file's text read as UTF-8; empty when it cannot be read.
    Q_INVOKABLE QString readFile(const QString& p_path) const;
    // Removes the files of the folder (the folder stays).
    Q_INVOKABLE void clearFolder(const QString& p_folder);
    // The names of the folder's files, sorted.
    Q_INVOKABLE QStringList fileNames(const QString& p_folder) const;
    // Writes an image of one colour and that size, in the format the path's suffix names (a PNG of
    // one colour is small on the disk whatever its size); false when it cannot.
    Q_INVOKABLE bool writeImage(const QString& p_path, int p_width, int p_height);
    // Writes p_count empty files named logo00000.png and on into the folder.
    Q_INVOKABLE bool writeFiles(const QString& p_folder, int p_count);
    // The size of an image file; invalid when it is no readable image.
    Q_INVOKABLE QSize imageSize(const QString& p_path) const;
    // The user's home folder as a file URL and as a path, and the process's working folder.
    Q_INVOKABLE QString homeUrl() const;
    Q_INVOKABLE QString homeFolder() const;
    Q_INVOKABLE QString workingFolder() const;
    // The venue logos' folder.
    Q_INVOKABLE QString logosFolder() const;
    // Writes a settings key directly, without the store's signals, as a file edited by hand.
    Q_INVOKABLE void setStoredValue(const QString& p_key, const QVariant& p_value);
    // Saves the content of the visible application window (not the test's own view) to the path;
    // false when there is none or the file cannot be written.
    Q_INVOKABLE bool saveWindowImage(const QString& p_path);
    // The file dialog shown to the user (the toolkit's widget dialog), as the user sees it: its
    // "title", "folder" (the folder it shows), "fileMode" (the name of its QFileDialog::FileMode),
    // "sideBarVisible", "exposed" (drawn on the screen), and "aboveWindow" (it is held above the visible
    // application window, whose input it blocks). Empty when no file dialog is shown.
    Q_INVOKABLE QVariantMap shownFileDialog() const;
    // Types the path into the shown file dialog's file name field and presses its accept button, as
    // a user does (a folder's path opens the folder); false when no file dialog is shown.
    Q_INVOKABLE bool chooseInFileDialog(const QString& p_path);
    // Presses the shown file dialog's Cancel button; false when no file dialog is shown.
    Q_INVOKABLE bool cancelFileDialog();
    // Saves a picture of the shown file dialog; false when none is shown or the file cannot be written.
    Q_INVOKABLE bool saveFileDialogImage(const QString& p_path) const;
    // Saves a picture of the whole primary screen, with every window on it.
    Q_INVOKABLE bool saveScreenImage(const QString& p_path) const;
    // The build folder where the tests leave screenshots of the interface for people to look at.
    Q_INVOKABLE QString reviewFolder() const;
    Q_INVOKABLE QString clipboardText() const;
    // Where the X server shows the window (XPlacement.h): {valid, screen, x, y, width, height,
    // viewable}; valid is false without an X display.
    Q_INVOKABLE QVariantMap nativePlacement(QObject* p_window) const;
    // The machine identifier as text.
    Q_INVOKABLE QString deviceIdentifier() const;
    // What the maintenance tool stand-in prints for the next checks.
    Q_INVOKABLE void setUpdateReply(const QString& p_reply);
    // Records the warnings from now on (and still hands them on to the test log); takeWarnings
    // returns them. QtQuickTest installs its own handler for each test file, so a test asks for
    // the recording when it starts.
    Q_INVOKABLE void recordWarnings();
    Q_INVOKABLE QStringList takeWarnings();
    Q_INVOKABLE QStringList takeOpenedUrls();
    // From now on until diskFreed(), every write of this process into a regular file past
    // p_bytesLeft bytes fails as it does on a full disk (tests/common/FileSystemFaults.h); false
    // when the limit cannot be set.
    Q_INVOKABLE bool fillDisk(qint64 p_bytesLeft);
    Q_INVOKABLE void freeDisk();
    // How many times the updater stand-in was started.
    int updaterRunCount() const;

public slots:
    // The desktop's URL handler for "mailto" and "http" while the tests run.
    void openUrl(const QUrl& p_url);

private:
    std::unique_ptr<FakeInstallation> m_installation;
    std::unique_ptr<FileSizeLimit> m_fullDisk;
    QStringList m_openedUrls;
    int m_folderCount = 0;
};
