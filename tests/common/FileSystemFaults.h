#pragma once

// File-system faults that a test causes in its own process, also when it runs as root (which
// ignores permissions and most limits). Both undo themselves at the end of their scope.
//
// FileSizeLimit: every write of this process past p_bytes into a regular file fails with EFBIG
// (a short write first, when it crosses the limit), as writes do on a full disk. SIGXFSZ is
// ignored meanwhile, so the write fails instead of killing the process. (A test log written to a
// file rather than a pipe loses its lines of that time.)
//
// PermissionsEnforced: the calling thread gives up the capabilities with which root ignores
// permissions, so that a folder without write permission refuses new files and a file without it
// cannot be opened for writing. Without root nothing changes: permissions apply anyway.
//
// SmallDisk: a real file system of a few kilobytes (tmpfs) on a folder, seen by the calling thread
// only, which fill() makes full (every write that needs a new block fails with ENOSPC, as on a
// full disk) and makeRoom() frees again. The thread enters a mount namespace of its own for it, so
// no other process sees the mount and nothing of it outlives the test, even one that dies. Needs
// the right to mount (root or CAP_SYS_ADMIN); isActive() tells, whyNot() says why not.

#include <QtGlobal>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <sys/resource.h>
#endif
#if defined(Q_OS_LINUX)
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#if defined(Q_OS_UNIX)

class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 p_bytes)
    {
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limited = m_previous;
        limited.rlim_cur = rlim_t(p_bytes);
        m_active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    bool isActive() const { return m_active; }

private:
    Q_DISABLE_COPY(FileSizeLimit)
    rlimit m_previous{};
    void (*m_handler)(int) = SIG_DFL;
    bool m_active = false;
};

#endif

#if defined(Q_OS_LINUX)

class PermissionsEnforced
{
public:
    PermissionsEnforced()
    {
        if (::syscall(SYS_capget, &m_header, m_previous) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_previous[0], m_previous[1]};
        const quint32 overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
        reduced[0].effective &= ~overrides;
        m_active = ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~PermissionsEnforced()
    {
        if (m_active)
            ::syscall(SYS_capset, &m_header, m_previous);
    }
    bool isActive() const { return m_active; }

private:
    Q_DISABLE_COPY(PermissionsEnforced)
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_previous[2]{};
    bool m_active = false;
};

class SmallDisk
{
public:
    SmallDisk(const QString& p_folder, qint64 p_bytes) : m_folder(QDir(p_folder).absolutePath())
    {
        char* here = ::getcwd(nullptr, 0);
        if (here) {
            m_workingFolder = here;
            ::free(here);
        }
        m_mounted = mount(p_bytes);
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
        if (m_entered && m_ownNamespace >= 0) {
            // Back in the namespace the thread came from, the working folder moves to its root.
            if (::setns(m_ownNamespace, CLONE_NEWNS) == 0 && !m_workingFolder.isEmpty() &&
                ::chdir(m_workingFolder.constData()) != 0) {
                // The test goes on from the root folder.
            }
        }
        if (m_ownNamespace >= 0)
            ::close(m_ownNamespace);
    }
    bool isActive() const { return m_mounted; }
    QString whyNot() const { return m_whyNot; }
    QString folder() const { return m_folder; }

    // Fills the disk with a file of its own until a write fails for want of space.
    bool fill()
    {
        const int file = ::open(QFile::encodeName(fillerPath()).constData(),
                                O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (file < 0)
            return false;
        const QByteArray block(4096, 'x');
        ssize_t written = 0;
        do {
            written = ::write(file, block.constData(), size_t(block.size()));
        } while (written > 0);
        const bool full = errno == ENOSPC;
        ::close(file);
        return full;
    }
    // Removes what fill() wrote: the space comes back.
    bool makeRoom() { return QFile::remove(fillerPath()); }

private:
    Q_DISABLE_COPY(SmallDisk)
    bool mount(qint64 p_bytes)
    {
        m_ownNamespace = ::open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
        if (m_ownNamespace < 0)
            return fail("no mount namespace to come back to");
        if (!QDir().mkpath(m_folder))
            return fail("the folder cannot be made");
        if (::unshare(CLONE_NEWNS) != 0)
            return fail("unshare");
        m_entered = true;
        // Mounts made here must not reach the namespace the thread came from.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return fail("mount --make-rprivate /");
        const QByteArray options = "size=" + QByteArray::number(p_bytes) + ",mode=0700";
        if (::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData()) != 0)
            return fail("mount tmpfs");
        return true;
    }
    bool fail(const char* p_step)
    {
        m_whyNot =
            QStringLiteral("%1: %2").arg(QLatin1String(p_step), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    QString fillerPath() const { return m_folder + QStringLiteral("/.filler"); }

    QString m_folder;
    QByteArray m_workingFolder;
    QString m_whyNot;
    int m_ownNamespace = -1;
    bool m_entered = false;
    bool m_mounted = false;
};

#endif
