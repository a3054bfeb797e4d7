// The out-of-box set-up with its steps as the application wires them: a new
// printer from the home screen runs the real onboarding session (against
// the onboarding service simulator, its printer commands against the
// printer simulator, the printer the current one) and the real
// set-up-complete workflow with its share page, and ends with the
// container dismissed for a test print; the printer logs the writes of
// both steps. The installed page makers give the share page and the
// partner's app offer.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/agreements/MPAgreementsChildTableViewCell.h"
#include "app/agreements/MPAgreementsTableViewController.h"
#include "app/agreements/MPAgreementsViewController.h"
#include "app/shell/MPFirstLaunchController.h"
#include "app/shell/MPMainViewController.h"
#include "app/shell/testing/SetupRootSpy.h"
#include "app/wiring/MPApplicationScreens.h"
#include "app/wiring/MPSetupSteps.h"
#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "onboarding/session/ULMSettings.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/URLSession.h"
#include "setup/complete/MPMOOBESetupCompleteViewController.h"
#include "setup/complete/MPMOOBESetupCompleteWorkflowController.h"
#include "setup/complete/MPSetupCompleteSeams.h"
#include "setup/onboarding/MPULMPrepareToConnectViewController.h"
#include "setup/onboarding/MPULMWorkflowController.h"
#include "setup/share/MPMOOBESharzAdadeerViewController.h"
#include "setup/testing/OnboardingPrinterFixture.h"
#include "setup/testing/OnboardingServiceFixture.h"
#include "setup/zizur/MPMOOBZAdadeerConnectedViewController.h"
#include "setup/zizur/MPNeatPages.h"
#include "setup/zizur/MPSetupDeviceViewController.h"
#include "tests/support/onboarding-simulator/OnboardingSimulator.h"
#include "ui/testing/UITestStage.h"

namespace setup_steps_test {

using namespace onboardingtest;
using testsupport::PrinterSimulator;

// A wireless set-up that ends with the printer the test gives it.
class ScriptedWirelessSetup : public MPWSOWWorkflowController {
public:
    // Only counts the call. The workflow then waits in its wireless step until the test calls
    // finish.
    void start() override { ++starts; }
    // Reports the device to the delegate as a finished set-up would; without a delegate the call
    // has no effect. The local owner keeps the delegate alive while it handles the report.
    void finish(const std::shared_ptr<MPDevice>& device)
    {
        if (auto owner = delegate())
            owner->WSOWWorkflowControllerDidFinish(*this, device);
    }
    int starts { 0 };
};

using shell_testing::RootSpy;

// Sets up the printer and service simulators and the application's wiring for each test. Most of
// that wiring lives in static slots that outlast the fixture, which is why TearDown resets them
// one by one.
class SetupSteps : public OnboardingPrinterTest {
protected:
    void SetUp() override
    {
        OnboardingPrinterTest::SetUp();
        freshPrinter();
        MPMainViewController::setEventTracker([](const std::string&) { });
        // The tests never call MPInstallSetupSteps themselves, so its makers must be in place once
        // SetUp is over. The scripted makers below are set after this call, so they win if it
        // fills the same slots.
        MPInstallApplicationScreens();
        // Keeps the latest wireless set-up in the fixture, so a test can tell that the workflow
        // asked for one and can then end it. The lambda captures the fixture, so the slot must be
        // emptied before the fixture dies.
        MPMOOBEWorkflowController::wirelessSetupMaker() = [this] {
            wireless = std::make_shared<ScriptedWirelessSetup>();
            return wireless;
        };
        // Gives a fixed answer, so the result does not depend on the network of the machine that
        // runs the test.
        MPMOOBEWorkflowController::directSetupNetworkCheck() = [] { return false; };

        service = onboardingtest::startedOnboardingService();
        // A failure here skips the test body, but TearDown still runs; resetting the empty service
        // pointer there does no harm.
        ASSERT_TRUE(service);
    }
    void TearDown() override
    {
        // The manager is shared by the whole process, so a printer left as the current one would
        // still be there for the next test.
        manager->setCurrentDevice(nullptr);
        manager->stop();
        MPMOOBEWorkflowController::wirelessSetupMaker() = nullptr;
        MPMOOBEWorkflowController::directSetupNetworkCheck() = nullptr;
        MPMOOBEWorkflowSteps::onboardingStepMaker() = nullptr;
        MPMOOBEWorkflowSteps::setupCompleteStepMaker() = nullptr;
        MPSetupCompleteSeams::setSharePrinterPageMaker(nullptr);
        MPSetupCompleteSeams::setPartnerAppPageMaker(nullptr);
        MPMainViewController::setHomeScreenFactory(nullptr);
        MPMainViewController::setSetupDeviceFactory(nullptr);
        MPMainViewController::setEventTracker(nullptr);
        // User defaults and session certificates outlive the fixture too, so they are cleared here
        // and not left to the next test.
        platform::UserDefaults::standardUserDefaults()->removeObjectForKey(ULMSettings::kServiceRootURL);
        platform::URLSession::setAdditionalTrustedCertificatesForTesting({});
        service.reset();
        freshPrinter();
        // The base fixture is set up first and torn down last, so it is there for everything
        // above.
        OnboardingPrinterTest::TearDown();
    }

    // The page on top of the container's own navigation, once it has shown.
    template <class Page>
    std::shared_ptr<Page> waitForTop(MPSetupDeviceViewController& container, double seconds = 20)
    {
        // Assigned afresh at each poll: a page of another type on top gives null, not an earlier
        // match.
        std::shared_ptr<Page> page;
        (void)platform::testing::spinUntil([&] {
            const auto& stack = container.controller()->viewControllers();
            page = stack.empty() ? nullptr : std::dynamic_pointer_cast<Page>(stack.back());
            // A page can be on the stack before it is on screen. Waiting for the window keeps the
            // tests from pressing buttons on a page that has not been shown.
            return page && page->isViewLoaded() && page->view()->window();
        }, seconds);
        return page;
    }

    // One path per line, in the order the printer recorded the requests. It serves as the failure
    // text, to show how far a run got.
    static std::string putLog()
    {
        std::string log;
        for (const auto& request : printer().requests())
            if (request.method == "PUT")
                log += request.path + "\n";
        return log;
    }

    std::shared_ptr<MPDevicesManager> manager = MPDevicesManager::defaultManager();
    std::shared_ptr<ScriptedWirelessSetup> wireless;
    std::unique_ptr<testsupport::OnboardingSimulator> service;
};

// Walks through the set-up as a user would: agreements, wireless set-up, connected page,
// onboarding, share page, complete page, home screen. Each page is reached only by acting on the
// one before, so the fatal assertions stop the run at the first page that fails to show.
TEST_F(SetupSteps, ANewPrinterRunsTheOnboardingSessionAndTheSetupCompleteWorkflow)
{
    // A trial cartridge whose ink offer is still locked, usage data never
    // offered, automatic updates off.
    printer().scriptFirmwareCheck({ 0, "notAvailable", "" });
    // The documents are in place before the set-up starts, so the workflow's first read already
    // finds them. Each of the last three holds a value that differs from the one its write is
    // checked for at the end.
    printer().setDocument(kConsumablesPath, consumables({ { "K", "50", "ok", "true", "" } }));
    printer().setDocument(kOfferStatusPath, offerStatus("undeclared"));
    printer().setDocument(kUsageSettingPath, usageSetting("enabled", "neverOffered"));
    printer().setDocument(kFirmwareConfigPath,
        "<?xml version=\"1.0\"?><fwudyn:Config xmlns:fwudyn=\"http://schemas.steward.example/schemas/imaging/con/tova/firmwareupdatedyn/2010/12/12\">"
        "<fwudyn:AutomaticUpdate>disabled</fwudyn:AutomaticUpdate><fwudyn:AutomaticCheck>disabled</fwudyn:AutomaticCheck></fwudyn:Config>");
    // The service turns automatic updates on (a command only the current
    // printer takes) and enables web services.
    service->queueBatch({ service->action("ConfigAutoFWUpdate", "{\"option\": \"notify\"}"), service->action("EnableWebServices") });
    service->queueBatch({}, {}, true);

    // Set before the stage builds the main window, so that the set-up is not preceded by the
    // first-launch screens.
    platform::UserDefaults::standardUserDefaults()->setBool(false, kMPShouldPresentFirstLaunchScreensKey);
    ui_testing::MainWindowStage stage({ 320, 568 }, platform::UserInterfaceIdiom::Phone);
    stage.root->startDeviceSetup();
    // The cast also checks that the root made the real set-up container; any other controller
    // gives null and ends the test.
    auto container = std::dynamic_pointer_cast<MPSetupDeviceViewController>(stage.root->setupDeviceViewController());
    ASSERT_TRUE(container);
    const auto& workflow = container->ZIZURController();
    auto spy = std::make_shared<RootSpy>(stage.root);
    // Takes the delegate's place to record how the container asks to be dismissed. The spy is
    // built around the root, which still has to bring back the home screen afterwards.
    container->setDelegate(spy);

    // Agreements: web services and usage data, no product registration.
    auto agreements = waitForTop<MPAgreementsViewController>(*container);
    ASSERT_TRUE(agreements);
    agreements->onCheckboxTouchUpInside();
    auto table = agreements->tableViewController();
    // Lists the wanted state of three cells by section and child index. Only these states matter,
    // whatever the checkbox press above has left in the table.
    for (auto [section, child, on] : { std::tuple { table->webServicesEnablementSection(), 0u, true },
             std::tuple { table->webServicesEnablementSection(), 1u, false }, std::tuple { table->usageTrackingSection(), 0u, true } }) {
        auto* cell = dynamic_cast<MPAgreementsChildTableViewCell*>(section->childCells().at(child).get());
        ASSERT_TRUE(cell);
        // A touch flips the box, so a cell that is already right must be left alone.
        if (cell->isChecked() != on)
            cell->onCheckboxTouchUpInside();
    }
    // The mask of 7 compares the lowest three option bits and ignores higher ones. The two
    // accepted options must be set, and the remaining bit of the three must be clear.
    ASSERT_EQ(agreements->agreementsOptions() & 7u, MPAgreementsOptionEnableWebServices | MPAgreementsOptionAllowSendData);
    agreements->onContinueButton();
    // The pointer is filled only by the maker in SetUp, so a value here means the workflow has
    // moved on to its wireless step.
    ASSERT_TRUE(wireless);

    // The wireless set-up ends with the printer; the devices manager runs,
    // as in the application, so the printer keeps its address.
    auto device = MPDevice::initWithModelName(std::string("Example Inkdesk 200 series"), "Study", "SN-STEPS");
    device->setIPAddresses(addresses());
    manager->start();
    wireless->finish(device);
    // Allows 30 seconds instead of the usual 20, because the disk detection runs between the end
    // of the wireless set-up and this page.
    auto connected = waitForTop<MPMOOBZAdadeerConnectedViewController>(*container, 30);
    ASSERT_TRUE(connected) << "after the disk detection";
    ASSERT_FALSE(workflow->alert());
    // The step is checked right after this call without waiting, so the workflow has to enter
    // onboarding within the press itself.
    connected->onContinueButton();

    // The onboarding session, for the current printer.
    ASSERT_EQ(workflow->currentStep(), MPMOOBEStepOnboarding);
    // Gives null unless the step was made by the installed onboarding maker, so a stand-alone
    // substitute would fail the check below.
    auto onboarding = setup_steps::onboardingController(workflow->ULMController());
    ASSERT_TRUE(onboarding) << "the real onboarding host runs the step";
    EXPECT_EQ(manager->currentDevice(), device) << "onboarding drives the current printer";
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(onboarding->deviceURIs().size(), 1u);
    EXPECT_EQ(onboarding->deviceURIs()[0].absoluteString(), "http://127.0.0.1/");
    EXPECT_TRUE(waitForTop<MPULMPrepareToConnectViewController>(*container)) << "its prepare page shows in the container";

    // Set-up complete, with its share page.
    auto share = waitForTop<MPMOOBESharzAdadeerViewController>(*container, 120);
    ASSERT_TRUE(share) << "the onboarding session ended: " << putLog();
    EXPECT_TRUE(onboarding->isFinished());
    EXPECT_FALSE(onboarding->setupError());
    EXPECT_EQ(workflow->currentStep(), MPMOOBEStepSetupComplete);
    // The name given to the device above has travelled through the workflow and the installed page
    // maker.
    EXPECT_EQ(share->deviceName(), "Study");
    auto published = service->publishedResults();
    // Exactly two results are expected, and the loop below wants code 0 from each. Comparing with
    // an optional makes a missing code fail instead of passing as 0.
    ASSERT_EQ(published.size(), 2u);
    for (const auto& entry : published)
        EXPECT_EQ(entry.completionCode, std::optional<long long>(0)) << entry.body;
    share->donePress();

    auto complete = waitForTop<MPMOOBESetupCompleteViewController>(*container);
    ASSERT_TRUE(complete);
    EXPECT_EQ(complete->detailsText(), platform::localized("cCongratulationsYouAreNowReady"));
    complete->proceed();
    // Comparing the whole list also catches a repeated dismissal, which would give two entries.
    // The check follows directly on proceed, so the dismissal has to happen within that call.
    EXPECT_EQ(spy->dismissals, std::vector<bool> { true }) << "dismissed for a test print";
    EXPECT_FALSE(container->isModalActivityRegistered());
    EXPECT_TRUE(platform::testing::spinUntil([&] { return stage.root->rootNavigation()->parentViewController() == stage.root.get(); }, 10))
        << "the home screen follows";

    // The printer's writes: the session's firmware command first, then
    // the set-up-complete workflow's lock release and usage data.
    ASSERT_TRUE(platform::testing::spinUntil([] { return count("PUT", kOfferStatusPath) == 1 && count("PUT", kUsageSettingPath) == 1; }))
        << putLog();
    // The condition above is met as soon as both writes are counted. Waiting for the printer to go
    // idle lets a late, unwanted write show up in the count of four.
    ASSERT_TRUE(printer().waitUntilIdle(10));
    // Uses the same filter as putLog, but as a list, so that positions can be compared.
    std::vector<std::string> writes;
    for (const auto& request : printer().requests())
        if (request.method == "PUT")
            writes.push_back(request.path);
    ASSERT_EQ(writes.size(), 4u) << putLog();
    // Only the two firmware requests have a fixed place. The offer status and usage data writes
    // may come in either order, so they are checked by content alone.
    EXPECT_EQ(std::vector<std::string>(writes.begin(), writes.begin() + 2),
        (std::vector<std::string> { kFirmwareConfigPath, PrinterSimulator::kFirmwareStateActionPath }));
    // The document started out as disabled, so enabled can only come from a write made during this
    // run.
    EXPECT_EQ(elementText(bodies("PUT", kFirmwareConfigPath).at(0), "AutomaticUpdate"), "enabled");
    EXPECT_EQ(elementText(bodies("PUT", kOfferStatusPath).at(0), "TindleOfferStatus"), "overridden");
    // Follows from the usage data box ticked on the agreements page; the document began with
    // neverOffered.
    EXPECT_EQ(elementText(bodies("PUT", kUsageSettingPath).at(0), "UserConsent"), "optedIn");
}

// Calls the installed makers directly, with no home screen or container. The test plays the
// workflow's part itself and passes in its own present and finish callbacks.
TEST_F(SetupSteps, TheMakersGiveTheRealStepsAndPages)
{
    auto device = MPDevice::initWithModelName(std::string("Example Inkdesk 200 series"), "Study", "SN-PAGES");

    // Onboarding needs a printer address; without one the workflow goes on.
    MPMOOBEOnboardingRequest onboarding;
    onboarding.deviceURIs = { *platform::URL::parse("http://printer.example.com/") };
    // The address is a valid URL, but its host is a name and not an IP address. No controller is
    // made for it, so the maker returns null.
    EXPECT_FALSE(MPMOOBEWorkflowSteps::onboardingStepMaker()(onboarding));
    onboarding.deviceURIs = { *platform::URL::parse("http://192.0.2.10/") };
    // Sets all three of the option bits that the other test masks with 7.
    onboarding.agreementsOptions = 1 | 2 | 4;
    auto onboardingStep = MPMOOBEWorkflowSteps::onboardingStepMaker()(onboarding);
    // A non-null controller shows two things at once: the maker returned a step, and it is the
    // onboarding kind.
    ASSERT_TRUE(setup_steps::onboardingController(onboardingStep));
    EXPECT_EQ(setup_steps::onboardingController(onboardingStep)->deviceURIs().size(), 1u);

    // The exit form: the complete page alone, no test print.
    MPMOOBESetupCompleteRequest exit;
    exit.device = device;
    // Only the device is filled in, so the rest of the request keeps its defaults, among them the
    // screen type checked as 0 below.
    auto exitStep = MPMOOBEWorkflowSteps::setupCompleteStepMaker()(exit);
    auto exitController = setup_steps::setupCompleteController(exitStep);
    ASSERT_TRUE(exitController);
    std::vector<platform::ViewControllerRef> pages;
    int finished = 0;
    // Collects the pages and ignores the second argument. The page count is checked with no wait
    // in between, so the step has to present its page before start returns.
    exitStep->start([&](const platform::ViewControllerRef& page, std::function<void()>) { pages.push_back(page); }, [&] { ++finished; });
    EXPECT_EQ(exitController->device(), device);
    EXPECT_EQ(exitController->setupCompleteScreenType(), 0u);
    ASSERT_EQ(pages.size(), 1u);
    auto exitPage = std::dynamic_pointer_cast<MPMOOBESetupCompleteViewController>(pages[0]);
    ASSERT_TRUE(exitPage);
    // Ends the workflow from its only page. The finish callback must have run exactly once by the
    // time this returns.
    exitPage->proceed();
    EXPECT_EQ(finished, 1);
    // Asked after the end of the step, which still holds its controller and can answer.
    EXPECT_FALSE(exitStep->requiresTestPrint());

    // The installed pages: the share step and the partner's own app.
    auto share = std::dynamic_pointer_cast<MPMOOBESharzAdadeerViewController>(MPSetupCompleteSeams::sharePrinterPageMaker()(std::string("Study")));
    ASSERT_TRUE(share);
    EXPECT_EQ(share->deviceName(), "Study");
    auto offer = std::dynamic_pointer_cast<MPNeatGetAppViewController>(
        MPSetupCompleteSeams::partnerAppPageMaker()(std::string("Inkdesk 200"), "Get the app."));
    ASSERT_TRUE(offer);
    // Compared as an optional, so a name lost on the way fails the check like a wrong one.
    EXPECT_EQ(offer->deviceName, std::optional<std::string>("Inkdesk 200"));
    EXPECT_EQ(offer->message(), "Get the app.");
    EXPECT_EQ(offer->advertisedApp, 0u);
}

} // namespace setup_steps_test
