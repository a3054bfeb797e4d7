#pragma once
// Test helper: runs the calling thread's run loop until a condition holds
// or a generous limit passes, and says whether the condition held.

#include "platform/foundation/Date.h"
#include "platform/foundation/RunLoop.h"

namespace platform::testing {

template <class Pred>
bool spinUntil(Pred done, double limitSeconds = 30)
{
    auto loop = RunLoop::current();
    auto until = Date::now().addingTimeInterval(limitSeconds);
    while (!done() && Date::now() < until)
        loop->runModeBeforeDate(kDefaultRunLoopMode, Date::now().addingTimeInterval(0.05));
    return done();
}

} // namespace platform::testing
