// The toolbar and its job progress following the printer's own record of
// the job over the data model, against the printer simulator: only our
// record is followed and cancelled (never another client's), a "cancelJob"
// state of the printer ends our run only when our record says so, a
// cancel on the printer ends the run, a paper-size mismatch opens the
// alert's detail flow, and a job list that fails, is cut, or holds only
// another client's job leaves our job running on its own events. A job
// whose printer stalls can still be cancelled.

#include <gtest/gtest.h>

#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "printui/toolbar/MPPrintToolbarVariants.h"
#include "printui/toolbar/testing/ToolbarTestDoubles.h"
#include "supplies/MPNotificationDetailFlowController.h"
#include "tova/resources/MPTOVAJob.h"
#include "tova/testing/TOVASimulatorSession.h"
#include "ui/testing/UITestStage.h"

namespace print_toolbar_printer_test {

using platform::localized;
using platform::testing::spinUntil;
using printui_toolbar_testing::FakePrintScreen;
using printui_toolbar_testing::ManualPrinterKit;
using printui_toolbar_testing::TestJobProcessor;
using testsupport::PrinterSimulator;
using tovatest::TOVASimulatorSession;

constexpr const char* kListPath = "/Jobs/JobList.xml";
constexpr const char* kStatusPath = "/DevMgmt/ProductStatusDyn.xml";
constexpr const char* kTheirs = "/Jobs/JobList/5";
constexpr const char* kOurs = "/Jobs/JobList/6";
// Bounds for busy machines, not waits.
constexpr double kBound = 30;

struct Record {
    std::string URL;
    const char* state;
    const char* alert = nullptr;
};

std::string jobElement(const Record& r, const char* element)
{
    std::string xml = std::string("<j:") + element + "><j:JobUrl>" + r.URL + "</j:JobUrl><j:JobCategory>Print</j:JobCategory><j:JobState>" + r.state
        + "</j:JobState>";
    if (r.alert)
        xml += std::string("<ProductStatusAlertID>") + r.alert + "</ProductStatusAlertID>";
    return xml + "</j:" + element + ">";
}

// The job list and each job's own record.
void setJobs(const std::vector<Record>& records)
{
    auto& printer = TOVASimulatorSession::printer();
    std::string list = R"(<?xml version="1.0" encoding="UTF-8"?><j:JobList xmlns:j="http://schemas.steward.example/schemas/imaging/con/tova/jobs/2009/04/30">)";
    for (const auto& r : records) {
        list += jobElement(r, "Job");
        printer.setDocument(r.URL, std::string(R"(<?xml version="1.0" encoding="UTF-8"?>)")
                + R"(<j:Job xmlns:j="http://schemas.steward.example/schemas/imaging/con/tova/jobs/2009/04/30">)"
                + jobElement(r, "Job").substr(7));
    }
    printer.setDocument(kListPath, list + "</j:JobList>");
}

// The printer's status: one state category and, optionally, one alert.
void setStatus(const char* category, const char* alert = nullptr)
{
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?><psdyn:ProductStatusDyn xmlns:dd="http://schemas.steward.example/schemas/imaging/con/dictionaries/1.0/" xmlns:ad="http://schemas.steward.example/schemas/imaging/con/tova/alertdetails/2007/10/31" xmlns:pscat="http://schemas.steward.example/schemas/imaging/con/tova/productstatuscategories/2007/10/31" xmlns:locid="http://schemas.steward.example/schemas/imaging/con/tova/localizationids/2007/10/31" xmlns:psdyn="http://schemas.steward.example/schemas/imaging/con/tova/productstatusdyn/2007/10/31"><psdyn:Status><pscat:StatusCategory>)";
    xml += category;
    xml += "</pscat:StatusCategory></psdyn:Status><psdyn:AlertTable>";
    if (alert) {
        xml += std::string("<psdyn:Alert><ad:ProductStatusAlertID>") + alert
            + "</ad:ProductStatusAlertID><locid:StringId>65809</locid:StringId><ad:Severity>Error</ad:Severity>"
              "<ad:AlertPriority>10</ad:AlertPriority></psdyn:Alert>";
    }
    TOVASimulatorSession::printer().setDocument(kStatusPath, xml + "</psdyn:AlertTable></psdyn:ProductStatusDyn>");
}

std::size_t count(const std::string& method, const std::string& path)
{
    std::size_t n = 0;
    for (const auto& request : TOVASimulatorSession::printer().requests())
        n += request.method == method && request.path == path;
    return n;
}

class PrintToolbarPrinter : public ::testing::Test {
protected:
    void SetUp() override
    {
        session.setUp();
        setJobs({ { kTheirs, "Processing" } });
        setStatus("ready");
        device = MPDevice::initWithModelName(std::string("Steward Demo Printer 100 series"), std::string("Demo"), std::string("SIM0000002"));
        device->setIPAddresses({ TOVASimulatorSession::printerAddress() });
        stage = std::make_unique<ui_testing::MainWindowStage>();
        MPDevicesManager::defaultManager()->setCurrentDevice(device);
        screen->info = printer.info;
        toolbar = MPPrintToolbarController::toolbarControllerWithController(screen);
        stage->root->view()->addSubview(toolbar->view());
        toolbar->setToolbarHeight(110);
        toolbar->setControlsEnabled(true);
        processor->setDelegate(toolbar);
    }
    void TearDown() override
    {
        toolbar->view()->removeFromSuperview();
        toolbar.reset();
        processor.reset();
        MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
        stage.reset();
        device.reset();
        session.tearDown();
    }

    void startRun()
    {
        processor->print(printer.info);
        ASSERT_TRUE(spinUntil([&] { return toolbar->progressController() != nullptr; }, kBound));
        progress = toolbar->progressController();
    }
    // Our record joins the list once the list of the start has been read,
    // as the printer lists a job that reaches it.
    void addOurRecordAfterTheStartList(const char* state = "Processing", const char* alert = nullptr)
    {
        // The lookup's first request is made once the start list was handled.
        // (Blocking waits on the simulator would stop the main run loop.)
        ASSERT_TRUE(spinUntil([] { return count("GET", kListPath) >= 2; }, kBound));
        setJobs({ { kTheirs, "Processing" }, { kOurs, state, alert } });
    }
    void waitUntilFollowingOurs()
    {
        ASSERT_TRUE(spinUntil([&] {
            auto job = progress->deviceJob();
            return job && job->URL() == std::string(kOurs);
        }, kBound)) << "our record was never followed";
    }
    void pressAction() { toolbar->actionButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside); }

    TOVASimulatorSession session;
    std::shared_ptr<MPDevice> device;
    std::unique_ptr<ui_testing::MainWindowStage> stage;
    ManualPrinterKit printer;
    std::shared_ptr<FakePrintScreen> screen = std::make_shared<FakePrintScreen>();
    std::shared_ptr<TestJobProcessor> processor = std::make_shared<TestJobProcessor>();
    std::shared_ptr<MPPrintToolbarController> toolbar;
    std::shared_ptr<MPToolbarProgressViewController> progress;
};

TEST_F(PrintToolbarPrinter, OurRecordIsFollowedAndCancelledNeverAnotherClients)
{
    startRun();
    addOurRecordAfterTheStartList();
    waitUntilFollowingOurs();
    // Polled every 2 s while processing.
    ASSERT_TRUE(spinUntil([&] { return count("GET", kOurs) >= 1; }, kBound));

    // The other client's job ends: ours goes on.
    setJobs({ { kTheirs, "Completed" }, { kOurs, "Processing" } });
    std::size_t polls = count("GET", kOurs);
    ASSERT_TRUE(spinUntil([&] { return count("GET", kOurs) >= polls + 1; }, kBound));
    EXPECT_TRUE(printer.job(1)->isProcessing());
    EXPECT_EQ(toolbar->actionButton()->tag(), MPPrintToolbarActionCancel);
    EXPECT_TRUE(screen->finished.empty());

    pressAction();
    EXPECT_EQ(printer.job(1)->cancels, 1);
    ASSERT_TRUE(spinUntil([&] { return count("PUT", kOurs) == 1; }, kBound)) << "our record is cancelled on the printer";
    EXPECT_EQ(count("PUT", kTheirs), 0u);
    EXPECT_EQ(count("GET", kTheirs), 0u);
    ASSERT_TRUE(spinUntil([&] { return !screen->finished.empty(); }, kBound));
    EXPECT_EQ(screen->finished[0], processor);
}

struct ListCase {
    const char* name;
    std::optional<PrinterSimulator::Fault> fault;
};

TEST_F(PrintToolbarPrinter, AListThatFailsIsCutOrHoldsOnlyAnotherClientsJobLeavesOurJobToItsOwnEvents)
{
    const ListCase cases[] = {
        { "only another client's job", std::nullopt },
        { "answering 500", PrinterSimulator::Fault { 0, 500, PrinterSimulator::BodyFault::None, -1, {} } },
        { "cut XML", PrinterSimulator::Fault { 0, 0, PrinterSimulator::BodyFault::Truncated, -1, {} } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screen->finished.clear();
        TOVASimulatorSession::printer().resetLog();
        TOVASimulatorSession::printer().clearFaults();
        if (c.fault)
            TOVASimulatorSession::printer().setFault(kListPath, *c.fault);
        auto run = std::make_shared<TestJobProcessor>();
        processor = run;
        processor->setDelegate(toolbar);
        startRun();
        // The lookup has had its chances (at 0.1 s, then every 1.0 s).
        // (A request made after an answer proves that answer was handled.)
        ASSERT_TRUE(spinUntil([&] { return count("GET", kListPath) >= 3 || (c.fault && count("GET", kListPath) >= 1); }, kBound));
        EXPECT_TRUE(printer.jobs.back()->isProcessing());
        printer.jobs.back()->report(platform::Value::dictionary({ { "progressMessage", "Page 1" } }));
        EXPECT_EQ(progress->messageLabel()->text(), "Page 1");
        printer.jobs.back()->finish(true);
        ASSERT_TRUE(spinUntil([&] { return !screen->finished.empty(); }, kBound));
        EXPECT_TRUE(run->isCompletedSuccessfully());
        EXPECT_FALSE(progress->deviceJob());
        EXPECT_EQ(count("GET", kTheirs), 0u);
        EXPECT_EQ(count("PUT", kTheirs), 0u);
    }
}

TEST_F(PrintToolbarPrinter, ACancelJobStateOfThePrinterEndsOurRunOnlyWhenOurRecordSaysSo)
{
    startRun();
    addOurRecordAfterTheStartList();
    waitUntilFollowingOurs();
    // The printer cancels another client's job.
    setStatus("cancelJob");
    auto observer = MPDevicesManager::defaultManager()->currentDeviceStatusObserver();
    ASSERT_TRUE(spinUntil([&] { return !NSArray_DeviceStatusInfo_Extension::filterStatusByName(observer->status(), "cancelJob").empty(); },
        kBound));
    // A poll asked after the state was seen has had its answer handled
    // once the next one is asked.
    std::size_t polls = count("GET", kOurs);
    ASSERT_TRUE(spinUntil([&] { return count("GET", kOurs) > polls + 1; }, kBound));
    EXPECT_EQ(printer.job(1)->cancels, 0);
    EXPECT_TRUE(printer.job(1)->isProcessing());
    EXPECT_EQ(toolbar->actionButton()->tag(), MPPrintToolbarActionCancel);
    EXPECT_TRUE(toolbar->actionButton()->isEnabled());

    // Now ours is cancelled on the printer: the run ends.
    setJobs({ { kTheirs, "Canceled" }, { kOurs, "Canceled" } });
    ASSERT_TRUE(spinUntil([&] { return !screen->finished.empty(); }, kBound));
    EXPECT_TRUE(printer.job(1)->isAborted());
    EXPECT_TRUE(processor->isCancelOnDevice());
    EXPECT_TRUE(progress->isHWCancelDetected());
    EXPECT_EQ(progress->messageLabel()->text(), localized("cPrintingIsCanceled"));
    EXPECT_EQ(toolbar->actionButton()->tag(), MPPrintToolbarActionCancelledOnPrinter);
    EXPECT_FALSE(toolbar->actionButton()->isEnabled());
    EXPECT_EQ(count("PUT", kOurs), 0u) << "nothing to cancel: the printer did";
    // The cancelled message stays readable for a while, then the toolbar is back.
    ASSERT_TRUE(spinUntil([&] { return toolbar->progressController() == nullptr; }, kBound));
    EXPECT_EQ(toolbar->actionButton()->tag(), MPPrintToolbarActionPrint);
}

TEST_F(PrintToolbarPrinter, APaperSizeMismatchBlockingOurJobOpensTheAlertsDetailFlow)
{
    setStatus("sizeMismatchInTray", "sizeMismatchInTray");
    startRun();
    addOurRecordAfterTheStartList();
    waitUntilFollowingOurs();
    // The printer stops our job for the paper.
    setJobs({ { kTheirs, "Processing" }, { kOurs, "ProcessingError", "sizeMismatchInTray" } });
    ASSERT_TRUE(spinUntil([&] { return progress->notificationDetail() != nullptr; }, kBound));
    auto flow = std::dynamic_pointer_cast<MPNotificationDetailFlowAlertController>(progress->notificationDetail());
    ASSERT_TRUE(flow) << "alert style";
    EXPECT_EQ(flow->alertInfo()->name(), std::string("sizeMismatchInTray"));
    // The flow offers cancelling our job, found in the printer's job list first.
    ASSERT_TRUE(spinUntil([&] { return flow->isVisible(); }, kBound));
    EXPECT_EQ(flow->jobToCancel() ? flow->jobToCancel()->state() : -1, 2) << "the job stopped for the paper";
    EXPECT_EQ(progress->currentAlertInfo(), flow->alertInfo());
    // Later polls see the same alert: it is not shown again.
    std::size_t polls = count("GET", kOurs);
    ASSERT_TRUE(spinUntil([&] { return count("GET", kOurs) > polls + 1; }, kBound));
    EXPECT_EQ(progress->notificationDetail(), flow);
    EXPECT_TRUE(flow->isVisible());
    pressAction();
    ASSERT_TRUE(spinUntil([&] { return !screen->finished.empty(); }, kBound));
}

TEST_F(PrintToolbarPrinter, EachJobOfARunFollowsItsOwnRecordOnly)
{
    constexpr const char* kOursNext = "/Jobs/JobList/7";
    auto run = std::make_shared<TestJobProcessor>();
    processor = run;
    processor->setDelegate(toolbar);
    run->print(printer.info, 2);
    ASSERT_TRUE(spinUntil([&] { return toolbar->progressController() != nullptr; }, kBound));
    progress = toolbar->progressController();
    addOurRecordAfterTheStartList();
    waitUntilFollowingOurs();

    // The first job ends; the second starts and reads the list anew.
    std::size_t lists = count("GET", kListPath);
    printer.job(1)->finish(true);
    ASSERT_TRUE(spinUntil([&] { return printer.job(2) && printer.job(2)->isProcessing(); }, kBound));
    EXPECT_FALSE(progress->deviceJob()) << "the first job's record is not the second's";
    ASSERT_TRUE(spinUntil([&] { return count("GET", kListPath) >= lists + 2; }, kBound));
    setJobs({ { kTheirs, "Processing" }, { kOurs, "Processing" }, { kOursNext, "Processing" } });
    ASSERT_TRUE(spinUntil([&] {
        auto job = progress->deviceJob();
        return job && job->URL() == std::string(kOursNext);
    }, kBound));

    pressAction();
    ASSERT_TRUE(spinUntil([&] { return count("PUT", kOursNext) == 1; }, kBound));
    EXPECT_EQ(count("PUT", kOurs), 0u);
    EXPECT_EQ(count("PUT", kTheirs), 0u);
    ASSERT_TRUE(spinUntil([&] { return !screen->finished.empty(); }, kBound));
}

TEST_F(PrintToolbarPrinter, AStalledJobCanStillBeCancelled)
{
    // The printer takes its time with every job request.
    TOVASimulatorSession::printer().setFault(kListPath, PrinterSimulator::Fault { 2, 0, PrinterSimulator::BodyFault::None, -1, {} });
    startRun();
    ASSERT_TRUE(spinUntil([&] { return count("GET", kListPath) >= 1; }, kBound));
    pressAction();
    EXPECT_EQ(printer.job(1)->cancels, 1);
    ASSERT_TRUE(spinUntil([&] { return !screen->finished.empty(); }, kBound));
    EXPECT_FALSE(processor->isCompletedSuccessfully());
    EXPECT_EQ(toolbar->actionButton()->tag(), MPPrintToolbarActionPrint);
    EXPECT_EQ(count("PUT", kTheirs), 0u);
}

} // namespace print_toolbar_printer_test
