#pragma once
// A test seam: a hook that runs on the posting thread each time a block has
// been queued for another thread's run loop (RunLoop::perform, so also the
// main dispatch queue), after the block is queued and before perform
// returns, with where the block was posted from. A test holds a worker
// there to see what the worker still owns once its result has been handed
// over (testing/HandOffHold.h). One hook at a time; installed and removed
// from any thread. Without a hook perform pays one relaxed atomic load.

#include <functional>
#include <memory>

#include "platform/foundation/SourceLocation.h"

namespace platform {

using CrossThreadPostHook = std::function<void(const SourceLocation& postedFrom)>;

// Null removes the hook. A hook already running goes on to its end.
void setCrossThreadPostHookForTesting(std::shared_ptr<const CrossThreadPostHook> hook);

namespace run_loop_detail {
// Runs the installed hook, if any (RunLoop::perform calls it).
void runCrossThreadPostHook(const SourceLocation& postedFrom);
} // namespace run_loop_detail

} // namespace platform
