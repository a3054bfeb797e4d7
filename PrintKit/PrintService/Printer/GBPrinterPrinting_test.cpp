// Printing through a printer end to end: a print service whose jobs write
// their bytes to a loopback listener of the test, job events reaching the
// printer's delegates on the main thread in order, and queued jobs running
// one after the other.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Jobs/GBPrintServiceBase.h"
#include "PrintKit/PrintService/Printer/GBPrinter.h"
#include "PrintKit/PrintService/testing/PrintJobTestDoubles.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/net/SocketStreams.h"

namespace gb_printer_printing_test {

using printservice_testing::ManualPrintJob;
using printservice_testing::ManualPrintService;

// Accepts connections one at a time on loopback and keeps what each sent
// until the peer closed its side.
class CapturingListener {
public:
    CapturingListener()
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(m_fd, 8), 0);
        socklen_t length = sizeof address;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~CapturingListener()
    {
        m_stop = true;
        m_thread.join();
        close(m_fd);
    }

    std::vector<std::string> connections() const
    {
        std::lock_guard lock(m_mutex);
        return m_finished;
    }
    // Whether a connection was open while another one was.
    bool overlapped() const { return m_overlapped; }

    std::uint16_t port = 0;

private:
    void serve()
    {
        while (!m_stop) {
            pollfd listening { m_fd, POLLIN, 0 };
            if (poll(&listening, 1, 50) != 1)
                continue;
            int connection = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            std::string received;
            char buffer[8192];
            for (;;) {
                pollfd reading { connection, POLLIN, 0 };
                if (poll(&reading, 1, 50) != 1) {
                    if (m_stop)
                        break;
                    // A second connection while this one is open means
                    // two jobs ran at once.
                    pollfd other { m_fd, POLLIN, 0 };
                    if (poll(&other, 1, 0) == 1)
                        m_overlapped = true;
                    continue;
                }
                ssize_t count = read(connection, buffer, sizeof buffer);
                if (count <= 0)
                    break;
                received.append(buffer, static_cast<std::size_t>(count));
            }
            close(connection);
            std::lock_guard lock(m_mutex);
            m_finished.push_back(std::move(received));
        }
    }

    int m_fd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_overlapped { false };
    mutable std::mutex m_mutex;
    std::vector<std::string> m_finished;
};

// A job that sends its bytes to the printer's channel on the main run
// loop, in portions of up to 4096 bytes, reporting progress as it goes,
// and completes once every byte is written and the channel is closed.
class StreamingJob : public GBPrintJobBase, public platform::StreamDelegate {
    PLATFORM_CLASS(StreamingJob, GBPrintJobBase)
public:
    StreamingJob() = default;
    explicit StreamingJob(std::string payload) : m_payload(std::move(payload)) { }

    void startOn(std::shared_ptr<platform::OutputStream> output)
    {
        setStarted(true);
        notifyJobStarted();
        m_output = std::move(output);
        m_output->setDelegate(std::static_pointer_cast<StreamingJob>(shared_from_this()));
        m_output->scheduleInRunLoop(platform::RunLoop::current(), platform::kDefaultRunLoopMode);
        m_output->open();
    }

    void stream(platform::Stream&, platform::StreamEvent event) override
    {
        if (event == platform::kStreamEventErrorOccurred) {
            m_error = formatJobError();
            finish();
            return;
        }
        if (event != platform::kStreamEventHasSpaceAvailable || m_completed)
            return;
        std::size_t portion = std::min<std::size_t>(4096, m_payload.size() - m_sent);
        long written = m_output->write(reinterpret_cast<const std::uint8_t*>(m_payload.data()) + m_sent, portion);
        if (written < 0) {
            m_error = formatJobError();
            finish();
            return;
        }
        m_sent += static_cast<std::size_t>(written);
        notifyJobStateChanged(platform::Value::dictionary({ { "progressLevel", static_cast<std::int64_t>(m_sent * 100 / m_payload.size()) } }));
        if (m_sent == m_payload.size())
            finish();
    }

    void cancel() override
    {
        m_cancelled = true;
        finish();
    }
    void abort() override { cancel(); }
    std::shared_ptr<GBDocument> jobDocument() const override { return nullptr; }
    bool isPending() const override { return !isStarted(); }
    bool isHeld() const override { return false; }
    bool isWaitingForDeviceReadiness() const override { return false; }
    bool isProcessing() const override { return isStarted() && !m_completed; }
    bool isCompleted() const override { return m_completed; }
    bool isStopped() const override { return false; }
    bool isCancelled() const override { return m_cancelled; }
    bool isAborted() const override { return false; }
    bool isCompletedSuccessfully() const override { return m_completed && !m_error && !m_cancelled; }
    std::optional<platform::Error> jobError() const override { return m_error; }
    unsigned printedPagesCount() const override { return 0; }

private:
    void finish()
    {
        if (m_completed)
            return;
        m_completed = true;
        if (m_output) {
            m_output->close();
            m_output->setDelegate({});
            m_output->removeFromRunLoop(platform::RunLoop::current(), platform::kDefaultRunLoopMode);
        }
        notifyJobCompleted();
    }

    std::string m_payload;
    std::size_t m_sent { 0 };
    bool m_completed { false };
    bool m_cancelled { false };
    std::optional<platform::Error> m_error;
    std::shared_ptr<platform::OutputStream> m_output;
};

// A print service over a loopback port: each job gets a new connection.
class LoopbackPrintService : public GBPrintServiceBase {
    PLATFORM_CLASS(LoopbackPrintService, GBPrintServiceBase)
public:
    static std::shared_ptr<LoopbackPrintService> make(std::uint16_t port)
    {
        auto service = initWithRawService<LoopbackPrintService>(std::make_shared<printservice_testing::NamedRawService>("Loopback", "SN-LOOP"));
        service->m_port = port;
        return service;
    }
    std::string nextPayload;

protected:
    void startJob(const std::shared_ptr<GBPrintJob>& job) override
    {
        auto pair = platform::streamPairToHost("127.0.0.1", m_port);
        std::static_pointer_cast<StreamingJob>(job)->startOn(pair.output);
    }
    std::shared_ptr<GBPrintJob> newJobWithPDFFile(const std::string&, const std::shared_ptr<GBPrintInfo>&) override
    {
        return std::make_shared<StreamingJob>(nextPayload);
    }
    std::shared_ptr<GBPrintJob> newJobWithCGImage(const std::shared_ptr<platform::Image>&, const std::shared_ptr<GBPrintInfo>&) override
    {
        return std::make_shared<StreamingJob>(nextPayload);
    }

private:
    std::uint16_t m_port { 0 };
};

struct PrinterEvent {
    std::string kind;
    GBPrintJob* job;
    bool onMainThread;
};

class PrinterEventRecorder : public GBPrinterDelegate {
public:
    void printerJobDidStart(GBPrinter&, const std::shared_ptr<GBPrintJob>& job) override { record("start", job); }
    void printerJobStateDidChange(GBPrinter&, const std::shared_ptr<GBPrintJob>& job, const platform::Value& state) override
    {
        record("state", job);
        states.push_back(state);
    }
    void printerJobDidComplete(GBPrinter&, const std::shared_ptr<GBPrintJob>& job) override { record("complete", job); }

    // The kinds of one job's events, with repeated states folded into one.
    std::vector<std::string> kindsFor(const GBPrintJob* job) const
    {
        std::vector<std::string> kinds;
        for (const auto& event : events)
            if (event.job == job && (kinds.empty() || kinds.back() != event.kind || event.kind != "state"))
                kinds.push_back(event.kind);
        return kinds;
    }
    std::vector<PrinterEvent> events;
    std::vector<platform::Value> states;

private:
    void record(const char* kind, const std::shared_ptr<GBPrintJob>& job)
    {
        events.push_back({ kind, job.get(), platform::RunLoop::isMainThread() });
    }
};

std::string payloadOf(char letter, std::size_t size)
{
    std::string payload(size, letter);
    for (std::size_t i = 0; i < size; i += 97)
        payload[i] = static_cast<char>('0' + i % 10);
    return payload;
}

TEST(PrinterPrinting, TwoJobsRunOneAfterTheOtherAndEveryByteArrives)
{
    CapturingListener listener;
    auto service = LoopbackPrintService::make(listener.port);
    auto printer = GBPrinter::initWithPrintService(service);
    auto recorder = std::make_shared<PrinterEventRecorder>();
    printer->addDelegate(recorder);

    const std::string first = payloadOf('a', 200 * 1024 + 17);
    const std::string second = payloadOf('b', 64 * 1024 + 3);
    service->nextPayload = first;
    auto one = printer->printPDFDocument("/documents/one.pdf", nullptr);
    ASSERT_TRUE(one) << one.error();
    service->nextPayload = second;
    auto two = printer->printImage(platform::Image::blank(4, 4), nullptr);
    ASSERT_TRUE(two) << two.error();
    EXPECT_EQ(printer->activeJobs().size(), 2u);
    EXPECT_TRUE(printer->isPrinting());
    // The second waits for the first.
    EXPECT_FALSE((*two)->isStarted());

    ASSERT_TRUE(platform::testing::spinUntil([&] { return listener.connections().size() == 2; }));
    auto received = listener.connections();
    EXPECT_EQ(received[0], first);
    EXPECT_EQ(received[1], second);
    EXPECT_FALSE(listener.overlapped());

    ASSERT_TRUE(platform::testing::spinUntil([&] { return printer->activeJobs().empty(); }));
    EXPECT_FALSE(printer->isPrinting());
    EXPECT_TRUE((*one)->isCompletedSuccessfully());
    EXPECT_TRUE((*two)->isCompletedSuccessfully());

    const std::vector<std::string> lifeOfAJob { "start", "state", "complete" };
    EXPECT_EQ(recorder->kindsFor(one->get()), lifeOfAJob);
    EXPECT_EQ(recorder->kindsFor(two->get()), lifeOfAJob);
    // All of the first job's events come before any of the second's.
    std::size_t lastOfFirst = 0, firstOfSecond = recorder->events.size();
    for (std::size_t i = 0; i < recorder->events.size(); ++i) {
        EXPECT_TRUE(recorder->events[i].onMainThread);
        if (recorder->events[i].job == one->get())
            lastOfFirst = i;
        if (recorder->events[i].job == two->get())
            firstOfSecond = std::min(firstOfSecond, i);
    }
    EXPECT_LT(lastOfFirst, firstOfSecond);
    EXPECT_EQ(recorder->states.back()["progressLevel"].integerValue(), 100);
}

TEST(PrinterPrinting, EventsReportedOnAnotherThreadReachDelegatesOnTheMainThreadInOrder)
{
    auto service = ManualPrintService::make();
    auto printer = GBPrinter::initWithPrintService(service);
    auto recorder = std::make_shared<PrinterEventRecorder>();
    printer->addDelegate(recorder);
    auto submitted = printer->printPDFDocument("/documents/one.pdf", nullptr);
    ASSERT_TRUE(submitted);
    auto job = std::static_pointer_cast<ManualPrintJob>(*submitted);

    // A rendering thread reports progress, then the job completes on the
    // main thread while those reports may still be on their way.
    auto worker = platform::Thread::detachNewThread([job] {
        for (int level = 1; level <= 50; ++level)
            job->report(platform::Value::dictionary({ { "progressLevel", level } }));
    });
    worker->waitUntilFinished();
    job->finish();

    ASSERT_TRUE(platform::testing::spinUntil([&] { return printer->activeJobs().empty(); }));
    ASSERT_EQ(recorder->events.size(), 52u);
    EXPECT_EQ(recorder->events.front().kind, "start");
    EXPECT_EQ(recorder->events.back().kind, "complete");
    for (const auto& event : recorder->events)
        EXPECT_TRUE(event.onMainThread);
    for (std::size_t i = 0; i < recorder->states.size(); ++i)
        EXPECT_EQ(recorder->states[i]["progressLevel"].integerValue(), static_cast<std::int64_t>(i + 1));
}

TEST(PrinterPrinting, ASubmissionThatGivesNoJobIsAFailure)
{
    auto service = ManualPrintService::make();
    auto printer = GBPrinter::initWithPrintService(service);
    service->makeJob = [](const std::string&) { return nullptr; };
    auto recorder = std::make_shared<PrinterEventRecorder>();
    printer->addDelegate(recorder);

    auto pdf = printer->printPDFDocument("/documents/one.pdf", nullptr);
    ASSERT_FALSE(pdf);
    EXPECT_TRUE(pdf.error().is(kGBPrinterErrorDomain, kGBPrinterErrorNoJob));
    auto image = printer->printImage(nullptr, nullptr);
    ASSERT_FALSE(image);
    EXPECT_TRUE(image.error().is(kGBPrinterErrorDomain, kGBPrinterErrorNoJob));
    auto preview = printer->printPreviewJob(std::make_shared<platform::Object>(), nullptr);
    EXPECT_FALSE(preview);

    EXPECT_TRUE(printer->removzAdadeService(service));
    auto orphan = printer->printPDFDocument("/documents/one.pdf", nullptr);
    ASSERT_FALSE(orphan);
    EXPECT_TRUE(orphan.error().is(kGBPrinterErrorDomain, kGBPrinterErrorNoPrintService));
    EXPECT_TRUE(printer->activeJobs().empty());
    EXPECT_TRUE(recorder->events.empty());
}

TEST(PrinterPrinting, AJobThatEndedWithinTheSubmissionIsStillReported)
{
    auto service = ManualPrintService::make();
    service->onStart = [](const std::shared_ptr<GBPrintJob>& job) {
        auto manual = std::static_pointer_cast<ManualPrintJob>(job);
        manual->start();
        manual->abort();
    };
    auto printer = GBPrinter::initWithPrintService(service);
    auto recorder = std::make_shared<PrinterEventRecorder>();
    printer->addDelegate(recorder);
    auto submitted = printer->printPDFDocument("/documents/one.pdf", nullptr);
    ASSERT_TRUE(submitted);
    EXPECT_EQ(recorder->kindsFor(submitted->get()), (std::vector<std::string> { "start", "complete" }));
    EXPECT_TRUE(printer->activeJobs().empty());
}

TEST(PrinterPrinting, CancelJobCancelsEveryActiveJob)
{
    auto service = ManualPrintService::make();
    auto printer = GBPrinter::initWithPrintService(service);
    auto one = printer->printPDFDocument("/documents/one.pdf", nullptr);
    auto two = printer->printPDFDocument("/documents/two.pdf", nullptr);
    ASSERT_TRUE(one && two);
    printer->cancelJob();
    EXPECT_TRUE((*one)->isCancelled());
    EXPECT_TRUE((*two)->isCancelled());
    EXPECT_TRUE(printer->activeJobs().empty());
    EXPECT_TRUE(service->jobs().empty());
}

} // namespace gb_printer_printing_test

using gb_printer_printing_test::LoopbackPrintService;
using gb_printer_printing_test::StreamingJob;
PLATFORM_DEFINE_CLASS(StreamingJob);
PLATFORM_DEFINE_CLASS(LoopbackPrintService);
