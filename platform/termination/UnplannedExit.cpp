#include "UnplannedExit.h"

#include <utility>

namespace UnplannedExit {

namespace {
struct Guard
{
    std::function<void()> onExit;

    ~Guard()
    {
        // Taken out before the call: nothing it does can make it run again.
        const std::function<void()> call = std::exchange(onExit, nullptr);
        if (call)
            call();
    }
};

thread_local Guard t_guard;
} // namespace

void arm(std::function<void()> p_onExit)
{
    t_guard.onExit = std::move(p_onExit);
}

void disarm()
{
    t_guard.onExit = nullptr;
}

} // namespace UnplannedExit
