#include "crashdump/CrashHandler.h"

#include <QDir>
#include <QFile>

#if defined(Q_OS_UNIX)
#include "crashdump/CrashText.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int handledSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t pathCapacity = 4096;
// How far ahead the table of local time offsets reaches (a run rarely lasts longer; later
// crashes use the last offset known).
constexpr std::int64_t offsetSpan = 400 * 86400;

// Everything the handler reads, prepared by install().
struct Prepared
{
    char folder[pathCapacity];     // absolute, without a trailing '/'
    char filePrefix[pathCapacity]; // folder + "/" + application name + "_"
    char header[256];              // first line of the dump
    CrashText::UtcOffsets offsets;
};
Prepared s_prepared;
// The handler's own stack, so that a stack overflow can still be reported: this one for the
// thread that installs the handler, one of the same size for each prepared thread.
constexpr std::size_t alternateStackSize = 64 * 1024;
alignas(16) char s_alternateStack[alternateStackSize];

// The alternate stack of a prepared thread, from its preparation to the end of the thread.
class ThreadStack
{
public:
    ThreadStack()
    {
        stack_t current{};
        if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE))
            return;
        // Pages of its own rather than heap: a stack is no data of the program.
        const std::size_t size = std::max(alternateStackSize, std::size_t(SIGSTKSZ));
        void* memory =
            mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (memory == MAP_FAILED)
            return;
        stack_t own{};
        own.ss_sp = memory;
        own.ss_size = size;
        if (sigaltstack(&own, nullptr) != 0) {
            munmap(memory, size);
            return;
        }
        m_memory = memory;
        m_size = size;
    }
    ~ThreadStack()
    {
        if (!m_memory)
            return;
        // The thread ends: no signal may reach the stack once it is gone.
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        munmap(m_memory, m_size);
    }
    ThreadStack(const ThreadStack&) = delete;
    ThreadStack& operator=(const ThreadStack&) = delete;

private:
    void* m_memory = nullptr;
    std::size_t m_size = 0;
};

void writeAll(int p_fd, const char* p_text) noexcept
{
    std::size_t length = 0;
    while (p_text[length] != '\0')
        ++length;
    while (length > 0) {
        const ssize_t written = write(p_fd, p_text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        p_text += written;
        length -= std::size_t(written);
    }
}

// Creates the folder and its missing parents, one component after the other.
void makeFolder() noexcept
{
    char partial[pathCapacity];
    for (std::size_t i = 1; i < pathCapacity; ++i) {
        const char c = s_prepared.folder[i];
        if (c == '/' || c == '\0') {
            std::memcpy(partial, s_prepared.folder, i);
            partial[i] = '\0';
            mkdir(partial, 0755);
        }
        if (c == '\0')
            break;
    }
}

int openDumpFile(const char* p_path) noexcept
{
    int fd = open(p_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 && errno == ENOENT) {
        makeFolder();
        fd = open(p_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    return fd;
}

void writeDump(int p_signal, const siginfo_t* p_info) noexcept
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char stamp[15];
    CrashText::formatDumpTime(std::int64_t(now.tv_sec) + s_prepared.offsets.offsetAt(now.tv_sec), stamp);

    char path[pathCapacity] = {};
    CrashText::append(path, sizeof path, s_prepared.filePrefix);
    CrashText::append(path, sizeof path, stamp);
    CrashText::append(path, sizeof path, ".dmp");
    const int fd = openDumpFile(path);
    if (fd < 0)
        return;

    char text[512] = {};
    CrashText::append(text, sizeof text, s_prepared.header);
    CrashText::append(text, sizeof text, "Signal: ");
    CrashText::appendDecimal(text, sizeof text, p_signal);
    CrashText::append(text, sizeof text, " (");
    CrashText::append(text, sizeof text, CrashText::signalName(p_signal));
    CrashText::append(text, sizeof text, ")\nCode: ");
    CrashText::appendDecimal(text, sizeof text, p_info ? p_info->si_code : 0);
    // A positive code: the kernel raised the signal for a fault, at this address. Otherwise it
    // was sent (abort(), raise(), kill), and the sender is known instead.
    if (p_info && p_info->si_code > 0) {
        CrashText::append(text, sizeof text, "\nAddress: ");
        CrashText::appendHex(text, sizeof text, reinterpret_cast<std::uintptr_t>(p_info->si_addr));
    } else {
        CrashText::append(text, sizeof text, "\nAddress: none, sent by process ");
        CrashText::appendDecimal(text, sizeof text, p_info ? p_info->si_pid : 0);
    }
    CrashText::append(text, sizeof text, "\nProcess: ");
    CrashText::appendDecimal(text, sizeof text, getpid());
    CrashText::append(text, sizeof text, "\nTime: ");
    CrashText::append(text, sizeof text, stamp);
    CrashText::append(text, sizeof text, "\nBacktrace:\n");
    writeAll(fd, text);

    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, fd);
    close(fd);
}

void onFatalSignal(int p_signal, siginfo_t* p_info, void*)
{
    const int savedErrno = errno;
    // Back to the default first: a fault inside this handler, or in another thread meanwhile,
    // ends the process at once instead of coming back here.
    for (const int signal : handledSignals) {
        struct sigaction fallback
        {
        };
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
    }
    writeDump(p_signal, p_info);
    errno = savedErrno;
    // The signal is blocked while the handler runs: it stays pending and, on return, ends the
    // process with its default action. A fault would also strike again on return; a signal sent
    // by abort() or kill() would not, hence the raise.
    raise(p_signal);
}

bool copyText(char* p_target, std::size_t p_capacity, const QByteArray& p_text)
{
    if (std::size_t(p_text.size()) + 32 > p_capacity || p_text.contains('\0'))
        return false;
    std::memcpy(p_target, p_text.constData(), std::size_t(p_text.size()) + 1);
    return true;
}
} // namespace

namespace CrashHandler {

bool install(const QString& p_folder, const QString& p_applicationName)
{
    QString folder = QDir::cleanPath(QDir(p_folder).absolutePath());
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QByteArray encodedFolder = QFile::encodeName(folder);
    const QByteArray prefix = encodedFolder + '/' + QFile::encodeName(p_applicationName) + '_';
    const QByteArray header = p_applicationName.toUtf8().left(200) + " crash dump\n";
    if (!copyText(s_prepared.folder, sizeof s_prepared.folder, encodedFolder) ||
        !copyText(s_prepared.filePrefix, sizeof s_prepared.filePrefix, prefix) ||
        !copyText(s_prepared.header, sizeof s_prepared.header, header))
        return false;
    const std::int64_t now = std::int64_t(std::time(nullptr));
    s_prepared.offsets = CrashText::UtcOffsets::local(now - 86400, offsetSpan);

    // The first backtrace() loads the unwinder (memory and locks); do it now, not in the handler.
    void* frames[4];
    backtrace(frames, 4);

    // A stack of its own for the handler, unless the thread has one already.
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        stack_t own{};
        own.ss_sp = s_alternateStack;
        own.ss_size = sizeof s_alternateStack;
        sigaltstack(&own, nullptr);
    }

    for (const int signal : handledSignals) {
        struct sigaction action
        {
        };
        action.sa_sigaction = &onFatalSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        if (sigaction(signal, &action, nullptr) != 0)
            return false;
    }
    return true;
}

void prepareThread()
{
    // Made at the first call on each thread, destroyed when the thread ends.
    thread_local ThreadStack stack;
    Q_UNUSED(stack)
}

} // namespace CrashHandler

#else

namespace CrashHandler {

bool install(const QString&, const QString&)
{
    return false;
}

void prepareThread() {}

} // namespace CrashHandler

#endif
