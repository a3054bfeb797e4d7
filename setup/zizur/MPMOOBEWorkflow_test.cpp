// The out-of-box set-up as a user goes through it, in the application's
// root controller: the first launch with a printer already on the network
// (welcome, the 4-second search, the printer's green light, the
// diagnostics page, the share step of the set-up-complete step), a new
// printer from the home screen (agreements, wireless set-up, disk
// detection against the printer simulator, printer connected, onboarding
// and set-up complete with the options agreed), Back, the exits, a busy
// application, and the disk-detection failure with its retry.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <vector>

#include "app/agreements/MPAgreementsAlertViewController.h"
#include "app/agreements/MPAgreementsChildTableViewCell.h"
#include "app/launch/MPAppRequestManager.h"
#include "app/shell/MPFirstLaunchController.h"
#include "app/shell/MPModalActivityTaskManager.h"
#include "devices/MPDevicesManager.h"
#include "discovery/screens/MPSearchForPrinterView.h"
#include "discovery/screens/MPSelectionTestSupport.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "setup/share/MPMOOBESharzAdadeerViewController.h"
#include "setup/zizur/MPBriefWSOWWorkflowController.h"
#include "setup/zizur/MPMOOBZAdadeerConnectedViewController.h"
#include "setup/zizur/MPNeatPages.h"
#include "setup/zizur/MPProductRegistrationViewController.h"
#include "setup/zizur/MPMOOBEZRVLoginViewController.h"
#include "setup/zizur/MPMOOBEStackProvider.h"
#include "setup/wireless/testing/AnalyticsHits.h"
#include "core/values/NSString+MPExtension.h"
#include "app/tour/MPMoreResourcesAppItem.h"
#include "setup/zizur/MPSetupDeviceDiagnosticAndUsageViewController.h"
#include "setup/zizur/MPSetupDeviceViewController.h"
#include "tova/testing/TOVASimulatorSession.h"
#include "ui/testing/UITestStage.h"
#include "app/shell/testing/SetupRootSpy.h"

namespace moobe_workflow_test {

using selection_testing::IdiomScope;
using selection_testing::SelectionEnvironment;
using tovatest::TOVASimulatorSession;

// A tap on an alert's button, as the user makes it: the alert goes, then
// its delegate hears the button.
void tap(std::shared_ptr<platform::AlertView> alert, int index)
{
    // A failed ASSERT in a helper leaves just the helper, and the calling test goes on. The alert
    // is taken by value because its owner may drop its own reference while the tap is handled.
    ASSERT_TRUE(alert && alert->controller());
    auto controller = alert->controller();
    // The button index doubles as the position in the list of actions; at() throws for an index
    // outside it.
    controller->choose(controller->actions().at(static_cast<std::size_t>(index)));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !alert->isVisible(); }));
}

// A wireless set-up the test ends: with a printer, without one, or failing.
class ScriptedWirelessSetup : public MPWSOWWorkflowController {
public:
    // Counts the call and shows no page, so the workflow stays at the wireless step until the test
    // calls finish, fail or back.
    void start() override { ++starts; }
    void finish(const std::shared_ptr<MPDevice>& device)
    {
        // The workflow clears the delegate of a wireless set-up it replaces or leaves behind on
        // destruction; a report from such an object then goes nowhere.
        if (auto owner = delegate())
            owner->WSOWWorkflowControllerDidFinish(*this, device);
    }
    void fail()
    {
        if (auto owner = delegate())
            owner->WSOWWorkflowControllerDidFail(*this);
    }
    void back()
    {
        if (auto owner = delegate())
            owner->WSOWWorkflowControllerWantsNavigateBack(*this);
    }
    int starts { 0 };
};

// The set-up-complete step as the set-up-complete workflow plays it here:
// the share step, then finished.
class ShareThenFinish : public MPMOOBEWorkflowStep, public IMPMOOBEContentViewControllerDelegate,
                        public std::enable_shared_from_this<ShareThenFinish> {
public:
    // The request is kept so that a test can check what the workflow passed on, and start takes
    // the printer's name from it.
    explicit ShareThenFinish(MPMOOBESetupCompleteRequest request) : request(std::move(request)) { }
    void start(Present present, Finished finished) override
    {
        m_finished = std::move(finished);
        share = MPMOOBESharzAdadeerViewController::sharzAdadeerControllerWithDeviceName(
            request.device ? request.device->name() : std::nullopt);
        // The step is its page's delegate through a weak reference, so it has to be made with
        // make_shared, as the maker in SetUp does.
        share->setDelegate(weak_from_this());
        present(share, {});
    }
    // The workflow hands this answer on through its own requiresTestPrint, and the first-launch
    // test sees it as the true in the recorded dismissal.
    bool requiresTestPrint() const override { return true; }
    void ZIZURContentViewControllerDidFinish(platform::ViewController&) override
    {
        // The local copy keeps the function alive while it runs, as the end of the set-up may
        // release this step and its member with it.
        if (auto finished = m_finished)
            finished();
    }
    // Ignored, so the share page can move the workflow on just by finishing.
    void ZIZURContentViewControllerWantsDismiss(platform::ViewController&, bool) override { }
    platform::BarButtonItemRef leftBarButtonItemForZIZURContentViewController(platform::ViewController&) override { return nullptr; }
    platform::BarButtonItemRef rightBarButtonItemForZIZURContentViewController(platform::ViewController&) override { return nullptr; }

    MPMOOBESetupCompleteRequest request;
    std::shared_ptr<MPMOOBESharzAdadeerViewController> share;

private:
    Finished m_finished;
};

// A step that only records what it started with and finishes when told.
class RecordedStep : public MPMOOBEWorkflowStep {
public:
    // The present function is dropped, so this step puts no page on screen and the page before it
    // stays on top.
    void start(Present, Finished finished) override { m_finished = std::move(finished); }
    void finish()
    {
        // The function is taken out before it is called. A second finish() does nothing, and
        // isRunning() is already false while the workflow moves on.
        if (auto finished = std::exchange(m_finished, nullptr))
            finished();
    }
    bool isRunning() const { return static_cast<bool>(m_finished); }

private:
    Finished m_finished;
};

using shell_testing::RootSpy;

// Replaces the outside parts of the workflow with recorders: the wireless set-up, the network
// check and the two external steps. The tests drive the real container and pages and read the
// requests that arrive. SetUp installs the replacements in process-wide makers and TearDown has to
// take them out again, as they point to the fixture.
class OOBEWorkflow : public ::testing::Test {
protected:
    void SetUp() override
    {
        MPInstallSetupDeviceViewController();
        auto& simulator = tova_testing_session();
        // The simulator is shared by the tests, so requests still running from an earlier one are
        // allowed to end before its state is reset.
        simulator.waitUntilIdle(10);
        simulator.reset();
        // Each call makes a new object and keeps it in `wireless`, so the member is the wireless
        // set-up of the latest pass.
        MPMOOBEWorkflowController::wirelessSetupMaker() = [this] {
            wireless = std::make_shared<ScriptedWirelessSetup>();
            return wireless;
        };
        // A fixed answer makes the result independent of the network the test machine is on. False
        // sends a chosen printer to the diagnostics page.
        MPMOOBEWorkflowController::directSetupNetworkCheck() = [] { return false; };
        // The request is recorded before the step is made, so its contents can be checked while
        // the step is still waiting to be finished.
        MPMOOBEWorkflowSteps::onboardingStepMaker() = [this](const MPMOOBEOnboardingRequest& request) {
            onboardingRequests.push_back(request);
            onboarding = std::make_shared<RecordedStep>();
            return onboarding;
        };
        MPMOOBEWorkflowSteps::setupCompleteStepMaker() = [this](const MPMOOBESetupCompleteRequest& request) {
            completeRequests.push_back(request);
            complete = std::make_shared<ShareThenFinish>(request);
            return complete;
        };
        MPConnectDeviceViewController::setDetectionPeriodForTesting(0);
    }
    void TearDown() override
    {
        // These functions captured the fixture. Left in place they would point to a destroyed
        // object when the next set-up starts.
        MPMOOBEWorkflowController::wirelessSetupMaker() = nullptr;
        MPMOOBEWorkflowController::directSetupNetworkCheck() = nullptr;
        MPMOOBEWorkflowSteps::onboardingStepMaker() = nullptr;
        MPMOOBEWorkflowSteps::setupCompleteStepMaker() = nullptr;
        MPMainViewController::setSetupDeviceFactory({});
        auto scheduler = MPTOVARequestScheduler::defaultRequestScheduler();
        // The thread is fetched first because the scheduler is replaced by the reset below;
        // waiting on it afterwards keeps its last work from running into the next test.
        auto thread = scheduler->TOVAThread();
        MPTOVARequestScheduler::resetDefaultRequestScheduler();
        if (thread)
            thread->waitUntilFinished();
    }
    static testsupport::PrinterSimulator& tova_testing_session() { return TOVASimulatorSession::printer(); }

    // The page on top of the container's own navigation, once it has shown.
    template <class Page>
    std::shared_ptr<Page> waitForTop(MPSetupDeviceViewController& container)
    {
        std::shared_ptr<Page> page;
        (void)platform::testing::spinUntil([&] {
            // The cast gives null while a page of another type is on top, so the wait goes on
            // through a transition. Being on the stack is not enough: the view also has to be
            // loaded and in a window.
            const auto& stack = container.controller()->viewControllers();
            page = stack.empty() ? nullptr : std::dynamic_pointer_cast<Page>(stack.back());
            return page && page->isViewLoaded() && page->view()->window();
        }, 20);
        return page;
    }

    // A ZIZUR-compatible printer served by the printer simulator.
    std::shared_ptr<MPDevice> simulatedPrinter(const std::string& name = "Study")
    {
        // The serial number follows the name, so "Study" gives "SN-Study" and two names give two
        // printers.
        auto device = MPDevice::initWithModelName(std::string("Example Inkdesk 200 series"), name, "SN-" + name);
        // The address of the simulator makes the disk request reach it and get a real reply.
        device->setIPAddresses({ TOVASimulatorSession::printerAddress() });
        return device;
    }

    static void setAgreement(MPAgreementsViewController& agreements, const std::shared_ptr<MPAgreementsTableViewSection>& section,
        std::size_t child, bool on)
    {
        auto* cell = dynamic_cast<MPAgreementsChildTableViewCell*>(section->childCells().at(child).get());
        ASSERT_TRUE(cell);
        // The handler flips the box, so it is called just when the state differs; calling it on a
        // box that is already right would undo it.
        if (cell->isChecked() != on)
            cell->onCheckboxTouchUpInside();
        (void)agreements;
    }

    // A member of the fixture, so it exists before SetUp runs and lasts until after TearDown.
    SelectionEnvironment environment { "oobe-workflow" };
    std::shared_ptr<ScriptedWirelessSetup> wireless;
    std::shared_ptr<RecordedStep> onboarding;
    std::shared_ptr<ShareThenFinish> complete;
    // Both lists grow over the whole test. A test that runs several rounds clears the list it
    // counts at the start of a round.
    std::vector<MPMOOBEOnboardingRequest> onboardingRequests;
    std::vector<MPMOOBESetupCompleteRequest> completeRequests;
};

TEST_F(OOBEWorkflow, FirstLaunchWithAPrinterAlreadyOnTheNetwork)
{
    // Runs the same path on both idioms, as the window size and the table width on the diagnostics
    // page depend on them.
    for (bool pad : { false, true }) {
        SCOPED_TRACE(pad ? "pad" : "phone");
        IdiomScope idiom(pad);
        completeRequests.clear();
        // With the key removed the application counts as never launched. This has to happen before
        // the stage is built, as the set-up container is expected as soon as it exists.
        platform::UserDefaults::standardUserDefaults()->removeObjectForKey(kMPShouldPresentFirstLaunchScreensKey);
        ui_testing::MainWindowStage stage(pad ? platform::Size { 1024, 768 } : platform::Size { 320, 568 },
            pad ? platform::UserInterfaceIdiom::Pad : platform::UserInterfaceIdiom::Phone);
        auto container = std::dynamic_pointer_cast<MPSetupDeviceViewController>(stage.root->setupDeviceViewController());
        ASSERT_TRUE(container) << "the first launch shows the set-up container";
        const auto& workflow = container->ZIZURController();
        // The welcome is not skipped here, unlike in the set-ups that are started from the home
        // screen.
        EXPECT_FALSE(workflow->skipWelcome());

        // While the set-up runs an incoming URL is refused as busy.
        EXPECT_TRUE(container->isModalActivityRegistered());
        EXPECT_FALSE(MPModalActivityTaskManager::defaultManager()->activeTasksCanBeInterrupted());
        auto requests = std::make_shared<MPAppRequestManager>();
        // The busy check happens while the container is registered as a modal activity; the
        // refusal shows as an alert, which has to be closed before the set-up can go on.
        EXPECT_FALSE(requests->doHandleURL(*platform::URL::parse("wexmoor://scan")));
        ASSERT_TRUE(requests->alert());
        EXPECT_EQ(requests->alert()->title(), platform::localized("cApplicationIsBusy"));
        tap(requests->alert(), 0);

        auto welcome = waitForTop<MPMOOBEWelcomeViewController>(*container);
        ASSERT_TRUE(welcome) << "the welcome page comes first";
        EXPECT_EQ(workflow->currentStep(), MPMOOBEStepWelcome);
        // Ends the welcome step, and its end presents the printer search.
        welcome->setup();

        // Choose your printer: the search runs, a printer appears at once,
        // the add button waits for the end of the 4-second search.
        auto discovery = waitForTop<MPMOOBEConnectDeviceViewController>(*container);
        ASSERT_TRUE(discovery);
        EXPECT_EQ(workflow->currentStep(), MPMOOBEStepDiscovery);
        auto page = discovery->discoveryViewController();
        ASSERT_TRUE(platform::testing::spinUntil([&] { return discovery->isDetectingDevices(); }, 10));
        EXPECT_FALSE(page->setupNewPrinterButton->isEnabled());
        EXPECT_TRUE(page->progressViewController()->isPresented());
        // Serial numbers differ between the rounds, so the pad round does not find the printer of
        // the phone round again.
        auto printer = environment.discover(pad ? "SN-HALL-PAD" : "SN-HALL", "Hall", "127.0.0.41");
        EXPECT_TRUE(page->isDevicesListShown()) << "a printer found shows the list at once";
        EXPECT_FALSE(page->setupNewPrinterButton->isEnabled()) << "until the search ends";
        // The limit of 20 leaves ample room for the 4-second search.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return page->setupNewPrinterButton->isEnabled(); }, 20));
        EXPECT_FALSE(discovery->isDetectingDevices());
        EXPECT_FALSE(page->printerNotFoundLinkLabel->isHidden());

        auto list = page->printersTableViewController();
        ASSERT_EQ(list->holders().size(), 1u);
        // Layout is forced for the window and then for the table, so that the cell for the row
        // exists when it is asked for.
        stage.window->layoutIfNeeded();
        list->tableView()->layoutIfNeeded();
        auto cell = list->tableView()->cellForRow({ 0, 0 });
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->textLabel().text(), "Hall");
        EXPECT_EQ(cell->imageView().image(), platform::Image::named("Status_Green")) << "an available printer without alerts: green";

        // Choosing a printer closes the search. As the network check answers false, the workflow
        // takes the selected printer and goes to the diagnostics page, not to the agreements.
        list->didSelectRow(*list->tableView(), { 0, 0 });
        EXPECT_EQ(discovery->selectedDevice(), printer);
        auto diagnostics = waitForTop<MPSetupDeviceDiagnosticAndUsageViewController>(*container);
        ASSERT_TRUE(diagnostics) << "a printer on the network: the diagnostics page";
        EXPECT_EQ(workflow->currentStep(), MPMOOBEStepDiagnostics);
        EXPECT_EQ(workflow->device(), printer);
        EXPECT_TRUE(diagnostics->backButton());
        EXPECT_EQ(diagnostics->navigationItem().title(), platform::localized("cPrivacySettings"));
        const double tableWidth = diagnostics->tableViewController()->view()->frame().size.width;
        // On the pad the table is a column of fixed width; on the phone it fills the view.
        EXPECT_EQ(tableWidth, pad ? MPSetupDeviceDiagnosticAndUsageViewController::kPadColumnWidth : diagnostics->view()->bounds().size.width);
        // The end of the diagnostics page finds a printer in the workflow, so the set-up-complete
        // step is started with screen type 7.
        diagnostics->tableViewController()->doneButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);

        // Set-up complete, here its share step; skipping it ends the set-up
        // and the home screen follows.
        ASSERT_EQ(completeRequests.size(), 1u);
        EXPECT_EQ(completeRequests[0].screenType, 7u);
        EXPECT_EQ(completeRequests[0].device, printer);
        EXPECT_EQ(workflow->currentStep(), MPMOOBEStepSetupComplete);
        auto share = waitForTop<MPMOOBESharzAdadeerViewController>(*container);
        ASSERT_TRUE(share);
        EXPECT_EQ(share->deviceName(), "Hall");
        // Put in place this late so that it records nothing but the end of the set-up. It wraps
        // the root controller, and the home screen is still expected to follow.
        auto spy = std::make_shared<RootSpy>(stage.root);
        container->setDelegate(spy);
        share->skipPress();
        ASSERT_TRUE(share->skipAlert());
        // On this alert the first other button confirms the skip, which finishes the share step
        // and with it the set-up.
        tap(share->skipAlert(), share->skipAlert()->firstOtherButtonIndex());
        EXPECT_FALSE(container->isModalActivityRegistered());
        EXPECT_EQ(spy->dismissals, std::vector<bool> { true }) << "the set-up-complete step asked for a test print";
        EXPECT_TRUE(MPModalActivityTaskManager::defaultManager()->activeTasksCanBeInterrupted());
        // The root navigation counts as shown once it is a child of the root controller again,
        // which needs the run loop to turn.
        EXPECT_TRUE(platform::testing::spinUntil([&] { return stage.root->rootNavigation()->parentViewController() == stage.root.get(); }, 10))
            << "the home screen follows";
        EXPECT_FALSE(MPFirstLaunchController::firstLaunchController()->isFirstLaunch());
        // The devices manager is shared by both rounds, so the printer must not stay current in
        // the second one.
        environment.manager()->setCurrentDevice(nullptr);
        // Gone from the network for the next round.
        printer->setIPAddresses({});
        printer->postDeviceStateDidChange();
    }
}

// The home screen's request skips the welcome and the search: the
// agreements first, then the wireless set-up, disk detection against the
// printer simulator, the printer-connected page, onboarding with what was
// agreed, and set-up complete.
TEST_F(OOBEWorkflow, ANewPrinterFromTheHomeScreen)
{
    IdiomScope idiom(false);
    // The key set to false means that the first launch is over, so the set-up opens through
    // startDeviceSetup and not on its own.
    platform::UserDefaults::standardUserDefaults()->setBool(false, kMPShouldPresentFirstLaunchScreensKey);
    ui_testing::MainWindowStage stage({ 320, 568 }, platform::UserInterfaceIdiom::Phone);
    stage.root->startDeviceSetup();
    auto container = std::dynamic_pointer_cast<MPSetupDeviceViewController>(stage.root->setupDeviceViewController());
    ASSERT_TRUE(container);
    const auto& workflow = container->ZIZURController();
    EXPECT_TRUE(workflow->skipWelcome());
    auto agreements = waitForTop<MPAgreementsViewController>(*container);
    ASSERT_TRUE(agreements) << "the agreements come first";
    EXPECT_FALSE(workflow->welcomeViewController());
    EXPECT_FALSE(workflow->discoveryController()) << "the search step is never made";
    auto table = agreements->tableViewController();
    // Ticks the agreement itself. Without it Continue brings up the must-agree alert, as the exit
    // test shows.
    agreements->onCheckboxTouchUpInside();
    // In this section child 0 is web services and child 1 is product registration.
    setAgreement(*agreements, table->webServicesEnablementSection(), 0, true);
    setAgreement(*agreements, table->webServicesEnablementSection(), 1, false);
    setAgreement(*agreements, table->usageTrackingSection(), 0, true);
    // The mask limits the comparison to the three lowest bits of the page's options.
    ASSERT_EQ(agreements->agreementsOptions() & 7u, MPAgreementsOptionEnableWebServices | MPAgreementsOptionAllowSendData);
    agreements->onContinueButton();
    // No waiting is needed: Continue ends the agreements step, and the wireless set-up is made and
    // started within that call.
    ASSERT_TRUE(wireless);
    EXPECT_EQ(wireless->starts, 1);
    EXPECT_EQ(workflow->currentStep(), MPMOOBEStepWirelessSetup);
    // Web services agreed: registration bit 2; usage data: bit 16.
    EXPECT_EQ(workflow->initialRegistrationOptions(), MPMOOBERegistrationOptionWebServices | MPMOOBERegistrationOptionUsageData);

    auto printer = simulatedPrinter();
    ASSERT_TRUE(printer->isZIZURCompatible());
    // A running devices manager keeps the addresses of a printer it is
    // given (a stopped one forgets them).
    environment.manager()->start();
    // Hands the printer to the workflow, which adds it to the manager and starts the disk
    // detection before the call returns.
    wireless->finish(printer);
    EXPECT_EQ(environment.manager()->currentDevice(), printer) << "the printer found becomes the current one";
    EXPECT_EQ(workflow->currentStep(), MPMOOBEStepDiskDetection);
    // Waits for either outcome, so a failed request shows at once through its alert and does not
    // use up the whole time limit.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return workflow->currentStep() != MPMOOBEStepDiskDetection || workflow->alert(); }, 30));
    // The title is read when the check has failed, and then the alert is known to exist.
    ASSERT_FALSE(workflow->alert()) << workflow->alert()->title();
    auto connected = waitForTop<MPMOOBZAdadeerConnectedViewController>(*container);
    ASSERT_TRUE(connected) << "after the disk detection";
    EXPECT_EQ(connected->deviceNameLabel->text(), "Study");
    ASSERT_TRUE(workflow->diskInfo()) << "the simulated printer has a disk";
    EXPECT_FALSE(workflow->diskInfo()->isScanToNCCapable());
    EXPECT_EQ(workflow->appName(), platform::localized("cNeat"));
    // The options are 18, and 18 & 3 is 2, so this leads on to the onboarding step.
    connected->onContinueButton();

    // No partner page without a scan-capable disk: the onboarding session.
    ASSERT_EQ(onboardingRequests.size(), 1u);
    EXPECT_EQ(workflow->currentStep(), MPMOOBEStepOnboarding);
    ASSERT_EQ(onboardingRequests[0].deviceURIs.size(), 1u);
    // The address is the simulator's; the port is not part of the URI.
    EXPECT_EQ(onboardingRequests[0].deviceURIs[0].absoluteString(), "http://127.0.0.1/");
    // Usage data gives 1 and 2 and web services gives 4, 7 in all. Product registration was left
    // off, so 16 is missing.
    EXPECT_EQ(onboardingRequests[0].agreementsOptions, 1u | 2u | 4u);
    // The onboarding waits until it is told to finish; this lets the workflow build the
    // set-up-complete request.
    onboarding->finish();
    ASSERT_EQ(completeRequests.size(), 1u);
    EXPECT_EQ(completeRequests[0].screenType, 7u);
    // The registration bits are passed on unchanged, 2 | 16, and are not the onboarding bits
    // checked above.
    EXPECT_EQ(completeRequests[0].registrationOptions, MPMOOBERegistrationOptionWebServices | MPMOOBERegistrationOptionUsageData);
    EXPECT_EQ(completeRequests[0].registrationResult, 0u);
    auto share = waitForTop<MPMOOBESharzAdadeerViewController>(*container);
    ASSERT_TRUE(share);
    share->donePress();
    EXPECT_TRUE(platform::testing::spinUntil([&] { return stage.root->rootNavigation()->parentViewController() == stage.root.get(); }, 10));
    environment.manager()->setCurrentDevice(nullptr);
}

// Back: from the agreements with skip welcome leaves for the printers
// list; from the wireless set-up shows the same agreements page again.
TEST_F(OOBEWorkflow, BackFromTheAgreementsOfANewPrinterCancels)
{
    IdiomScope idiom(false);
    platform::UserDefaults::standardUserDefaults()->setBool(false, kMPShouldPresentFirstLaunchScreensKey);
    ui_testing::MainWindowStage stage({ 320, 568 }, platform::UserInterfaceIdiom::Phone);
    stage.root->startDeviceSetup();
    auto container = std::dynamic_pointer_cast<MPSetupDeviceViewController>(stage.root->setupDeviceViewController());
    ASSERT_TRUE(container);
    auto agreements = waitForTop<MPAgreementsViewController>(*container);
    ASSERT_TRUE(agreements);
    agreements->onCheckboxTouchUpInside();
    agreements->onContinueButton();
    ASSERT_TRUE(wireless);
    // The workflow sets the step back to the search and ends it, which presents the agreements
    // page it has kept.
    wireless->back();
    EXPECT_EQ(container->ZIZURController()->currentStep(), MPMOOBEStepAgreements);
    EXPECT_EQ(waitForTop<MPAgreementsViewController>(*container), agreements) << "popped back to, not pushed again";
    // The same page must stand on the stack once. A second push would satisfy the check above and
    // still fail here.
    EXPECT_EQ(std::count(container->controller()->viewControllers().begin(), container->controller()->viewControllers().end(),
                  std::static_pointer_cast<platform::ViewController>(agreements)),
        1);

    // Installed after the first Back, so that it records just the Back that leaves the set-up.
    auto spy = std::make_shared<RootSpy>(stage.root);
    container->setDelegate(spy);
    // The page's back item, tapped.
    auto backItem = agreements->navigationItem().leftBarButtonItem();
    ASSERT_TRUE(backItem);
    // The back item wraps a control of its own, and the tap has to go to that control.
    auto* backButton = dynamic_cast<platform::Control*>(backItem->customView().get());
    ASSERT_TRUE(backButton);
    backButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_FALSE(container->isModalActivityRegistered());
    // The welcome was skipped, so Back on the agreements is reported as a cancel, which the root
    // controller sees as one back and no dismissal.
    EXPECT_EQ(spy->backs, 1) << "the root controller shows the printers list";
    EXPECT_TRUE(spy->dismissals.empty());
    EXPECT_TRUE(platform::testing::spinUntil([&] { return stage.root->rootNavigation()->parentViewController() == stage.root.get(); }, 10));
}

// Leaving: agreements left on the alert, or a failed wireless set-up, give
// the set-up-complete step in its exit form, and the set-up ends after it.
TEST_F(OOBEWorkflow, ExitsGiveTheExitForm)
{
    IdiomScope idiom(false);
    platform::UserDefaults::standardUserDefaults()->setBool(false, kMPShouldPresentFirstLaunchScreensKey);
    // Two ways lead to the same end: leaving the agreements through the alert, and a wireless
    // set-up that fails after they were accepted.
    for (bool wirelessFails : { false, true }) {
        SCOPED_TRACE(wirelessFails ? "wireless set-up failed" : "agreements left");
        completeRequests.clear();
        ui_testing::MainWindowStage stage({ 320, 568 }, platform::UserInterfaceIdiom::Phone);
        stage.root->startDeviceSetup();
        auto container = std::dynamic_pointer_cast<MPSetupDeviceViewController>(stage.root->setupDeviceViewController());
        ASSERT_TRUE(container);
        auto agreements = waitForTop<MPAgreementsViewController>(*container);
        ASSERT_TRUE(agreements);
        if (wirelessFails) {
            agreements->onCheckboxTouchUpInside();
            agreements->onContinueButton();
            ASSERT_TRUE(wireless);
            // Goes to performExitSetup, which passes no registration options although the
            // agreements page had been completed by then.
            wireless->fail();
        } else {
            // Continue with the box unticked opens the alert. Its exit result asks the workflow to
            // dismiss the page while the step is still the agreements.
            agreements->onContinueButton();
            ASSERT_TRUE(agreements->agreementsAlertViewController()) << "unticked: the alert";
            agreements->alertViewDidFinishWithResult(MPAgreementsAlertViewController::kResultExit);
        }
        ASSERT_EQ(completeRequests.size(), 1u);
        EXPECT_EQ(completeRequests[0].screenType, 0u) << "the exit form";
        EXPECT_EQ(completeRequests[0].registrationOptions, 0u);
        // The exit step is set before the set-up-complete step starts, so the end of the share
        // page finishes the workflow directly.
        EXPECT_EQ(container->ZIZURController()->currentStep(), MPMOOBEStepExit);
        auto share = waitForTop<MPMOOBESharzAdadeerViewController>(*container);
        ASSERT_TRUE(share);
        share->donePress();
        EXPECT_TRUE(platform::testing::spinUntil([&] { return stage.root->rootNavigation()->parentViewController() == stage.root.get(); }, 10));
    }
}

// A brief wireless set-up that ends without a current printer adds no
// printer and ends the set-up as for a printer the set-up does not
// support; an incompatible printer ends it the same way, after being added.
TEST_F(OOBEWorkflow, AWirelessSetUpWithoutAPrinterAddsNothing)
{
    IdiomScope idiom(false);
    platform::UserDefaults::standardUserDefaults()->setBool(false, kMPShouldPresentFirstLaunchScreensKey);
    struct Case {
        const char* what;
        bool withPrinter;
    };
    for (const Case& c : { Case { "no printer", false }, Case { "incompatible printer", true } }) {
        SCOPED_TRACE(c.what);
        completeRequests.clear();
        ui_testing::MainWindowStage stage({ 320, 568 }, platform::UserInterfaceIdiom::Phone);
        MPMOOBEWorkflowController::wirelessSetupMaker() = nullptr;
        // The real brief set-up is used here and not the scripted one, so the test covers how it
        // reports a missing printer.
        MPMOOBEWorkflowController::wirelessSetupMaker() = [] { return std::make_shared<MPBriefWSOWWorkflowController>(); };
        stage.root->startDeviceSetup();
        auto container = std::dynamic_pointer_cast<MPSetupDeviceViewController>(stage.root->setupDeviceViewController());
        ASSERT_TRUE(container);
        auto agreements = waitForTop<MPAgreementsViewController>(*container);
        ASSERT_TRUE(agreements);
        agreements->onCheckboxTouchUpInside();
        agreements->onContinueButton();
        auto brief = std::dynamic_pointer_cast<MPBriefWSOWWorkflowController>(container->ZIZURController()->WSOWController());
        ASSERT_TRUE(brief);
        // The brief set-up presents its pages through the workflow, so they appear on the
        // container's stack like the workflow's own.
        auto instructions = waitForTop<MPMOOBEConnectViewController>(*container);
        ASSERT_TRUE(instructions) << "the brief set-up's instructions";
        instructions->onContinueButton();
        auto flow = waitForTop<MPConnectDeviceViewController>(*container);
        ASSERT_TRUE(flow);
        EXPECT_EQ(flow, brief->connectDeviceViewController());
        // Counted before a printer is discovered, so the later check sees the effect of the
        // discovery and of the workflow together.
        const auto before = environment.manager()->devices().size();
        std::shared_ptr<MPDevice> incompatible;
        if (c.withPrinter) {
            // The discovery puts the printer in the manager and the next line makes it current,
            // which is where the brief set-up finds its result.
            incompatible = environment.discover("SN-OLD", "Old", "127.0.0.42");
            environment.manager()->setCurrentDevice(incompatible);
        }
        // Closes the selection flow as its Done would; whatever printer is current at this moment
        // is the result of the wireless set-up.
        brief->connectDeviceControllerShouldDismiss(*flow);
        EXPECT_EQ(container->ZIZURController()->device(), incompatible);
        // With a printer the count rises by one although the workflow adds it again, so the same
        // printer is not listed twice. Without one the count stays.
        EXPECT_EQ(environment.manager()->devices().size(), before + (c.withPrinter ? 1 : 0)) << "nothing null is added";
        // The wireless case starts a disk request just for a compatible printer; both rounds go
        // straight to completeZIZURWorkflow.
        EXPECT_FALSE(container->ZIZURController()->diskInfo()) << "no disk detection";
        EXPECT_TRUE(completeRequests.empty()) << "no set-up-complete page";
        EXPECT_TRUE(platform::testing::spinUntil([&] { return stage.root->rootNavigation()->parentViewController() == stage.root.get(); }, 10));
        environment.manager()->setCurrentDevice(nullptr);
        // The manager is shared by the rounds, so the printer is taken off the network before the
        // next one. The first round has none.
        if (incompatible) {
            incompatible->setIPAddresses({});
            incompatible->postDeviceStateDidChange();
        }
    }
}

// Disk detection that fails offers Exit and Try again; Try again asks once
// more, Exit ends with the set-up-complete step.
TEST_F(OOBEWorkflow, AFailedDiskDetectionOffersRetryAndExit)
{
    IdiomScope idiom(false);
    platform::UserDefaults::standardUserDefaults()->setBool(false, kMPShouldPresentFirstLaunchScreensKey);
    ui_testing::MainWindowStage stage({ 320, 568 }, platform::UserInterfaceIdiom::Phone);
    stage.root->startDeviceSetup();
    auto container = std::dynamic_pointer_cast<MPSetupDeviceViewController>(stage.root->setupDeviceViewController());
    ASSERT_TRUE(container);
    const auto& workflow = container->ZIZURController();
    auto agreements = waitForTop<MPAgreementsViewController>(*container);
    ASSERT_TRUE(agreements);
    agreements->onCheckboxTouchUpInside();
    agreements->onContinueButton();
    // A compatible printer without an address: its data model cannot be read.
    auto unreachable = MPDevice::initWithModelName(std::string("Example Inkdesk 200 series"), std::string("Attic"), std::string("SN-ATTIC"));
    wireless->finish(unreachable);
    // The first round answers Try again and the second Exit, so the second alert proves that the
    // retry has sent a new request.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        // The workflow drops the alert that was tapped, so an alert found in the second round is a
        // new one.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return workflow->alert() != nullptr; }, 20));
        auto alert = workflow->alert();
        EXPECT_EQ(alert->title(), platform::localized("cOperationCouldNotBe_Message272"));
        EXPECT_EQ(alert->message(), platform::localized("cCheckYourNetworkSettingsDot"));
        EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), platform::localized("cExitSetup"));
        EXPECT_EQ(alert->buttonTitleAtIndex(alert->firstOtherButtonIndex()), platform::localized("cTryAgain"));
        // The failed reply clears the disk info of its attempt, and a retry starts with a new one.
        EXPECT_FALSE(workflow->diskInfo());
        EXPECT_TRUE(completeRequests.empty());
        tap(alert, attempt == 0 ? alert->firstOtherButtonIndex() : alert->cancelButtonIndex());
    }
    ASSERT_EQ(completeRequests.size(), 1u);
    // Exit on this alert gives the normal form, 7, and not the exit form, 0, because the wireless
    // set-up has already ended with a printer.
    EXPECT_EQ(completeRequests[0].screenType, 7u);
    // Follows from the cleared disk info: the workflow's scan flag is false without it.
    EXPECT_FALSE(completeRequests[0].scanToNCCapable);
    environment.manager()->setCurrentDevice(nullptr);
}

TEST_F(OOBEWorkflow, OnboardingURIsNameEveryAddressInOrder)
{
    auto device = MPDevice::initWithModelName(std::string("Example Inkdesk 200 series"), std::string("Hall"), std::string("SN-H"));
    // One IPv4 and one IPv6 address. Port 9100 must not show in the URIs, and the IPv6 host has to
    // be in brackets, as its colons would otherwise read as a port.
    device->setIPAddresses({ MPIPAddress::addressWithString("192.0.2.7", 9100), MPIPAddress::addressWithString("2001:db8::7", 9100) });
    const auto uris = MPMOOBEWorkflowController::deviceURIs(*device);
    ASSERT_EQ(uris.size(), 2u);
    EXPECT_EQ(uris[0].absoluteString(), "http://192.0.2.7/");
    EXPECT_EQ(uris[1].absoluteString(), "http://[2001:db8::7]/");
}

} // namespace moobe_workflow_test

namespace moobe_workflow_test {

// A page owner that counts what its pages tell it.
class PageOwner : public IMPMOOBEContentViewControllerDelegate {
public:
    void ZIZURContentViewControllerDidFinish(platform::ViewController&) override { ++finished; }
    void ZIZURContentViewControllerWantsDismiss(platform::ViewController&, bool) override { ++dismissed; }
    platform::BarButtonItemRef leftBarButtonItemForZIZURContentViewController(platform::ViewController&) override { return nullptr; }
    platform::BarButtonItemRef rightBarButtonItemForZIZURContentViewController(platform::ViewController&) override { return nullptr; }
    int finished { 0 };
    int dismissed { 0 };
};

// The partner service's activation: the terms must be agreed to; the
// must-agree alert's exit leaves the step, its Go Back stays.
TEST_F(OOBEWorkflow, ThePartnerServiceMustBeAgreedToBeforeGoingOn)
{
    IdiomScope idiom(false);
    ui_testing::MainWindowStage stage({ 320, 568 }, platform::UserInterfaceIdiom::Phone);
    auto bundle = platform::Bundle::mainBundle();
    ASSERT_TRUE(bundle);
    ASSERT_FALSE(platform::UserDefaults::standardUserDefaults()->registerDefaultsFromFile(bundle->pathForResource("Defaults", "plist")));
    // Held by the test for as long as the page is used; the page gets it as its delegate.
    auto owner = std::make_shared<PageOwner>();
    auto page = std::make_shared<MPNeatActivateViewController>();
    // Set before the view is loaded, as the message is expected to contain the name.
    page->deviceName = "Inkdesk 200";
    page->setDelegate(owner);
    auto navigation = std::make_shared<platform::NavigationController>(page);
    stage.root->presentViewController(navigation, false);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return page->view()->window() != nullptr; }, 10));
    EXPECT_NE(page->messageLabel->text().find("Inkdesk 200"), std::string::npos);
    ASSERT_EQ(page->agreementsLabel->links().size(), 2u) << "the terms and the privacy links";
    // The order matters: the terms link comes first and the privacy link second.
    EXPECT_EQ(page->agreementsLabel->links()[0]->url.absoluteString(), neat_pages::webSiteURL("/policies/")->absoluteString());
    EXPECT_EQ(page->agreementsLabel->links()[1]->url.absoluteString(), neat_pages::webSiteURL("/policies/privacy-policy/")->absoluteString());

    // The box stays unticked in both rounds, so both bring the alert. Going back comes first and
    // exit second; one dismissal in all shows that going back did not leave the page.
    for (unsigned result : { MPAgreementsAlertViewController::kResultContinue, MPAgreementsAlertViewController::kResultExit }) {
        page->onContinue();
        ASSERT_TRUE(page->alertController()) << "unticked: the must-agree alert";
        EXPECT_EQ(owner->finished, 0);
        page->alertViewDidFinishWithResult(result);
        EXPECT_FALSE(page->alertController());
    }
    EXPECT_EQ(owner->dismissed, 1) << "only the exit leaves";

    // Three presses tick, untick and tick the box again, so it ends ticked and the toggle is
    // tested both ways.
    page->onCheckButton();
    page->onCheckButton();
    page->onCheckButton();
    page->onContinue();
    // Still one in all: the two refused attempts did not finish the page.
    EXPECT_EQ(owner->finished, 1);
    EXPECT_FALSE(page->alertController());
    stage.root->dismissViewController(false);
}

// The offer of the partner's app: the store sheet names the app's store
// identifier (there is no store here) and its end finishes the step; the
// cloud site's name links in any letter case; another app is not offered.
TEST_F(OOBEWorkflow, ThePartnerAppOfferOpensTheStoreSheet)
{
    IdiomScope idiom(false);
    ui_testing::MainWindowStage stage({ 320, 568 }, platform::UserInterfaceIdiom::Phone);
    auto bundle = platform::Bundle::mainBundle();
    ASSERT_TRUE(bundle);
    ASSERT_FALSE(platform::UserDefaults::standardUserDefaults()->registerDefaultsFromFile(bundle->pathForResource("Defaults", "plist")));
    // The host comes from the defaults registered above. An empty one would make the link case
    // meaningless, so the test stops there.
    const auto cloud = platform::UserDefaults::standardUserDefaults()->stringForKey(neat_pages::kCloudSiteHostKey).value_or("");
    ASSERT_FALSE(cloud.empty());
    std::string upper = cloud;
    // toupper is undefined for negative values, so the characters are taken as unsigned char
    // first.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });

    struct Case {
        std::string message;
        std::uint32_t app;
        std::size_t links;
    };
    // The three cases are a message that names the cloud site in capitals, which gives one link, a
    // message without the name, and an app that is not on offer.
    const Case cases[] = { { "Keep receipts on " + upper + " too.", 0, 1 }, { "Keep receipts in one place.", 0, 0 }, { "Another app.", 1, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto owner = std::make_shared<PageOwner>();
        auto page = std::make_shared<MPNeatGetAppViewController>();
        page->setMessage(c.message);
        // App 0 is the one on offer. For app 1 the title stays empty and the continue button is
        // disabled.
        page->advertisedApp = c.app;
        page->setDelegate(owner);
        auto navigation = std::make_shared<platform::NavigationController>(page);
        stage.root->presentViewController(navigation, false);
        ASSERT_TRUE(platform::testing::spinUntil([&] { return page->view()->window() != nullptr; }, 10));
        EXPECT_EQ(page->messageLabel->links().size(), c.links);
        EXPECT_EQ(page->continueButton->isEnabled(), c.app == 0);
        EXPECT_EQ(page->titleLabel->text(), c.app == 0 ? platform::localized("cNeat") : std::string());
        // The second case goes through the store sheet. The other two leave with Not now, so both
        // ways of finishing the page are covered.
        if (c.app == 0 && c.links == 0) {
            page->getApp();
            // Kept in a local variable so that the sheet can still be ended after the page has let
            // go of it.
            auto sheet = page->storeController();
            ASSERT_TRUE(platform::testing::spinUntil([&] { return sheet->view()->window() != nullptr; }, 10));
            EXPECT_EQ(sheet->productIdentifier(), MPNeatAppItem().appStoreId());
            sheet->finish();
            ASSERT_TRUE(platform::testing::spinUntil([&] { return owner->finished == 1; }, 10)) << "the sheet's end finishes the step";
        } else {
            // Declining the offer also counts as finishing the step, not as dismissing it.
            page->notNow();
            EXPECT_EQ(owner->finished, 1);
        }
        stage.root->dismissViewController(false);
        // The next round presents from the same root controller, so the old page has to be gone
        // first.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !stage.root->presentedViewController(); }, 10));
    }
}

} // namespace moobe_workflow_test

namespace moobe_workflow_test {

// What the agreements give: the registration options of the set-up and
// the options the onboarding session starts with, for each choice.
TEST_F(OOBEWorkflow, EachAgreementChoiceReachesTheOptions)
{
    IdiomScope idiom(false);
    platform::UserDefaults::standardUserDefaults()->setBool(false, kMPShouldPresentFirstLaunchScreensKey);
    struct Case {
        bool webServices, registration, usageData;
        std::uint32_t registrationOptions;
        unsigned onboardingOptions;
    };
    // The columns are the three choices, then the workflow's bits and the onboarding bits. With
    // all three agreed they are 1 | 2 | 16, which is 19, and 1 | 2 | 4 | 16, which is 23. The
    // single choices show that no bit depends on another.
    const Case cases[] = {
        { false, false, false, 0, 0 },
        { true, false, false, 2, 4 },
        { false, true, false, 1, 16 },
        { false, false, true, 16, 1 | 2 },
        { true, true, true, 1 | 2 | 16, 1 | 2 | 4 | 16 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.webServices << c.registration << c.usageData);
        ui_testing::MainWindowStage stage({ 320, 568 }, platform::UserInterfaceIdiom::Phone);
        stage.root->startDeviceSetup();
        auto container = std::dynamic_pointer_cast<MPSetupDeviceViewController>(stage.root->setupDeviceViewController());
        ASSERT_TRUE(container);
        auto agreements = waitForTop<MPAgreementsViewController>(*container);
        ASSERT_TRUE(agreements);
        auto table = agreements->tableViewController();
        agreements->onCheckboxTouchUpInside();
        // All three boxes are set explicitly, also to off, so the result does not depend on how
        // the page starts.
        setAgreement(*agreements, table->webServicesEnablementSection(), 0, c.webServices);
        setAgreement(*agreements, table->webServicesEnablementSection(), 1, c.registration);
        setAgreement(*agreements, table->usageTrackingSection(), 0, c.usageData);
        agreements->onContinueButton();
        const auto& workflow = container->ZIZURController();
        // Continue has read the choices already, so the options can be checked while the wireless
        // set-up is still waiting.
        EXPECT_EQ(workflow->initialRegistrationOptions(), c.registrationOptions);
        // The partner bit, 8, is in none of the cases, as the partner page is not reached here.
        EXPECT_EQ(workflow->getULMAgreementsOptions(), c.onboardingOptions);
        // Failing the wireless set-up is the short way to end the round: the exit form appears,
        // and its share page closes the set-up.
        wireless->fail();
        auto share = waitForTop<MPMOOBESharzAdadeerViewController>(*container);
        ASSERT_TRUE(share);
        share->donePress();
        ASSERT_TRUE(platform::testing::spinUntil([&] { return stage.root->rootNavigation()->parentViewController() == stage.root.get(); }, 10));
    }
}

} // namespace moobe_workflow_test

namespace moobe_workflow_test {

// The search page's set-up-new-printer link reaches the root controller,
// which opens the set-up without the welcome, on both idioms.
TEST_F(OOBEWorkflow, TheSearchPagesNewPrinterLinkSkipsTheWelcome)
{
    // With the first launch over, a set-up container can come just from the link.
    platform::UserDefaults::standardUserDefaults()->setBool(false, kMPShouldPresentFirstLaunchScreensKey);
    for (bool pad : { false, true }) {
        SCOPED_TRACE(pad ? "pad" : "phone");
        IdiomScope idiom(pad);
        ui_testing::MainWindowStage stage(pad ? platform::Size { 1024, 768 } : platform::Size { 320, 568 },
            pad ? platform::UserInterfaceIdiom::Pad : platform::UserInterfaceIdiom::Phone);
        EXPECT_TRUE(stage.root->handleURL(*platform::URL::parse(kMPSetupNewDeviceURL)));
        std::shared_ptr<MPSetupDeviceViewController> container;
        // The container is looked up again on every turn, as the set-up may open some time after
        // handleURL has returned.
        ASSERT_TRUE(platform::testing::spinUntil([&] {
            container = std::dynamic_pointer_cast<MPSetupDeviceViewController>(stage.root->setupDeviceViewController());
            return container != nullptr;
        }, 10));
        EXPECT_TRUE(container->ZIZURController()->skipWelcome());
        EXPECT_TRUE(waitForTop<MPAgreementsViewController>(*container)) << "the agreements first";
        // No welcome page was even made, which shows that the start itself skipped it and not a
        // later step.
        EXPECT_FALSE(container->ZIZURController()->welcomeViewController());
    }
}

} // namespace moobe_workflow_test

namespace moobe_workflow_test {

// The choose-your-printer page follows the devices manager: the last
// available printer going swaps the list for the no-printers view, a new
// one brings the list back (added once); a new search starts over.
TEST_F(OOBEWorkflow, TheDiscoveryPageFollowsThePrintersOnTheNetwork)
{
    IdiomScope idiom(false);
    auto window = selection_testing::makeWindow(false);
    // The page stands alone in a window, without the workflow, so the test starts and stops the
    // search by hand.
    auto page = std::make_shared<MPMOOBEDiscoverDevicesViewController>();
    window->setRootViewController(page);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    page->startDiscovering();
    EXPECT_FALSE(page->setupNewPrinterButton->isEnabled());
    EXPECT_TRUE(page->progressViewController()->isPresented());
    // Ends the search at once, without waiting for its time to run out. Having found nothing, the
    // page has to show the no-printers view.
    page->stopDiscovering();
    EXPECT_TRUE(page->setupNewPrinterButton->isEnabled());
    EXPECT_FALSE(page->noPrintersFoundView->isHidden()) << "nothing found";
    EXPECT_FALSE(page->isDevicesListShown());

    // This printer appears after the search has stopped, so the page must follow the manager
    // outside a search too.
    auto printer = environment.discover("SN-DESK", "Desk", "127.0.0.43");
    EXPECT_TRUE(page->isDevicesListShown());
    EXPECT_TRUE(page->noPrintersFoundView->isHidden());
    EXPECT_EQ(page->childViewControllers().size(), 1u);
    auto second = environment.discover("SN-DESK2", "Desk 2", "127.0.0.44");
    // A list that was added again for the second printer would show up as a second child
    // controller.
    EXPECT_EQ(page->childViewControllers().size(), 1u) << "the list is added once";

    for (const auto& gone : { printer, second }) {
        gone->setIPAddresses({});
        gone->postDeviceStateDidChange();
        // The page is told directly that the printer has gone; the address was cleared first, so
        // the printer is no longer available when the page looks.
        page->devicesManagerDidRemoveDevice(*environment.manager(), gone);
    }
    // Checked after both have gone, as the list has to stay while one printer is still available.
    EXPECT_FALSE(page->isDevicesListShown()) << "the last available printer gone";
    EXPECT_FALSE(page->noPrintersFoundView->isHidden());

    // Starting again hides the no-printers view and locks the button, whatever the last search had
    // found.
    page->startDiscovering();
    EXPECT_FALSE(page->setupNewPrinterButton->isEnabled()) << "a new search starts over";
    EXPECT_TRUE(page->noPrintersFoundView->isHidden());
}

} // namespace moobe_workflow_test

namespace moobe_workflow_test {

// The product registration page on its own: what it says while the work
// runs, for each choice of work, and what it says for each outcome.
TEST_F(OOBEWorkflow, TheRegistrationPageSaysWhatIsDoneAndWhatSucceeded)
{
    IdiomScope idiom(false);
    ui_testing::MainWindowStage stage({ 320, 568 }, platform::UserInterfaceIdiom::Phone);
    // These texts have a placeholder for the partner's name, so the expected text is put together
    // in the same way before it is compared.
    const auto partner = [](const char* key) {
        return NSString_MPExtension::stringWithPositionalArguments(platform::localized(key), { platform::localized("cNeat") });
    };
    struct Running {
        std::uint32_t options;
        std::string description;
        bool tip;
        std::size_t slides;
        bool slideTexts;
    };
    // The options are the registration bits: 7 is 4 + 2 + 1. With bit 4, the partner service,
    // there are five slides with texts and no tip; without it there are two slides without texts,
    // and the tip is shown.
    const Running running[] = {
        { 7, partner("cAddingPrinterAndHDToAccounts_Message"), false, 5, true },
        { 6, partner("cCreatingAccountAddingPrinterAndHD_Message"), false, 5, true },
        { 5, partner("cRegisteringActivatingHD_Message"), false, 5, true },
        { 4, partner("cCreatingAccountActivatingHD_Message"), false, 5, true },
        { 3, platform::localized("cAddingPrinterToYourAccountAndSendingRegistration_Message"), true, 2, false },
        { 2, platform::localized("cAddingPrinterToYourZarvoAccountEllipsis"), true, 2, false },
        { 1, platform::localized("cSendingRegistrationForVQCustomerSupportEllipsis"), true, 2, false },
        { 0, "", true, 2, false },
    };
    for (const auto& c : running) {
        SCOPED_TRACE(c.options);
        // The view is asked for right after this without being used, which loads it, so the labels
        // can be read without putting the page on screen.
        auto page = std::make_shared<MPProductRegistrationViewController>(c.options);
        (void)page->view();
        EXPECT_EQ(page->progressLabel->text(), platform::localized("cActivatingEllipsis"));
        EXPECT_EQ(page->descriptionLabel->text(), c.description);
        EXPECT_EQ(page->tipsLabel->text(), c.tip ? platform::localized("cMakeSureEverythingIsWorkingMessage") : std::string());
        ASSERT_EQ(page->slideShowViewController()->pages().size(), c.slides);
        // Looks at the first slide as a sample: a slide with text has a label and the others have
        // none.
        EXPECT_EQ(static_cast<bool>(page->slideShowViewController()->pages().front().pageLabel), c.slideTexts);
        EXPECT_TRUE(page->progress->isAnimating());
        EXPECT_TRUE(page->continueButton->isHidden());
    }
    struct Finished {
        std::uint32_t result;
        const char* description;
        const char* tip;
    };
    // The results are sums of bits: 21 is 16 + 4 + 1, and 5 is 4 + 1. A null text means that the
    // page keeps what it showed before.
    const Finished finished[] = {
        { 21, "cYourPrinterAndHDActivatedRegistered_Message", nullptr },
        { 20, "cYourPrinterAndHDActivated_Message", nullptr },
        { 17, "cRegistrationSentHDActivated_Message", nullptr },
        { 16, "cYourHDActivated", nullptr },
        { 5, "cSuccessYourPrinterIsActivatedAndRegistrationHasBeenSent", "cAlmostFinishedWithSettingUpYourPrinter_Message" },
        { 4, "cSuccessYourPrinterIsActivated", nullptr },
        { 1, "cSuccessYourPrinterRegistrationHasBeenSent", nullptr },
        { 0, nullptr, nullptr },
    };
    for (const auto& c : finished) {
        SCOPED_TRACE(c.result);
        auto owner = std::make_shared<PageOwner>();
        // The option is 1 in all rounds, so the differences in the texts come from the result
        // alone.
        auto page = std::make_shared<MPProductRegistrationViewController>(1);
        page->setDelegate(owner);
        (void)page->view();
        // Remembered before the page finishes, to check the outcomes that leave a text unchanged.
        const std::string before = page->descriptionLabel->text();
        const std::string tipBefore = page->tipsLabel->text();
        page->finishWithResult(c.result);
        EXPECT_EQ(page->progressLabel->text(), platform::localized("cActivated"));
        EXPECT_FALSE(page->continueButton->isHidden());
        EXPECT_FALSE(page->checkmark->isHidden());
        EXPECT_FALSE(page->progress->isAnimating());
        EXPECT_EQ(page->descriptionLabel->text(), c.description ? platform::localized(c.description) : before);
        EXPECT_EQ(page->tipsLabel->text(), c.tip ? platform::localized(c.tip) : tipBefore);
        page->continueButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        // Showing the outcome does not end the page; the owner hears of it when Continue is
        // pressed.
        EXPECT_EQ(owner->finished, 1);
    }
}

} // namespace moobe_workflow_test

namespace moobe_workflow_test {

// The account sign-in page's skip: the warning by the printer's disk, the
// skip leaving the page (and the page's next appearance forgetting it),
// Cancel leaving it as it was. Its stack: the user-information host twice,
// no ink-subscription host.
TEST_F(OOBEWorkflow, SkippingTheAccountSignInWarnsFirst)
{
    IdiomScope idiom(false);
    ui_testing::MainWindowStage stage({ 320, 568 }, platform::UserInterfaceIdiom::Phone);
    wsow_testing::Hits hits({ "Zizur", "Skip ZRV" });
    // Two disks that differ in the scan flag; the second keeps its default, and with it the
    // alert's message is empty.
    auto scanning = std::make_shared<MPDiskDriveInfo>();
    scanning->setScanToNCCapable(true);
    auto plain = std::make_shared<MPDiskDriveInfo>();
    struct Case {
        const char* what;
        std::shared_ptr<MPDiskDriveInfo> disk;
        std::string message;
    };
    const Case cases[] = {
        { "no disk", nullptr, platform::localized("cWithoutAnZarvoAccount_Message") },
        { "a disk that scans", scanning,
            NSString_MPExtension::stringWithPositionalArguments(platform::localized("cCreatingAccountAcivatesRegisters_Message"), { platform::localized("cNeat") }) },
        { "a disk that does not scan", plain, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto owner = std::make_shared<PageOwner>();
        auto page = std::make_shared<MPMOOBEZRVLoginViewController>();
        // Set before the page is shown; the warning text is chosen by this disk, with null
        // standing for a printer without one.
        page->diskInfo = c.disk;
        page->setDelegate(owner);
        auto navigation = std::make_shared<platform::NavigationController>(page);
        stage.root->presentViewController(navigation, false);
        ASSERT_TRUE(platform::testing::spinUntil([&] { return page->view()->window() != nullptr; }, 10));
        EXPECT_EQ(page->cancelButton->titleForState(platform::ControlStateNormal), platform::localized("cNotNow"));
        page->cancel();
        ASSERT_TRUE(page->alert());
        EXPECT_EQ(page->alert()->title(), platform::localized("cSkipCreatingAccount"));
        EXPECT_EQ(page->alert()->message(), c.message);
        // Skip is the cancel button of this alert and Cancel is the other one, so the indexes in
        // the taps below are the reverse of what the names suggest.
        EXPECT_EQ(page->alert()->buttonTitleAtIndex(page->alert()->cancelButtonIndex()), platform::localized("cSkip"));
        tap(page->alert(), page->alert()->firstOtherButtonIndex());
        // The page drops its alert after the answer, so a second press of the cancel button makes
        // a new one.
        EXPECT_FALSE(page->alert());
        EXPECT_EQ(owner->dismissed, 0) << "Cancel leaves the page";
        page->cancel();
        tap(page->alert(), page->alert()->cancelButtonIndex());
        EXPECT_EQ(owner->dismissed, 1);
        EXPECT_TRUE(page->hasSkippedLogin());
        // Called by hand, as the page does not really appear again in this test.
        page->viewWillAppear(false);
        EXPECT_FALSE(page->hasSkippedLogin()) << "a new appearance forgets the skip";
        stage.root->dismissViewController(false);
        // The next round presents from the same root controller and has to wait until this page
        // has gone.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !stage.root->presentedViewController(); }, 10));
    }
    // Analytics hits arrive later than the taps that cause them, so the test waits for the named
    // ones and checks afterwards.
    const auto seen = hits.waitFor({ "event Zizur/ZRV-login/User-skipped", "view /zizur/setup-success?skipped-zrv",
        "view /zizur/login/zrv/skip-create-account", "event Skip ZRV registration//" });
    EXPECT_EQ(seen.count("event Zizur/ZRV-login/User-skipped"), 1u);
    EXPECT_EQ(MPMOOBEStackProvider::PEZHost(), MPMOOBEStackProvider::PAMHost());
    EXPECT_FALSE(MPMOOBEStackProvider::tindleHost());
}

} // namespace moobe_workflow_test
