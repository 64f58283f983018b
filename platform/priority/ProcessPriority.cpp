/*
 * Raises the priority of the process, or of the calling thread, as far as the system allows, and
 * returns what was obtained with a text for the log. raise uses a function installed by
 * setImplementation when there is one, else the system calls.
 */
#include "ProcessPriority.h"

#include <QtGlobal>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_UNIX)
#include <cerrno>
#include <sys/resource.h>
#endif

namespace ProcessPriority {

namespace {
// One function shared by raise and setImplementation; an empty one means the system calls run.
std::function<Result()>& replacement()
{
    static std::function<Result()> implementation;
    return implementation;
}

Result systemRaise()
{
    Result result;
#if defined(Q_OS_WIN)
    const bool process = SetPriorityClass(GetCurrentProcess(), REALTIME_PRIORITY_CLASS);
    const bool thread = SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    result.raised = process || thread;
    result.description = QStringLiteral("real-time process class %1, time-critical thread %2")
                             .arg(process ? QLatin1String("set") : QLatin1String("refused"),
                                  thread ? QLatin1String("set") : QLatin1String("refused"));
#elif defined(Q_OS_UNIX)
    // On Linux PRIO_PROCESS with 0 sets the calling thread's nice value; threads inherit it.
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, 0);
    // -1 is also a valid nice value, so only errno, cleared just before, marks a failed read.
    if (current == -1 && errno != 0) {
        result.description = QStringLiteral("priority unknown, left as it is");
        return result;
    }
    const int obtained = lowestAcceptedNice(
        current, -20, [](int p_nice) { return setpriority(PRIO_PROCESS, 0, p_nice) == 0; });
    result.raised = obtained < current;
    result.description = result.raised
                             ? QStringLiteral("nice value lowered from %1 to %2").arg(current).arg(obtained)
                             : QStringLiteral("nice value %1 kept (no permission to lower it)").arg(current);
#else
    result.description = QStringLiteral("no priority change on this system");
#endif
    return result;
}
} // namespace

Result raise()
{
    if (replacement())
        return replacement()();
    return systemRaise();
}

void normalInChild()
{
#if defined(Q_OS_UNIX)
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, 0);
    // Only a negative nice value is set back to 0; a failed read leaves it as it is.
    if (errno == 0 && current < 0)
        setpriority(PRIO_PROCESS, 0, 0);
#endif
}

void setImplementation(std::function<Result()> p_raise)
{
    replacement() = std::move(p_raise);
}

// Tries from p_lowest upward and returns the first accepted value: with p_current 0, -20 to -6
// refused and -5 accepted, it returns -5. When every value is refused, it returns p_current.
int lowestAcceptedNice(int p_current, int p_lowest, const std::function<bool(int)>& p_trySet)
{
    for (int nice = p_lowest; nice < p_current; ++nice) {
        if (p_trySet(nice))
            return nice;
    }
    return p_current;
}

} // namespace ProcessPriority
