/*
 * Reads the system clock as seconds since 1970, keeping the fraction through a double-based
 * duration.
 */
#include "platform/foundation/Date.h"

#include <chrono>

namespace platform {

Date Date::now()
{
    using namespace std::chrono;
    auto since = system_clock::now().time_since_epoch();
    return Date(duration_cast<duration<double>>(since).count());
}

} // namespace platform
