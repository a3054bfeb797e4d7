#pragma once
// Runs a call on a given thread: at once when it is the calling thread,
// otherwise queued on that thread's run loop (common modes) without
// waiting. Whatever the block captures stays alive until it has run. A
// thread that has finished drops the block.

#include <functional>
#include <memory>

#include "platform/foundation/Thread.h"

namespace NSObject_SelectorPerforming {

inline void performOnThread(const std::shared_ptr<platform::Thread>& thread, std::function<void()> block)
{
    if (!thread || thread == platform::Thread::current()) {
        block();
        return;
    }
    thread->perform(std::move(block));
}

} // namespace NSObject_SelectorPerforming
