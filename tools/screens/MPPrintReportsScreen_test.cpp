// The printer reports screen and its progress dialog against the printer
// simulator: the rows the printer's list gives, a report followed to its
// end, and a cancel before the printer took the request.

#include <gtest/gtest.h>

#include "devices/MPDevicesManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/net/NetworkFacts.h"
#include "platform/net/SocketAddress.h"
#include "platform/ui/NavigationController.h"
#include "tools/jobs/MPTOVAPrintReportJob.h"
#include "tools/screens/MPPrintReportProgressController.h"
#include "tools/screens/MPPrintReportsViewController.h"
#include "tools/testing/ToolsJobsFixture.h"
#include "tova/testing/TOVAResourceCoding.h"

namespace print_reports_screen_test {

using testsupport::PrinterSimulator;

platform::NetworkConnectivity onWiFi()
{
    platform::NetworkConnectivity facts;
    facts.interfaces = { { "lo", *platform::ipv4AddressRecord("127.0.0.1", 0), *platform::ipv4AddressRecord("255.0.0.0", 0), true, true },
        { "wlan0", *platform::ipv4AddressRecord("192.168.1.20", 0), *platform::ipv4AddressRecord("255.255.255.0", 0), true, false } };
    facts.hasDefaultRoute = true;
    return facts;
}

// Four job types, of which only pqDiagnosticsPage and configurationPage have a title key.
// cleaningPage and futurePage stand for types the screen does not list and has to skip without
// losing its place in the order.
std::string reportCapability()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ipcap:InternalPrintCap xmlns:ipcap=\""
        + tovatest::schema("/schemas/imaging/con/tova/internalprintcap/2008/03/21")
        + "\"><ipcap:JobUrl>/InternalPrint/Jobs</ipcap:JobUrl><ipcap:JobTypesSupport><ipcap:JobType>pqDiagnosticsPage</ipcap:JobType>"
          "<ipcap:JobType>cleaningPage</ipcap:JobType><ipcap:JobType>configurationPage</ipcap:JobType><ipcap:JobType>futurePage</ipcap:JobType>"
          "</ipcap:JobTypesSupport></ipcap:InternalPrintCap>";
}

// Counts the dialog's callbacks. The dialog holds its delegate weakly, so a test must keep its own
// shared pointer for as long as it expects calls.
class Finished : public MPPrintReportProgressControllerDelegate {
public:
    void printReportProgressControllerCancellsPrinting(MPPrintReportProgressController&) override { ++cancels; }
    void printReportProgressControllerDidFinish(MPPrintReportProgressController&) override { ++finishes; }
    int cancels { 0 };
    int finishes { 0 };
};

class ReportsScreenTest : public toolstest::ToolsJobsTest {
protected:
    void SetUp() override
    {
        // The base comes first because the simulator and its device are used below. The current
        // device must be set before a screen loads, since viewDidLoad() picks the reporter from
        // it.
        ToolsJobsTest::SetUp();
        platform::NetworkFacts::setConnectivityOverrideForTesting(onWiFi());
        MPDevicesManager::defaultManager()->setCurrentDevice(simulatedDevice());
        printer().setDocument("/InternalPrint/InternalPrintCap.xml", reportCapability());
    }
    void TearDown() override
    {
        // The device manager and the connectivity override outlive a test, so both are put back
        // before the base fixture goes; otherwise the next test would start with this one's device
        // and network.
        MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
        ToolsJobsTest::TearDown();
    }
};

TEST_F(ReportsScreenTest, TheRowsFollowThePrintersOrderAndAReportIsFollowedToItsEnd)
{
    PrinterSimulator::JobScript script;
    // Two steps take the job from printing to its end, so the status line has to change from
    // cPrintingEllipsis to cPrintingIsCompleted by itself.
    script.steps = { { "Processing", "", "Print", {} }, { "Completed", "", "Print", {} } };
    printer().scriptJobs("/InternalPrint/Jobs", script);
    auto reports = std::make_shared<MPPrintReportsViewController>();
    // Off the pad, hostView() gives the navigation controller's view, so the screen sits in one
    // that has a real frame.
    auto navigation = std::make_shared<platform::NavigationController>(reports);
    navigation->view()->setFrame(platform::Rect { 0, 0, 320, 568 });
    // Asking for the view runs viewDidLoad(), which makes the reporter; only then can
    // viewWillAppear() start a retrieval with it.
    reports->view();
    reports->viewWillAppear(false);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return reports->printReports().has_value(); }));
    // From pqDiagnosticsPage, cleaningPage, configurationPage, futurePage, the first and third
    // remain, in that order.
    EXPECT_EQ(*reports->printReports(), (std::vector<std::string> { "cPrintQualityReport", "cPrinterStatus" }));

    auto finished = std::make_shared<Finished>();
    reports->printReportWithTitleKey("cPrinterStatus");
    auto dialog = reports->printProgressController();
    // Printing has just made the screen the dialog's delegate; this takes its place, so the end is
    // counted here and the screen no longer hears of it.
    dialog->setDelegate(finished);
    EXPECT_EQ(dialog->reportTitle(), platform::localized("cPrinterStatus"));
    EXPECT_EQ(dialog->statusMessage(), platform::localized("cPrintingEllipsis"));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return dialog->statusMessage() == platform::localized("cPrintingIsCompleted"); }));
    // The finish call comes only after kDismissDelay, so it needs a wait of its own after the
    // status line has changed.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return finished->finishes == 1; })) << "gone 2 s after the end";
    auto posted = bodies("POST", "/InternalPrint/Jobs");
    ASSERT_EQ(posted.size(), 1u);
    // The title key cPrinterStatus must have been turned back into the printer's own job type
    // before the request was sent.
    EXPECT_NE(posted[0].find("<ipdyn:JobType>configurationPage</ipdyn:JobType>"), std::string::npos);
}

// The phone's network reports keep only the network configuration and the
// wireless test, in the printer's order; the general screen keeps all five.
TEST_F(ReportsScreenTest, TheNetworkReportsScreenKeepsOnlyTheNetworkReports)
{
    // Replaces the capability document from SetUp(), before either screen asks for it. The
    // wireless page comes first and the network page third, so a list sorted in any fixed order of
    // the app's own would show up.
    printer().setDocument("/InternalPrint/InternalPrintCap.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ipcap:InternalPrintCap xmlns:ipcap=\""
            + tovatest::schema("/schemas/imaging/con/tova/internalprintcap/2008/03/21")
            + "\"><ipcap:JobUrl>/InternalPrint/Jobs</ipcap:JobUrl><ipcap:JobTypesSupport><ipcap:JobType>wirelessNetworkPage</ipcap:JobType>"
              "<ipcap:JobType>configurationPage</ipcap:JobType><ipcap:JobType>networkDiagnosticPage</ipcap:JobType>"
              "<ipcap:JobType>demoPage</ipcap:JobType></ipcap:JobTypesSupport></ipcap:InternalPrintCap>");
    // showsReport() drops configurationPage and demoPage on the network screen, which leaves the
    // first and third types; the general screen keeps all four types given here.
    struct Case {
        std::shared_ptr<MPPrintReportsViewController> screen;
        const char* title;
        std::vector<std::string> rows;
    } cases[] = {
        { std::make_shared<MPNetworkReportsViewController>(), "cNetworkReports", { "cWirelessTestReport", "cNetworkConfiguration" } },
        { std::make_shared<MPPrintReportsViewController>(), "cPrinterReports",
            { "cWirelessTestReport", "cPrinterStatus", "cNetworkConfiguration", "cDemoPage" } },
    };
    for (const Case& c : cases) {
        auto navigation = std::make_shared<platform::NavigationController>(c.screen);
        navigation->view()->setFrame(platform::Rect { 0, 0, 320, 568 });
        c.screen->view();
        EXPECT_EQ(c.screen->title(), platform::localized(c.title));
        c.screen->viewWillAppear(false);
        // A wait for has_value() and not for a filled list: no value means no answer yet, while an
        // empty list would be an answer.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return c.screen->printReports().has_value(); })) << c.title;
        EXPECT_EQ(*c.screen->printReports(), c.rows) << c.title;
    }
}

// Cancel before the printer answered the request still cancels the job:
// the job the printer makes from it is cancelled on the printer too.
TEST_F(ReportsScreenTest, ACancelBeforeThePrinterAnsweredStillCancelsTheJob)
{
    PrinterSimulator::JobScript script;
    // The script never reaches an end state, so the job is still running when the cancel gets to
    // the printer.
    script.steps = { { "Processing", "", "Print", {} } };
    printer().scriptJobs("/InternalPrint/Jobs", script);
    PrinterSimulator::Fault slow;
    // One answer held back for half a second leaves a gap in which the printer has the request but
    // the app does not yet know the job it made.
    slow.delaySeconds = 0.5;
    slow.count = 1;
    printer().setFault("/InternalPrint/Jobs", slow);
    auto host = platform::makeView<platform::View>(platform::Rect { 0, 0, 320, 568 });
    auto reporter = MPPrintReporter::printReporterForDevice(simulatedDevice());
    auto job = reporter->startPrintJobWithPrintReportName(std::string("demoPage"));
    auto dialog = std::make_shared<MPPrintReportProgressController>();
    auto finished = std::make_shared<Finished>();
    dialog->setDelegate(finished);
    dialog->showInViewForPrintReportJob(host, job);
    // Cancelling before this point would only show that an unsent request can be dropped; the
    // count proves that the printer already has it.
    ASSERT_TRUE(platform::testing::spinUntil([] { return printer().requestCount("/InternalPrint/Jobs") == 1; }));
    dialog->cancelPrinting();
    EXPECT_EQ(finished->cancels, 1);
    // Cancel can be used once per job, so the button must be off as soon as the cancel was taken,
    // though the printer has not answered.
    EXPECT_FALSE(dialog->isCancelEnabled());
    // The test gives up its own reference, so the cancel below has to come about without the test
    // keeping the job alive.
    job.reset();
    // The address of job 1 is known only from the delayed answer, so a PUT to it shows that the
    // cancel was remembered and sent afterwards.
    ASSERT_TRUE(platform::testing::spinUntil([] { return !bodies("PUT", "/InternalPrint/Jobs/1").empty(); }));
}

// statusKeyForJobState() is static and works on the state alone, so no fixture or simulator is
// needed.
TEST(MPPrintReportProgressController, StatusLinesForJobStates)
{
    // The first case has both an error and a progress message, and the error must win. The third
    // has a warning without any progress message. The last is an unknown state, which gives no key
    // and so clears the line.
    const std::pair<platform::Value, std::optional<std::string>> cases[] = {
        { platform::Value::dictionary({ { "errorInfo", "x" }, { "progressMessage", "Processing" } }), "cThereWasAProblemDuring_Message220" },
        { platform::Value::dictionary({ { "progressMessage", "Blocked" } }), "cThereMightBeAPrinting_Message" },
        { platform::Value::dictionary({ { "warningMessage", "ProcessingError" } }), "cThereMightBeAPrinting_Message" },
        { platform::Value::dictionary({ { "progressMessage", "Canceled" } }), "cPrintingIsCanceled" },
        { platform::Value::dictionary({ { "progressMessage", "Completed" } }), "cPrintingIsCompleted" },
        { platform::Value::dictionary({ { "progressMessage", "Suspended" } }), "cPrintingEllipsis" },
        { platform::Value::dictionary({ { "progressMessage", "Initiated" } }), "cPrintJobInitiated" },
        { platform::Value::dictionary({ { "progressMessage", "Other" } }), std::nullopt },
    };
    for (const auto& [state, key] : cases)
        EXPECT_EQ(MPPrintReportProgressController::statusKeyForJobState(state), key) << key.value_or("none");
}

} // namespace print_reports_screen_test
