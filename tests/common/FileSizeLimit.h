#pragma once

#include <csignal>
#include <sys/resource.h>

// A full disk for the tests: while the guard lives, writing past p_bytes of any regular file fails
// with EFBIG (tests run as root, which file permissions do not stop). SIGXFSZ is ignored
// meanwhile, so the write reports the error instead of ending the process. Both are restored when
// the guard goes.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t p_bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{p_bytes, m_previous.rlim_max};
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the limit could not be set.
    bool active() const { return m_active; }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = SIG_DFL;
    bool m_active = false;
};
