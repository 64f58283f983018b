#pragma once

#include <QString>

// Crash dumps. On this system an unhandled fault reaches the process as a signal (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT). The handler writes one text file,
//     <folder>/<application name>_ddMMyyyyhhmmss.dmp   (local time of the crash)
// holding the signal, the faulting address and a backtrace of the crashing thread, creates the
// folder first when it is missing, and then lets the process end of the same signal, as it would
// have without the handler (a core file where the system keeps them, the same exit status).
// A dump of the same name (a crash in the same second) is replaced.
namespace CrashHandler {

// Installs the handler for the whole process. Everything it needs (the file path, the table of
// local time offsets, the code that walks the stack, a stack of its own for a crash caused by a
// stack overflow of the calling thread) is prepared here: the handler itself only makes
// async-signal-safe calls. Called once at start-up, before other threads exist; a second call
// replaces the folder and name. False when nothing was installed (a path too long, or a system
// without these signals).
bool install(const QString& p_folder, const QString& p_applicationName);

// Gives the calling thread a stack of its own for the handler, freed when the thread ends. The
// handler runs on the stack of the thread that faulted, and a thread whose stack overflowed has no
// room left for it: install() prepares the thread that calls it, and every thread the program
// starts calls this first, so that a stack overflow there still leaves a dump. Does nothing when
// the thread has such a stack already; harmless without install().
void prepareThread();

} // namespace CrashHandler
