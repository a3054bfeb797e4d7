/*
 * Posts work through run loops, timers, threads and dispatch queues, and compares the line
 * reported inside the work with the line that posted it. A Noted object carries the answer back,
 * under a mutex because the work may run on another thread, while the test spins until it arrives.
 * Expected lines come from __LINE__, so the layout of the posting statements is part of the tests.
 * Builds without NDEBUG add a death test that looks for the line in a failed check's message.
 */
#include "platform/foundation/PostedWork.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/testing/SpinRunLoop.h"

using platform::DispatchQueue;
using platform::PostedWork;
using platform::RunLoop;
using platform::Thread;
using platform::Timer;
using platform::testing::spinUntil;

namespace {

std::string fileAndLine(const char* file, int line)
{
    return std::string(file) + ":" + std::to_string(line);
}

// Notes, from inside some posted work, where PostedWork says it came from.
class Noted {
public:
    void note()
    {
        const platform::SourceLocation* where = PostedWork::current();
        std::lock_guard lock(m_mutex);
        // Without a location it still stores a string, so the waiting test goes on and fails on
        // the comparison.
        m_seen = where ? fileAndLine(where->file_name(), static_cast<int>(where->line())) : "nowhere";
    }
    std::optional<std::string> seen()
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    void forget()
    {
        // An empty value means not yet noted; without this reset the next case's wait would end at
        // once on the previous answer.
        std::lock_guard lock(m_mutex);
        m_seen.reset();
    }

private:
    std::mutex m_mutex;
    std::optional<std::string> m_seen;
};

// A thread whose run loop runs until the thread is cancelled.
std::shared_ptr<Thread> runningThread()
{
    return Thread::detachNewThread([] {
        auto self = Thread::current();
        // Running in slices of 0.05 seconds brings control back to test the cancel flag.
        while (!self->isCancelled())
            RunLoop::current()->runUntilDate(platform::Date::now().addingTimeInterval(0.05));
    });
}

} // namespace

TEST(PostedWork, WorkKnowsTheLineThatPostedIt)
{
    EXPECT_EQ(PostedWork::current(), nullptr) << "a test body is no posted work";
    auto loop = RunLoop::current();
    auto serial = DispatchQueue::createSerial("steward.test.posted");
    auto noted = std::make_shared<Noted>();
    // The shared pointer is copied into the block, so work that runs after a failed assertion has
    // ended the test still has its Noted.
    auto note = [noted] { noted->note(); };
    // Each case posts one piece of work from the line it answers.
    const struct {
        const char* what;
        // Returns the line of the posting call, so the call and its __LINE__ must share one source
        // line.
        std::function<int()> post;
    } cases[] = {
        { "a performed block", [&] { loop->perform(note); return __LINE__; } },
        { "a delayed perform", [&] { loop->performAfterDelay(0, nullptr, note); return __LINE__; } },
        { "a timer", [&] { Timer::scheduled(0, false, [note](Timer&) { note(); }); return __LINE__; } },
        { "a block performed on a thread", [&] { Thread::current()->perform(note); return __LINE__; } },
        { "a block of the main queue", [&] { DispatchQueue::main()->async(note); return __LINE__; } },
        { "a block of a global queue", [&] { DispatchQueue::global()->async(note); return __LINE__; } },
        { "a block of a serial queue", [&] { serial->async(note); return __LINE__; } },
        { "a block of a queue, later", [&] { DispatchQueue::global()->after(0.01, note); return __LINE__; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        noted->forget();
        const int line = c.post();
        ASSERT_TRUE(spinUntil([&] { return noted->seen().has_value(); }));
        EXPECT_EQ(*noted->seen(), fileAndLine(__FILE__, line));
    }
    EXPECT_EQ(PostedWork::current(), nullptr);
}

TEST(PostedWork, NestedRunsRestoreTheOuterWork)
{
    auto loop = RunLoop::current();
    auto inner = std::make_shared<Noted>();
    auto outer = std::make_shared<Noted>();
    int innerLine = 0;
    // Counts one line ahead, so perform must stay directly below.
    const int outerLine = __LINE__ + 1;
    loop->perform([&] {
        loop->perform([inner] { inner->note(); }); innerLine = __LINE__;
        spinUntil([&] { return inner->seen().has_value(); }); // a nested run serves it
        // The inner scope has ended by now, so this reads the outer line only if its destructor
        // restored the pointer.
        outer->note();
    });
    ASSERT_TRUE(spinUntil([&] { return outer->seen().has_value(); }));
    EXPECT_EQ(*inner->seen(), fileAndLine(__FILE__, innerLine));
    EXPECT_EQ(*outer->seen(), fileAndLine(__FILE__, outerLine));
}

#ifndef NDEBUG
namespace {

// The lines that post work which fails a thread check, and their numbers.
void postFailingCheck(Thread& thread, const platform::ThreadAffinity& affinity) { thread.perform([&affinity] { affinity.check(); }); }
constexpr int kFailingCheckPostedAt = __LINE__ - 1;
// Each constant subtracts 1 from its own line, so it must stay directly below the function it
// describes, with nothing put between them.
std::shared_ptr<Timer> failingTimer(const platform::ThreadAffinity& affinity) { return Timer::create(0, false, [&affinity](Timer&) { affinity.check(); }); }
constexpr int kFailingTimerCreatedAt = __LINE__ - 1;

} // namespace

TEST(PostedWorkDeathTest, AFailedThreadCheckNamesTheLineThatPostedTheWork)
{
    // The threadsafe style runs the test program anew for the child, which suits a statement that
    // starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* what;
        std::function<void(Thread&, const platform::ThreadAffinity&)> post;
        int line;
    } cases[] = {
        { "a performed block", postFailingCheck, kFailingCheckPostedAt },
        { "a timer", [](Thread& thread, const platform::ThreadAffinity& affinity) {
             // The line expected is where the timer was created, not this one where it is added.
             thread.runLoop()->addTimer(failingTimer(affinity), platform::kDefaultRunLoopMode);
         }, kFailingTimerCreatedAt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ThreadAffinity affinity; // lives on this thread
        // The child waits on a promise that is never fulfilled, so the failed check on the worker
        // is what ends it. The newline in the pattern keeps a line such as 12 from matching 120.
        EXPECT_DEATH(
            {
                auto worker = runningThread();
                c.post(*worker, affinity);
                std::promise<void> never;
                never.get_future().wait();
            },
            "thread affinity violated: .*called on thread .*posted from .*PostedWork_test\\.cpp:" + std::to_string(c.line) + "\n");
    }
}
#endif
