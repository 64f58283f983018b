/*
 * Reads local time through an atomic function pointer; a null pointer falls back to the system
 * clock.
 */
#include "Clock.h"

#include <atomic>

namespace Clock {

namespace {
std::atomic<NowFunction> s_now{nullptr};
} // namespace

QDateTime now()
{
    const NowFunction function = s_now.load();
    return function ? function() : QDateTime::currentDateTime();
}

void setNowFunction(NowFunction p_now)
{
    s_now.store(p_now);
}

} // namespace Clock
