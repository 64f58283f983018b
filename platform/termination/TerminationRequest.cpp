#include "TerminationRequest.h"

#include <QObject>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace TerminationRequest {

#ifdef Q_OS_UNIX
namespace {
const int handled[] = {SIGTERM, SIGINT, SIGHUP};
int s_pipe[2] = {-1, -1};
// Written by the handler only. The three signals are blocked in a thread while it runs there,
// but process-wide requests can reach two threads at once: the count is a lock-free atomic,
// safe in a handler, so that no request is lost from it.
std::atomic<int> s_requests{0};
static_assert(std::atomic<int>::is_always_lock_free);
// Set once by install, on the GUI thread; called there only.
std::function<void(int)> s_onRequest;

void readRequests()
{
    unsigned char number = 0;
    while (::read(s_pipe[0], &number, 1) == 1) {
        if (s_onRequest)
            s_onRequest(number);
    }
}

void onSignal(int p_signal)
{
    // Only async-signal-safe calls here.
    const int saved = errno;
    if (s_requests.fetch_add(1) + 1 >= endAtOnceFrom) {
        // The signal's own default action: blocked while this handler runs, the signal raised
        // here ends the process as soon as the handler returns.
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(p_signal, &fallback, nullptr);
        ::raise(p_signal);
    } else {
        // One byte into the pipe, read by the event loop. The pipe does not block: a request
        // that finds it full (nobody reads any more) is only counted.
        const unsigned char number = static_cast<unsigned char>(p_signal);
        [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &number, 1);
    }
    errno = saved;
}
} // namespace

bool install(QObject* p_context, std::function<void(int)> p_onRequest)
{
    if (s_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, s_pipe) != 0)
        return false;
    s_onRequest = std::move(p_onRequest);
    auto* notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, p_context);
    QObject::connect(notifier, &QSocketNotifier::activated, p_context, &readRequests);
    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : handled)
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    bool installed = true;
    for (int signal : handled)
        installed = ::sigaction(signal, &action, nullptr) == 0 && installed;
    return installed;
}
void deliverPending()
{
    if (s_pipe[0] >= 0)
        readRequests();
}
#else
bool install(QObject*, std::function<void(int)>)
{
    return false;
}

void deliverPending() {}
#endif

} // namespace TerminationRequest
