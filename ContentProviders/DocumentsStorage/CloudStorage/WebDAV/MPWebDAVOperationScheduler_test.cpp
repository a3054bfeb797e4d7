// The operation scheduler with stand-in operations that start without
// sending anything and end when the test says: order, one at a time, the
// next one starting on the assignment of NO to "running", and every way
// of cancelling.

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOperation.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOperationScheduler.h"

namespace {

using Log = std::vector<std::string>;

// An operation that records its start and ends when told.
class StandInOperation : public MPWebDAVOperation {
public:
    // Goes through `new` because the constructor is private, which std::make_shared could not
    // reach. The caller has to pass a URL that parses, as the result is dereferenced unchecked,
    // and a log that outlives the operation.
    static std::shared_ptr<StandInOperation> make(std::string name, Log& log, const char* url = "http://dav.example.com/files/")
    {
        return std::shared_ptr<StandInOperation>(new StandInOperation(std::move(name), log, *platform::URL::parse(url)));
    }
    // The final report, then NO: as an exchange that succeeded.
    void finish()
    {
        // The report comes first so that the delegate hears of the success before the scheduler's
        // observer reacts to the NO and starts the next operation.
        notifyOperationDidFinish();
        setRunning(false);
    }
    // Any assignment, as an operation makes them.
    void assignRunning(bool running) { setRunning(running); }
    // Counted apart from the log, so a test can tell a waiting operation that was dropped (0) from
    // one started twice (2).
    int starts { 0 };

protected:
    // Reached through start(). It does not call onRequestPrepared(), the step that would create
    // the session and send the request, so the operation stays running until finish(),
    // assignRunning(false) or a cancel.
    void prepareRequest() override
    {
        ++starts;
        m_log.push_back(m_name + " started");
    }

private:
    // The log observer is added here, before the scheduler can add its own. Observers are told in
    // the order added, so "first ended" is written before the scheduler starts the next operation
    // and "second started" follows it.
    StandInOperation(std::string name, Log& log, platform::URL url)
        : MPWebDAVOperation(url, *platform::URL::parse("http://dav.example.com/"))
        , m_name(std::move(name))
        , m_log(log)
    {
        (void)addRunningObserver([this](MPWebDAVOperation&, bool running) {
            if (!running)
                m_log.push_back(m_name + " ended");
        });
    }
    std::string m_name;
    // A reference, not a copy: the operations of one test write into the same log, which gives
    // their order relative to each other.
    Log& m_log;
};

// Counts success reports only. A failure report would go to the empty base method and leave the
// count as it is.
class Delegate : public MPWebDAVOperationDelegate {
public:
    void operationDidFinishSuccessfully(MPWebDAVOperation&) override { ++finished; }
    int finished { 0 };
};

using Operations = std::vector<std::shared_ptr<MPWebDAVOperation>>;

// The parameter already has the base delegate type. Passing a shared_ptr<Delegate> straight to the
// member would be ambiguous, since it converts equally well to the shared_ptr and the weak_ptr
// overload.
void setDelegate(const std::shared_ptr<MPWebDAVOperation>& operation, const std::shared_ptr<MPWebDAVOperationDelegate>& delegate)
{
    operation->setDelegate(delegate);
}

TEST(MPWebDAVOperationScheduler, ScheduledOperationsRunOneAfterAnotherInSchedulingOrder)
{
    // Declared before the scheduler, so it is destroyed after it. The scheduler's destructor
    // cancels "fourth", which is still running at the end of this test, and that operation's
    // observer then writes here once more.
    Log log;
    auto first = StandInOperation::make("first", log);
    auto second = StandInOperation::make("second", log);
    auto third = StandInOperation::make("third", log);
    MPWebDAVOperationScheduler scheduler;
    EXPECT_EQ(scheduler.maxConcurrentOperationCount(), 1u);
    for (const auto& operation : { first, second, third })
        scheduler.scheduleOperation(operation);
    EXPECT_EQ(log, (Log { "first started" }));
    // Pointers are compared, so this checks identity and order. The started operation stays in the
    // queue, at its front, until it ends.
    EXPECT_EQ(scheduler.operationQueue(), (Operations { first, second, third }));
    EXPECT_EQ(scheduler.operationQueueSize(), 1u);
    EXPECT_TRUE(first->isRunning());
    EXPECT_FALSE(second->isRunning());

    // Assignments of YES change nothing, not even one that keeps the value.
    first->assignRunning(true);
    EXPECT_EQ(log, (Log { "first started" }));
    EXPECT_EQ(scheduler.operationQueueSize(), 1u);

    // The next one starts as the first assigns NO.
    first->finish();
    EXPECT_EQ(log, (Log { "first started", "first ended", "second started" }));
    // The end of "first" took the count from 1 to 0 and erased it; starting "second" brought the
    // count back to 1.
    EXPECT_EQ(scheduler.operationQueue(), (Operations { second, third }));
    EXPECT_EQ(scheduler.operationQueueSize(), 1u);

    // An operation the scheduler let go may run again (an upload's
    // cancelling DELETE): the scheduler no longer listens.
    first->assignRunning(true);
    // The operation's own log observer is still attached, so this writes a second "first ended",
    // which the full log below expects between the start and the end of "second".
    first->assignRunning(false);
    EXPECT_EQ(scheduler.operationQueue(), (Operations { second, third }));
    EXPECT_EQ(second->starts, 1);
    EXPECT_EQ(third->starts, 0);

    second->finish();
    third->finish();
    EXPECT_EQ(log, (Log { "first started", "first ended", "second started", "first ended", "second ended", "third started",
                       "third ended" }));
    EXPECT_TRUE(scheduler.operationQueue().empty());
    EXPECT_EQ(scheduler.operationQueueSize(), 0u);

    // With the queue idle, the next one starts at once.
    auto fourth = StandInOperation::make("fourth", log);
    scheduler.scheduleOperation(fourth);
    // A repeat of an operation that is still queued is ignored, so it is neither started again nor
    // listed twice.
    scheduler.scheduleOperation(fourth);
    EXPECT_EQ(fourth->starts, 1);
    EXPECT_EQ(scheduler.operationQueue(), (Operations { fourth }));
}

TEST(MPWebDAVOperationScheduler, AnOperationEndingWithinItsStartLetsTheNextStart)
{
    Log log;
    // The base operation has no request to send: it ends within start().
    auto empty = MPWebDAVOperation::create(*platform::URL::parse("http://dav.example.com/a"), *platform::URL::parse("http://dav.example.com/"));
    auto next = StandInOperation::make("next", log);
    MPWebDAVOperationScheduler scheduler;
    // The count goes to 1 before start() and back to 0 when the end arrives inside it. Were it
    // raised only after start(), it would stay at 1 with an empty queue, and "next" could not
    // start.
    scheduler.scheduleOperation(empty);
    EXPECT_FALSE(empty->isRunning());
    EXPECT_TRUE(scheduler.operationQueue().empty());
    EXPECT_EQ(scheduler.operationQueueSize(), 0u);
    scheduler.scheduleOperation(next);
    EXPECT_EQ(scheduler.operationQueueSize(), 1u);

    // Behind a running one: it starts, ends at once, and the one behind it
    // starts in turn.
    auto emptyToo = MPWebDAVOperation::create(*platform::URL::parse("http://dav.example.com/b"), *platform::URL::parse("http://dav.example.com/"));
    auto last = StandInOperation::make("last", log);
    scheduler.scheduleOperation(emptyToo);
    scheduler.scheduleOperation(last);
    // The calls nest: the end of "next" starts "emptyToo", whose end inside start() starts "last".
    // As the outer loops resume they read a count of 1 against a maximum of 1 and stop, so "last"
    // starts once.
    next->finish();
    EXPECT_EQ(scheduler.operationQueue(), (Operations { last }));
    EXPECT_EQ(scheduler.operationQueueSize(), 1u);
    EXPECT_EQ(last->starts, 1);
}

TEST(MPWebDAVOperationScheduler, CancellingAWaitingOperationRemovesItAndARunningOneLeavesWhenItEnds)
{
    Log log;
    auto delegate = std::make_shared<Delegate>();
    auto first = StandInOperation::make("first", log);
    auto second = StandInOperation::make("second", log);
    auto third = StandInOperation::make("third", log);
    MPWebDAVOperationScheduler scheduler;
    for (const auto& operation : { first, second, third }) {
        setDelegate(operation, delegate);
        scheduler.scheduleOperation(operation);
    }

    scheduler.cancelOperation(second);
    EXPECT_EQ(scheduler.operationQueue(), (Operations { first, third }));
    // Unchanged, because "second" stood at index 1 with a count of 1: it was waiting and had not
    // been counted.
    EXPECT_EQ(scheduler.operationQueueSize(), 1u);
    // The lost delegate is the visible trace of cancel() on an operation that was not running.
    EXPECT_FALSE(second->delegate());
    EXPECT_TRUE(first->isRunning());

    first->finish();
    EXPECT_EQ(second->starts, 0);
    EXPECT_EQ(third->starts, 1);
    EXPECT_EQ(delegate->finished, 1);

    // The running one is cancelled: it assigns NO and leaves the queue,
    // without a report.
    scheduler.cancelOperation(third);
    EXPECT_FALSE(third->isRunning());
    EXPECT_FALSE(third->delegate());
    EXPECT_TRUE(scheduler.operationQueue().empty());
    EXPECT_EQ(scheduler.operationQueueSize(), 0u);
    // Still 1 from "first": cancel() clears the delegate before it ends the session, so no report
    // can reach it.
    EXPECT_EQ(delegate->finished, 1);
    EXPECT_EQ(log, (Log { "first started", "first ended", "third started", "third ended" }));

    // One the scheduler does not hold is left alone.
    auto stranger = StandInOperation::make("stranger", log);
    setDelegate(stranger, delegate);
    scheduler.cancelOperation(stranger);
    // The delegate is still set, which shows that cancel() was not called on an operation outside
    // the queue.
    EXPECT_TRUE(stranger->delegate());
}

TEST(MPWebDAVOperationScheduler, CancelOperationsForDelegateTakesOnlyThatDelegatesOperations)
{
    Log log;
    auto mine = std::make_shared<Delegate>();
    auto theirs = std::make_shared<Delegate>();
    auto running = StandInOperation::make("running mine", log);
    auto waitingTheirs = StandInOperation::make("waiting theirs", log);
    auto waitingMine = StandInOperation::make("waiting mine", log);
    auto lastTheirs = StandInOperation::make("last theirs", log);
    MPWebDAVOperationScheduler scheduler;
    setDelegate(running, mine);
    setDelegate(waitingTheirs, theirs);
    setDelegate(waitingMine, mine);
    setDelegate(lastTheirs, theirs);
    for (const auto& operation : { running, waitingTheirs, waitingMine, lastTheirs })
        scheduler.scheduleOperation(operation);

    // Takes out index 0 (started) and index 2 (waiting). The count drops from 1 to 0, both are
    // cancelled, and then the free place goes to "waiting theirs", now at index 0.
    scheduler.cancelOperationsForDelegate(mine.get());
    EXPECT_FALSE(running->isRunning());
    EXPECT_FALSE(running->delegate());
    EXPECT_FALSE(waitingMine->delegate());
    EXPECT_TRUE(waitingTheirs->delegate());
    // The cancelled running one's place goes to the next waiting one.
    EXPECT_EQ(scheduler.operationQueue(), (Operations { waitingTheirs, lastTheirs }));
    EXPECT_EQ(scheduler.operationQueueSize(), 1u);
    EXPECT_TRUE(waitingTheirs->isRunning());

    waitingTheirs->finish();
    lastTheirs->finish();
    EXPECT_EQ(waitingMine->starts, 0);
    // "waiting mine" has no entry, not even an end: it was not running, so its cancel assigned
    // nothing to `running`.
    EXPECT_EQ(log, (Log { "running mine started", "running mine ended", "waiting theirs started", "waiting theirs ended",
                       "last theirs started", "last theirs ended" }));
    EXPECT_EQ(mine->finished, 0);
    EXPECT_EQ(theirs->finished, 2);
}

TEST(MPWebDAVOperationScheduler, CancelAllOperationsEmptiesTheQueue)
{
    Log log;
    auto delegate = std::make_shared<Delegate>();
    auto running = StandInOperation::make("running", log);
    auto waiting = StandInOperation::make("waiting", log);
    MPWebDAVOperationScheduler scheduler;
    for (const auto& operation : { running, waiting }) {
        setDelegate(operation, delegate);
        scheduler.scheduleOperation(operation);
    }
    // The queue is emptied and the observers are removed before the first cancel. Otherwise the NO
    // from "running" would start "waiting" in the middle of the cancelling.
    scheduler.cancelAllOperations();
    EXPECT_TRUE(scheduler.operationQueue().empty());
    EXPECT_EQ(scheduler.operationQueueSize(), 0u);
    EXPECT_FALSE(running->isRunning());
    EXPECT_FALSE(running->delegate());
    EXPECT_FALSE(waiting->delegate());
    EXPECT_EQ(waiting->starts, 0);

    auto later = StandInOperation::make("later", log);
    scheduler.scheduleOperation(later);
    // "later" starts at once because the count was reset to 0 along with the queue.
    EXPECT_EQ(log, (Log { "running started", "running ended", "later started" }));
}

TEST(MPWebDAVOperationScheduler, DiscardingTheSchedulerCancelsTheRunningOnesAndTheWaitingNeverStart)
{
    Log log;
    auto delegate = std::make_shared<Delegate>();
    auto running = StandInOperation::make("running", log);
    auto waiting = StandInOperation::make("waiting", log);
    {
        // The inner scope destroys the scheduler while the test still holds both operations, so
        // their state can be checked afterwards.
        MPWebDAVOperationScheduler scheduler;
        for (const auto& operation : { running, waiting }) {
            setDelegate(operation, delegate);
            scheduler.scheduleOperation(operation);
        }
    }
    EXPECT_FALSE(running->isRunning());
    EXPECT_FALSE(running->delegate());
    // The destructor cancels just the first operationQueueSize() entries, here one. "waiting" is
    // merely released, so it can still be started by hand below.
    EXPECT_EQ(waiting->starts, 0);
    // Nothing listens any more: these reach no scheduler.
    waiting->start();
    waiting->finish();
    EXPECT_EQ(log, (Log { "running started", "running ended", "waiting started", "waiting ended" }));
}

TEST(MPWebDAVOperationScheduler, ScheduledOperationsForAURLAndARaisedMaximum)
{
    Log log;
    auto a = StandInOperation::make("a", log, "http://dav.example.com/files/a.pdf");
    auto b = StandInOperation::make("b", log, "http://dav.example.com/files/b.pdf");
    auto a2 = StandInOperation::make("a2", log, "http://dav.example.com/files/a.pdf");
    MPWebDAVOperationScheduler scheduler;
    for (const auto& operation : { a, b, a2 })
        scheduler.scheduleOperation(operation);
    // Both the running "a" and the waiting "a2" are found: the search covers the whole queue and
    // compares URLs by value.
    EXPECT_EQ(scheduler.scheduledOperationsForURL(*platform::URL::parse("http://dav.example.com/files/a.pdf")), (Operations { a, a2 }));
    EXPECT_TRUE(scheduler.scheduledOperationsForURL(*platform::URL::parse("http://dav.example.com/files/c.pdf")).empty());

    // With the count at 1, the loop starts index 1 ("b") and then index 2 ("a2"), until the count
    // reaches 3.
    scheduler.setMaxConcurrentOperationCount(3);
    EXPECT_EQ(scheduler.operationQueueSize(), 3u);
    EXPECT_EQ(log, (Log { "a started", "b started", "a2 started" }));
    // The started ones stay first in the queue as they end out of order.
    b->finish();
    // "b" was at index 1, below the count of 3, so its end lowers the count to 2. "a2" moves up to
    // index 1, and the first two entries are again exactly the started ones.
    EXPECT_EQ(scheduler.operationQueue(), (Operations { a, a2 }));
    EXPECT_EQ(scheduler.operationQueueSize(), 2u);
}

} // namespace
