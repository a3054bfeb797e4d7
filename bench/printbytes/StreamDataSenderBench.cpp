// Bytes of one file to a loopback raw-channel printer: through the stream
// data queue and sender (a producer thread writing 16 KiB pieces, the sender
// writing 4 KiB portions on the main run loop) against socat sending the
// same file to the same printer in the same run. Goal: ours within 1.2x of
// socat's time. Then the producer at the queue's 2 MiB cap against a printer
// that reads slowly: how long it waits and how full the queue stays.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "PrintKit/PrintService/Stream/GBStreamDataSender.h"
#include "PrintKit/PrintService/Stream/testing/LoopbackPrinter.h"
#include "bench/support/Stopwatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/SocketStreams.h"
#include "tests/support/ChildProcess.h"

namespace stream_data_sender_bench {

using Clock = std::chrono::steady_clock;
using benchsupport::Stopwatch;
using benchsupport::Timing;
using printservice_testing::LoopbackPrinter;
using printservice_testing::PeerBehaviour;

// 256 MiB is 16,384 pieces of kPiece. throughput prints the size as fixed text, so that text has
// to change with this value.
constexpr std::size_t kFileSize = 256u * 1024 * 1024;
constexpr std::size_t kPiece = 16 * 1024;

// The flags are plain bools that oursSend polls from its run loop, so the callbacks have to arrive
// on the thread that turns that loop.
class Done : public GBStreamDataSenderDelegate {
public:
    bool completed { false };
    bool failed { false };
    void streamDataSenderDidCompleteSending(GBStreamDataSender&) override { completed = true; }
    void streamErrorDidOccur(GBStreamDataSender&, const platform::Error&) override { failed = true; }
};

// Turns the calling thread's run loop in slices of at most 50 ms and tests done between them.
// There is no time limit, so done must become true on failure as well as on success.
void spin(const std::function<bool()>& done)
{
    auto loop = platform::RunLoop::current();
    while (!done())
        loop->runModeBeforeDate(platform::kDefaultRunLoopMode, platform::Date::now().addingTimeInterval(0.05));
}

bool waitFor(const std::function<bool()>& done)
{
    return testsupport::waitUntil(done, 300);
}

// The producer thread fills all fields but completionSeconds, without a lock. They may be read
// only after oursSend has joined that thread.
struct ProducerFigures {
    double blockedSeconds { 0 };
    int stalls { 0 };
    double fillSum { 0 };
    std::size_t fillSamples { 0 };
    // Starts at the largest value so that the first sample always replaces it.
    std::size_t fillMin { SIZE_MAX };
    std::size_t fillMax { 0 };
    double producerSeconds { 0 };
    double completionSeconds { 0 };
};

// Sends `bytes` through a sender to connection `index` of the printer;
// answers the elapsed and processor time and the producer's figures.
Timing oursSend(LoopbackPrinter& printer, std::size_t index, const std::vector<std::uint8_t>& bytes,
    ProducerFigures* figures = nullptr)
{
    auto sender = GBStreamDataSender::init();
    auto done = std::make_shared<Done>();
    sender->setDelegate(done);
    // Started before the connection is opened, so connecting counts towards our time as it does
    // towards socat's.
    Stopwatch watch;
    auto pair = platform::streamPairToHost("127.0.0.1", static_cast<std::uint16_t>(printer.port()));
    // Callers recognise a failed send by seconds <= 0, here and at the later early return.
    if (!sender->startWithInputStream(pair.input, pair.output))
        return {};
    // The pieces come from a second thread because bufferData can block on a full queue while this
    // thread has to keep turning the run loop that empties it. The lambda borrows this function's
    // locals, so the thread must be joined before they go.
    std::thread producer([&] {
        for (std::size_t offset = 0; offset < bytes.size(); offset += kPiece) {
            std::size_t count = std::min(kPiece, bytes.size() - offset);
            auto before = Clock::now();
            sender->bufferData(bytes.data() + offset, count);
            double took = std::chrono::duration<double>(Clock::now() - before).count();
            if (figures) {
                // Calls of up to 0.5 ms pass as ordinary buffering; only longer ones count as
                // waits.
                if (took > 0.0005) {
                    figures->blockedSeconds += took;
                    ++figures->stalls;
                }
                // The sender keeps draining meanwhile, so this is a snapshot that can already be
                // below the level bufferData left.
                std::size_t held = sender->dataQueue().entireDataSize();
                figures->fillSum += static_cast<double>(held);
                ++figures->fillSamples;
                figures->fillMin = std::min(figures->fillMin, held);
                figures->fillMax = std::max(figures->fillMax, held);
            }
        }
        // Marks the end of the data, so it has to come after the last piece.
        sender->completeDataParts();
        if (figures)
            figures->producerSeconds = watch.elapsed().seconds;
    });
    spin([&] { return done->completed || done->failed; });
    if (figures)
        figures->completionSeconds = watch.elapsed().seconds;
    producer.join();
    // Our side can finish while bytes are still in the socket buffers. Waiting for the printer to
    // see the close puts its reading of the tail into the measured time, and makes the byte count
    // final before it is compared.
    if (!waitFor([&] { return printer.isClosed(index); }) || printer.bytesReceived(index) != bytes.size()) {
        std::printf("  ours: the printer got %zu of %zu bytes\n", printer.bytesReceived(index), bytes.size());
        return {};
    }
    return watch.elapsed();
}

Timing socatSend(LoopbackPrinter& printer, std::size_t index, const std::string& path, std::size_t size)
{
    Stopwatch watch;
    // With -u socat copies one way only, from the file to the printer. Its process start is part
    // of the measured time.
    int status = testsupport::runCommand(
        { "socat", "-u", "FILE:" + path, "TCP:127.0.0.1:" + std::to_string(printer.port()) });
    // A non-zero exit is tested first, which skips the wait for a connection that may never have
    // been made.
    if (status != 0 || !waitFor([&] { return printer.isClosed(index); }) || printer.bytesReceived(index) != size) {
        std::printf("  socat: exit %d, the printer got %zu of %zu bytes\n", status, printer.bytesReceived(index), size);
        return {};
    }
    return watch.elapsed();
}

// Decimal megabytes: 268,435,456 bytes in 0.5 s give 536.9 MB/s.
double megabytesPerSecond(std::size_t bytes, double seconds)
{
    return seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0;
}

int throughput()
{
    testsupport::TemporaryDirectory folder("steward-bench-printbytes");
    std::string path = folder.file("job.prn");
    std::vector<std::uint8_t> bytes(kFileSize);
    // The values run 7, 138, 18 and so on, and repeat every 251 bytes, a period that does not line
    // up with the 16 KiB pieces.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 131 + 7) % 251);
    // The temporary stream is closed at the end of this statement, so the whole file is written
    // before socat opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    PeerBehaviour fast;
    fast.readChunk = 256 * 1024;
    fast.keepBytes = false;
    LoopbackPrinter printer({ fast });
    if (!printer.isListening())
        return 1;

    // Rounds alternate between the two sides; the best time of each counts.
    constexpr int kRounds = 3;
    // Each send takes exactly one connection of the shared printer, so ours get the even indexes
    // and socat the odd ones. An extra connection would shift all later checks.
    std::size_t next = 0;
    Timing bestOurs { 1e9, 1e9 };
    Timing bestSocat { 1e9, 1e9 };
    for (int round = 0; round < kRounds; ++round) {
        Timing ours = oursSend(printer, next++, bytes);
        Timing socat = socatSend(printer, next++, path, bytes.size());
        if (ours.seconds <= 0 || socat.seconds <= 0)
            return 1;
        bestOurs = benchsupport::best(bestOurs, ours);
        bestSocat = benchsupport::best(bestSocat, socat);
    }
    std::printf("256 MiB to a loopback printer (best of %d)\n", kRounds);
    std::printf("  ours (queue + sender): %7.3f s  %8.1f MB/s  (cpu %.3f s)\n", bestOurs.seconds,
        megabytesPerSecond(bytes.size(), bestOurs.seconds), bestOurs.cpuSeconds);
    std::printf("  socat (same file):     %7.3f s  %8.1f MB/s\n", bestSocat.seconds,
        megabytesPerSecond(bytes.size(), bestSocat.seconds));
    std::printf("  ratio ours/socat time: %.2fx  (goal <= 1.20x)\n", bestOurs.seconds / bestSocat.seconds);
    return 0;
}

int stallsAtTheCap()
{
    // A printer that takes about 40 MB/s: 64 KiB reads with a 1.5 ms pause.
    PeerBehaviour slow;
    slow.readChunk = 64 * 1024;
    // A full 64 KiB read every 1.5 ms is at most 43.7 MB/s, so 64 MiB needs at least 1,024 pauses,
    // about 1.5 s.
    slow.pauseMicroseconds = 1500;
    slow.keepBytes = false;
    LoopbackPrinter printer({ slow });
    if (!printer.isListening())
        return 1;
    // 32 times the queue's cap, so the producer spends nearly the whole run against a full queue.
    std::vector<std::uint8_t> bytes(64u * 1024 * 1024, 0x5a);
    ProducerFigures figures;
    Timing total = oursSend(printer, 0, bytes, &figures);
    if (total.seconds <= 0)
        return 1;
    double meanFill = figures.fillSamples ? figures.fillSum / static_cast<double>(figures.fillSamples) : 0;
    std::printf("64 MiB to a slow loopback printer (producer at the 2 MiB cap)\n");
    std::printf("  transfer: %.3f s  %.1f MB/s\n", total.seconds, megabytesPerSecond(bytes.size(), total.seconds));
    std::printf("  producer finished at %.3f s, completion at %.3f s\n", figures.producerSeconds, figures.completionSeconds);
    // The percentage is of the whole transfer, including the time after the producer has finished.
    std::printf("  producer blocked: %.3f s of %.3f s (%.0f%%) in %d waits, %.2f ms a wait\n", figures.blockedSeconds,
        total.seconds, 100.0 * figures.blockedSeconds / total.seconds, figures.stalls,
        figures.stalls ? 1000.0 * figures.blockedSeconds / figures.stalls : 0.0);
    std::printf("  queue held after each write: mean %.2f MiB, min %.2f MiB, max %.2f MiB (cap 2.00 MiB)\n",
        meanFill / 1048576.0, static_cast<double>(figures.fillMin) / 1048576.0,
        static_cast<double>(figures.fillMax) / 1048576.0);
    return 0;
}

} // namespace stream_data_sender_bench

int main()
{
    // The second measurement runs even when the first one fails; either failure makes the exit
    // code 1.
    int failures = stream_data_sender_bench::throughput();
    failures += stream_data_sender_bench::stallsAtTheCap();
    return failures == 0 ? 0 : 1;
}
