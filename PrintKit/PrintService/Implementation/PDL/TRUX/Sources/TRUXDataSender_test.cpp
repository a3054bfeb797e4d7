/*
 * Checks the path from kit output to the written stream, using memory streams and a loopback
 * printer. The tests first look at the queue without starting a transfer, then run transfers in
 * which a second thread may produce bytes while the test thread spins the run loop. A recording
 * delegate collects the relayed events, so that the order of bytes and job states, the effect of
 * cancelling and the end of the transfer can be compared with exact values.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXDataSender.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/GBStreamDataConsumer.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"
#include "PrintKit/PrintService/Stream/testing/LoopbackPrinter.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/SocketStreams.h"

namespace trux_data_sender_test {

// Records the relayed events; the memory stream (when given) tells how many
// bytes had been written when a job state arrived.
class DataSenderRecorder : public TRUXDataSenderDelegate {
public:
    // A count rather than a flag, so that a completion reported twice shows up.
    int completed { 0 };
    std::vector<platform::Error> errors;
    std::vector<double> notResponding;
    std::vector<std::pair<platform::Value, std::size_t>> states; // state, bytes written then
    std::shared_ptr<platform::OutputStream> memory;

    void dataSenderDidCompleteSending(TRUXDataSender&) override { ++completed; }
    void dataSenderErrorDidOccur(TRUXDataSender&, const platform::Error& error) override { errors.push_back(error); }
    void dataSenderJobNotification(TRUXDataSender&, const platform::Value& info) override
    {
        // The size is taken at the moment of the event, as later writes would hide a state that
        // came too early. Without a memory stream it is recorded as 0.
        states.emplace_back(info, memory ? memory->data().size() : 0);
    }
    void dataSenderNotResponding(TRUXDataSender&, double timeout) override { notResponding.push_back(timeout); }
};

// Gives repeatable bytes that rise by 7 modulo 256: seed 1 starts 1, 8, 15. The pattern repeats
// only after 256 bytes, and different seeds give different blocks.
std::vector<std::uint8_t> bytesOf(std::size_t count, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

trux::SystemServices& servicesOf(TRUXDataSender& sender)
{
    // The opaque handle is the address of a SystemServices object, which lets the tests call its
    // virtual methods directly.
    return *static_cast<trux::SystemServices*>(sender.truxSystemServices());
}

TEST(GBStreamDataConsumer, TakesTheWholeBlockIntoTheSendersQueue)
{
    auto sender = GBStreamDataSender::init();
    GBStreamDataConsumer consumer(sender);
    auto bytes = bytesOf(10, 1);
    EXPECT_EQ(consumer.ConsumeBytes(bytes.data(), bytes.size()), 10u);
    sender->completeDataParts(); // small writes are gathered until then
    // Nothing has started the sender, so the queue still holds all 10 bytes.
    EXPECT_EQ(sender->dataQueue().entireDataSize(), 10u);
    EXPECT_FALSE(consumer.IsCancelling());
    sender->enterCancelMode();
    EXPECT_TRUE(consumer.IsCancelling());
}

TEST(TRUXDataSender, ConsumerAndServicesAreMadeOnFirstUseOnly)
{
    // A weak pointer watches the streamer without adding to the use count that is checked below.
    std::weak_ptr<GBStreamDataSender> streamer;
    {
        auto sender = TRUXDataSender::dataSender();
        streamer = sender->streamer();
        EXPECT_EQ(streamer.use_count(), 1) << "no consumer holds the sender yet";
    }
    // With the data sender gone, nothing else may keep the streamer alive.
    EXPECT_TRUE(streamer.expired());

    auto sender = TRUXDataSender::dataSender();
    GBStreamDataConsumer* consumer = sender->truxConsumer();
    ASSERT_NE(consumer, nullptr);
    EXPECT_EQ(sender->truxConsumer(), consumer);
    // The consumer must feed the very streamer that the data sender starts and stops, not one of
    // its own.
    EXPECT_EQ(consumer->sender(), sender->streamer());
    TRUXServicesRef services = sender->truxSystemServices();
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(sender->truxSystemServices(), services);
    EXPECT_EQ(sender->systemServicesResult(), 0);
}

// The kit's writes and busy waits go through the consumer to the sender.
TEST(TRUXDataSender, KitServicesWriteIntoTheQueueAndSeeCancelMode)
{
    auto sender = TRUXDataSender::dataSender();
    trux::SystemServices& services = servicesOf(*sender);
    auto bytes = bytesOf(300, 3);
    // Goes in as the bytes offered and comes back as the bytes left over, hence the expected 0
    // below.
    std::size_t count = bytes.size();
    EXPECT_EQ(services.ToDevice(bytes.data(), count), 0);
    EXPECT_EQ(count, 0u) << "the whole block counts as written";
    // Small writes are gathered first, so the queue size is only checked after this.
    sender->finishSending();
    EXPECT_EQ(sender->streamer()->dataQueue().entireDataSize(), 300u);
    // The same call gives 0 before cancel mode and 1 after it, which shows that the wait asks the
    // consumer each time.
    EXPECT_EQ(services.BusyWait(0), 0);
    sender->enterCancelMode();
    EXPECT_TRUE(sender->truxConsumer()->IsCancelling());
    EXPECT_EQ(services.BusyWait(0), 1);
}

TEST(TRUXDataSender, JobStatesArriveOnceTheBytesBeforeThemAreWritten)
{
    auto sender = TRUXDataSender::dataSender();
    auto recorder = std::make_shared<DataSenderRecorder>();
    recorder->memory = platform::OutputStream::toMemory();
    sender->setDelegate(recorder);
    trux::SystemServices& services = servicesOf(*sender);
    // A rendering thread: three pages of kit output, a progress state after each.
    std::thread rendering([&] {
        for (int page = 1; page <= 3; ++page) {
            // Each page is 921600 bytes with its own seed.
            auto bytes = bytesOf(900 * 1024, static_cast<std::uint8_t>(page));
            std::size_t count = bytes.size();
            (void)services.ToDevice(bytes.data(), count);
            // Queued from the same thread right after the page's bytes, so its place in the stream
            // is fixed by the order of these two calls.
            sender->reportJobState(platform::Value::dictionary({ { "printedPagesCount", page } }));
        }
    });
    // There is no input stream, as only the output matters here. Rendering may already have queued
    // data by now, so both orders of start and first write have to work.
    ASSERT_TRUE(sender->startSending(nullptr, recorder->memory));
    // Spinning runs the loop that does the writing and delivers the states; without it the
    // transfer would not advance on this thread.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->states.size() == 3; }, 120));
    rendering.join();
    // Called after the join, so no page can be queued behind the end of the data.
    sender->finishSending();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->completed > 0; }));
    for (std::size_t i = 0; i < recorder->states.size(); ++i) {
        EXPECT_EQ(recorder->states[i].first["printedPagesCount"].integerValue(), static_cast<long long>(i + 1));
        // Expects exactly 921600, 1843200 and 2764800 bytes: all pages up to the state and none of
        // the next.
        EXPECT_EQ(recorder->states[i].second, (i + 1) * 900 * 1024) << "state reported early or late";
    }
    EXPECT_EQ(recorder->completed, 1);
    EXPECT_TRUE(recorder->errors.empty());
}

// Cancelling drops queued bytes and states, but keeps the critical data
// (the kit's end of job) and sends it.
TEST(TRUXDataSender, CancellingKeepsOnlyCriticalData)
{
    auto sender = TRUXDataSender::dataSender();
    auto recorder = std::make_shared<DataSenderRecorder>();
    auto memory = platform::OutputStream::toMemory();
    sender->setDelegate(recorder);
    GBStreamDataSender::Timing timing;
    // Short times keep the wind-down after the cancel brief.
    timing.operationInterval = 0.05;
    timing.cancelDrainLimit = 0.2; // the wind-down after cancelling
    sender->streamer()->setTiming(timing);
    // Started, but its run loop does not run before the cancel.
    ASSERT_TRUE(sender->startSending(nullptr, memory));
    // Fetched before cancelling and used directly, so the test decides which bytes fall inside
    // critical mode.
    GBStreamDataConsumer& consumer = *sender->truxConsumer();
    auto page = bytesOf(5000, 9);
    (void)consumer.ConsumeBytes(page.data(), page.size());
    sender->reportJobState(platform::Value::dictionary({ { "printedPagesCount", 1 } }));
    // Only what is queued between entering and leaving this mode is expected to survive the
    // cancel.
    sender->enterCriticalDataMode();
    // These 11 bytes are all that should remain of the 10011 queued: one page of 5000 goes before
    // them and one after.
    const std::string endOfJob = "\033E\033%-12345X";
    (void)consumer.ConsumeBytes(reinterpret_cast<const unsigned char*>(endOfJob.data()), endOfJob.size());
    sender->exitCriticalDataMode();
    (void)consumer.ConsumeBytes(page.data(), page.size()); // after the end of job
    // Cancel mode makes the consumer report cancelling; the next call then deals with what is
    // already queued. Both come before the first spin, so no page byte has been written yet.
    sender->enterCancelMode();
    sender->cancelPendingOperations(true);
    EXPECT_TRUE(consumer.IsCancelling());
    // Also stops on an error, so a failed transfer ends the wait early instead of using up the
    // time limit.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->completed > 0 || !recorder->errors.empty(); }));
    platform::Data written = memory->data();
    EXPECT_EQ(std::string(written.begin(), written.end()), endOfJob);
    EXPECT_TRUE(recorder->states.empty()) << "a cancelled state was relayed";
}

// A real kit job through the data sender reaches a printer on loopback
// byte for byte as the kit wrote it.
TEST(TRUXDataSender, AKitJobReachesALoopbackPrinterWhole)
{
    printservice_testing::LoopbackPrinter printer;
    ASSERT_TRUE(printer.isListening());
    auto sender = TRUXDataSender::dataSender();
    auto recorder = std::make_shared<DataSenderRecorder>();
    sender->setDelegate(recorder);

    // What the kit writes, captured through a second services handle.
    class Capture : public trux::ITRUXDataConsumer {
    public:
        std::string data;
        size_t ConsumeBytes(const unsigned char* bytes, size_t length) override
        {
            data.append(reinterpret_cast<const char*>(bytes), length);
            return length;
        }
        bool IsCancelling() override { return false; }
    } capture;
    TRUXServicesRef captureServices = nullptr;
    ASSERT_EQ(truxServicesCreate(&captureServices, &capture), 0);

    // Runs the same small job on whichever services it is given. The final comparison relies on
    // equal input giving equal kit output. A failed ASSERT inside returns from the lambda only,
    // not from the test.
    auto runJob = [](TRUXServicesRef services) {
        TRUXContextRef ctx = nullptr;
        ASSERT_EQ(truxContextCreate(&ctx, services, 0, 0, 3), 0);
        ASSERT_EQ(truxContextSelectModel(ctx, "GenericVIP"), 0);
        uint32_t width = truxContextGetInputRowWidth(ctx);
        TRUXJobRef job = nullptr;
        ASSERT_EQ(truxJobCreate(&job, ctx), 0);
        // Three bytes a pixel, with the width asked from the context after the model is selected.
        std::vector<std::uint8_t> row(std::size_t(width) * 3);
        for (std::uint32_t y = 0; y < 64; ++y) {
            for (std::size_t x = 0; x < row.size(); ++x)
                row[x] = static_cast<std::uint8_t>((x * 5 + y * 11) & 0xFF);
            EXPECT_EQ(truxJobSendRow(job, row.data(), row.size()), 0);
        }
        EXPECT_EQ(truxJobFinishPage(job), 0);
        // The job was made from the context, so it is destroyed first.
        truxJobDestroy(job);
        truxContextDestroy(ctx);
    };
    // The reference run is finished and its services are destroyed before the transfer starts, so
    // the two runs share no services handle.
    runJob(captureServices);
    truxServicesDestroy(captureServices);
    // Guards against an empty reference, which would match an empty transfer.
    ASSERT_GT(capture.data.size(), 0u);

    auto pair = platform::streamPairToHost("127.0.0.1", static_cast<std::uint16_t>(printer.port()));
    ASSERT_TRUE(sender->startSending(pair.input, pair.output));
    std::thread rendering([&] {
        // The services are first created here, on the rendering thread; the main thread does not
        // ask for them.
        runJob(sender->truxSystemServices());
        sender->reportJobState(platform::Value::dictionary({ { "printedPagesCount", 1 } }));
    });
    // The state follows the job's last byte, so its arrival means the whole job has been written.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->states.size() == 1; }, 120));
    rendering.join();
    sender->finishSending();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->completed > 0 || !recorder->errors.empty(); }, 60));
    EXPECT_TRUE(recorder->errors.empty());
    auto record = printer.connection(0);
    EXPECT_EQ(std::string(record.received.begin(), record.received.end()), capture.data);
    // Equal bytes alone would not show that the stream was also closed; the printer must have seen
    // its end.
    EXPECT_TRUE(record.sawEnd);
}

// A delegate that implements nothing receives nothing and nothing fails.
TEST(TRUXDataSender, ADelegateWithoutOperationsIsFine)
{
    auto sender = TRUXDataSender::dataSender();
    // The base class itself is used, so each event lands in an empty default method.
    auto silent = std::make_shared<TRUXDataSenderDelegate>();
    sender->setDelegate(silent);
    auto memory = platform::OutputStream::toMemory();
    ASSERT_TRUE(sender->startSending(nullptr, memory));
    sender->reportJobState(platform::Value::dictionary({ { "progressLevel", 50 } }));
    auto bytes = bytesOf(20, 4);
    (void)sender->truxConsumer()->ConsumeBytes(bytes.data(), bytes.size());
    sender->finishSending();
    // Waits on the written bytes, since this delegate records no completion to wait for.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return memory->data().size() == 20; }));
    // The sender holds its delegate weakly; the local pointer is what keeps it alive up to here.
    EXPECT_EQ(sender->delegate(), silent);
}

} // namespace trux_data_sender_test
