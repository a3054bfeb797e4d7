/*
 * Checks the print-data queue from both sides: how appended bytes become parts, how portions are
 * cut from them, what removal and reset leave behind, and when a producer blocks. Most cases run
 * on one thread with a fresh queue and a recorder as its delegate. Without
 * setupNotificationsInRunLoop the wake-ups arrive inside the call that caused them, so the event
 * list can be compared straight afterwards; with it, the run loop has to be spun first. Cases
 * about blocking or deadlock put one side on a second thread and wait for it with a time limit.
 */
#include "PrintKit/PrintService/Stream/GBStreamDataQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/testing/SpinRunLoop.h"
#include "tests/support/ChildProcess.h"

namespace stream_data_queue_test {

// Records what the queue tells it, as text: "E" not empty, "C" completed,
// "R1"/"R0" cleared with or without more data, "M<marker>" a marker.
class Recorder : public GBStreamDataQueueDelegate {
public:
    // Filled without a lock on whichever thread delivers the event, so a test with a producer
    // thread reads it only after joining that thread.
    std::vector<std::string> events;
    // Runs inside nextBuffer on the consumer's thread, after the marker was recorded; left empty,
    // the marker is only recorded.
    std::function<void(GBStreamDataQueue&, const platform::Value&)> onMarker;

    void queueNotEmpty(GBStreamDataQueue&) override { events.push_back("E"); }
    void queueCompleted(GBStreamDataQueue&) override { events.push_back("C"); }
    void queueCleared(GBStreamDataQueue&, bool more) override { events.push_back(more ? "R1" : "R0"); }
    void queue(GBStreamDataQueue& q, const platform::Value& marker) override
    {
        events.push_back("M" + marker.stringValue());
        if (onMarker)
            onMarker(q, marker);
    }
};

// The fill value tells which part a portion was cut from.
platform::Data bytes(std::size_t count, std::uint8_t value)
{
    return platform::Data(count, value);
}

struct QueueKit {
    std::shared_ptr<GBStreamDataQueue> queue = GBStreamDataQueue::create();
    // The queue keeps only a weak reference to its delegate, so the kit must own the recorder or
    // no event would arrive.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    QueueKit() { queue->setDelegate(recorder); }
};

TEST(GBStreamDataQueue, SmallAppendsAreGatheredIntoOnePartOfAtLeast4096Bytes)
{
    QueueKit kit;
    std::uint8_t chunk[40];
    for (int i = 0; i < 40; ++i)
        chunk[i] = static_cast<std::uint8_t>(i);
    // 102 appends of 40 bytes make 4080, still below the 4096 of a part, so nothing is queued,
    // counted or announced yet.
    for (int i = 0; i < 102; ++i)
        kit.queue->addBuffer(chunk, sizeof chunk);
    EXPECT_TRUE(kit.recorder->events.empty());
    EXPECT_EQ(kit.queue->entireDataSize(), 0u);
    EXPECT_EQ(kit.queue->itemKinds(), "");

    // The 103rd append brings the total to 4120. The gathered block becomes a part whole, not cut
    // at 4096.
    kit.queue->addBuffer(chunk, sizeof chunk);
    EXPECT_EQ(kit.recorder->events, std::vector<std::string>({ "E" }));
    EXPECT_EQ(kit.queue->entireDataSize(), 4120u);
    EXPECT_EQ(kit.queue->itemKinds(), "D");

    // Ten bytes alone would stay in the gathering buffer; declaring the end of data turns them
    // into a short part, giving 4120 + 10 = 4130.
    kit.queue->addBuffer(chunk, 10);
    kit.queue->setQueueCompleted(true);
    EXPECT_EQ(kit.queue->itemKinds(), "DD");
    EXPECT_EQ(kit.queue->entireDataSize(), 4130u);
    // The second part found a part waiting: no second wake-up.
    EXPECT_EQ(kit.recorder->events, std::vector<std::string>({ "E", "C", "R0" }));
}

TEST(GBStreamDataQueue, NullAndEmptyInputIsIgnored)
{
    QueueKit kit;
    kit.queue->addBuffer(nullptr, 10);
    std::uint8_t one = 1;
    kit.queue->addBuffer(&one, 0);
    kit.queue->addData({});
    kit.queue->addMarker({});
    EXPECT_EQ(kit.queue->itemKinds(), "");
    EXPECT_TRUE(kit.recorder->events.empty());
}

TEST(GBStreamDataQueue, PortionsAreCutFromThePartAndThenTheNextPart)
{
    QueueKit kit;
    kit.queue->addData(bytes(6000, 1));
    kit.queue->addData(bytes(100, 2));
    struct Step {
        std::size_t length;
        std::uint8_t value;
    };
    // A portion never spans two parts: 6000 bytes give 4096 and 1904, and the 100 bytes come
    // separately although they would have fitted behind the 1904.
    for (Step step : { Step { 4096, 1 }, Step { 1904, 1 }, Step { 100, 2 } }) {
        auto portion = kit.queue->nextBuffer(4096);
        ASSERT_EQ(portion.length, step.length);
        EXPECT_TRUE(portion.hasMoreData);
        EXPECT_EQ(portion.bytes[0], step.value);
        EXPECT_EQ(portion.bytes[portion.length - 1], step.value);
    }
    auto empty = kit.queue->nextBuffer(4096);
    EXPECT_EQ(empty.length, 0u);
    EXPECT_EQ(empty.bytes, nullptr);
    EXPECT_TRUE(empty.hasMoreData) << "more may come before the end of data is declared";
    kit.queue->setQueueCompleted(true);
    EXPECT_FALSE(kit.queue->nextBuffer(4096).hasMoreData);
    EXPECT_EQ(kit.queue->entireDataSize(), 0u);
}

TEST(GBStreamDataQueue, AMarkerIsReportedWhenTheFirstPartIsFinishedAndBeforeTheSecondPartsBytes)
{
    QueueKit kit;
    kit.queue->addData(bytes(5000, 1));
    kit.queue->addMarker(platform::Value("page 1"));
    kit.queue->addData(bytes(10, 2));
    // Drops the "E" of the first part so that only what reading causes is compared below.
    kit.recorder->events.clear();

    auto first = kit.queue->nextBuffer(4096);
    // Returns the remaining 904 bytes of the part. The marker behind it is not reported yet, only
    // when the next call moves on.
    auto second = kit.queue->nextBuffer(4096);
    EXPECT_EQ(first.length + second.length, 5000u);
    EXPECT_TRUE(kit.recorder->events.empty());
    auto third = kit.queue->nextBuffer(4096);
    EXPECT_EQ(kit.recorder->events, std::vector<std::string>({ "Mpage 1" }));
    ASSERT_EQ(third.length, 10u);
    EXPECT_EQ(third.bytes[0], 2);
}

TEST(GBStreamDataQueue, RemovalKeepsCriticalSectionsAndThePartBeingRead)
{
    QueueKit kit;
    kit.queue->addData(bytes(3000, 1));
    // Takes the part out of the list and makes it the one being read, which is why itemKinds no
    // longer shows it below.
    auto reading = kit.queue->nextBuffer(1000);
    ASSERT_EQ(reading.length, 1000u);
    kit.queue->addData(bytes(500, 2));
    kit.queue->enterCriticalDataMode();
    kit.queue->addData(bytes(700, 3));
    kit.queue->exitCriticalDataMode();
    kit.queue->addData(bytes(900, 4));
    kit.recorder->events.clear();

    // The list holds 500 bytes, a critical section with 700, and 900 more; only the section
    // survives.
    kit.queue->removeAllData(true);
    EXPECT_EQ(kit.queue->itemKinds(), "+D-");
    // The part being read counts with its full 3000 bytes although 1000 were already handed out.
    EXPECT_EQ(kit.queue->entireDataSize(), 3000u + 700u);
    EXPECT_EQ(kit.recorder->events, std::vector<std::string>({ "R1" }));
    EXPECT_TRUE(kit.queue->isInCancellingMode());

    // The part being read is finished, then the critical data goes out.
    EXPECT_EQ(kit.queue->nextBuffer(4096).length, 2000u);
    auto critical = kit.queue->nextBuffer(4096);
    ASSERT_EQ(critical.length, 700u);
    EXPECT_EQ(critical.bytes[0], 3);
}

TEST(GBStreamDataQueue, RemovalInsideAnOpenCriticalSectionLeavesItOpen)
{
    QueueKit kit;
    kit.queue->enterCriticalDataMode();
    kit.queue->addData(bytes(10, 1));
    // The section has no end yet, so the ten bytes behind its start count as critical and stay.
    kit.queue->removeAllData(false);
    EXPECT_EQ(kit.queue->itemKinds(), "+D");
    EXPECT_FALSE(kit.queue->isInCancellingMode());
}

TEST(GBStreamDataQueue, GivingBackAWholePortionReturnsToWhereItBegan)
{
    QueueKit kit;
    kit.queue->addData(bytes(6000, 1));
    auto first = kit.queue->nextBuffer(4096);
    kit.queue->rejectBufferData(first.length);
    auto again = kit.queue->nextBuffer(4096);
    EXPECT_EQ(again.bytes, first.bytes) << "back to the start of the part";
    // Of the 4096 bytes just handed out 3096 go back, so reading resumes at offset 1000.
    kit.queue->rejectBufferData(3096);
    auto rest = kit.queue->nextBuffer(4096);
    EXPECT_EQ(rest.bytes, first.bytes + 1000);
    EXPECT_EQ(rest.length, 4096u);
    kit.queue->rejectBufferData(999999); // more than was read: ignored
    // Reading stood at 1000 + 4096 = 5096, and the ignored call left it there, so 904 of the 6000
    // bytes remain.
    EXPECT_EQ(kit.queue->nextBuffer(4096).length, 904u);
}

TEST(GBStreamDataQueue, AfterResetNothingReachesTheFormerDelegate)
{
    QueueKit kit;
    // From here wake-ups wait for the run loop, so those of the next two calls are still
    // undelivered when the reset comes.
    kit.queue->setupNotificationsInRunLoop(nullptr, {});
    kit.queue->addData(bytes(5000, 1));
    kit.queue->setQueueCompleted(true);
    kit.queue->reset();
    EXPECT_EQ(kit.queue->entireDataSize(), 0u);
    // Anything the port still carried is dropped: run the loop until a
    // marker block posted after them has run.
    bool drained = false;
    platform::RunLoop::current()->perform([&] { drained = true; }, platform::kDefaultRunLoopMode);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return drained; }));
    EXPECT_TRUE(kit.recorder->events.empty());
    // A reset also detaches the delegate; an owner that goes on using the queue sets it again, as
    // the sender does at each start.
    kit.queue->addData(bytes(10, 1));
    EXPECT_TRUE(kit.recorder->events.empty());
}

TEST(GBStreamDataQueue, WakeUpsTravelToThePortsRunLoop)
{
    QueueKit kit;
    kit.queue->setupNotificationsInRunLoop(nullptr, {});
    std::thread producer([&] {
        kit.queue->addData(bytes(10, 1));
        kit.queue->setQueueCompleted(true);
        kit.queue->removeAllData(false);
    });
    producer.join();
    EXPECT_TRUE(kit.recorder->events.empty()) << "delivered on the run loop, not the producer";
    // One event for the data, two for the declared end, and one for the removal, which says "R0"
    // because the end was already declared.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return kit.recorder->events.size() == 4; }));
    EXPECT_EQ(kit.recorder->events, std::vector<std::string>({ "E", "C", "R0", "R0" }));
}

TEST(GBStreamDataQueue, TheProducerWaitsWhile2MiBAreHeld)
{
    QueueKit kit;
    // 2 MiB / 4096 = 512 parts, which fill the queue exactly to the mark.
    const std::size_t partCount = GBStreamDataQueue::kHighWaterMark / 4096;
    std::atomic<bool> extraAdded { false };
    std::thread producer([&] {
        for (std::size_t i = 0; i < partCount; ++i)
            kit.queue->addData(bytes(4096, 1));
        // The wait comes before the append, so this part is not counted while the producer is
        // blocked.
        kit.queue->addData(bytes(4096, 2));
        extraAdded = true;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return kit.queue->isProducerWaiting(); }, 60));
    EXPECT_EQ(kit.queue->entireDataSize(), GBStreamDataQueue::kHighWaterMark);
    EXPECT_FALSE(extraAdded.load());

    // Taking the first part does not free it yet; moving past it does.
    EXPECT_EQ(kit.queue->nextBuffer(4096).length, 4096u);
    EXPECT_FALSE(extraAdded.load());
    EXPECT_EQ(kit.queue->nextBuffer(4096).length, 4096u);
    ASSERT_TRUE(testsupport::waitUntil([&] { return extraAdded.load(); }, 60));
    producer.join();
    // One part of 4096 bytes left and the delayed one of the same size came in, so the total is
    // back at the mark.
    EXPECT_EQ(kit.queue->entireDataSize(), GBStreamDataQueue::kHighWaterMark);
}

TEST(GBStreamDataQueue, AResetReleasesAWaitingProducer)
{
    QueueKit kit;
    std::atomic<bool> done { false };
    std::thread producer([&] {
        // An empty queue takes this block whole; the next append, though only ten bytes, has to
        // wait.
        kit.queue->addData(bytes(GBStreamDataQueue::kHighWaterMark, 1));
        kit.queue->addData(bytes(10, 2));
        done = true;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return kit.queue->isProducerWaiting(); }, 60));
    kit.queue->reset();
    ASSERT_TRUE(testsupport::waitUntil([&] { return done.load(); }, 60));
    producer.join();
    // The reset dropped the 2 MiB, and the released producer then appended its ten bytes to the
    // emptied queue.
    EXPECT_EQ(kit.queue->entireDataSize(), 10u);
}

// A listener that cancels the job from a progress marker calls back into the
// queue from inside nextBuffer; that must not deadlock (the consumer runs on
// a thread of its own here so that a deadlock fails the test, not the run).
TEST(GBStreamDataQueue, AMarkerListenerMayCancelAndAddData)
{
    QueueKit kit;
    kit.queue->addData(bytes(100, 1));
    kit.queue->addMarker(platform::Value("cancel here"));
    kit.queue->addData(bytes(100, 2));
    kit.queue->enterCriticalDataMode();
    kit.queue->addData(bytes(50, 3));
    kit.queue->exitCriticalDataMode();
    // When the marker is reached, the second 100 bytes and the critical section are still queued.
    // The removal drops the 100 and keeps the 50, and the 7 new bytes go behind them, hence the
    // lengths 100, 50, 7.
    kit.recorder->onMarker = [](GBStreamDataQueue& q, const platform::Value&) {
        q.enterCancelMode();
        q.removeAllData(true);
        q.addData(bytes(7, 4)); // after the critical section's end: dropped by no one
        (void)q.isInCancellingMode();
    };

    std::atomic<bool> finished { false };
    std::vector<std::size_t> lengths;
    std::thread consumer([&] {
        for (;;) {
            auto portion = kit.queue->nextBuffer(4096);
            // The end of data is never declared here, so hasMoreData stays true and the empty
            // portion has to end the loop.
            if (portion.length == 0)
                break;
            lengths.push_back(portion.length);
        }
        finished = true;
    });
    // A stuck consumer could not be joined, so the process is ended instead of hanging in join.
    if (!testsupport::waitUntil([&] { return finished.load(); }, 30)) {
        std::fprintf(stderr, "the consumer is stuck in the marker listener\n");
        std::abort();
    }
    consumer.join();
    EXPECT_EQ(lengths, std::vector<std::size_t>({ 100, 50, 7 }));
    // Cancelling mode outlasts the data: reading the queue empty does not switch it off.
    EXPECT_TRUE(kit.queue->isInCancellingMode());
}

} // namespace stream_data_queue_test
