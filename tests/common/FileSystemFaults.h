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
// cannot be opened for writing; access(2) (QFileInfo::isWritable) answers as for a user too.
// Without root nothing changes: permissions apply anyway.
//
// SmallDisk: a real file system of a few kilobytes (tmpfs) on a folder, seen by the calling thread
// only, which fill() makes full (every write that needs a new block fails with ENOSPC, as on a
// full disk) and makeRoom() frees again. The thread enters a mount namespace of its own for it, so
// no other process sees the mount and nothing of it outlives the test, even one that dies. Needs
// the right to mount: root has it; a test that runs as a user takes it with
// VELMIRA_TEST_MAIN_WITH_SMALL_DISKS (SmallDisk::prepareProcess). isActive() tells, whyNot() says
// why not.

#include "TestEnvironment.h"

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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/securebits.h>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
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

// The calling thread's effective capabilities changed for a scope: p_raise added where the thread
// is permitted them, p_drop taken away (masks of 1 << CAP_...). The previous ones come back at the
// end of the scope. Other threads keep theirs.
class EffectiveCapabilities
{
public:
    EffectiveCapabilities(quint64 p_raise, quint64 p_drop)
    {
        if (::syscall(SYS_capget, &m_header, m_previous) != 0)
            return;
        __user_cap_data_struct changed[2] = {m_previous[0], m_previous[1]};
        for (int word = 0; word < 2; ++word) {
            const quint32 raise = quint32(p_raise >> (32 * word)) & changed[word].permitted;
            const quint32 drop = quint32(p_drop >> (32 * word));
            changed[word].effective = (changed[word].effective | raise) & ~drop;
        }
        m_active = ::syscall(SYS_capset, &m_header, changed) == 0;
    }
    ~EffectiveCapabilities()
    {
        if (m_active)
            ::syscall(SYS_capset, &m_header, m_previous);
    }
    bool isActive() const { return m_active; }
    static constexpr quint64 bit(int p_capability) { return quint64(1) << p_capability; }

private:
    Q_DISABLE_COPY(EffectiveCapabilities)
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_previous[2]{};
    bool m_active = false;
};

class PermissionsEnforced
{
public:
    PermissionsEnforced()
    {
        // access(2) checks with the real user and, for root, with the permitted capabilities rather
        // than the effective ones, unless the thread keeps its capabilities as they are on a change
        // of user (which takes CAP_SETPCAP).
        const bool root = ::getuid() == 0;
        m_securebits = ::prctl(PR_GET_SECUREBITS);
        const bool accessAsUser =
            !root || (m_securebits >= 0 && setSecurebits(m_securebits | SECBIT_NO_SETUID_FIXUP));
        m_securebitsSet = root && accessAsUser;
        m_dropped.emplace(0, EffectiveCapabilities::bit(CAP_DAC_OVERRIDE) |
                                 EffectiveCapabilities::bit(CAP_DAC_READ_SEARCH) |
                                 EffectiveCapabilities::bit(CAP_FOWNER));
        m_active = accessAsUser && m_dropped->isActive();
    }
    ~PermissionsEnforced()
    {
        m_dropped.reset();
        if (m_securebitsSet)
            setSecurebits(m_securebits);
    }
    bool isActive() const { return m_active; }

private:
    Q_DISABLE_COPY(PermissionsEnforced)
    static bool setSecurebits(int p_bits)
    {
        const EffectiveCapabilities setting(EffectiveCapabilities::bit(CAP_SETPCAP), 0);
        return ::prctl(PR_SET_SECUREBITS, p_bits) == 0;
    }
    std::optional<EffectiveCapabilities> m_dropped;
    int m_securebits = -1;
    bool m_securebitsSet = false;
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
        const EffectiveCapabilities mounting(mountingCapabilities, 0);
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

    // Gives a process without the right to mount (a user's, not root's) the right to mount its
    // small disks: it enters a user namespace of its own, keeping its user and group (files it
    // makes are its user's; others' files keep their permissions), and a mount namespace owned by
    // it. It holds the capabilities there but leaves them unused, so that permissions apply to it
    // as to its user; a SmallDisk raises the ones that mount, on its thread, for its mount and
    // unmount only. The kernel gives a user namespace to a process of one thread only: call it
    // first thing in main (VELMIRA_TEST_MAIN_WITH_SMALL_DISKS does).
    static void prepareProcess()
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct capabilities[2]{};
        if (::syscall(SYS_capget, &header, capabilities) == 0 &&
            (capabilities[0].effective & EffectiveCapabilities::bit(CAP_SYS_ADMIN)) != 0)
            return;
        const unsigned user = ::geteuid();
        const unsigned group = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            preparationProblem() = QStringLiteral("no user namespace of its own (unshare: %1)")
                                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        if (!writeProcFile("/proc/self/setgroups", "deny") || !mapOwnId("/proc/self/uid_map", user) ||
            !mapOwnId("/proc/self/gid_map", group)) {
            preparationProblem() = QStringLiteral("its user namespace has no user (%1)")
                                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        // It holds all of them now, in the new namespace.
        bool unused = ::syscall(SYS_capget, &header, capabilities) == 0;
        if (unused) {
            capabilities[0].effective = capabilities[1].effective = 0;
            unused = ::syscall(SYS_capset, &header, capabilities) == 0;
        }
        if (!unused)
            preparationProblem() = QStringLiteral("the capabilities of its user namespace in use (%1)")
                                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }

private:
    Q_DISABLE_COPY(SmallDisk)
    // To mount, to unmount, and to come back to the mount namespace the thread came from.
    static constexpr quint64 mountingCapabilities =
        EffectiveCapabilities::bit(CAP_SYS_ADMIN) | EffectiveCapabilities::bit(CAP_SYS_CHROOT);

    static QString& preparationProblem()
    {
        static QString problem;
        return problem;
    }
    static bool writeProcFile(const char* p_path, const char* p_text)
    {
        const int file = ::open(p_path, O_WRONLY | O_CLOEXEC);
        if (file < 0)
            return false;
        const auto length = ssize_t(std::strlen(p_text));
        const bool written = ::write(file, p_text, size_t(length)) == length;
        ::close(file);
        return written;
    }
    static bool mapOwnId(const char* p_file, unsigned p_id)
    {
        char map[64];
        std::snprintf(map, sizeof map, "%u %u 1", p_id, p_id);
        return writeProcFile(p_file, map);
    }

    bool mount(qint64 p_bytes)
    {
        const EffectiveCapabilities mounting(mountingCapabilities, 0);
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
        if (!preparationProblem().isEmpty())
            m_whyNot += QStringLiteral("; the process has ") + preparationProblem();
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

// Like VELMIRA_TEST_MAIN, for tests that mount a SmallDisk also when they run as a user.
#define VELMIRA_TEST_MAIN_WITH_SMALL_DISKS(TestObject)                                                       \
    VELMIRA_TEST_MAIN_PREPARED(QCoreApplication, TestObject, SmallDisk::prepareProcess())

#else

#define VELMIRA_TEST_MAIN_WITH_SMALL_DISKS(TestObject) VELMIRA_TEST_MAIN(TestObject)

#endif
