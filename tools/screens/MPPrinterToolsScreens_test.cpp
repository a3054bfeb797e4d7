// The tools screens against the printer simulator: the tools listed, a
// cleaning followed by its verification page and the cleaning screen's
// levels, the error and no-tools views, and the progress dialog's messages
// for each job state.

#include <gtest/gtest.h>

#include "devices/MPDevicesManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/net/NetworkFacts.h"
#include "platform/net/SocketAddress.h"
#include "platform/ui/NavigationController.h"
#include "tools/jobs/MPTOVAAlignmentJob.h"
#include "platform/foundation/Device.h"
#include "tools/screens/MPCleanToolViewController.h"
#include "tools/screens/MPPrinterToolsProgressController.h"
#include "tools/screens/MPPrinterToolsViewController.h"
#include "tools/testing/ToolsJobsFixture.h"
#include "tova/testing/TOVAResourceCoding.h"

using testsupport::PrinterSimulator;
using toolstest::ToolsJobsTest;

namespace tools_screens_test {

constexpr const char* kCapability = "/InternalPrint/InternalPrintCap.xml";
constexpr const char* kConsumables = "/DevMgmt/ConsumableConfigDyn.xml";

// Builds the document in which the printer names its job types, in the order given. What is listed
// here decides which tools the screens offer and whether a verification page follows a cleaning.
std::string capability(std::initializer_list<const char*> jobTypes)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ipcap:InternalPrintCap xmlns:ipcap=\""
        + tovatest::schema("/schemas/imaging/con/tova/internalprintcap/2008/03/21")
        + "\"><ipcap:JobUrl>/InternalPrint/Jobs</ipcap:JobUrl><ipcap:JobTypesSupport>";
    for (const char* type : jobTypes)
        xml += std::string("<ipcap:JobType>") + type + "</ipcap:JobType>";
    return xml + "</ipcap:JobTypesSupport></ipcap:InternalPrintCap>";
}

// Fixed network facts, so the tests don't depend on the network of the machine they run on: a
// loopback interface and a wlan0 interface with a private address and a default route.
platform::NetworkConnectivity onWiFi()
{
    platform::NetworkConnectivity facts;
    facts.interfaces = { { "lo", *platform::ipv4AddressRecord("127.0.0.1", 0), *platform::ipv4AddressRecord("255.0.0.0", 0), true, true },
        { "wlan0", *platform::ipv4AddressRecord("192.168.1.20", 0), *platform::ipv4AddressRecord("255.255.255.0", 0), true, false } };
    facts.hasDefaultRoute = true;
    return facts;
}

// The job types each POST asked for, in order.
std::vector<std::string> postedReports(const std::vector<std::string>& bodies)
{
    std::vector<std::string> names;
    for (const auto& body : bodies) {
        auto start = body.find("<ipdyn:JobType>");
        auto end = body.find("</ipdyn:JobType>");
        // A body without the element is skipped, so the result can be shorter than the input. The
        // 15 is the length of the opening tag "<ipdyn:JobType>", which moves the cut to the first
        // character of the name.
        if (start != std::string::npos && end != std::string::npos)
            names.push_back(body.substr(start + 15, end - start - 15));
    }
    return names;
}

// Gives each test a simulated printer as the current device, Wi-Fi, and jobs that succeed. A test
// adds its own capability document before it opens the tools.
class ToolsScreensTest : public ToolsJobsTest {
protected:
    void SetUp() override
    {
        ToolsJobsTest::SetUp();
        platform::NetworkFacts::setConnectivityOverrideForTesting(onWiFi());
        device = simulatedDevice();
        MPDevicesManager::defaultManager()->setCurrentDevice(device);
        // Jobs posted to this address report "Processing" and then "Completed", so a cleaning runs
        // through without further help from the test.
        PrinterSimulator::JobScript script;
        script.steps = { { "Processing", "", "Print", {} }, { "Completed", "", "Print", {} } };
        printer().scriptJobs("/InternalPrint/Jobs", script);
        printer().setDocument(kConsumables, "<?xml version=\"1.0\"?><ConsumableConfigDyn/>");
    }
    // The current device and the connectivity override belong to the whole process, so they are
    // cleared here; otherwise they would reach the next test. The base class goes last, as it was
    // set up first.
    void TearDown() override
    {
        MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
        ToolsJobsTest::TearDown();
    }

    // Hands the navigation controller back through the reference, because the tests watch its top
    // controller to see the next screen arrive. viewWillAppear is called by hand, since no window
    // does it here.
    std::shared_ptr<MPPrinterToolsViewController> openTools(std::shared_ptr<platform::NavigationController>& navigation)
    {
        auto tools = std::make_shared<MPPrinterToolsViewController>();
        navigation = std::make_shared<platform::NavigationController>(tools);
        navigation->view()->setFrame(platform::Rect { 0, 0, 320, 568 });
        tools->view();
        tools->viewWillAppear(false);
        return tools;
    }

    std::shared_ptr<MPDevice> device;
};


// Follows the whole chain: level 1 starts from the tools list, levels 2 and 3 from the Yes button
// of the cleaning screen, and after each one the verification page is printed without being asked
// for.
TEST_F(ToolsScreensTest, ACleaningWithAVerificationPageLeadsThroughEveryLevelToTheAdvice)
{
    printer().setDocument(kCapability,
        capability({ "configurationPage", "cleaningPage", "cleaningPageLevel2", "cleaningPageLevel3", "cleaningVerificationPage" }));
    std::shared_ptr<platform::NavigationController> navigation;
    auto tools = openTools(navigation);
    EXPECT_TRUE(tools->isRetrieving());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return tools->printerTools().has_value(); }));
    // Of the five job types only the first cleaning level gets a row; the further levels and the
    // verification page are reached through it.
    EXPECT_EQ(*tools->printerTools(), (std::vector<std::string> { "cleaningPage" })) << "only tools with a row";
    EXPECT_FALSE(tools->isRetrieving());
    auto table = tools->tableView();
    ASSERT_EQ(tools->numberOfRows(*table, 0), 1);
    auto cell = std::dynamic_pointer_cast<MPPrintReportCell>(tools->cellForRow(*table, platform::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->buttonTitle(), platform::localized("cClean"));
    cell->actionButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);

    // Level 1, then the verification page, then the cleaning screen.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return navigation->topViewController() != tools.get(); }));
    auto cleaning = std::dynamic_pointer_cast<MPCleanToolViewController>(navigation->viewControllers().back());
    ASSERT_TRUE(cleaning);
    // Both jobs were posted before the cleaning screen appeared, so the user has the verification
    // page to judge by when the question is asked.
    EXPECT_EQ(postedReports(bodies("POST", "/InternalPrint/Jobs")), (std::vector<std::string> { "cleaningPage", "cleaningVerificationPage" }));
    cleaning->view();
    // With a verification page the wait text is left out; the next test covers the opposite case.
    EXPECT_EQ(cleaning->messageLabel()->text().find(platform::localized("cPleaseWaitWhileTestPagzAdadeed_Message")), std::string::npos);
    EXPECT_NE(cleaning->messageLabel()->text().find(platform::localized("cDoYouWantToProceedToTheSecondLevel")), std::string::npos);
    EXPECT_FALSE(cleaning->buttonYes()->isHidden());

    struct Step {
        const char* level;
        const char* question; // empty: the final advice
    };
    // The text expected once each level is done: level 2 leads to the question about the third,
    // and level 3 has no question, so its advice is checked after the loop.
    const Step steps[] = { { "cleaningPageLevel2", "cDoYouWantToProceedToTheThirdLevel" }, { "cleaningPageLevel3", "" } };
    // Counts the posts so far: 2 after level 1 and its page, 4 after level 2, 6 after level 3. The
    // level just run is therefore at posts - 2 and its page at posts - 1.
    std::size_t posts = 2;
    for (const auto& step : steps) {
        cleaning->buttonYes()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        posts += 2;
        // The screen takes over the name of the level when the run is through, so waiting for it
        // ensures that both posts have been made before they are counted.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return cleaning->previousToolName() == step.level; })) << step.level;
        auto posted = postedReports(bodies("POST", "/InternalPrint/Jobs"));
        ASSERT_EQ(posted.size(), posts) << step.level;
        EXPECT_EQ(posted[posts - 2], step.level);
        EXPECT_EQ(posted[posts - 1], "cleaningVerificationPage") << "each level is followed by the verification page";
        if (*step.question)
            EXPECT_NE(cleaning->messageLabel()->text().find(platform::localized(step.question)), std::string::npos) << step.level;
    }
    EXPECT_NE(cleaning->messageLabel()->text().find(platform::localized("cIfThzAdadeQualityIsStill_Message")), std::string::npos);
    // After the last level there is nothing left to choose, so both buttons have to be gone.
    EXPECT_TRUE(cleaning->buttonYes()->isHidden());
    EXPECT_TRUE(cleaning->buttonNo()->isHidden());
}

// The printer offers no verification page here, so one post has to be enough to bring up the
// cleaning screen, which then begins with the wait text.
TEST_F(ToolsScreensTest, WithoutAVerificationPageTheCleaningScreenOpensRightAfterTheFirstLevel)
{
    printer().setDocument(kCapability, capability({ "cleaningPage", "cleaningPageLevel2" }));
    std::shared_ptr<platform::NavigationController> navigation;
    auto tools = openTools(navigation);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return tools->printerTools().has_value(); }));
    // Starts the tool directly; the way through the row's button is covered by the test above.
    tools->performPrinterTool("cleaningPage");
    ASSERT_TRUE(platform::testing::spinUntil([&] { return navigation->topViewController() != tools.get(); }));
    auto cleaning = std::dynamic_pointer_cast<MPCleanToolViewController>(navigation->viewControllers().back());
    ASSERT_TRUE(cleaning);
    EXPECT_EQ(postedReports(bodies("POST", "/InternalPrint/Jobs")), (std::vector<std::string> { "cleaningPage" }));
    cleaning->view();
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // that the label begins with this text.
    EXPECT_EQ(cleaning->messageLabel()->text().rfind(platform::localized("cPleaseWaitWhileTestPagzAdadeed_Message"), 0), 0u)
        << "the wait text comes first";
    // On a phone the printer is shown at the top, by name; a tablet shows none.
    ASSERT_TRUE(cleaning->deviceInfoCell());
    EXPECT_EQ(cleaning->deviceInfoCell()->deviceInfoController()->deviceInfoView().titleLabel()->text(), "Hall");
    // The idiom is set on the shared device object and put back below. The check in between is an
    // EXPECT, which doesn't leave the test, so the reset is reached even if it fails.
    platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
    auto onTablet = std::make_shared<MPCleanToolViewController>(nullptr);
    onTablet->view();
    EXPECT_FALSE(onTablet->deviceInfoCell());
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    // Answering No ends the series and leads back to the tools list.
    cleaning->buttonNo()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_EQ(navigation->topViewController(), tools.get());
}

// Each case names the one view that must appear; the other has to stay away, and the retrieving
// state has to be over in all three.
TEST_F(ToolsScreensTest, NoToolsAFailedReadAndAnUnreachablePrinterEachHaveTheirView)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool noTools;
        bool error;
    };
    PrinterSimulator::Fault broken;
    broken.status = 500;
    // A configuration page alone has no row, which counts as no tools and not as an error. The
    // second case breaks both documents with status 500, and the third leaves the printer intact
    // but takes the network away.
    const Case cases[] = {
        { "no tools", [] { printer().setDocument(kCapability, capability({ "configurationPage" })); }, true, false },
        { "both reads fail",
            [&] {
                printer().setFault(kCapability, broken);
                printer().setFault(kConsumables, broken);
            },
            false, true },
        { "off Wi-Fi", [] { platform::NetworkFacts::setConnectivityOverrideForTesting(platform::NetworkConnectivity {}); }, false, true },
    };
    for (const auto& c : cases) {
        // The order matters: the reset drops what the last case arranged, then come the working
        // defaults, and arrange runs last so that it can override them.
        printer().reset();
        printer().setDocument(kConsumables, "<?xml version=\"1.0\"?><ConsumableConfigDyn/>");
        platform::NetworkFacts::setConnectivityOverrideForTesting(onWiFi());
        c.arrange();
        std::shared_ptr<platform::NavigationController> navigation;
        auto tools = openTools(navigation);
        // Waits for either view, so a wrong outcome fails in the checks below with the case's name
        // instead of running into the time limit.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return tools->showsNoTools() || tools->showsError(); })) << c.name;
        EXPECT_EQ(tools->showsNoTools(), c.noTools) << c.name;
        EXPECT_EQ(tools->showsError(), c.error) << c.name;
        EXPECT_EQ(tools->isInfoDidFail(), c.error) << c.name;
        EXPECT_FALSE(tools->isRetrieving()) << c.name;
    }
}

// One state for each outcome of the dialog's state handling. Cancel is expected to be off for the
// states that schedule the dismissal (error, cancelled, initiated) and on where the dialog goes on
// following the job.
TEST_F(ToolsScreensTest, TheDialogTurnsJobStatesIntoMessages)
{
    struct Case {
        const char* name;
        bool alignment;
        platform::Value state;
        const char* message;
        bool cancelEnabled;
    };
    // The first two cases have no progress message at all: the error and the warning are
    // recognised by their entries being present, whatever their text. "Processing" and "Suspended"
    // match no named state and so give the running text.
    const Case cases[] = {
        { "error", false, platform::Value::dictionary({ { "errorInfo", "x" } }), "cTheTaskCouldNotBeCompleted", false },
        { "warning", false, platform::Value::dictionary({ { "warningMessage", "Blocked" } }), "cThereMightBeAPrinting_Message", true },
        { "cleaning cancelled", false, platform::Value::dictionary({ { "progressMessage", "Canceled" } }), "cCleaningIsCanceled", false },
        { "alignment cancelled", true, platform::Value::dictionary({ { "progressMessage", "Canceled" } }), "cAlignmentCanceled", false },
        { "cleaning initiated", false, platform::Value::dictionary({ { "progressMessage", "Initiated" } }), "cCleaningIsInitiated", false },
        { "alignment initiated", true, platform::Value::dictionary({ { "progressMessage", "Initiated" } }), "cAlignmentHasStarted", false },
        { "processing", false, platform::Value::dictionary({ { "progressMessage", "Processing" } }), "cCleaningPrintheadEllipsis", true },
        { "aligning", true, platform::Value::dictionary({ { "progressMessage", "Suspended" } }), "cAligningPrintheadEllipsis", true },
    };
    // The host is in no window, which is enough here because isShowing only asks for a superview.
    auto host = platform::makeView<platform::View>(platform::Rect { 0, 0, 320, 568 });
    for (const auto& c : cases) {
        // A new dialog for each case, so that neither a text nor a disabled Cancel carries over.
        auto dialog = MPPrinterToolsProgressController::progressController();
        std::shared_ptr<MPTOVAPrintReportJob> job = c.alignment ? std::make_shared<MPTOVAAlignmentJob>()
                                                                : std::make_shared<MPTOVAPrintReportJob>("cleaningPage");
        dialog->showInViewForJob(host, job);
        EXPECT_TRUE(dialog->isShowing()) << c.name;
        // Hands the state straight to the dialog, which is why the checks follow without any
        // waiting.
        job->notifyJobStateChanged(c.state);
        EXPECT_EQ(dialog->message(), platform::localized(c.message)) << c.name;
        EXPECT_EQ(dialog->isCancelEnabled(), c.cancelEnabled) << c.name;
        // Also cancels the delayed dismissal that some states have started, whose call would
        // otherwise keep the dialog alive for 3 more seconds.
        dialog->dismiss();
    }
}

TEST_F(ToolsScreensTest, TheScanRequestAskesOnceAndItsAnswersDriveTheAlignment)
{
    auto host = platform::makeView<platform::View>(platform::Rect { 0, 0, 320, 568 });
    auto dialog = MPPrinterToolsProgressController::progressController();
    auto job = std::make_shared<MPTOVAAlignmentJob>();
    dialog->showInViewForJob(host, job);
    EXPECT_TRUE(dialog->isCalibrating());
    job->notifyJobStateChanged(platform::Value::dictionary({ { "Calibration State", "ScanRequested" } }));
    // A copy of the pointer: the answer given below makes the dialog drop its own reference, while
    // the test still uses the alert.
    auto alert = dialog->alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), platform::localized("cPlaceTheAlignmentSheet_Message"));
    job->notifyJobStateChanged(platform::Value::dictionary({ { "Calibration State", "ScanRequested" } }));
    EXPECT_EQ(dialog->alert(), alert) << "no second alert on top of the first";
    // Answers in place of a tap by calling the delegate method. The cancel index is neither OK nor
    // the dialog's own dismissal, so it has to end in cancelJob.
    dialog->clickedButtonAtIndex(*alert, alert->cancelButtonIndex());
    EXPECT_TRUE(dialog->isManuallyCancelled());
    EXPECT_TRUE(job->isCancelled());
    EXPECT_EQ(dialog->message(), platform::localized("cCancelingEllipsis"));

    // Cancelling doesn't stop the dialog from listening, so the failure still gets through. The
    // first alert was forgotten with its answer, so the one found now must be the failure alert.
    job->notifyJobStateChanged(platform::Value::dictionary({ { "Calibration State", "CalibrationFailed" } }));
    ASSERT_TRUE(dialog->alert());
    EXPECT_NE(dialog->alert()->message().find(platform::localized("cTheAlignmentWasUnsuccessful_Message")), std::string::npos);
    dialog->dismiss();
}

} // namespace tools_screens_test
