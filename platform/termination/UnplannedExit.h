#pragma once

#include <functional>

// A library may end the program by calling exit() while the event loop runs: Qt's xcb platform
// does so on the GUI thread when the connection to its X server breaks (the server ended). No quit
// runs then, and none of what a quit closes is closed: exit() destroys only static and
// thread-local objects, not those of main()'s stack or the singletons that hold the program's
// state.
// A function armed here runs at such an exit, on the thread that armed it, before any static
// object is destroyed: the thread-local objects of the thread that calls exit() are destroyed
// first, and one of them holds the function. It runs at most once, and not at all once disarmed.
// Arm and disarm on the main thread (the GUI thread): its thread-local objects are destroyed only
// when the program ends; an exit() called on another thread does not run the function.
namespace UnplannedExit {

// p_onExit runs if exit() is called on this thread before disarm().
void arm(std::function<void()> p_onExit);
// The program ends normally from here on (its event loop has ended): nothing runs at its exit.
void disarm();

} // namespace UnplannedExit
