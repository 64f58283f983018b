#pragma once

#include <functional>

class QObject;

// A request of the system to end the program (on Linux SIGTERM at log-out or shut-down, SIGINT
// from a terminal, SIGHUP when the terminal goes away) reaches the program as a call on its GUI
// thread, so that it can close its files and quit its event loop as a user's quit would.
// Requests often come twice close together: `timeout` and service managers signal the process and
// then its whole group, a log-out hangs up the terminal and ends the session. So a second request
// leaves the quit alone: it too reaches the call (for the log), and the quit goes on to its end
// (the settings' last save, the record's summary, the instance lock). A third request ends the
// process at once, as the signal does by default: the way out of a quit that does not end. There
// is no time limit of our own; a service manager that waits too long ends the process itself.
namespace TerminationRequest {

// Requests from the third on end the process at once.
inline constexpr int endAtOnceFrom = 3;

// p_onRequest runs on the thread that owns p_context, from its event loop, with the signal
// number, once per request until the third; once that loop has ended (or p_context is gone), at
// the next deliverPending. Call once, on the GUI thread, after the application object exists.
// False when this system has no such requests.
bool install(QObject* p_context, std::function<void(int)> p_onRequest);

// Calls p_onRequest, on the calling thread (the GUI thread), for the requests that came since
// the last call and no event loop has read: those that come while the program tears down after
// its event loop, so that they are logged as well.
void deliverPending();

} // namespace TerminationRequest
