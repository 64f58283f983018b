/*
 * Reads milliseconds from the atomically stored test function, or from the steady clock when none
 * is set.
 */
#include "MonotonicClock.h"

#include <atomic>
#include <chrono>

namespace MonotonicClock {

namespace {
std::atomic<NowFunction> s_now{nullptr};
} // namespace

qint64 nowMs()
{
    const NowFunction function = s_now.load();
    if (function)
        return function();
    // Its epoch is arbitrary, so only differences between readings count.
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count();
}

void setNowFunction(NowFunction p_now)
{
    s_now.store(p_now);
}

} // namespace MonotonicClock
