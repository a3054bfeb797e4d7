/*
 * Runs whole jobs through a GBStreamDataSender and checks which bytes reached the far end, which
 * events came back and in what order. Data goes in from the test body or from a Producer thread,
 * and leaves through a memory stream, a scripted stream or a TCP connection to a LoopbackPrinter.
 * The sender makes progress while the test body spins the run loop, so the bodies wait on
 * conditions with spinUntil instead of sleeping. SenderRecorder keeps the events without a lock,
 * and the checks read them between spins. The test bytes depend on their offset alone, so received
 * data can be verified without a stored copy.
 */
#include "PrintKit/PrintService/Stream/GBStreamDataSender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "PrintKit/PrintService/Stream/testing/LoopbackPrinter.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/SocketStreams.h"

namespace stream_data_sender_test {

using printservice_testing::LoopbackPrinter;
using printservice_testing::PeerBehaviour;

// Offsets 0, 1 and 2 give 7, 138 and 18. The sequence repeats after 251 bytes, a length that does
// not divide power-of-two block sizes, so a lost, repeated or swapped 4096-byte block shifts the
// values and is noticed.
std::uint8_t patternByte(std::size_t offset)
{
    return static_cast<std::uint8_t>((offset * 131 + 7) % 251);
}

platform::Data patternData(std::size_t from, std::size_t count)
{
    platform::Data data(count);
    for (std::size_t i = 0; i < count; ++i)
        data[i] = patternByte(from + i);
    return data;
}

// Compares from offset 0, so the bytes must be the start of a job. An empty vector passes, and so
// does a truncated job, which is why callers check the size as well.
bool isPattern(const std::vector<std::uint8_t>& bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] != patternByte(i))
            return false;
    return true;
}

// Records the sender's events; hooks run inside them.
class SenderRecorder : public GBStreamDataSenderDelegate {
public:
    // Events are counted rather than flagged, so that a completion reported twice fails the checks
    // for exactly one.
    int opened { 0 };
    int completed { 0 };
    std::vector<platform::Error> errors;
    std::vector<double> notResponding;
    std::vector<platform::Value> notifications;
    bool outputOpenAtCompletion { false };
    std::function<void(GBStreamDataSender&)> onCompletion;
    std::function<void(GBStreamDataSender&, const platform::Value&)> onNotification;

    void streamConnectionOpened(GBStreamDataSender&) override { ++opened; }
    void streamDataSenderDidCompleteSending(GBStreamDataSender& sender) override
    {
        ++completed;
        // Sticky across jobs: one completion that arrives while the sender still has an output
        // stream leaves this true for the rest of the test.
        outputOpenAtCompletion = outputOpenAtCompletion || sender.output() != nullptr;
        // The hook runs after the count is raised and may start the next job on the same sender
        // from inside this callback.
        if (onCompletion)
            onCompletion(sender);
    }
    void streamErrorDidOccur(GBStreamDataSender&, const platform::Error& error) override { errors.push_back(error); }
    void streamNotResponding(GBStreamDataSender&, double timeout) override { notResponding.push_back(timeout); }
    void streamJobNotification(GBStreamDataSender& sender, const platform::Value& info) override
    {
        notifications.push_back(info);
        if (onNotification)
            onNotification(sender, info);
    }
};

// A rendering thread: `total` bytes of the pattern in uneven writes, a
// marker holding the byte offset after every `markerEvery` bytes, then the
// end of data.
class Producer {
public:
    Producer(std::shared_ptr<GBStreamDataSender> sender, std::size_t total, std::size_t markerEvery = 0)
    {
        // The thread holds its own reference to the sender, but it also uses this object's
        // counters through `this`, so the Producer must outlive it; the destructor's join ensures
        // that.
        m_thread = std::thread([sender = std::move(sender), total, markerEvery, this] {
            std::size_t offset = 0;
            std::size_t sinceMarker = 0;
            std::size_t step = 1;
            while (offset < total) {
                // Sizes run from 100 to 9099 bytes: the first write is 1077, the second 2054, and
                // the tenth wraps round to 870. The minimum cuts the last write so that the sum is
                // exactly `total`.
                std::size_t count = std::min(total - offset, 100 + (step++ * 977) % 9000);
                platform::Data chunk = patternData(offset, count);
                sender->bufferData(chunk.data(), chunk.size());
                offset += count;
                sinceMarker += count;
                // Markers fall on write boundaries, so their spacing is `markerEvery` or somewhat
                // more. The count restarts at zero instead of carrying the excess over. With 0 no
                // markers are sent.
                if (markerEvery > 0 && sinceMarker >= markerEvery) {
                    sinceMarker = 0;
                    // The value is the number of bytes queued so far, which a listener can compare
                    // directly with the number of bytes written when the marker arrives.
                    sender->addNotificationMarker(platform::Value(static_cast<long long>(offset)));
                    ++m_markers;
                }
                // Sampled after each write, as the queue is then at its fullest from this thread's
                // point of view. This thread is the sole writer of the maximum, so a separate load
                // and store lose nothing.
                m_maxHeld = std::max(m_maxHeld.load(), sender->dataQueue().entireDataSize());
            }
            sender->completeDataParts();
            m_done = true;
        });
    }
    ~Producer()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool isDone() const { return m_done; }
    std::size_t maxHeld() const { return m_maxHeld; }
    std::size_t markers() const { return m_markers; }

private:
    // Atomic because the test body reads these while the producer thread may still be running.
    std::atomic<bool> m_done { false };
    std::atomic<std::size_t> m_maxHeld { 0 };
    std::atomic<std::size_t> m_markers { 0 };
    std::thread m_thread;
};

// Aborts the test program when a step never finishes (a deadlock on the
// run-loop thread cannot be caught there).
class Watchdog {
public:
    explicit Watchdog(const char* what, int seconds = 60)
    {
        m_thread = std::thread([this, what, seconds] {
            std::unique_lock guard(m_mutex);
            // The predicate covers both a spurious wake-up and a test that finishes before this
            // thread begins to wait. A false result means that the time ran out with `m_finished`
            // still unset.
            if (!m_done.wait_for(guard, std::chrono::seconds(seconds), [this] { return m_finished; })) {
                std::fprintf(stderr, "stuck: %s\n", what);
                std::abort();
            }
        });
    }
    ~Watchdog()
    {
        {
            std::lock_guard guard(m_mutex);
            // Set under the mutex, so the change cannot slip in between the waiter's check and its
            // sleep, which would lose the notification and leave the join waiting for the full
            // time limit.
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished { false };
    std::thread m_thread;
};

// Short periods that let timer-driven behaviour show within a test. The tests depend on the
// not-responding threshold of 0.3 seconds: one compares its first report with it, and another
// stays idle for 1.2 seconds, four times as long.
GBStreamDataSender::Timing quickTiming()
{
    GBStreamDataSender::Timing timing;
    timing.operationInterval = 0.05;
    timing.postOperationInterval = 0.05;
    timing.writeKickThreshold = 0.04;
    timing.cancelDrainLimit = 0.3;
    timing.notRespondingThreshold = 0.3;
    timing.backChannelIdleLimit = 5.0;
    return timing;
}

// A sender with its recorder already attached, so that no event of a job can come before the
// delegate is set.
struct SenderKit {
    std::shared_ptr<GBStreamDataSender> sender = GBStreamDataSender::init();
    std::shared_ptr<SenderRecorder> recorder = std::make_shared<SenderRecorder>();
    SenderKit() { sender->setDelegate(recorder); }
    // Makes a new stream pair on each call, so a second call is an attempt at a separate
    // connection. The result is the sender's own answer, false when it refuses to start.
    bool startOn(const LoopbackPrinter& printer)
    {
        auto pair = platform::streamPairToHost("127.0.0.1", static_cast<std::uint16_t>(printer.port()));
        return sender->startWithInputStream(pair.input, pair.output);
    }
};

// MARK: - Fake output streams

// Takes `firstWrite` bytes at the first write, everything afterwards; or
// fails with no error record at the first write.
class ScriptedOutputStream : public platform::OutputStream {
public:
    // Zero means no limit, in which case the first write is taken whole like the later ones.
    std::size_t firstWrite { 0 };
    bool failWithoutRecord { false };
    std::vector<std::pair<std::size_t, std::size_t>> writes; // offset, length
    platform::Data bytes;

    void open() override
    {
        // The status changes before the events are posted, so a handler that asks
        // hasSpaceAvailable() gets true.
        setStatus(platform::StreamStatus::Open);
        postEvent(platform::kStreamEventOpenCompleted);
        postEvent(platform::kStreamEventHasSpaceAvailable);
    }
    void close() override { setStatus(platform::StreamStatus::Closed); }
    long write(const std::uint8_t* buffer, std::size_t length) override
    {
        if (failWithoutRecord) {
            // Sets the error status and posts the event without supplying an error object, which
            // leaves the sender to produce one. Nothing is added to `writes` or `bytes`.
            setStatus(platform::StreamStatus::Error);
            postEvent(platform::kStreamEventErrorOccurred);
            return 0;
        }
        // An empty `writes` marks the first call. With `firstWrite` at 1000 and a length of 4096,
        // 1000 bytes are taken and the caller must offer the rest again.
        std::size_t take = writes.empty() && firstWrite > 0 ? std::min(firstWrite, length) : length;
        // Recorded before the bytes are appended, because the current size of `bytes` is the
        // offset at which this write begins.
        writes.emplace_back(bytes.size(), take);
        bytes.insert(bytes.end(), buffer, buffer + take);
        // Announces space again after each write, since a sender that waits for this event would
        // otherwise stop after the first portion.
        postEvent(platform::kStreamEventHasSpaceAvailable);
        return static_cast<long>(take);
    }
    bool hasSpaceAvailable() const override { return streamStatus() == platform::StreamStatus::Open; }
};

// MARK: - Without a back channel

TEST(GBStreamDataSender, StartingTwiceAnswersNo)
{
    SenderKit kit;
    EXPECT_TRUE(kit.sender->startWithInputStream(nullptr, platform::OutputStream::toMemory()));
    // Refused because the first start is still in force; after stop() the same sender accepts a
    // new stream.
    EXPECT_FALSE(kit.sender->startWithInputStream(nullptr, platform::OutputStream::toMemory()));
    kit.sender->stop();
    EXPECT_TRUE(kit.sender->startWithInputStream(nullptr, platform::OutputStream::toMemory()));
    kit.sender->stop();
}

TEST(GBStreamDataSender, MarkersArriveOnceEveryByteBeforeThemIsWritten)
{
    SenderKit kit;
    auto memory = platform::OutputStream::toMemory();
    std::vector<std::pair<long long, std::size_t>> seen; // marker offset, bytes written then
    // Captures how much the memory stream holds at the moment of the callback. Checking after the
    // job would not do, as by then all the bytes are there and an early marker would look right.
    kit.recorder->onNotification = [&](GBStreamDataSender&, const platform::Value& info) {
        seen.emplace_back(info.integerValue(), memory->data().size());
    };
    ASSERT_TRUE(kit.sender->startWithInputStream(nullptr, memory));
    const std::size_t total = 3 * 1024 * 1024 + 123;
    Producer producer(kit.sender, total, 256 * 1024);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return kit.recorder->completed > 0; }, 120));

    EXPECT_EQ(kit.recorder->completed, 1);
    EXPECT_EQ(kit.recorder->opened, 1);
    EXPECT_TRUE(kit.recorder->errors.empty());
    EXPECT_EQ(memory->data().size(), total);
    EXPECT_TRUE(isPattern(memory->data()));
    ASSERT_EQ(seen.size(), kit.recorder->notifications.size());
    EXPECT_EQ(seen.size(), producer.markers());
    // Two markers lie at most 262143 + 9099 = 271242 bytes apart, and 11 such gaps make 2983662,
    // which is below the total of 3145851. At least 11 markers must therefore arrive, whatever the
    // write sizes.
    EXPECT_GE(seen.size(), 11u);
    for (auto [offset, written] : seen)
        EXPECT_EQ(static_cast<std::size_t>(offset), written) << "marker reported early or late";
    EXPECT_EQ(kit.sender->output(), nullptr);
}

TEST(GBStreamDataSender, BytesAStreamDidNotTakeAreWrittenNext)
{
    SenderKit kit;
    auto scripted = std::make_shared<ScriptedOutputStream>();
    // The first write takes 1000 bytes of what it is offered, which leaves a remainder that the
    // sender must neither skip nor send twice.
    scripted->firstWrite = 1000;
    ASSERT_TRUE(kit.sender->startWithInputStream(nullptr, scripted));
    kit.sender->addDataPart(patternData(0, 9000));
    kit.sender->completeDataParts();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return kit.recorder->completed > 0; }));
    ASSERT_GE(scripted->writes.size(), 2u);
    EXPECT_EQ(scripted->writes[0], std::make_pair(std::size_t(0), std::size_t(1000)));
    // The second write starts at 1000, where the first one stopped, and is again a full 4096 bytes
    // rather than the remainder of the first portion. That leaves 3904 of the 9000 bytes.
    EXPECT_EQ(scripted->writes[1], std::make_pair(std::size_t(1000), std::size_t(4096)));
    for (const auto& [offset, length] : scripted->writes)
        EXPECT_LE(length, GBStreamDataSender::kPortionSize);
    EXPECT_EQ(scripted->bytes, patternData(0, 9000));
}

TEST(GBStreamDataSender, AStreamErrorWithoutARecordIsReportedAsTheCommunicationError)
{
    SenderKit kit;
    auto scripted = std::make_shared<ScriptedOutputStream>();
    scripted->failWithoutRecord = true;
    ASSERT_TRUE(kit.sender->startWithInputStream(nullptr, scripted));
    kit.sender->addDataPart(patternData(0, 10));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !kit.recorder->errors.empty(); }));
    EXPECT_EQ(kit.recorder->errors[0].domain(), platform::kPOSIXErrorDomain);
    // 32 is EPIPE, the broken-pipe error. The sender has to supply it together with a description,
    // as the stream gave neither.
    EXPECT_EQ(kit.recorder->errors[0].code(), 32);
    EXPECT_TRUE(kit.recorder->errors[0].userInfo()[platform::Error::kLocalizedDescriptionKey].isString());
    // A failed job reports its error and no completion. The output is dropped and the queue
    // emptied, so nothing of this job is left for a later one.
    EXPECT_EQ(kit.recorder->completed, 0);
    EXPECT_EQ(kit.sender->output(), nullptr);
    EXPECT_EQ(kit.sender->dataQueue().entireDataSize(), 0u);
}

// A listener that cancels from a progress marker calls back into the queue
// while the sender is inside its hand-out: no deadlock, and the job ends.
TEST(GBStreamDataSender, AProgressListenerMayCancelTheJob)
{
    SenderKit kit;
    auto memory = platform::OutputStream::toMemory();
    kit.sender->setTiming(quickTiming());
    // Both calls run on the sender's own call stack, inside its delivery of the marker.
    kit.recorder->onNotification = [](GBStreamDataSender& sender, const platform::Value&) {
        sender.enterCancelMode();
        sender.cancelPendingOperations(true);
    };
    ASSERT_TRUE(kit.sender->startWithInputStream(nullptr, memory));
    kit.sender->addDataPart(patternData(0, 5000));
    kit.sender->addNotificationMarker(platform::Value("page 1"));
    kit.sender->addDataPart(patternData(5000, 5000));
    // A deadlock would block the very thread that runs spinUntil, so its time limit could never
    // take effect. The watchdog counts on another thread.
    Watchdog watchdog("a cancelling progress listener");
    // The test never calls completeDataParts(), so this completion has to come from the
    // cancellation.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return kit.recorder->completed > 0; }));
    EXPECT_EQ(memory->data().size(), 5000u) << "the data after the marker was cancelled";
    EXPECT_TRUE(kit.recorder->notResponding.empty());
}

// MARK: - Against a loopback printer

TEST(GBStreamDataSender, AJobReachesASlowTalkativePrinterWholeAndInOrder)
{
    PeerBehaviour behaviour;
    behaviour.readChunk = 16 * 1024;
    behaviour.pauseMicroseconds = 200;
    // More back-channel traffic than the socket buffers hold: a sender that
    // did not read it would stall the printer and the job with it.
    behaviour.talkBackEvery = 8 * 1024;
    behaviour.talkBack = std::string(2048, 'S');
    behaviour.replyAtEnd = "@PJL USTATUS JOB END\r\n";
    LoopbackPrinter printer({ behaviour });
    ASSERT_TRUE(printer.isListening());

    SenderKit kit;
    ASSERT_TRUE(kit.startOn(printer));
    // The extra 17 bytes keep the total off a block boundary. The printer answers 768 times with
    // 2048 bytes and then sends its 22-byte closing reply, so 1572886 bytes come back during the
    // job.
    const std::size_t total = 6 * 1024 * 1024 + 17;
    Producer producer(kit.sender, total, 1024 * 1024);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return kit.recorder->completed > 0; }, 300));

    // A copy taken right after completion, with no further wait, so that `closed` shows whether
    // the printer had already finished when the sender reported the end.
    auto record = printer.connection(0);
    EXPECT_TRUE(kit.recorder->errors.empty());
    EXPECT_EQ(kit.recorder->completed, 1);
    EXPECT_FALSE(kit.recorder->outputOpenAtCompletion);
    EXPECT_EQ(record.received.size(), total);
    EXPECT_TRUE(isPattern(record.received));
    EXPECT_TRUE(record.sawEnd);
    EXPECT_FALSE(record.failed) << "the printer's talk-back was refused";
    EXPECT_TRUE(record.closed) << "completion before the printer closed";
    EXPECT_EQ(kit.sender->backChannelBytesRead(), record.sentBack) << "back channel not drained";
    EXPECT_EQ(kit.recorder->notifications.size(), producer.markers());
    EXPECT_TRUE(producer.isDone());
    // The queue may pass its high-water mark by the write in progress. A write is at most 9099
    // bytes, so an allowance of 16 KiB is enough; a larger figure would mean the producer was not
    // held back.
    EXPECT_LE(producer.maxHeld(), GBStreamDataQueue::kHighWaterMark + 16 * 1024);
}

// The printer ends its side of the connection (a status channel it does not
// use) while most of the job is still queued: the transfer goes on, and
// completion comes once, after the last byte.
TEST(GBStreamDataSender, AnEndOfTheBackChannelDoesNotEndASendingJob)
{
    PeerBehaviour behaviour;
    // Reached with the first reads, while nearly all of the 4 MiB is still to be sent.
    behaviour.halfCloseAfter = 1000;
    behaviour.pauseMicroseconds = 100;
    behaviour.readChunk = 32 * 1024;
    LoopbackPrinter printer({ behaviour });
    ASSERT_TRUE(printer.isListening());

    SenderKit kit;
    ASSERT_TRUE(kit.startOn(printer));
    const std::size_t total = 4 * 1024 * 1024;
    Producer producer(kit.sender, total);
    // Waiting for an error as well ends the spin at once if the sender takes the early end for a
    // failure, instead of running to the time limit.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return kit.recorder->completed > 0 || !kit.recorder->errors.empty(); }, 300));
    EXPECT_TRUE(kit.recorder->errors.empty());
    EXPECT_FALSE(kit.recorder->outputOpenAtCompletion) << "completion reported while output was queued";
    // With the back channel already ended, the sender can complete while the last bytes are still
    // on their way to the printer. The byte count is final once the printer has seen the end.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return printer.sawEnd(0); }, 120));
    EXPECT_EQ(printer.bytesReceived(0), total);
    // Checked last, after more spinning, so a second completion in the meantime would be noticed.
    EXPECT_EQ(kit.recorder->completed, 1);
}

// The next job waits until the printer closed the previous connection: a
// second start is refused while the back channel is still open, and the
// printer never sees two connections at once.
TEST(GBStreamDataSender, TheNextJobWaitsUntilThePrinterClosedThePreviousConnection)
{
    PeerBehaviour first;
    first.replyAtEnd = "DONE 1\n";
    first.holdAfterEnd = true;
    PeerBehaviour second;
    second.replyAtEnd = "DONE 2\n";
    LoopbackPrinter printer({ first, second });
    ASSERT_TRUE(printer.isListening());

    SenderKit kit;
    ASSERT_TRUE(kit.startOn(printer));
    kit.sender->addDataPart(patternData(0, 300000));
    kit.sender->completeDataParts();
    // At this point the sender has closed its output and the printer has read to the end, but the
    // printer keeps its own side open until release().
    ASSERT_TRUE(platform::testing::spinUntil([&] { return printer.sawEnd(0) && !kit.sender->output(); }, 60));
    EXPECT_EQ(kit.recorder->completed, 0) << "complete while the printer still holds the connection";
    EXPECT_FALSE(kit.startOn(printer)) << "a second job started over the first one's open connection";

    kit.recorder->onCompletion = [&](GBStreamDataSender& sender) {
        EXPECT_TRUE(printer.isClosed(0));
        // The hook also runs when the second job completes. The connection count is 2 by then, so
        // no third job is started.
        if (sender.input() == nullptr && printer.connectionCount() == 1) {
            EXPECT_TRUE(kit.startOn(printer));
            sender.addDataPart(patternData(0, 200000));
            sender.completeDataParts();
        }
    };
    printer.release();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return kit.recorder->completed == 2; }, 60));
    EXPECT_EQ(printer.connectionCount(), 2u);
    EXPECT_FALSE(printer.anyOverlap()) << "two jobs reached the printer at once";
    EXPECT_EQ(printer.bytesReceived(0), 300000u);
    EXPECT_EQ(printer.bytesReceived(1), 200000u);
    // The count runs on across both jobs: 7 bytes from each reply, 14 in all. Starting the second
    // job does not reset it.
    EXPECT_EQ(kit.sender->backChannelBytesRead(), std::string("DONE 1\nDONE 2\n").size());
}

TEST(GBStreamDataSender, APrinterThatTakesNothingIsReportedNotRespondingUntilItReadsAgain)
{
    PeerBehaviour behaviour;
    behaviour.stallAtStart = true;
    LoopbackPrinter printer({ behaviour });
    ASSERT_TRUE(printer.isListening());

    SenderKit kit;
    kit.sender->setTiming(quickTiming());
    ASSERT_TRUE(kit.startOn(printer));
    // More than the queue and the socket buffers hold.
    const std::size_t total = 24 * 1024 * 1024;
    Producer producer(kit.sender, total);
    // Three reports are awaited to show that the report repeats; a single one would satisfy the
    // threshold check alone.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return kit.recorder->notResponding.size() >= 3; }, 120));
    const auto& reports = kit.recorder->notResponding;
    EXPECT_GT(reports[0], 0.3);
    EXPECT_GT(reports[2], reports[0]) << "the report repeats with a growing time";
    EXPECT_EQ(kit.recorder->completed, 0) << "a silent printer is reported, not cut off";

    // The same connection carries on after the stall, and all the bytes must arrive on it without
    // an error having been raised.
    printer.release();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return kit.recorder->completed > 0; }, 300));
    EXPECT_EQ(printer.bytesReceived(0), total);
    EXPECT_TRUE(kit.recorder->errors.empty());
}

TEST(GBStreamDataSender, CancellingSendsOnlyCriticalDataThenEnds)
{
    LoopbackPrinter printer;
    ASSERT_TRUE(printer.isListening());
    SenderKit kit;
    kit.sender->setTiming(quickTiming());
    ASSERT_TRUE(kit.startOn(printer));
    // Queued before the run loop runs: nothing is written yet.
    kit.sender->addDataPart(patternData(0, 1024 * 1024));
    // The two bytes ESC E are queued in critical mode between two ordinary parts of 1 MiB, so the
    // cancellation has to pick them out of the middle of the queue.
    kit.sender->enterCriticalDataMode();
    kit.sender->addDataPart(platform::dataFromString("\033E"));
    kit.sender->exitCriticalDataMode();
    kit.sender->addDataPart(patternData(0, 1024 * 1024));
    kit.sender->enterCancelMode();
    kit.sender->cancelPendingOperations(true);
    EXPECT_TRUE(kit.sender->isInCancellingMode());

    ASSERT_TRUE(platform::testing::spinUntil([&] { return kit.recorder->completed > 0; }, 60));
    EXPECT_TRUE(kit.recorder->notResponding.empty());
    // Completion of a cancelled job may come before the printer has read everything. The record is
    // read after the printer closed, when it can no longer change.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return printer.isClosed(0); }, 60));
    auto record = printer.connection(0);
    EXPECT_EQ(std::string(record.received.begin(), record.received.end()), "\033E");
}

TEST(GBStreamDataSender, ASlowProducerIsNotTakenForASilentPrinter)
{
    LoopbackPrinter printer;
    ASSERT_TRUE(printer.isListening());
    SenderKit kit;
    kit.sender->setTiming(quickTiming());
    ASSERT_TRUE(kit.startOn(printer));
    kit.sender->addDataPart(patternData(0, 1000));
    // Once the printer has all 1000 bytes, the sender has nothing left to write, and the silence
    // that follows is the producer's.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return printer.bytesReceived(0) == 1000; }));
    // Watch several not-responding periods pass while the producer is silent.
    auto until = platform::Date::now().addingTimeInterval(1.2);
    (void)platform::testing::spinUntil([&] { return platform::Date::now() > until; });
    EXPECT_TRUE(kit.recorder->notResponding.empty());
    kit.sender->completeDataParts();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return kit.recorder->completed > 0; }, 60));
}

} // namespace stream_data_sender_test
