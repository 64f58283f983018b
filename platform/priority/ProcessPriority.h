#pragma once

#include <QString>
#include <functional>

// Raises the priority of the program while it measures. On Windows the process goes to the
// real-time priority class and the calling thread to time-critical priority. On Linux real-time
// scheduling is never asked for (a real-time thread that spins freezes the whole machine): the
// calling thread's nice value is lowered as far as the system permits (down to -20 with the
// privilege to do so, else to the limit RLIMIT_NICE allows, else not at all). Threads started
// afterwards inherit it.
namespace ProcessPriority {

struct Result
{
    bool raised = false;
    QString description; // what was obtained, for the log
};

// Called once at start-up, on the GUI thread, before other threads are started.
Result raise();

// In a child process between fork and exec (async-signal-safe): back to the normal priority (nice
// 0 on Linux) from the raised one it inherited, for the programs this one starts, whose work
// (serving browsers, drawing for them) does not come before everything else of the machine. A
// priority below normal (a nice value above 0) stays.
void normalInChild();

// Replaces what raise() does (tests); an empty function restores the system's own.
void setImplementation(std::function<Result()> p_raise);

// Linux: the lowest nice value in [p_lowest, p_current) that p_trySet accepts, trying from the
// lowest up; p_current when none is accepted.
int lowestAcceptedNice(int p_current, int p_lowest, const std::function<bool(int)>& p_trySet);

} // namespace ProcessPriority
