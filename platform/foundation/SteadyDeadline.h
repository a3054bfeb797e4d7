#pragma once
// Turns a wall-clock limit into a steady-clock deadline, so waits are not
// stretched or cut short when the wall clock is set.

#include <chrono>

#include "platform/foundation/Date.h"

namespace platform {

inline std::chrono::steady_clock::time_point steadyDeadlineAfter(double seconds)
{
    if (!(seconds > 0))
        return std::chrono::steady_clock::now();
    if (seconds > 1e9)
        seconds = 1e9;
    return std::chrono::steady_clock::now()
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

inline std::chrono::steady_clock::time_point steadyDeadline(Date limit)
{
    return steadyDeadlineAfter(limit.timeIntervalSinceNow());
}

} // namespace platform
