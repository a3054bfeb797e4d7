/*
 * Hands out the time in seconds from a replaceable function, or from the steady clock while none
 * is set.
 */
#include "platform/ui/AnimationClock.h"

#include <chrono>

namespace platform {

namespace animation_clock_detail {
std::function<double()>& source()
{
    // Built on first use, so it is ready for early callers.
    static std::function<double()> s;
    return s;
}
} // namespace animation_clock_detail

double AnimationClock::now()
{
    if (auto& s = animation_clock_detail::source())
        return s();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void AnimationClock::setSourceForTesting(std::function<double()> source) { animation_clock_detail::source() = std::move(source); }

} // namespace platform
