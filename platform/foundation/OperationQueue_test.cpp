/*
 * Checks the queue from outside, through the order, overlap and final state of small operations.
 * The tests fill a queue, let it drain, and then read results that the operations wrote into local
 * variables. Blocks refer to those locals by reference, so the drain must come before the scope
 * ends. Suspending a queue sets up a state in which none of its operations has started.
 */
#include "platform/foundation/OperationQueue.h"

#include <atomic>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/testing/SpinRunLoop.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/DispatchSemaphore.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"

using platform::BlockOperation;
using platform::Date;
using platform::DispatchSemaphore;
using platform::Operation;
using platform::OperationQueue;
using platform::RunLoop;

namespace {

// Counts how many operations run at once.
struct Concurrency {
    std::atomic<int> now { 0 };
    std::atomic<int> peak { 0 };
    void enter()
    {
        int n = ++now;
        int seen = peak;
        // A failed exchange reloads `seen`. With n at 2 and `seen` at 1, if another thread has
        // stored 3, the exchange fails, `seen` becomes 3 and the loop ends without lowering the
        // peak.
        while (n > seen && !peak.compare_exchange_weak(seen, n)) { }
    }
    void leave() { --now; }
};

// Work that starts elsewhere and finishes later.
class AsyncOperation : public Operation {
public:
    bool isAsynchronous() const override { return true; }
    void main() override
    {
        // The delayed block holds a strong pointer, so the operation lives on after main() until
        // finish() is called.
        auto self = std::static_pointer_cast<AsyncOperation>(shared_from_this());
        platform::DispatchQueue::global()->after(0.01, [self] { self->finish(); });
    }
};

} // namespace

TEST(OperationQueue, WidthBoundsHowManyRunAtOnce)
{
    struct Case {
        long width;
        int expectedPeakAtMost;
    };
    for (Case c : { Case { 1, 1 }, Case { 3, 3 } }) {
        auto queue = OperationQueue::create("width");
        queue->setMaxConcurrentOperationCount(c.width);
        Concurrency concurrency;
        std::vector<int> order;
        std::mutex orderMutex;
        for (int i = 0; i < 24; ++i)
            queue->addOperation([&, i] {
                concurrency.enter();
                platform::Thread::sleepForTimeInterval(0.002);
                {
                    std::lock_guard lock(orderMutex);
                    order.push_back(i);
                }
                concurrency.leave();
            });
        queue->waitUntilAllOperationsAreFinished();
        EXPECT_EQ(queue->operationCount(), 0u);
        // This is an upper bound only, since scheduling may not let 3 operations overlap. The
        // order is checked for width 1 alone, where each operation ends before the next begins.
        EXPECT_LE(concurrency.peak, c.expectedPeakAtMost) << "width " << c.width;
        ASSERT_EQ(order.size(), 24u);
        if (c.width == 1) {
            for (int i = 0; i < 24; ++i)
                EXPECT_EQ(order[i], i) << "a serial queue keeps the order added";
        }
    }
    // The getter gives back the stored -1, not the core count it leads to.
    EXPECT_EQ(OperationQueue::create()->maxConcurrentOperationCount(), OperationQueue::kDefaultMaxConcurrentOperationCount);
}

TEST(OperationQueue, DependenciesOrderWorkAcrossQueues)
{
    auto first = OperationQueue::create();
    auto second = OperationQueue::create();
    std::vector<std::string> ran;
    std::mutex mutex;
    auto record = [&](std::string name) {
        return BlockOperation::create([&, name] {
            std::lock_guard lock(mutex);
            ran.push_back(name);
        });
    };
    auto download = record("download");
    auto decode = record("decode");
    auto show = record("show");
    decode->addDependency(download);
    show->addDependency(decode);
    show->addDependency(download);
    EXPECT_EQ(show->dependencies().size(), 2u);
    EXPECT_FALSE(show->isReady());

    // show is added ahead of decode, so the order added would give the wrong result; only the
    // dependencies put decode first.
    second->addOperation(show);
    second->addOperation(decode);
    first->setSuspended(true);
    first->addOperation(download);
    platform::Thread::sleepForTimeInterval(0.02);
    EXPECT_TRUE(ran.empty()) << "nothing runs before its dependency";
    first->setSuspended(false);
    // Waiting on the second queue is enough, as decode cannot start before download has finished.
    second->waitUntilAllOperationsAreFinished();
    ASSERT_EQ(ran, (std::vector<std::string> { "download", "decode", "show" }));
    EXPECT_TRUE(show->isFinished());
}

TEST(OperationQueue, CancelledOperationsFinishWithoutRunningAndCompletionsRun)
{
    auto queue = OperationQueue::create();
    queue->setSuspended(true);
    std::atomic<int> mainRuns { 0 };
    std::atomic<int> completions { 0 };
    std::vector<std::shared_ptr<Operation>> operations;
    auto blocker = BlockOperation::create([] { }); // never added: holds a dependency open
    for (int i = 0; i < 5; ++i) {
        auto operation = BlockOperation::create([&] { ++mainRuns; });
        // The operation owns its completion block, so a strong capture would make it keep itself
        // alive until it finished.
        operation->setCompletionBlock([&, weak = std::weak_ptr<Operation>(operation)] {
            auto op = weak.lock();
            if (op && op->isFinished())
                ++completions;
        });
        operation->addDependency(blocker);
        operations.push_back(operation);
    }
    queue->addOperations(operations, false);
    EXPECT_EQ(queue->operationCount(), 5u);
    // Resuming starts nothing, because blocker is unfinished; each cancel() then makes its
    // operation ready and wakes the queue.
    queue->setSuspended(false);
    queue->cancelAllOperations(); // cancelled operations no longer wait for dependencies
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(mainRuns, 0);
    // finish() runs the completion block before the queue drops the operation, so all five are
    // counted once the wait returns.
    EXPECT_EQ(completions, 5);
    for (auto& operation : operations) {
        EXPECT_TRUE(operation->isCancelled());
        EXPECT_TRUE(operation->isFinished());
        EXPECT_FALSE(queue->addOperation(operation)) << "a finished operation is not added again";
    }
}

TEST(OperationQueue, AsynchronousOperationHoldsItsSlotUntilItFinishes)
{
    auto queue = OperationQueue::create();
    queue->setMaxConcurrentOperationCount(1);
    auto pending = std::make_shared<AsyncOperation>();
    std::atomic<bool> nextSawFinished { false };
    queue->addOperation(pending);
    EXPECT_FALSE(queue->addOperation(pending)) << "already in a queue";
    // The first operation's main() returns at once, with finish() due about 0.01 seconds later.
    // Had the slot been freed on that return, this block could run early and see false.
    queue->addOperation([&] { nextSawFinished = pending->isFinished(); });
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(nextSawFinished);
    pending->waitUntilFinished();
}

TEST(OperationQueue, MainQueueRunsOnTheMainThread)
{
    auto main = OperationQueue::mainQueue();
    EXPECT_EQ(OperationQueue::currentQueue(), main);
    bool onMain = false;
    std::shared_ptr<OperationQueue> currentInside;
    main->addOperation([&] {
        onMain = platform::Thread::isMainThread();
        currentInside = OperationQueue::currentQueue();
    });
    // Blocking here would stop the main run loop that has to run the operation, so the test spins
    // instead.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return main->operationCount() == 0; }));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(currentInside, main);

    auto other = OperationQueue::create();
    std::shared_ptr<OperationQueue> seen;
    other->addOperation([&] { seen = OperationQueue::currentQueue(); });
    other->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(seen, other);
}
