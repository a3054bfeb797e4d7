// Printing through a printer end to end: a print service whose jobs send
// their bytes through the stream data sender to a loopback printer of the
// test, job events reaching the printer's delegates on the main thread in
// order, and queued jobs running one after the other.

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Jobs/GBPrintServiceBase.h"
#include "PrintKit/PrintService/Printer/GBPrinter.h"
#include "PrintKit/PrintService/Stream/GBStreamDataSender.h"
#include "PrintKit/PrintService/Stream/testing/LoopbackPrinter.h"
#include "PrintKit/PrintService/testing/PrintJobTestDoubles.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/net/SocketStreams.h"

namespace gb_printer_printing_test {

using printservice_testing::ManualPrintJob;
using printservice_testing::ManualPrintService;

// A job as the raster job sends its bytes: a producer thread fills the
// stream data sender's queue page by page (blocking while 2 MiB are
// queued), with a progress marker behind each page; on the main run loop
// the sender writes them to the printer's channel; the job completes once
// the sender reports the transfer over. Cancelling puts the sender in
// cancel mode and the job ends when the sender does.
class SenderJob : public ManualPrintJob, public GBStreamDataSenderDelegate {
    // Both factories of LoopbackPrintService below make jobs of this class, and startOn needs the
    // job to be held by a shared_ptr.
    PLATFORM_CLASS(SenderJob, ManualPrintJob)
public:
    SenderJob() = default;
    // The page count must be at least 1, because the producer divides the payload size by it.
    SenderJob(std::string payload, std::size_t pages) : m_payload(std::move(payload)), m_pages(pages) { }
    // Waits for the producer, so that its thread does not outlive the job.
    ~SenderJob() override { joinProducer(); }

    // Runs on the submitting side and does not wait for the transfer: it starts the sender, hands
    // the bytes to the producer thread and returns. The job ends later, through one of the
    // sender's delegate calls and end().
    void startOn(const platform::SocketStreamPair& channel)
    {
        // Starting comes before anything that can fail, so that a channel that does not open still
        // gives a start followed by an end.
        start();
        m_sender = GBStreamDataSender::init();
        m_sender->setDelegate(std::static_pointer_cast<SenderJob>(shared_from_this()));
        // The sender is given the main run loop, so nothing is written until the main thread runs
        // it. On failure no producer exists yet, and end() has nothing to wait for.
        if (!m_sender->startWithInputStream(channel.input, channel.output, platform::RunLoop::main())) {
            end(formatJobError());
            return;
        }
        // The producer holds only the sender, whose data operations are
        // thread-safe.
        m_producer = platform::Thread::detachNewThread(
            [sender = m_sender, payload = m_payload, pages = m_pages] {
                // The division rounds down and the last page takes the rest. For 3145745 bytes and
                // 3 pages, pageSize is 1048581: two pages of that size, then a last one of
                // 1048583.
                std::size_t pageSize = payload.size() / pages;
                for (std::size_t page = 0; page < pages; ++page) {
                    std::size_t begin = page * pageSize;
                    std::size_t end = page + 1 == pages ? payload.size() : begin + pageSize;
                    // This call can block on a full queue, which is why it runs off the main
                    // thread: the main run loop has to stay free to drain the queue. The pointer
                    // goes into the thread's own copy of the payload.
                    sender->bufferData(reinterpret_cast<const std::uint8_t*>(payload.data()) + begin, end - begin);
                    // The count starts at 1, so the marker behind page index 0 says that one page
                    // was printed.
                    sender->addNotificationMarker(platform::Value::dictionary({ { "printedPagesCount", static_cast<std::int64_t>(page + 1) } }));
                }
                // Tells the sender that no more data follows, which it needs to know before it can
                // report the transfer over.
                sender->completeDataParts();
            },
            "test-producer");
    }

    // The marker's dictionary is passed on unchanged as the job's state, and reaches the printer's
    // delegates as printerJobStateDidChange.
    void streamJobNotification(GBStreamDataSender&, const platform::Value& info) override { notifyJobStateChanged(info); }
    void streamDataSenderDidCompleteSending(GBStreamDataSender&) override { end(std::nullopt); }
    void streamErrorDidOccur(GBStreamDataSender&, const platform::Error& error) override { end(error); }

    void cancel() override
    {
        // Marking comes first: when the sender then ends, end() must already find isCancelled()
        // true, so that it calls finish(false) and not finish(true).
        markCancelled();
        if (m_sender)
            m_sender->enterCancelMode();
    }
    void abort() override { cancel(); }

private:
    // Can be called more than once, as end() and the destructor both do: the reset leaves no
    // thread for the second call to wait for.
    void joinProducer()
    {
        if (m_producer)
            m_producer->waitUntilFinished();
        m_producer.reset();
    }
    // The one way out for success, failure and cancellation. An error is passed on as it is;
    // without one, the job counts as successful unless it was cancelled.
    void end(std::optional<platform::Error> error)
    {
        // The first ending wins. A later report from the sender must not finish the job a second
        // time.
        if (isCompleted())
            return;
        // The producer is finished before the job says it is complete. The wait relies on the
        // producer no longer being blocked on a full queue, since this thread is the one that
        // drains it.
        joinProducer();
        if (error)
            finishWithError(std::move(*error));
        else
            finish(!isCancelled());
    }

    std::string m_payload;
    // The default of 1 keeps the producer's division valid for a job made without arguments.
    std::size_t m_pages { 1 };
    // Null until startOn() runs, so cancel() has to check it.
    std::shared_ptr<GBStreamDataSender> m_sender;
    std::shared_ptr<platform::Thread> m_producer;
};

// A print service over a loopback port: each job gets a new connection.
class LoopbackPrintService : public GBPrintServiceBase {
    PLATFORM_CLASS(LoopbackPrintService, GBPrintServiceBase)
public:
    static std::shared_ptr<LoopbackPrintService> make(int port)
    {
        auto service = initWithRawService<LoopbackPrintService>(std::make_shared<printservice_testing::NamedRawService>("Loopback", "SN-LOOP"));
        service->m_port = port;
        return service;
    }
    // Read when a job is created, not when it starts. Each job copies it, so a test can set the
    // next payload while an earlier job is still sending.
    std::string nextPayload;
    std::size_t nextPages { 1 };

protected:
    // The connection is opened when the job's turn comes, not when it is submitted, so a waiting
    // job holds no connection. The cast relies on both factories below making a SenderJob.
    void startJob(const std::shared_ptr<GBPrintJob>& job) override
    {
        std::static_pointer_cast<SenderJob>(job)->startOn(platform::streamPairToHost("127.0.0.1", static_cast<std::uint16_t>(m_port)));
    }
    // The file path and print info are ignored; what gets sent is decided by nextPayload and
    // nextPages alone.
    std::shared_ptr<GBPrintJob> newJobWithPDFFile(const std::string&, const std::shared_ptr<GBPrintInfo>&) override
    {
        return std::make_shared<SenderJob>(nextPayload, nextPages);
    }
    std::shared_ptr<GBPrintJob> newJobWithCGImage(const std::shared_ptr<platform::Image>&, const std::shared_ptr<GBPrintInfo>&) override
    {
        return std::make_shared<SenderJob>(nextPayload, nextPages);
    }

private:
    int m_port { 0 };
};

struct PrinterEvent {
    std::string kind;
    // Used only to compare identity and never dereferenced. The tests keep the submitted jobs
    // alive, so an address stands for one job throughout.
    GBPrintJob* job;
    bool onMainThread;
};

// Keeps events in the order of arrival. A state event goes into both lists, so states[i] belongs
// to the i-th event of kind "state".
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
        // The thread is checked at the moment of the call, because it cannot be found out
        // afterwards.
        events.push_back({ kind, job.get(), platform::RunLoop::isMainThread() });
    }
};

// Puts a digit at every 97th byte, such as '0' at index 0, '7' at 97 and '4' at 194. Lost or
// shifted bytes then show up, which a run of one letter would hide except by its length.
std::string payloadOf(char letter, std::size_t size)
{
    std::string payload(size, letter);
    for (std::size_t i = 0; i < size; i += 97)
        payload[i] = static_cast<char>('0' + i % 10);
    return payload;
}

// Covers the whole path with two jobs in one queue: bytes, connections, job results, and the order
// and thread of the events.
TEST(PrinterPrinting, TwoJobsRunOneAfterTheOtherAndEveryByteArrives)
{
    printservice_testing::LoopbackPrinter listener;
    ASSERT_TRUE(listener.isListening());
    auto service = LoopbackPrintService::make(listener.port());
    auto printer = GBPrinter::initWithPrintService(service);
    auto recorder = std::make_shared<PrinterEventRecorder>();
    // The recorder joins before the first submission, or it could miss the start event.
    printer->addDelegate(recorder);

    // The first job is over the queue's 2 MiB cap, so its producer blocks.
    const std::string first = payloadOf('a', 3 * 1024 * 1024 + 17);
    const std::string second = payloadOf('b', 64 * 1024 + 3);
    service->nextPayload = first;
    // Three pages give three markers. The first two pages alone hold 2097162 bytes, 10 more than 2
    // MiB.
    service->nextPages = 3;
    auto one = printer->printPDFDocument("/documents/one.pdf", nullptr);
    ASSERT_TRUE(one) << one.error();
    service->nextPayload = second;
    service->nextPages = 1;
    auto two = printer->printImage(platform::Image::blank(4, 4), nullptr);
    ASSERT_TRUE(two) << two.error();
    // The main run loop has not run since the submissions, so the first job cannot have finished
    // sending yet and both are still active.
    EXPECT_EQ(printer->activeJobs().size(), 2u);
    EXPECT_TRUE(printer->isPrinting());
    // The second waits for the first.
    EXPECT_FALSE((*two)->isStarted());

    ASSERT_TRUE(platform::testing::spinUntil([&] { return printer->activeJobs().empty(); }, 60));
    // An assertion, not an expectation, because the lines below index connections 0 and 1.
    ASSERT_EQ(listener.connectionCount(), 2u);
    auto bytesOf = [&](std::size_t index) {
        auto received = listener.connection(index).received;
        return std::string(received.begin(), received.end());
    };
    // Compared inside EXPECT_TRUE, so a mismatch does not print megabytes of payload as EXPECT_EQ
    // would.
    EXPECT_TRUE(bytesOf(0) == first);
    EXPECT_TRUE(bytesOf(1) == second);
    EXPECT_FALSE(listener.anyOverlap());
    EXPECT_FALSE(printer->isPrinting());
    EXPECT_TRUE((*one)->isCompletedSuccessfully());
    EXPECT_TRUE((*two)->isCompletedSuccessfully());

    const std::vector<std::string> lifeOfAJob { "start", "state", "complete" };
    EXPECT_EQ(recorder->kindsFor(one->get()), lifeOfAJob);
    EXPECT_EQ(recorder->kindsFor(two->get()), lifeOfAJob);
    // All of the first job's events come before any of the second's.
    std::size_t lastOfFirst = 0, firstOfSecond = recorder->events.size();
    // The first job has five events (start, three states, complete) at indexes 0 to 4 and the
    // second begins at 5, so the loop should end with 4 and 5.
    for (std::size_t i = 0; i < recorder->events.size(); ++i) {
        EXPECT_TRUE(recorder->events[i].onMainThread);
        if (recorder->events[i].job == one->get())
            lastOfFirst = i;
        if (recorder->events[i].job == two->get())
            firstOfSecond = std::min(firstOfSecond, i);
    }
    EXPECT_LT(lastOfFirst, firstOfSecond);
    // The page markers of both jobs, in order.
    std::vector<std::int64_t> pages;
    for (const auto& state : recorder->states)
        pages.push_back(state["printedPagesCount"].integerValue());
    // The count starts again at 1 for the second job, so this also shows that no marker was lost
    // or mixed between the jobs.
    EXPECT_EQ(pages, (std::vector<std::int64_t> { 1, 2, 3, 1 }));
}

// Checks that reports made on a worker thread do not overtake each other, and are not overtaken by
// a completion made on the main thread.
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
    // After this wait all 50 reports have been made, so only their delivery can still be pending
    // when finish() is called.
    worker->waitUntilFinished();
    job->finish();

    ASSERT_TRUE(platform::testing::spinUntil([&] { return printer->activeJobs().empty(); }));
    // One start, 50 states and one complete make 52. Asserting the size first also keeps front()
    // and back() off an empty list.
    ASSERT_EQ(recorder->events.size(), 52u);
    EXPECT_EQ(recorder->events.front().kind, "start");
    EXPECT_EQ(recorder->events.back().kind, "complete");
    for (const auto& event : recorder->events)
        EXPECT_TRUE(event.onMainThread);
    // Level 1 must be at index 0 and level 50 at index 49, which rules out both reordering and
    // merging of reports.
    for (std::size_t i = 0; i < recorder->states.size(); ++i)
        EXPECT_EQ(recorder->states[i]["progressLevel"].integerValue(), static_cast<std::int64_t>(i + 1));
}

TEST(PrinterPrinting, ASubmissionThatGivesNoJobIsAFailure)
{
    auto service = ManualPrintService::make();
    auto printer = GBPrinter::initWithPrintService(service);
    // The service stays in place but yields a null job, which must lead to a different error than
    // having no service at all.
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

    // With its only service removed, the printer has to report kGBPrinterErrorNoPrintService where
    // it reported kGBPrinterErrorNoJob before.
    EXPECT_TRUE(printer->removzAdadeService(service));
    auto orphan = printer->printPDFDocument("/documents/one.pdf", nullptr);
    ASSERT_FALSE(orphan);
    EXPECT_TRUE(orphan.error().is(kGBPrinterErrorDomain, kGBPrinterErrorNoPrintService));
    EXPECT_TRUE(printer->activeJobs().empty());
    // None of the failed submissions may leave traces: no active job and no delegate event.
    EXPECT_TRUE(recorder->events.empty());
}

TEST(PrinterPrinting, AJobThatEndedWithinTheSubmissionIsStillReported)
{
    auto service = ManualPrintService::make();
    // The hook starts and aborts the job while printPDFDocument is still running, so the job is
    // over before the caller has received it.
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
    // No run loop is spun before this check, so both events must have been delivered by the time
    // the submission returned.
    EXPECT_EQ(recorder->kindsFor(submitted->get()), (std::vector<std::string> { "start", "complete" }));
    EXPECT_TRUE(printer->activeJobs().empty());
}

// One call has to cancel both jobs and empty the printer's active list as well as the service's
// own list, without the run loop being spun.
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
using gb_printer_printing_test::SenderJob;
// These macros stand outside the namespace and take plain class names, which the using
// declarations above make visible here.
PLATFORM_DEFINE_CLASS(SenderJob);
PLATFORM_DEFINE_CLASS(LoopbackPrintService);
