#pragma once
// Runs a test's run loop under a held ManualClock.

#include "platform/foundation/Clock.h"
#include "platform/foundation/testing/SpinRunLoop.h"

namespace platform::testing {

// Turns the run loop until `done`; whenever a perform of the clock waits
// besides the one time-out of the step in progress, moves the clock on to
// it, so a time-out comes only once nothing else is due first. The wall
// clock bounds each wait only for busy machines.
template <class Pred>
bool runUntilWithHeldClock(ManualClock& clock, Pred done)
{
    for (int turn = 0; turn < 1000; ++turn) {
        if (!spinUntil([&] { return done() || clock.pendingDelayedPerforms() > 1; }, 60))
            return false;
        if (done())
            return true;
        clock.runNextDelayedPerform();
    }
    return false;
}

} // namespace platform::testing
