#pragma once
// The time of waits that tests must not sit through: "now" and a delayed
// perform on the current run loop. By default these are the wall clock and
// RunLoop::performAfterDelay. A test installs a ManualClock: "now" is then
// the clock's own time, and a delayed perform moves that time forward by
// the delay and runs the block on the next turn of the run loop, so a
// 30-second retry window passes at once and counts the same every run.
// A held ManualClock keeps delayed performs instead, in the order they fall
// due, until the test moves the clock on to the next of them: a 3-second
// retry then comes before a 120-second time-out, as it would in real time.
// Thread-safe; install and remove the test clock while nothing waits on it.

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/foundation/Date.h"

namespace platform {

class Clock {
public:
    static Date now();
    // On the current thread's run loop; `target` names the perform for
    // cancelPerforms.
    static void performAfterDelay(double seconds, const void* target, std::function<void()> block);
    static void cancelPerforms(const void* target);
};

namespace testing {

// While it lives, Clock answers from it. One at a time.
class ManualClock {
public:
    enum class Mode {
        RunAtOnce, // a delayed perform moves the time on and runs next turn
        Held, // delayed performs wait for runNextDelayedPerform
    };
    explicit ManualClock(Date start = Date(1000000000.0), Mode mode = Mode::RunAtOnce);
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    Date now() const;
    void advance(double seconds);
    // Delayed performs seen so far, and the delays they asked for in all.
    int delayedPerforms() const;
    double totalDelay() const;

    // Held mode: performs waiting for their time (cancelled ones leave).
    std::size_t pendingDelayedPerforms() const;
    // Held mode: moves the time to the earliest waiting perform's due date
    // (never back) and hands every perform due by then to its run loop,
    // in due order. False when none waits.
    bool runNextDelayedPerform();

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace testing

} // namespace platform
