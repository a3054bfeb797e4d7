#pragma once
// Test helper: holds the first thread that posts a block to another
// thread's run loop from a source file whose path ends in `fileSuffix`,
// right after the block is queued, until release() (or the helper goes).
// Meanwhile the test runs the posted block on its own thread, lets go of
// everything it holds and sees what is still alive: whatever the held
// worker still owns. A worker that kept a reference after handing its
// result over would drop it there, on the wrong thread.
//
// Thread-safe. One helper at a time (it installs the run loops' hook). The
// test's own thread must not post from the named file to another thread's
// loop while the helper waits: it would be the one held.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/foundation/CrossThreadPostHook.h"
#include "platform/foundation/testing/SpinRunLoop.h"

namespace platform::testing {

class HandOffHold {
public:
    explicit HandOffHold(std::string fileSuffix)
        : m_state(std::make_shared<State>())
    {
        m_state->suffix = std::move(fileSuffix);
        auto state = m_state;
        setCrossThreadPostHookForTesting(std::make_shared<const CrossThreadPostHook>([state](const SourceLocation& where) {
            const std::string_view file = where.file_name();
            std::unique_lock lock(state->mutex);
            if (state->taken || !file.ends_with(state->suffix))
                return;
            state->taken = true;
            state->held = true;
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return state->released; });
            state->held = false;
            state->changed.notify_all();
        }));
    }

    ~HandOffHold()
    {
        release();
        setCrossThreadPostHookForTesting(nullptr);
        // The held thread leaves the hook before the helper's state may go;
        // the state is shared, so it may also finish later.
        std::unique_lock lock(m_state->mutex);
        m_state->changed.wait(lock, [&] { return !m_state->held; });
    }

    HandOffHold(const HandOffHold&) = delete;
    HandOffHold& operator=(const HandOffHold&) = delete;

    // Runs the calling thread's run loop until a poster is held there; false
    // when none came within the limit.
    [[nodiscard]] bool waitUntilHeld(double limitSeconds = 30)
    {
        return spinUntil([&] { return isHeld(); }, limitSeconds);
    }

    [[nodiscard]] bool isHeld() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->held;
    }

    // Lets the held poster go on (and any later one pass).
    void release()
    {
        std::lock_guard lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }

private:
    struct State {
        std::string suffix;
        std::mutex mutex;
        std::condition_variable changed;
        bool taken { false };
        bool held { false };
        bool released { false };
    };
    std::shared_ptr<State> m_state;
};

} // namespace platform::testing
