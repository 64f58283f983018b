/*
 * Identifies a file by its device or volume and its file number, so that two paths, or a path and
 * an open file, can be compared as the same file. On Windows both entry points end in ofHandle();
 * elsewhere stat or fstat supply st_dev and st_ino. Any failure yields {}, while success sets the
 * first field to true.
 */
#include "storage/FileIdentity.h"

#include <QFile>
#include <QFileDevice>

#if defined(Q_OS_WIN)
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#if defined(Q_OS_WIN)

namespace {

FileIdentity ofHandle(HANDLE p_handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (p_handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(p_handle, &info))
        return {};
    // The 64-bit index joins the two halves: high 1 and low 2 give 0x100000002.
    return {true, info.dwVolumeSerialNumber, (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

} // namespace

FileIdentity FileIdentity::ofPath(const QString& p_path)
{
    // Opened for nothing but its attributes, sharing everything, so that no other program is
    // hindered.
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(p_path.utf16()), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    const FileIdentity identity = ofHandle(handle);
    CloseHandle(handle);
    return identity;
}

FileIdentity FileIdentity::ofOpenFile(const QFileDevice& p_file)
{
    if (!p_file.isOpen() || p_file.handle() < 0)
        return {};
    // _get_osfhandle maps the C runtime descriptor that Qt reports to a Windows handle. The handle
    // is not closed here because it stays the open file's.
    return ofHandle(reinterpret_cast<HANDLE>(_get_osfhandle(p_file.handle())));
}

#else

FileIdentity FileIdentity::ofPath(const QString& p_path)
{
    struct stat info;
    if (::stat(QFile::encodeName(p_path).constData(), &info) != 0)
        return {};
    return {true, quint64(info.st_dev), quint64(info.st_ino)};
}

FileIdentity FileIdentity::ofOpenFile(const QFileDevice& p_file)
{
    struct stat info;
    if (!p_file.isOpen() || p_file.handle() < 0 || ::fstat(p_file.handle(), &info) != 0)
        return {};
    return {true, quint64(info.st_dev), quint64(info.st_ino)};
}

#endif
