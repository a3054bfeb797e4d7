// The onboarding step as its owner and the user see it: addresses the host
// accepts, the two pages, the alert queue, Skip, and whole runs against
// the onboarding service simulator and the printer simulator (completed,
// failed before the first task, skipped).

#include <gtest/gtest.h>

#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "onboarding/framework/ULMQRBError.h"
#include "onboarding/session/ULMSettings.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/URLSession.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "setup/onboarding/MPTOVAULMDeviceInterface.h"
#include "setup/onboarding/MPULMContentViewController.h"
#include "setup/onboarding/MPULMPrepareToConnectViewController.h"
#include "setup/onboarding/MPULMWorkflowController.h"
#include "setup/testing/OnboardingPrinterFixture.h"
#include "setup/testing/OnboardingServiceFixture.h"
#include "tests/support/onboarding-simulator/OnboardingSimulator.h"
#include "ui/MPProgressView.h"

using namespace onboardingtest;
using platform::Value;

namespace {

// Records the host's two callbacks. Finishes are counted rather than flagged, so a test can wait
// for the first and still notice a second. Holding the pages by shared_ptr keeps them alive for
// later checks.
struct Owner : IMPULMControllerDelegate {
    std::vector<std::shared_ptr<platform::ViewController>> presented;
    int finished { 0 };
    void ULMControllerWantsPresentViewController(MPULMWorkflowController&, const std::shared_ptr<platform::ViewController>& page) override
    {
        presented.push_back(page);
    }
    void ULMControllerDidFinish(MPULMWorkflowController&) override { ++finished; }
};

// Only the options vary between tests; the fixed title and suggestion are what the alert test
// reads back as title and message.
platform::Error errorWithOptions(std::vector<std::string> options)
{
    return ULMQRBError::makeErrorWithSource(std::nullopt, 9, "Title", "Suggestion", options, nullptr);
}

// Adds a visible window with a root controller to the printer fixture, because the tests answer
// alerts by tapping at window coordinates and not by calling handlers.
class OnboardingHostTest : public OnboardingPrinterTest {
protected:
    void SetUp() override
    {
        OnboardingPrinterTest::SetUp();
        window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 375, 667 });
        root = std::make_shared<platform::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }

    // Turns an action index into a point: the action's button is looked up in the alert's
    // controller and its centre converted to window coordinates. The index must be within the
    // controller's actions. ASSERT_TRUE leaves only this helper, so the calling test carries on
    // after a failure here.
    void tap(const platform::AlertView& alert, int index)
    {
        auto controller = alert.controller();
        ASSERT_TRUE(controller);
        auto button = controller->buttonForAction(controller->actions()[static_cast<std::size_t>(index)].get());
        window->tap(button->convertPointTo(button->bounds().center(), nullptr), 1.0);
    }

    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::ViewController> root;
};

} // namespace

// Host names are dropped and literal IPv4 and IPv6 addresses kept, so the second case gives 1
// address from 2 URLs. When nothing usable is left, as with a lone name or an empty list, there is
// no host at all.
TEST(MPULMWorkflowHost, UsableAddressesOnly)
{
    struct Case {
        std::vector<std::string> urls;
        bool made;
        std::size_t addresses;
    };
    // The link-local address carries its zone as %25eth0, the URL-escaped form of %eth0.
    const Case cases[] = {
        { { "http://192.0.2.10/" }, true, 1 },
        { { "http://printer.example.com/", "http://192.0.2.10/" }, true, 1 },
        { { "http://printer.example.com/" }, false, 0 },
        { { "http://[fe80::1%25eth0]/", "http://[2001:db8::5]/" }, true, 2 },
        { {}, false, 0 },
    };
    for (const auto& c : cases) {
        std::vector<platform::URL> urls;
        for (const auto& text : c.urls)
            urls.push_back(*platform::URL::parse(text));
        auto host = MPULMWorkflowController::initWithDeviceURIs(urls, 0);
        EXPECT_EQ(static_cast<bool>(host), c.made) << (c.urls.empty() ? "none" : c.urls[0]);
        if (host) {
            EXPECT_EQ(host->deviceInterface()->deviceURIs().size(), c.addresses);
            // None of the URLs names a port, so 9100 is supplied on the way from URL to device
            // address.
            EXPECT_EQ(host->deviceInterface()->deviceURIs()[0]->port(), 9100u);
        }
    }
}

// Three calls to continueAction make one run: the call before finishPrepareWithCompletion has
// nothing to run, and the second call after it must not repeat the completion.
TEST_F(OnboardingHostTest, PreparePageRunsContinueOnceAndOnlyWhenReady)
{
    auto page = std::make_shared<MPULMPrepareToConnectViewController>();
    page->view();
    page->viewDidLoad();
    EXPECT_TRUE(page->continueButton->isHidden());
    EXPECT_EQ(page->titleLabel->text(), platform::localized("cOneAccount"));
    int runs = 0;
    page->continueAction();
    page->finishPrepareWithCompletion([&] { ++runs; });
    EXPECT_FALSE(page->continueButton->isHidden());
    EXPECT_TRUE(page->activityIndicator->isHidden());
    page->continueAction();
    page->continueAction();
    EXPECT_EQ(runs, 1);
}

// One page goes through its states in order, and each block starts from what the last one left: a
// task view shown, progress over it, the view removed, then the back button.
TEST_F(OnboardingHostTest, ContentPageHostsOneTaskViewAndProgress)
{
    auto host = MPULMWorkflowController::initWithDeviceURIs({ *platform::URL::parse("http://127.0.0.1/") }, 0);
    auto page = std::make_shared<MPULMContentViewController>();
    host->setULMContentViewController(page);
    root->addChildViewController(page);
    root->view()->addSubview(page->view());
    page->viewDidLoad();
    auto first = platform::makeView<platform::View>();
    page->transitionToView(first);
    EXPECT_EQ(first->superview(), page->view().get());
    page->showProgressTitle("one");
    page->showProgressTitle("two");
    EXPECT_TRUE(page->progressViewController()->isPresented());
    EXPECT_EQ(page->progressViewController()->message(), std::optional<std::string>("two"));
    page->transitionToView(first); // the same view: only the overlay goes
    EXPECT_FALSE(page->progressViewController()->isPresented());
    EXPECT_EQ(first->superview(), page->view().get());

    // Progress hides the task view and disables the left bar button for as long as it runs.
    // stopProgress has to undo both and take the overlay down, or the user would be left without
    // the task's controls.
    page->startProgress(0.5, "Working", std::string("Stop"), nullptr);
    EXPECT_TRUE(first->isHidden());
    ASSERT_TRUE(page->navigationItem().leftBarButtonItem());
    EXPECT_FALSE(page->navigationItem().leftBarButtonItem()->isEnabled());
    page->stopProgress();
    EXPECT_FALSE(first->isHidden());
    EXPECT_TRUE(page->navigationItem().leftBarButtonItem()->isEnabled());
    EXPECT_FALSE(page->progressViewController()->isPresented());

    page->transitionToView(nullptr);
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_FALSE(page->QRBTaskContentView());

    // back() runs the handler only while the back button is shown, so the two calls around
    // hideBackButton count 1.
    int backs = 0;
    page->showBackButtonWithHandler([&] { ++backs; });
    page->back();
    page->hideBackButton();
    page->back();
    EXPECT_EQ(backs, 1);
    EXPECT_TRUE(page->navigationItem().leftBarButtonItem()) << "the logo is back";
}

// With no options the alert still needs a way out, so it gets a single cOk button. Index 0 is the
// cancel button in both cases.
TEST_F(OnboardingHostTest, ErrorAlertsHaveAButtonPerOptionOrOk)
{
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> buttons;
    };
    const Case cases[] = {
        { { "Cancel", "Try again" }, { "Cancel", "Try again" } },
        { {}, { platform::localized("cOk") } },
    };
    for (const auto& c : cases) {
        auto alert = MPULMContentViewController::alertForError(errorWithOptions(c.options));
        std::vector<std::string> buttons;
        for (int i = 0; i < alert->numberOfButtons(); ++i)
            buttons.push_back(alert->buttonTitleAtIndex(i));
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_EQ(alert->cancelButtonIndex(), 0);
        EXPECT_EQ(alert->title(), "Title");
        EXPECT_EQ(alert->message(), "Suggestion");
    }
}

// The second handler adds 10 to its index, so the answers tell the handlers apart: 1 is the first
// alert's "Try again", 10 the second alert's only button.
TEST_F(OnboardingHostTest, AlertsWaitTheirTurnAndHandlersGetTheTappedIndex)
{
    auto host = MPULMWorkflowController::initWithDeviceURIs({ *platform::URL::parse("http://127.0.0.1/") }, 0);
    auto page = std::make_shared<MPULMContentViewController>();
    host->setULMContentViewController(page);
    std::vector<int> answers;
    page->runAlertWithError(errorWithOptions({ "Cancel", "Try again" }), [&](int index) { answers.push_back(index); });
    page->runAlertWithError(errorWithOptions({}), [&](int index) { answers.push_back(10 + index); });
    // The alert on screen counts as pending until it is answered, hence 2 and not 1.
    ASSERT_EQ(host->pendingAlertCount(), 2u);
    auto first = host->shownAlert();
    ASSERT_TRUE(first && first->isVisible());
    tap(*first, 1);
    EXPECT_EQ(answers, (std::vector<int> { 1 }));
    // The next alert may need the run loop to come up, so the test spins for it. The comparison
    // with first keeps the wait from ending on the alert just answered.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return host->shownAlert() && host->shownAlert() != first; }, 5));
    auto second = host->shownAlert();
    EXPECT_TRUE(second->isVisible());
    tap(*second, 0);
    EXPECT_EQ(answers, (std::vector<int> { 1, 10 }));
    EXPECT_EQ(host->pendingAlertCount(), 0u);
}

// Adds the service simulator, a current device and a host with two agreements chosen. TearDown
// undoes the process-wide parts as well, so that no later test inherits this one's device, service
// address or certificates.
class OnboardingHostRunTest : public OnboardingHostTest {
protected:
    void SetUp() override
    {
        OnboardingHostTest::SetUp();
        service = onboardingtest::startedOnboardingService();
        ASSERT_TRUE(service);
        device = MPDevice::initWithModelName("Example Inkline 3", "Hall", "SN-HOST");
        device->setIPAddresses(addresses());
        MPDevicesManager::defaultManager()->setCurrentDevice(device);
        host = MPULMWorkflowController::initWithDeviceURIs({ *platform::URL::parse("http://127.0.0.1/") },
            MPAgreementDeviceDataCollection | MPAgreementWebServices);
        ASSERT_TRUE(host);
        host->setDelegate(owner);
    }
    void TearDown() override
    {
        // The host goes first, before the device, settings and service it works with are taken
        // away.
        host.reset();
        MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
        platform::UserDefaults::standardUserDefaults()->removeObjectForKey(ULMSettings::kServiceRootURL);
        platform::URLSession::setAdditionalTrustedCertificatesForTesting({});
        service.reset();
        OnboardingHostTest::TearDown();
    }

    // Needs start() to have presented something, as at(0) throws on an empty list. A page of
    // another type gives null, which the first run test asserts against.
    std::shared_ptr<MPULMPrepareToConnectViewController> preparePage()
    {
        return std::dynamic_pointer_cast<MPULMPrepareToConnectViewController>(owner->presented.at(0));
    }

    std::unique_ptr<testsupport::OnboardingSimulator> service;
    std::shared_ptr<MPDevice> device;
    std::shared_ptr<MPULMWorkflowController> host;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
};

TEST_F(OnboardingHostRunTest, ARunOfPrinterCommandsEndsCompleted)
{
    // With no update on offer, the firmware check does not stand in the way of enabling web
    // services.
    printer().scriptFirmwareCheck({ 0, "notAvailable", "" });
    printer().setDocument(kUsageSettingPath, usageSetting("enabled", "neverOffered"));
    service->queueBatch({ service->action("EnableWebServices"), service->action("ConfigDeviceAnalytics", "{\"userConsent\": \"optedIn\"}") });
    service->queueBatch({}, {}, true);
    host->start();
    ASSERT_EQ(owner->presented.size(), 1u);
    ASSERT_TRUE(preparePage());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return owner->finished > 0; }, 120));
    EXPECT_EQ(owner->finished, 1);
    EXPECT_TRUE(host->isFinished());
    EXPECT_FALSE(host->setupError());
    EXPECT_EQ(host->GANEventLabel(), "Success");
    // One result is expected for each of the two queued actions. The value is JSON, so the
    // printer's address keeps its own quotation marks inside the string.
    auto published = service->publishedResults();
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(published[0].valueJSON, std::optional<std::string>("\"sim0000001@print.example.com\""));
    EXPECT_EQ(count("PUT", kUsageSettingPath), 1u);
    EXPECT_EQ(host->deviceAttributeForName("QRBDeviceSerialNumber", *platform::URL::parse("http://127.0.0.1/")), Value("Virtual_EXAMPLE0000001"));
}

// The 500 answer makes setup fail while the prepare page is still up. The failure waits behind
// that page's completion, so the user sees the alert only after Continue, and the owner is told
// once the alert has been answered.
TEST_F(OnboardingHostRunTest, AFailureBeforeTheFirstTaskShowsTheAlertAfterContinue)
{
    service->server().queueAnswers("/oss/v2/installs", { { .status = 500, .body = "{}", .contentType = "application/json" } });
    host->start();
    auto page = preparePage();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return page->hasCompletion(); }, 120));
    EXPECT_EQ(host->pendingAlertCount(), 0u) << "the alert waits for Continue";
    page->continueAction();
    auto alert = host->shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), platform::localized("cProblem"));
    EXPECT_EQ(alert->message(), platform::localized("cUnableToConnectToZarvo"));
    tap(*alert, 0);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return owner->finished > 0; }, 10));
    ASSERT_TRUE(host->setupError());
    EXPECT_EQ(host->setupError()->code(), ULMQRBErrorSetup);
    EXPECT_EQ(host->GANEventLabel(), "Internet-failure");
}

// "No" leaves the step going and a later skip() asks again; "Yes" ends it as canceled, with a
// label of its own.
TEST_F(OnboardingHostRunTest, SkipAsksFirstAndYesEndsTheStep)
{
    service->queueBatch({ service->action("ConfigDeviceAnalytics", "{\"userConsent\": \"optedIn\"}") });
    host->start();
    auto skipItem = host->rightBarButtonItemForZIZURContentViewController(*root);
    ASSERT_TRUE(skipItem);
    host->skip();
    auto alert = host->shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), platform::localized("cAreYouSureYouWantToSkip"));
    tap(*alert, alert->cancelButtonIndex()); // "cNo"
    EXPECT_EQ(owner->finished, 0);
    host->skip();
    alert = host->shownAlert();
    ASSERT_TRUE(alert);
    tap(*alert, alert->firstOtherButtonIndex()); // "cYes"
    ASSERT_TRUE(platform::testing::spinUntil([&] { return owner->finished > 0; }, 10));
    EXPECT_TRUE(host->isCanceled());
    EXPECT_EQ(host->GANEventLabel(), "User-skipped");
}
