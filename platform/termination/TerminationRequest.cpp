#include "TerminationRequest.h"

#include <QObject>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace TerminationRequest {

#ifdef Q_OS_UNIX
namespace {
int s_pipe[2] = {-1, -1};

void onSignal(int p_signal)
{
    // Only async-signal-safe calls here: one byte into the pipe, read by the event loop.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(p_signal);
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &number, 1);
    errno = saved;
}
} // namespace

bool install(QObject* p_context, std::function<void(int)> p_onRequest)
{
    if (s_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_pipe) != 0)
        return false;
    auto* notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, p_context);
    QObject::connect(notifier, &QSocketNotifier::activated, p_context, [p_onRequest] {
        unsigned char number = 0;
        if (::read(s_pipe[0], &number, 1) == 1)
            p_onRequest(number);
    });
    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    bool installed = true;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        installed = ::sigaction(signal, &action, nullptr) == 0 && installed;
    return installed;
}
#else
bool install(QObject*, std::function<void(int)>)
{
    return false;
}
#endif

} // namespace TerminationRequest
