// The raster print job end to end on loopback: pages reach a raw listener
// and read back as the kit's PCL; the ready wait on the job's own printer;
// cancelling; and on laser printers the busy check and the printer-side
// cancel against snmpd; a PostScript model's bytes run in Ghostscript.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintJob.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPDFDocument.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintAnalytics.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/PCLStream.h"
#include "PrintKit/PrintService/Printer/GBModelInfoManager.h"
#include "PrintKit/PrintService/Settings/GBPaper.h"
#include "PrintKit/PrintService/Stream/testing/LoopbackPrinter.h"
#include "devices/MPDevicesManager.h"
#include "discovery/service/MPTCPIPRawService.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/graphics/testing/PDFTestFiles.h"
#include "tests/support/SnmpAgent.h"

namespace trux_print_job_test {

using platform::testing::spinUntil;

// Pages with a black bar near the top, laid out for a 2 × 1 inch paper.
class BarDocument : public GBDocument, public GBContentRendering, public TRUXDocument, public TRUXRasterBanding {
public:
    // The page count is fixed here, apart from the settings' own document page count; start()
    // passes the same number to both so that they agree.
    BarDocument(std::shared_ptr<GBPrintInfo> info, std::size_t pages) : GBDocument(std::move(info)), m_pages(pages) { }
    std::size_t pageCount() const override { return m_pages; }
    GBContentRendering* contentRenderer() override { return this; }
    // The page index is ignored, so each page gets the same bar. It covers 100 x 20 points, which
    // is the 2,000 dark pixels the Ghostscript tests count at 72 dpi.
    void renderPage(std::size_t, platform::GraphicsContext& context) override
    {
        context.setFillColor(platform::Color::black());
        context.fillRect(platform::Rect { { 10, 10 }, { 100, 20 } });
    }
    // The document bands its own pages, and the null processor below offers no image enhancement.
    TRUXRasterBanding* rasterBander() override { return this; }
    TRUXImageEnhancer* rasterProcessor() override { return nullptr; }
    unsigned bandHeight() const override { return kBandHeight; }

private:
    std::size_t m_pages;
};

// A printer added by address, on the loopback listener's port; as a laser
// printer its discovery record names a laser-line model.
class LoopbackRawService : public MPTCPIPRawService {
public:
    // The listener's port becomes part of the address, so the raw channel opens on the loopback
    // printer rather than on a fixed printing port.
    LoopbackRawService(int port, bool laser)
        : MPTCPIPRawService({ MPIPAddress::addressWithString(std::string_view("127.0.0.1"), unsigned(port)) })
        , m_laser(laser)
    {
    }
    // isRowliteDevice() goes by this record. Without one the job skips the SNMP busy check; with
    // the laser model it has to ask the agent before it renders.
    std::optional<DiscoveryInfo> discoveryInfo() const override
    {
        if (!m_laser)
            return std::nullopt;
        return DiscoveryInfo { { "usb_MDL", "Rowlite P2015d" } };
    }
    // The same serial number is given to the devices that stand for this printer in the tests, so
    // a lookup by serial number finds them.
    std::optional<std::string> serialNumber() const override { return std::string("EXAMPLE0001"); }

private:
    bool m_laser;
};

// Keeps what the job tells its delegate, in order. Progress states land in `states` only; a state
// that carries "isInCancelling" also leaves its message in `events`, so that tests can check where
// it falls relative to "start" and "complete".
class JobRecorder : public GBPrintJobDelegate {
public:
    void jobDidStart(GBPrintJob&) override { events.push_back("start"); }
    void jobStateDidChange(GBPrintJob&, const platform::Value& state) override
    {
        states.push_back(state);
        if (state.contains("isInCancelling"))
            events.push_back("state:" + state["progressMessage"].stringValue());
    }
    void jobDidComplete(GBPrintJob&) override { events.push_back("complete"); }
    // The condition the tests spin on. It counts rather than stops at one, and the tests that care
    // about a single completion count the events themselves.
    bool completed() const { return std::count(events.begin(), events.end(), "complete") > 0; }
    std::vector<std::string> events;
    std::vector<platform::Value> states;
};

// Answers each status request on the next run-loop turn with the states it holds.
class ScriptedStatusHolder : public MPDeviceStatusInfo {
public:
    // The answer is posted from a later run-loop turn, never from inside this call. The block
    // holds the holder weakly, so one that was replaced before its turn comes is simply skipped.
    void scheduleRetrievingAttributeWithName(const std::optional<std::string>& name) override
    {
        std::weak_ptr<ScriptedStatusHolder> weakSelf = std::static_pointer_cast<ScriptedStatusHolder>(shared_from_this());
        platform::RunLoop::current()->perform([weakSelf, name] {
            auto self = weakSelf.lock();
            if (!self)
                return;
            // `fails` is read when the answer goes out, not when the request is made, so setting
            // it after the request but before the next turn still takes effect.
            if (self->fails)
                self->postDidFailWithError(platform::Error("example", 1), std::string(kMPDeviceStatusInfoStatusKey));
            else
                self->postDidRetrieveAttributeWithName(name);
        });
    }
    void cancelRetrievingAllAttributes() override { }
    void showStates(const std::vector<std::string>& names)
    {
        // The list is built anew on each call, so the names given replace the earlier states:
        // {"printing"} followed by {"ready"} leaves just "ready". An empty list means no states at
        // all.
        StateList list;
        for (const auto& name : names)
            list.push_back(MPDeviceStateInfo::stateInfoWithName(name, 0));
        setStatus(std::move(list));
    }
    bool fails { false };
};

// Runs jobs against a raw listener on loopback. A test may first call useScriptedStatus(), then
// start() or, with a context of its own, launch(); after that it spins the run loop until the
// recorder has seen the completion.
class PrintJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(printer.isListening());
        // The provider reads `observer` when the job asks for it, so useScriptedStatus() can set
        // it after this point but has to do so before the job starts. While it is null the job has
        // no ready wait.
        TRUXPrintJob::setStatusObserverProvider([this](const std::shared_ptr<MPRawService>&) { return observer; });
    }
    // The installed provider captures this fixture, so it must go before the fixture does. Null
    // brings back the default lookup.
    void TearDown() override { TRUXPrintJob::setStatusObserverProvider(nullptr); }

    // `model` names a model of the kit's table, or "Family:Name" a model
    // known only by the kit's family name.
    std::shared_ptr<TRUXPrintContext> contextFor(const std::string& model)
    {
        // Without a colon, find() gives npos, and npos + 1 wraps to 0, so the whole string is the
        // name. "PostScript:Example PostScript 1" splits into the family "PostScript" and the name
        // "Example PostScript 1".
        const auto colon = model.find(':');
        auto entry = platform::Value::dictionary({ { "MakeAndModelName", model.substr(colon + 1) } });
        if (colon != std::string::npos)
            entry.set("TRUXFamilyName", model.substr(0, colon));
        GBModelInfoImpl info(entry);
        return TRUXPrintContext::printContextForModelInfo(&info, std::nullopt);
    }

    // A job of `pages` pages for the model, its streams opened as the print
    // service does. The pages are 2 x 1 inches; by default the kit prints
    // them on the paper a new kit context starts with (4 x 6).
    std::shared_ptr<TRUXPrintJob> start(const char* model, std::size_t pages, bool laser, const char* tray = "main-tray",
        const char* paper = "photo-4x6-10x15")
    {
        info = std::make_shared<GBPrintInfo>();
        // The size is in points: 144 x 72 is 2 x 1 inches. It stays the same whatever paper name
        // the caller passes.
        info->setPaper(GBPaper::paperNamed(paper, { 144, 72 }, {}));
        info->setDocumentPageCount(pages);
        info->setPaperSource(tray);
        info->setQuality("normal");
        info->setMediaType("plain-paper");
        if (std::string_view(model) == "monolaser")
            info->setColorMode("black-and-white"); // the black-only laser has no colour modes
        // The document and the job share one settings object, so all the settings above have to be
        // in place by now.
        auto job = TRUXPrintJob::initWithDocument(std::make_shared<BarDocument>(info, pages), info);
        context = contextFor(model);
        return launch(job, laser);
    }

    // Starts a job for `context` on the loopback printer.
    std::shared_ptr<TRUXPrintJob> launch(const std::shared_ptr<TRUXPrintJob>& job, bool laser)
    {
        // A job that could not be made, a model without a context and a stream that does not open
        // all come back as null, so the callers' single ASSERT_TRUE(job) covers each of them.
        if (!job)
            return nullptr;
        // Each launch gets a fresh recorder, attached before the job starts; otherwise the "start"
        // event would be missed, or events of an earlier round would count for this one.
        recorder = std::make_shared<JobRecorder>();
        job->addDelegate(recorder);
        raw = std::make_shared<LoopbackRawService>(printer.port(), laser);
        std::shared_ptr<platform::OutputStream> output;
        // `context` must have been set by the caller: start() does so, and a test that calls
        // launch() directly does it itself. Only an output stream is asked for.
        if (!context || !raw->getInputStream(nullptr, &output))
            return nullptr;
        // The stream is scheduled on the test thread's run loop, so bytes move only while the test
        // spins it. This comes before the start because the job uses the context's streams as they
        // are.
        context->setInputStream(nullptr, output, platform::RunLoop::current(), std::string(platform::kDefaultRunLoopMode));
        job->startWithPrintContext(context, raw);
        return job;
    }

    // Gives the next job a printer whose states the test controls. Call it before start(), which
    // is when the job asks the provider for its observer. It returns void because ASSERT_TRUE can
    // only leave a void function.
    void useScriptedStatus(const std::vector<std::string>& states, bool fails = false)
    {
        device = MPDevice::initWithModelName("Example Printer 1", "Office", "EXAMPLE0001");
        device->setIPAddresses({ MPIPAddress::addressWithString(std::string_view("127.0.0.1"), 0u) });
        holder = std::make_shared<ScriptedStatusHolder>();
        ASSERT_TRUE(holder->initWithDevice(device));
        // The states and the failure flag are set before the observer is made, so its first
        // reading already gives the scripted answer.
        holder->showStates(states);
        holder->fails = fails;
        observer = MPStatusObserver::statusObserverWithDeviceStatusInfo(holder, 0);
        ASSERT_TRUE(observer);
    }

    printservice_testing::LoopbackPrinter printer;
    // Null unless a test scripts the status; the job then goes on without waiting for its printer.
    std::shared_ptr<MPStatusObserver> observer;
    std::shared_ptr<ScriptedStatusHolder> holder;
    std::shared_ptr<MPDevice> device;
    std::shared_ptr<GBPrintInfo> info;
    std::shared_ptr<JobRecorder> recorder;
    // The context the next launch() uses. start() replaces it each time.
    std::shared_ptr<TRUXPrintContext> context;
    std::shared_ptr<LoopbackRawService> raw;
};

// Reads the first connection only, and whatever has arrived so far. Wait for the connection and
// for sawEnd(0) first, or the bytes may be cut short.
std::string received(const printservice_testing::LoopbackPrinter& printer)
{
    const auto bytes = printer.connection(0).received;
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(PrintJobTest, PrintsEveryPageToTheRawChannel)
{
    // No status is scripted and the printer is not a laser model, so neither the ready wait nor
    // the busy check stands between the start and the rendering.
    auto job = start("Photoline Alder A310", 2, false);
    ASSERT_TRUE(job);
    EXPECT_TRUE(job->isStarted());
    ASSERT_TRUE(spinUntil([&] { return recorder->completed(); }, 120));
    EXPECT_TRUE(job->isCompleted());
    EXPECT_TRUE(job->isCompletedSuccessfully());
    EXPECT_FALSE(job->jobError());
    EXPECT_FALSE(job->isProcessing());
    // The job itself counts pages from one here, 2 for two pages, unlike the value in the progress
    // states checked at the end.
    EXPECT_EQ(job->printedPagesCount(), 2u);
    EXPECT_EQ(std::count(recorder->events.begin(), recorder->events.end(), "start"), 1);
    EXPECT_EQ(std::count(recorder->events.begin(), recorder->events.end(), "complete"), 1);
    EXPECT_FALSE(job->printContext()) << "the context is dropped at completion";

    // The job's completion does not prove that the listener has read the last byte, so the test
    // waits for the end of the connection before it parses the stream.
    ASSERT_TRUE(spinUntil([&] { return printer.connectionCount() == 1 && printer.sawEnd(0); }, 30));
    std::vector<trux::testing::PCLItem> items;
    ASSERT_TRUE(trux::testing::ParsePCL(received(printer), items));
    const auto decoded = trux::testing::DecodeRaster(items);
    EXPECT_TRUE(decoded.error.empty()) << decoded.error;
    EXPECT_EQ(decoded.pages.size(), 2u);
    // Progress came back through the byte stream, the last one for the second page.
    ASSERT_FALSE(recorder->states.empty());
    // This value counts from zero: 1 belongs to the second page of two.
    EXPECT_EQ(recorder->states.back()["printedPagesCount"].integerValue(), 1);
}

// A paper the kit does not take (Letter on a printer that takes nothing
// wider than A6) fails the job before any page, and the job's error says
// what was refused.
TEST_F(PrintJobTest, APaperTheKitRefusesFailsTheJobAndSaysWhy)
{
    // Only the paper's name differs from the default job, so the refusal comes from the name,
    // which the failure reason must then repeat.
    auto job = start("Photoline Alder A310", 1, false, "main-tray", "na-letter");
    ASSERT_TRUE(job);
    ASSERT_TRUE(spinUntil([&] { return recorder->completed(); }, 120));
    EXPECT_FALSE(job->isCompletedSuccessfully());
    ASSERT_TRUE(job->jobError());
    // Domain and code are compared as a pair, and the message and the reason separately: the
    // message is the general localized text, while the reason carries the detail of this paper.
    EXPECT_TRUE(job->jobError()->is(TRUXPrintContext::kErrorDomain, TRUXPrintContext::kErrorPaperRefused));
    EXPECT_EQ(job->jobError()->localizedDescription(), platform::localized("cThzAdadeerRefusedThePaper_Message"));
    const std::string* reason = job->jobError()->userInfo()[platform::Error::kLocalizedFailureReasonKey].asString();
    ASSERT_TRUE(reason);
    EXPECT_NE(reason->find("na-letter"), std::string::npos) << *reason;
    // The refusal comes before any page, so the count must stay at zero even though the job has
    // completed.
    EXPECT_EQ(job->printedPagesCount(), 0u);
    // The kit made no job: whatever arrived holds no page.
    if (printer.connectionCount() > 0) {
        std::vector<trux::testing::PCLItem> items;
        ASSERT_TRUE(trux::testing::ParsePCL(received(printer), items));
        EXPECT_TRUE(trux::testing::DecodeRaster(items).pages.empty()) << "no page was printed";
    }
}

TEST_F(PrintJobTest, TheReadyWaitHoldsTheJobWhileItsPrinterIsBusy)
{
    struct Case {
        const char* label;
        std::vector<std::string> states;
        const char* tray;
        bool fails;
        const char* busyMessageKey; // null: the job goes on
    };
    // A state holds the job only if it matters to this job: an empty tray does so for "photo-tray"
    // and not for "main-tray". An error state next to "printing" changes the message from busy to
    // the one for a printing problem. If the status cannot be read, the job goes on, even though
    // the holder's states say "printing".
    const Case cases[] = {
        { "no states", {}, "main-tray", false, nullptr },
        { "ready", { "ready" }, "main-tray", false, nullptr },
        { "printing", { "printing" }, "main-tray", false, "cThzAdadeerIsBusyDotPlease_Message" },
        { "printing and jammed", { "printing", "jamInPrinter" }, "main-tray", false, "cThereMightBeAPrinting_Message" },
        { "tray empty, main tray", { "trayEmpty" }, "main-tray", false, nullptr },
        { "tray empty, photo tray", { "trayEmpty" }, "photo-tray", false, "cThereMightBeAPrinting_Message" },
        { "failed reading", { "printing" }, "main-tray", true, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each round replaces the device, the holder and the observer, while the listener stays
        // the same for all rounds. That is why this test looks at the job and its recorder and not
        // at received(), which reads connection 0 only.
        useScriptedStatus(c.states, c.fails);
        auto job = start("Photoline Alder A310", 1, false, c.tray);
        ASSERT_TRUE(job);
        if (c.busyMessageKey) {
            // The first state to arrive must be the waiting message. No progress state can come
            // earlier, because rendering has not begun while the job waits.
            ASSERT_TRUE(spinUntil([&] { return !recorder->states.empty(); }, 30));
            EXPECT_EQ(recorder->states.front()["progressMessage"].stringValue(), platform::localized(c.busyMessageKey));
            EXPECT_TRUE(recorder->states.front()["isInCancelling"].boolValue());
            EXPECT_TRUE(job->isWaitingForDeviceReadiness());
            // This ends the wait. Without it the job would stay held and the spin below would run
            // out.
            holder->showStates({ "ready" });
        }
        ASSERT_TRUE(spinUntil([&] { return recorder->completed(); }, 120));
        EXPECT_TRUE(job->isCompletedSuccessfully());
    }
}

TEST_F(PrintJobTest, ACancelDuringTheReadyWaitEndsTheJobAsCancelledNotAsPrinted)
{
    // "printing" holds the job in its ready wait, so the cancel below arrives before the transport
    // or the rendering has begun.
    useScriptedStatus({ "printing" });
    auto job = start("Photoline Alder A310", 1, false);
    ASSERT_TRUE(job);
    ASSERT_TRUE(spinUntil([&] { return !recorder->states.empty(); }, 30));
    job->cancel();
    // There is no spin between the cancel and these checks: during the ready wait, cancel() has to
    // complete the job before it returns.
    EXPECT_TRUE(job->isCompleted());
    EXPECT_TRUE(job->isCancelled());
    EXPECT_FALSE(job->jobError());
    EXPECT_FALSE(job->isCompletedSuccessfully()) << "a cancelled job did not print";
    // At least three events are the waiting message, "complete" and the cancelling message. The
    // check also keeps size() - 2 below from wrapping around. The order is part of the contract:
    // the completion is reported first, the cancelling message after it.
    ASSERT_GE(recorder->events.size(), 3u);
    EXPECT_EQ(recorder->events[recorder->events.size() - 2], "complete");
    EXPECT_EQ(recorder->events.back(), "state:" + platform::localized("cCancelingEllipsis"));
    job->cancel(); // a second cancel does nothing
    EXPECT_EQ(std::count(recorder->events.begin(), recorder->events.end(), "complete"), 1);
    // The transport starts only after the ready wait, so a job cancelled in it never connects.
    EXPECT_EQ(printer.connectionCount(), 0u);
}

TEST_F(PrintJobTest, TheReadyWaitWatchesTheJobsOwnPrinterNotTheCurrentDevice)
{
    // Drops the fixture's provider, so that the lookup under test is the default one, which goes
    // through the devices manager.
    TRUXPrintJob::setStatusObserverProvider(nullptr);
    auto manager = MPDevicesManager::defaultManager();
    ASSERT_TRUE(manager);
    auto raw = std::make_shared<LoopbackRawService>(printer.port(), false);
    auto ours = MPDevice::initWithModelName("Example Printer 2", "Upstairs", "EXAMPLE0001");
    auto current = MPDevice::initWithModelName("Example Printer 3", "Downstairs", "EXAMPLE0002");
    ASSERT_TRUE(ours && current);
    ours->setIPAddresses({ MPIPAddress::addressWithString(std::string_view("127.0.0.1"), 0u) });
    current->setIPAddresses({ MPIPAddress::addressWithString(std::string_view("127.0.0.2"), 0u) });
    // The first device is only listed, while the second is added as the current one. A lookup that
    // took the current device would return the wrong printer and fail the checks below.
    ASSERT_TRUE(manager->addDeviceItemForDevice(ours));
    manager->addDevice(current, true);
    ASSERT_EQ(manager->currentDevice(), current);
    EXPECT_EQ(TRUXPrintJob::deviceForRawService(raw), ours);
    auto observer = TRUXPrintJob::statusObserverForRawService(raw);
    ASSERT_TRUE(observer);
    EXPECT_EQ(observer->device(), ours);
}

// snmpd answering the current job from a scenario folder, and taking cancels.
class JobAgent : public testsupport::SnmpAgent {
public:
    JobAgent() : testsupport::SnmpAgent("snmpd-print-job") { }
    // The pass script learns its scenario folder from the SCENARIO variable. The folder and its
    // "currentjob" file are written before snmpd starts, so the very first request already finds
    // an answer. Without STEWARD_SOURCE_DIR the script is looked up from the working directory.
    bool start()
    {
        const char* sourceDir = std::getenv("STEWARD_SOURCE_DIR");
        const std::string pass = "/usr/bin/env SCENARIO=" + scenario() + " /bin/sh " + (sourceDir ? sourceDir : ".")
            + "/PrintKit/PrintService/Implementation/PDL/TRUX/Sources/testdata/snmp-print-job-pass.sh\n";
        std::filesystem::create_directories(scenario());
        // With "-1" the job finds the printer idle and prints; with a number such as "7" it finds
        // another job running.
        setCurrentJob("-1");
        // The read-write community is needed because the printer-side cancel is an SNMP set.
        // pass_persist hands the whole subtree to the script, which covers both the current-job
        // and the cancel-job object.
        return testsupport::SnmpAgent::start("rwcommunity public 127.0.0.1\npass_persist .1.3.6.1.4.1.64911 " + pass,
            TRUXPrintJob::kCurrentJobOID);
    }
    std::string scenario() const { return dir.file("scenario"); }
    // The file holds the type on one line and the value on the next. A test can rewrite it while
    // the agent runs, and later requests get the new value.
    void setCurrentJob(const std::string& value) { testsupport::writeFile(scenario() + "/currentjob", "integer\n" + value + "\n"); }
    // Removing a file that does not exist is not an error here, so this also works before the
    // first request.
    void clearRequests() { std::filesystem::remove(scenario() + "/requests"); }
    // One line per request in the order of arrival, such as "get ." or "set ." followed by the
    // object identifier, a set also with type and value. If no request was logged the file is
    // absent and the list is empty.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> lines;
        std::ifstream in(scenario() + "/requests");
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    bool anySet() const
    {
        for (const auto& line : requests()) {
            // rfind with position 0 looks only at the start of the line, so this is a prefix test.
            if (line.rfind("set ", 0) == 0)
                return true;
        }
        return false;
    }
};

// Adds a live SNMP agent to the loopback printer. One agent serves the whole suite, so its current
// job and its request log are put back before each test.
class LaserPrintJobTest : public PrintJobTest {
protected:
    static void SetUpTestSuite()
    {
        agent = new JobAgent;
        // The outcome is only stored here; each test's SetUp asserts it and shows the agent's log
        // if snmpd did not start.
        agentStarted = agent->start();
    }
    static void TearDownTestSuite()
    {
        delete agent;
        agent = nullptr;
    }
    void SetUp() override
    {
        PrintJobTest::SetUp();
        ASSERT_TRUE(agentStarted) << agent->log();
        // An earlier test may have left "7" or "12" behind, which would make the next job find the
        // printer busy. The log is cleared so that anySet() speaks for the current test alone.
        agent->setCurrentJob("-1");
        agent->clearRequests();
        // SNMP requests go to the agent's own port for the duration of the test; TearDown puts
        // back 161, the standard SNMP port.
        GBSNMPRequestBase::setDestinationPortForTesting(static_cast<std::uint16_t>(agent->port));
    }
    void TearDown() override
    {
        GBSNMPRequestBase::setDestinationPortForTesting(161);
        PrintJobTest::TearDown();
    }
    static inline JobAgent* agent = nullptr;
    static inline bool agentStarted = false;
};

TEST_F(LaserPrintJobTest, AnIdlePrinterPrintsAfterTheBusyCheck)
{
    auto job = start("monolaser", 1, true);
    ASSERT_TRUE(job);
    EXPECT_TRUE(job->isRowliteDevice());
    ASSERT_TRUE(spinUntil([&] { return recorder->completed(); }, 120));
    EXPECT_TRUE(job->isCompletedSuccessfully());
    // The first request must be the read of the current job, and an idle printer that prints to
    // the end must see no set at all.
    const auto requests = agent->requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front(), std::string("get .") + TRUXPrintJob::kCurrentJobOID);
    EXPECT_FALSE(agent->anySet());
    ASSERT_TRUE(spinUntil([&] { return printer.connectionCount() == 1 && printer.sawEnd(0); }, 30));
    EXPECT_FALSE(received(printer).empty());
}

TEST_F(LaserPrintJobTest, APrinterBusyWithAnotherJobFailsOursAndLeavesTheOtherJobAlone)
{
    // Any job number will do, as long as it is not the idle value. The busy check reads it and the
    // job fails before it renders.
    agent->setCurrentJob("7");
    auto job = start("monolaser", 1, true);
    ASSERT_TRUE(job);
    ASSERT_TRUE(spinUntil([&] { return recorder->completed(); }, 60));
    ASSERT_TRUE(job->jobError());
    EXPECT_EQ(job->jobError()->code(), GBPrintJobBase::formatJobError().code());
    EXPECT_EQ(job->jobError()->domain(), GBPrintJobBase::formatJobError().domain());
    EXPECT_FALSE(job->isCompletedSuccessfully());
    EXPECT_TRUE(job->isStopped());
    // This flag decides whether a printer-side cancel is allowed. The busy check did not find the
    // printer idle, so the job on the printer belongs to someone else and the failing job must
    // leave it running.
    EXPECT_FALSE(job->isPrinterJobOurs());
    // Let any cancel exchange the job might still start reach the agent.
    platform::RunLoop::current()->runInMode(platform::kDefaultRunLoopMode, 1.5);
    EXPECT_FALSE(agent->anySet()) << "another client's job was cancelled";

    // A user's cancel while the busy check is out leaves it alone too.
    agent->clearRequests();
    auto second = start("monolaser", 1, true);
    ASSERT_TRUE(second);
    // The run loop has not turned since the start, so the answer to the busy check cannot have
    // been handled yet. The agent still reports job 7, and a cancel sent to the printer now would
    // hit that job.
    second->cancel();
    ASSERT_TRUE(spinUntil([&] { return recorder->completed(); }, 60));
    platform::RunLoop::current()->runInMode(platform::kDefaultRunLoopMode, 1.5);
    EXPECT_FALSE(agent->anySet());
    EXPECT_TRUE(second->isCancelled());
}

// Records the print path's analytics events while "MPGANEnable" has the given value.
class RecordedAnalytics {
public:
    // Switches analytics on or off and catches its events for as long as this object lives. Make
    // it before the job starts, or the start event is missed.
    explicit RecordedAnalytics(bool enabled)
    {
        platform::UserDefaults::standardUserDefaults()->setBool(enabled, "MPGANEnable");
        TRUXPrintAnalytics::setSink([this](const TRUXPrintAnalyticsEvent& event) {
            // The lock allows the sink to be called from a thread other than the one that reads
            // categories().
            std::lock_guard lock(m_mutex);
            m_categories.push_back(event.category);
        });
    }
    ~RecordedAnalytics()
    {
        // The sink captures this object, so it is removed before the members it writes to are
        // destroyed.
        TRUXPrintAnalytics::setSink(nullptr);
        platform::UserDefaults::standardUserDefaults()->removeObjectForKey("MPGANEnable");
    }
    std::vector<std::string> categories() const
    {
        std::lock_guard lock(m_mutex);
        return m_categories;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_categories;
};

TEST_F(LaserPrintJobTest, TheJobTellsAnalyticsItsStartAndItsEndOnlyWhileEnabled)
{
    struct Case {
        const char* label;
        bool enabled;
        const char* printerJob;
        std::vector<std::string> expected;
    };
    // A job that finds the printer busy has already reported its start, so it too has two events
    // and only the second differs. With analytics off the list must be empty although the job
    // prints.
    const Case cases[] = {
        { "printed", true, "-1", { "Printing started", "Printing done" } },
        { "printer busy with another job", true, "7", { "Printing started", "Printing done with error" } },
        { "analytics off", false, "-1", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Lives for one round, so each case sees its own events and sets the preference anew.
        RecordedAnalytics analytics(c.enabled);
        agent->setCurrentJob(c.printerJob);
        auto job = start("monolaser", 1, true);
        ASSERT_TRUE(job);
        ASSERT_TRUE(spinUntil([&] { return recorder->completed(); }, 120));
        // Compares the whole list, so an extra, missing or misplaced event fails the case.
        EXPECT_EQ(analytics.categories(), c.expected);
    }
}

TEST_F(LaserPrintJobTest, CancellingOurRunningJobCancelsItOnThePrinter)
{
    auto job = start("monolaser", 3, true);
    ASSERT_TRUE(job);
    // The flag turns true only after the busy check found the printer idle. Changing the agent's
    // answer any earlier could make that very check read 12 and fail the job as busy.
    ASSERT_TRUE(spinUntil([&] { return job->isPrinterJobOurs(); }, 60));
    agent->setCurrentJob("12"); // the printer now runs ours
    job->cancel();
    // Unlike a cancel in the ready wait, this one completes only after an exchange with the
    // printer, hence the spin.
    ASSERT_TRUE(spinUntil([&] { return recorder->completed(); }, 60));
    EXPECT_TRUE(job->isCancelled());
    EXPECT_FALSE(job->jobError());
    const auto requests = agent->requests();
    // The job cannot know its number on the printer beforehand. It reads the current job, gets 12
    // and writes that same 12 to the cancel object, which the agent logs as "integer 12".
    const std::string set = std::string("set .") + TRUXPrintJob::kCancelJobOID + " integer 12";
    EXPECT_NE(std::find(requests.begin(), requests.end(), set), requests.end()) << ::testing::PrintToString(requests);
}

} // namespace trux_print_job_test

namespace trux_print_job_test {

// Ghostscript rendering a file at 72 dpi in grey: its exit status, what it
// said, and each page's count of dark pixels and size in points.
struct GhostscriptRun {
    // Stays at -1 if Ghostscript could not be launched, so such a run cannot pass for a clean
    // exit.
    int status { -1 };
    std::string messages;
    std::vector<std::size_t> darkPixels;
    std::vector<std::pair<unsigned long, unsigned long>> pageSizes;
};

// Returns 0, and leaves `size` untouched, if the file is not a binary 8-bit grey PGM. `size` is in
// pixels, which equal points only because the page was rendered at 72 dpi.
std::size_t darkPixelsOfPGM(const std::string& path, std::pair<unsigned long, unsigned long>* size = nullptr)
{
    std::ifstream file(path, std::ios::binary);
    // The header's fields, past any comment lines Ghostscript writes there.
    auto field = [&file](std::string& out) {
        // A word that starts with '#' opens a comment, so the rest of its line is dropped and the
        // next word is tried.
        while (file >> out && out.starts_with('#'))
            file.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        return bool(file);
    };
    std::string magic, width, height, maximum;
    if (!field(magic) || !field(width) || !field(height) || !field(maximum) || magic != "P5" || maximum != "255")
        return 0;
    // Exactly one whitespace byte separates the header from the pixels. Skipping whitespace with
    // >> instead could swallow pixel bytes that happen to look like blanks.
    file.get();
    if (size)
        *size = { std::stoul(width), std::stoul(height) };
    std::string pixels(std::stoul(width) * std::stoul(height), '\0');
    file.read(pixels.data(), std::streamsize(pixels.size()));
    // The cast matters where char is signed: white, 255, would otherwise be -1 and count as dark.
    return std::size_t(std::count_if(pixels.begin(), pixels.end(), [](char c) { return std::uint8_t(c) < 128; }));
}

GhostscriptRun ghostscriptRender(const std::string& postscript)
{
    // The process id keeps test processes that run side by side from overwriting each other's
    // files.
    const std::string stem = ::testing::TempDir() + "trux-print-job-postscript-" + std::to_string(getpid());
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // Ghostscript opens it.
    std::ofstream(stem + ".ps", std::ios::binary) << postscript;
    GhostscriptRun out;
    // Ghostscript numbers the pages from 1 in place of %d. Its error output joins the pipe, so
    // that `messages` holds both streams.
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -r72 -sOutputFile=" + stem
        + "-%d.pgm " + stem + ".ps 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[512];
    // The pipe is read to its end before pclose(), so Ghostscript cannot block on a full pipe
    // while the test waits for it to exit.
    while (pipe && fgets(buffer, sizeof buffer, pipe))
        out.messages += buffer;
    out.status = pipe ? pclose(pipe) : -1;
    // The pages are taken in order until a number is missing. Each file is removed once read, so
    // that a later run with the same stem does not count it again.
    for (int page = 1; std::filesystem::exists(stem + "-" + std::to_string(page) + ".pgm"); ++page) {
        const std::string path = stem + "-" + std::to_string(page) + ".pgm";
        std::pair<unsigned long, unsigned long> size;
        out.darkPixels.push_back(darkPixelsOfPGM(path, &size));
        out.pageSizes.push_back(size);
        std::filesystem::remove(path);
    }
    std::filesystem::remove(stem + ".ps");
    return out;
}

// A PostScript model of the kit prints the bar pages as PostScript that
// Ghostscript runs without error, one page each, dark just on the bar.
TEST_F(PrintJobTest, APostScriptModelsBytesRunInGhostscript)
{
    // The colon form gives the model by its family, which is what makes the kit choose PostScript
    // here.
    auto job = start("PostScript:Example PostScript 1", 2, false);
    ASSERT_TRUE(job);
    ASSERT_TRUE(spinUntil([&] { return recorder->completed(); }, 120));
    EXPECT_TRUE(job->isCompletedSuccessfully());
    ASSERT_TRUE(spinUntil([&] { return printer.connectionCount() == 1 && printer.sawEnd(0); }, 30));
    const std::string bytes = received(printer);
    // The header may come after other bytes, so this looks for it anywhere in the stream.
    ASSERT_NE(bytes.find("%!PS"), std::string::npos) << "not PostScript";

    const auto run = ghostscriptRender(bytes);
    EXPECT_EQ(run.status, 0) << run.messages;
    // The text is searched as well as the exit status, so an error that Ghostscript reports
    // without failing is caught too.
    EXPECT_EQ(run.messages.find("Error"), std::string::npos) << run.messages;
    ASSERT_EQ(run.darkPixels.size(), 2u) << run.messages;
    // The bar is 100 x 20 points: 2,000 pixels at 72 dpi, a row or column
    // of rounding either way.
    for (const std::size_t dark : run.darkPixels)
        EXPECT_NEAR(double(dark), 2000, 130);
}

// A flexible paper ("FitToPaper") is the kit's custom paper, sized to the
// document's imageable area plus the kit's custom-paper margins (none for
// this family): 2 x 1 inches is declared, and Ghostscript makes its pages,
// 144 x 72 points.
TEST_F(PrintJobTest, APostScriptModelDeclaresAFlexiblePapersOwnSize)
{
    // The paper keeps the 144 x 72 points that start() sets, and those numbers must come back both
    // in the PageSize operator and in the size of the rendered page.
    auto job = start("PostScript:Example PostScript 1", 1, false, "main-tray", "FitToPaper");
    ASSERT_TRUE(job);
    ASSERT_TRUE(spinUntil([&] { return recorder->completed(); }, 120));
    EXPECT_TRUE(job->isCompletedSuccessfully());
    ASSERT_TRUE(spinUntil([&] { return printer.connectionCount() == 1 && printer.sawEnd(0); }, 30));
    const std::string bytes = received(printer);
    EXPECT_NE(bytes.find("<< /PageSize [144 72] "), std::string::npos) << "the custom paper's size in points";
    const auto run = ghostscriptRender(bytes);
    EXPECT_EQ(run.status, 0) << run.messages;
    ASSERT_EQ(run.pageSizes.size(), 1u) << run.messages;
    EXPECT_EQ(run.pageSizes[0], (std::pair<unsigned long, unsigned long> { 144, 72 }));
    EXPECT_NEAR(double(run.darkPixels[0]), 2000, 130) << "the bar is on the page";
}

} // namespace trux_print_job_test

namespace trux_print_job_test {

// Ghostscript's grey pages of a PostScript job at 300 dpi.
struct GrayPage {
    // Width and height are in pixels, and `pixels` holds one byte for each, row by row. marked()
    // does not check its arguments, so callers stay below width and height.
    unsigned long width { 0 };
    unsigned long height { 0 };
    std::string pixels;
    // Anything but paper white (the red quadrant turns mid grey).
    bool marked(unsigned long x, unsigned long y) const { return std::uint8_t(pixels[y * width + x]) < 200; }
};

// Like ghostscriptRender(), but at 300 dpi and with the pixels kept, since positions are measured
// here. New output is appended to `messages`.
std::vector<GrayPage> ghostscriptGrayPages(const std::string& postscript, std::string& messages)
{
    const std::string stem = ::testing::TempDir() + "trux-print-job-placement-" + std::to_string(getpid());
    std::ofstream(stem + ".ps", std::ios::binary) << postscript;
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -r300 -sOutputFile=" + stem + "-%d.pgm " + stem
        + ".ps 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[512];
    while (pipe && fgets(buffer, sizeof buffer, pipe))
        messages += buffer;
    if (pipe)
        pclose(pipe);
    std::vector<GrayPage> pages;
    for (int number = 1; std::filesystem::exists(stem + "-" + std::to_string(number) + ".pgm"); ++number) {
        const std::string path = stem + "-" + std::to_string(number) + ".pgm";
        std::ifstream file(path, std::ios::binary);
        auto field = [&file](std::string& out) {
            while (file >> out && out.starts_with('#'))
                file.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            return bool(file);
        };
        std::string magic, width, height, maximum;
        GrayPage page;
        // A file whose header does not parse still adds a page, of size 0 x 0, so the number of
        // pages keeps matching the number of files.
        if (field(magic) && field(width) && field(height) && field(maximum) && magic == "P5") {
            file.get();
            page.width = std::stoul(width);
            page.height = std::stoul(height);
            page.pixels.resize(page.width * page.height);
            file.read(page.pixels.data(), std::streamsize(page.pixels.size()));
        }
        pages.push_back(std::move(page));
        std::filesystem::remove(path);
    }
    std::filesystem::remove(stem + ".ps");
    return pages;
}

// A Letter PDF page with a black frame 18 points wide and a red top-left
// quadrant, printed on Letter by a PostScript model. The kit's own Letter
// area is 8 x 10.375 inches, 0.25 inch from the left and 0.125 inch from
// the top; the page, fitted whole into it and centred, is 8 inches wide
// and 10.353 high, 0.011 inch below the area's top. Ghostscript's page
// shows the frame there, the quadrant marked and the rest of the page blank.
TEST_F(PrintJobTest, APostScriptModelPutsAPDFPageWhereItsPrintableAreaIs)
{
    // The context is made by hand and not by start(), because the paper in the settings is created
    // from it. launch() then picks up this same context.
    context = contextFor("PostScript:Example PostScript 1");
    ASSERT_TRUE(context);
    // Letter has to be set in the context before the paper is made from it below.
    ASSERT_EQ(truxContextSetPaper(context->truxPrintContext(), 0, 0), 0) << "Letter";
    info = std::make_shared<GBPrintInfo>();
    info->setPaper(context->makePaperSelectedInContextWithName("na-letter"));
    info->setDocumentPageCount(1);
    info->setQuality("normal");
    info->setMediaType("plain-paper");
    info->setContentMode(1);
    platform::testing::PDFTestPage page;
    // Each entry is x, y, width, height and then red, green and blue, with the origin at the
    // bottom left: the red one starts at y = 396 and so fills the upper left quarter of 612 x 792.
    // The four black bars come after it and cover its outer edges; the top one starts at 792 - 18
    // = 774.
    page.rects = { { 0, 396, 306, 396, 1, 0, 0 }, { 0, 0, 612, 18, 0, 0, 0 }, { 0, 774, 612, 18, 0, 0, 0 }, { 0, 0, 18, 792, 0, 0, 0 },
        { 594, 0, 18, 792, 0, 0, 0 } };
    const std::string path = ::testing::TempDir() + "trux-print-job-marks-" + std::to_string(getpid()) + ".pdf";
    ASSERT_TRUE(platform::testing::writePDFTestFile(path, { page }));
    auto job = launch(TRUXPrintJob::initWithDocument(TRUXPDFDocument::documentWithURL(platform::URL::fileURLWithPath(path), info), info),
        false);
    ASSERT_TRUE(job);
    ASSERT_TRUE(spinUntil([&] { return recorder->completed(); }, 120));
    ASSERT_TRUE(job->isCompletedSuccessfully()) << (job->jobError() ? job->jobError()->localizedDescription() : "");
    ASSERT_TRUE(spinUntil([&] { return printer.connectionCount() == 1 && printer.sawEnd(0); }, 30));
    // The PDF stays on disk until the job has completed, because the job renders from it.
    std::filesystem::remove(path);

    std::string messages;
    const auto pages = ghostscriptGrayPages(received(printer), messages);
    ASSERT_EQ(pages.size(), 1u) << messages;
    const GrayPage& sheet = pages.front();
    // 8.5 inches x 300 dpi = 2550 pixels.
    EXPECT_EQ(sheet.width, 2550u) << "a Letter sheet at 300 dpi";
    // The box starts inside out, so the first marked pixel sets all four sides. On a blank page
    // right stays at -1, below left, which the assertion after the loop catches.
    long left = long(sheet.width), top = long(sheet.height), right = -1, bottom = -1;
    for (unsigned long y = 0; y < sheet.height; ++y)
        for (unsigned long x = 0; x < sheet.width; ++x)
            if (sheet.marked(x, y)) {
                left = std::min(left, long(x));
                right = std::max(right, long(x));
                top = std::min(top, long(y));
                bottom = std::max(bottom, long(y));
            }
    ASSERT_GE(right, left) << "a blank page";
    // In pixels: 0.25 and 0.136 inch from the sheet's edges, 2400 by 3106.
    constexpr double kTolerance = 3;
    // Left is 0.25 x 300 = 75. The page is 8 x 792 / 612 = 10.353 inches high, which leaves 0.022
    // inch of the 10.375; half of that plus 0.125 gives 0.136 inch, or 40.8 pixels.
    EXPECT_NEAR(left, 75, kTolerance);
    EXPECT_NEAR(top, 40.8, kTolerance);
    // Both ends of the box are marked pixels, so the extent needs the + 1. The width is 8 x 300 =
    // 2400 and the height 10.353 x 300 = 3105.9.
    EXPECT_NEAR(right - left + 1, 2400, kTolerance);
    EXPECT_NEAR(bottom - top + 1, 3105.9, kTolerance);
    // The quadrants, inside the frame (18 points at the scale of 0.941:
    // 71 pixels) with a margin.
    auto markedShare = [&](long x0, long y0, long x1, long y1) {
        // Both corners belong to the region that is counted.
        std::size_t marked = 0, all = 0;
        for (long y = y0; y <= y1; ++y)
            for (long x = x0; x <= x1; ++x) {
                ++all;
                marked += sheet.marked((unsigned long)x, (unsigned long)y) ? 1 : 0;
            }
        return all ? double(marked) / double(all) : 0.0;
    };
    // The inset is the frame's 71 pixels plus 5 to spare, and the 4 pixels around the middle lines
    // keep blurred or rounded quadrant edges out of the count.
    const long midX = (left + right) / 2, midY = (top + bottom) / 2, inset = 76;
    // The red quadrant has to lie at the upper left and the other three have to be blank, so a
    // page that is mirrored or turned fails even if its frame sits in the right place.
    EXPECT_GT(markedShare(left + inset, top + inset, midX - 4, midY - 4), 0.95) << "the red quadrant";
    EXPECT_LT(markedShare(midX + 4, top + inset, right - inset, midY - 4), 0.01);
    EXPECT_LT(markedShare(left + inset, midY + 4, midX - 4, bottom - inset), 0.01);
    EXPECT_LT(markedShare(midX + 4, midY + 4, right - inset, bottom - inset), 0.01);
}

} // namespace trux_print_job_test
