#pragma once

#include <functional>

class QObject;

// A request of the system to end the program (on Linux SIGTERM at log-out or shut-down, SIGINT
// from a terminal, SIGHUP when the terminal goes away) reaches the program as a call on its GUI
// thread, so that it can close its files and quit its event loop as a user's quit would. The
// handler is taken away after the first request: a second one ends the process at once, as if
// nothing had been installed.
namespace TerminationRequest {

// p_onRequest runs on the thread that owns p_context, from its event loop, with the signal
// number; it stops being called when p_context is destroyed. Call once, on the GUI thread, after
// the application object exists. False when this system has no such requests.
bool install(QObject* p_context, std::function<void(int)> p_onRequest);

} // namespace TerminationRequest
