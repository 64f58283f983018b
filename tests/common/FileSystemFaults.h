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

#include <QtGlobal>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <sys/resource.h>
#endif
#if defined(Q_OS_LINUX)
#include <linux/capability.h>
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

#endif
