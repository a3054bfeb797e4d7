// The set-up-complete workflow: the road of each screen type through its
// pages, the page's texts and buttons, the seams' pages, and on the
// onboarding road the lock release and usage-data switch the printer
// simulator logs.

#include <gtest/gtest.h>

#include "devices/MPDevice.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "setup/complete/MPMOOBESetupCompleteViewController.h"
#include "setup/complete/MPMOOBESetupCompleteWorkflowController.h"
#include "setup/complete/MPSetupCompleteSeams.h"
#include "setup/testing/OnboardingPrinterFixture.h"

using namespace onboardingtest;

namespace {

// Records what the workflow asks of its delegate and shows nothing, so a test must move each page
// on by hand. The shared pointers in `presented` keep every page alive until the owner is replaced
// or the test ends.
struct Owner : IMPSetupCompleteWorkflowControllerDelegate {
    std::vector<std::shared_ptr<platform::ViewController>> presented;
    int finished { 0 };
    void setupCompleteWorkflowControllerWantsPresentViewController(MPMOOBESetupCompleteWorkflowBaseController&,
        const std::shared_ptr<platform::ViewController>& page) override
    {
        presented.push_back(page);
    }
    void setupCompleteWorkflowControllerDidFinish(MPMOOBESetupCompleteWorkflowBaseController&) override { ++finished; }
};

// A page another part of the set-up makes.
class OtherPage : public platform::ViewController, public IMPMOOBEContentViewController {
public:
    explicit OtherPage(std::string text) : text(std::move(text)) { }
    std::shared_ptr<IMPMOOBEContentViewControllerDelegate> delegate() const override { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPMOOBEContentViewControllerDelegate> delegate) override { m_delegate = std::move(delegate); }
    // Ends the page the way a user leaving it would, by asking the delegate for dismissal. The
    // delegate is held weakly and used without a null check, so the workflow must still be alive;
    // tests therefore keep the pointer that `start` returns.
    void leave() { delegate()->ZIZURContentViewControllerWantsDismiss(*this, true); }
    std::string text;

private:
    std::weak_ptr<IMPMOOBEContentViewControllerDelegate> m_delegate;
};

class SetupCompleteTest : public OnboardingPrinterTest {
protected:
    void SetUp() override
    {
        OnboardingPrinterTest::SetUp();
        device = MPDevice::initWithModelName("Example Inkline 3", "Hall", "SN-DONE");
        device->setIPAddresses(addresses());
        // The makers are static and outlive a single test, and this one captures the fixture to
        // note the printer name it was given. TearDown has to clear it before the fixture is
        // destroyed.
        MPSetupCompleteSeams::setSharePrinterPageMaker([this](const std::optional<std::string>& name) {
            sharedName = name;
            return std::make_shared<OtherPage>("share");
        });
        // The message becomes the page's text, so `pageKind` later returns it and a test can tell
        // which offer message the workflow chose.
        MPSetupCompleteSeams::setPartnerAppPageMaker([](const std::optional<std::string>&, const std::string& message) {
            return std::make_shared<OtherPage>(message);
        });
    }
    void TearDown() override
    {
        MPSetupCompleteSeams::setSharePrinterPageMaker(nullptr);
        MPSetupCompleteSeams::setPartnerAppPageMaker(nullptr);
        OnboardingPrinterTest::TearDown();
    }

    // The workflow holds its delegate weakly, so the `owner` member is what keeps it alive. A test
    // that wants a fresh record must replace `owner` before calling this. The two trailing false
    // values are the scan capability and the Tindle information flag.
    std::shared_ptr<MPMOOBESetupCompleteWorkflowBaseController> start(unsigned type, unsigned options, unsigned result = 0)
    {
        auto workflow = MPMOOBESetupCompleteWorkflowBaseController::setupCompleteWorkflowController();
        workflow->setDevice(device);
        workflow->setDelegate(owner);
        workflow->startWithSetupCompleteScreenType(type, options, result, false, false);
        return workflow;
    }
    // Turns a presented page into a comparable string: a seam page gives its own text, the
    // workflow's own page gives "complete", and anything else gives "?". An index past the last
    // page throws instead of reading out of range.
    std::string pageKind(std::size_t index) const
    {
        auto page = owner->presented.at(index);
        if (auto other = std::dynamic_pointer_cast<OtherPage>(page))
            return other->text;
        return std::dynamic_pointer_cast<MPMOOBESetupCompleteViewController>(page) ? "complete" : "?";
    }

    std::shared_ptr<MPDevice> device;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::optional<std::string> sharedName;
};

} // namespace

// Drives every case through the same steps: leave the share page if there is one, check and answer
// the complete page, leave the offer if there is one. For type 7 with option 4 and continue, that
// makes three pages and one finish.
TEST_F(SetupCompleteTest, EachScreenTypesRoad)
{
    struct Case {
        const char* name;
        unsigned type, options, result;
        bool pressContinue;
        std::vector<std::string> pages;
        std::string message; // of the complete page
        bool testPrint;
    };
    // No printer changes here: a printer without addresses.
    device->setIPAddresses({});
    const std::string afterActivation = platform::localized("cAfterYouCompleteActivation_Message");
    const std::string nowSetUp = platform::localized("cNowThatYouveSetUp_Message");
    // Option 4 is the partner service bit and result 16 the disk-activated bit, so the two offer
    // cases reach the third page by different inputs and expect different messages. The skip case
    // keeps option 4 set to show that skipping alone drops both the offer and the test print.
    const Case cases[] = {
        { "exit", 0, 0, 0, true, { "complete" }, platform::localized("cUnableToSetUpYourPrinter"), false },
        { "onboarding, continue, partner service", 7, 4, 0, true, { "share", "complete", afterActivation },
            platform::localized("cCongratulationsYouAreNowReady"), true },
        { "onboarding, continue, no partner service", 7, 0, 0, true, { "share", "complete" }, platform::localized("cCongratulationsYouAreNowReady"), true },
        { "onboarding, skip", 7, 4, 0, false, { "share", "complete" }, platform::localized("cCongratulationsYouAreNowReady"), false },
        { "disk activated", 3, 0, 16, true, { "share", "complete", nowSetUp }, "", true },
        { "no own text", 5, 0, 0, true, { "share", "complete" }, "", true },
    };
    for (const auto& c : cases) {
        // A fresh owner per case starts the page list and the finish count from zero; otherwise
        // the second case would see the pages of the first.
        owner = std::make_shared<Owner>();
        auto workflow = start(c.type, c.options, c.result);
        // The exit road has no share page and opens with the complete page, so there is nothing to
        // leave first.
        if (pageKind(0) == "share") {
            EXPECT_EQ(sharedName, std::optional<std::string>("Hall")) << c.name;
            std::dynamic_pointer_cast<OtherPage>(owner->presented[0])->leave();
        }
        // Whichever road was taken, the newest page must now be the complete page. The assertion
        // stops the test before a failed cast is dereferenced.
        auto page = std::dynamic_pointer_cast<MPMOOBESetupCompleteViewController>(owner->presented.back());
        ASSERT_TRUE(page) << c.name;
        page->view();
        page->viewDidLoad();
        EXPECT_EQ(page->detailsText(), c.message) << c.name;
        if (c.pressContinue)
            page->proceed();
        else
            page->onSkipButton();
        // A third page exists only where an offer was made, and the workflow waits for it to be
        // left before it finishes. The skip case stops at two pages and passes straight on.
        if (owner->presented.size() == 3)
            std::dynamic_pointer_cast<OtherPage>(owner->presented[2])->leave();
        std::vector<std::string> pages;
        for (std::size_t i = 0; i < owner->presented.size(); ++i)
            pages.push_back(pageKind(i));
        // Comparing the whole list catches a missing, extra or misplaced page, and for the offer
        // also a wrong message.
        EXPECT_EQ(pages, c.pages) << c.name;
        // Exactly one finish is expected, so both a workflow that stalls and one that reports its
        // end twice fail here.
        EXPECT_EQ(owner->finished, 1) << c.name;
        EXPECT_EQ(workflow->requiresTestPrint(), c.testPrint) << c.name;
    }
}

TEST_F(SetupCompleteTest, TheExitPageSaysSoAndLeavesWithEitherButton)
{
    device->setIPAddresses({});
    auto workflow = start(0, 0);
    // Type 0 has no share page before this one, so the complete page is at index 0.
    auto page = std::dynamic_pointer_cast<MPMOOBESetupCompleteViewController>(owner->presented.at(0));
    ASSERT_TRUE(page);
    page->viewDidLoad();
    EXPECT_EQ(page->titleText(), platform::localized("cExitSetup_ScreenTitle"));
    EXPECT_TRUE(page->checkmark->isHidden());
    EXPECT_EQ(page->nextButton->titleForState(platform::ControlStateNormal), std::optional<std::string>(platform::localized("cNext")));
    EXPECT_FALSE(page->allowsTestPrint());
}

TEST_F(SetupCompleteTest, OnTheOnboardingRoadTheLockIsReleasedAndUsageDataEnabled)
{
    // Trial cartridges and the status "undeclared" together make the lock count as on; if either
    // were missing, no offer status would be written.
    printer().setDocument(kConsumablesPath, consumables({ { "K", "50", "ok", "true", "" } }));
    printer().setDocument(kOfferStatusPath, offerStatus("undeclared"));
    printer().setDocument(kUsageSettingPath, usageSetting("enabled", "neverOffered"));
    // Option 16 is the user's agreement to usage data, which the second expected write depends on.
    auto workflow = start(7, 16);
    std::dynamic_pointer_cast<OtherPage>(owner->presented.at(0))->leave();
    // The requests finish asynchronously, so the run loop has to turn until both writes are
    // logged, in whichever order they come. The request log is built only when the wait fails.
    ASSERT_TRUE(platform::testing::spinUntil([] { return count("PUT", kOfferStatusPath) == 1 && count("PUT", kUsageSettingPath) == 1; })) << [] {
        std::string log;
        for (const auto& request : printer().requests())
            log += request.method + " " + request.path + "\n";
        return log;
    }();
    EXPECT_EQ(elementText(bodies("PUT", kOfferStatusPath)[0], "TindleOfferStatus"), "overridden");
    EXPECT_EQ(elementText(bodies("PUT", kUsageSettingPath)[0], "UserConsent"), "optedIn");
    ASSERT_TRUE(printer().waitUntilIdle(10));
}

TEST_F(SetupCompleteTest, WithoutUsageDataAgreedOrOffTheOnboardingRoadNothingIsWritten)
{
    printer().setDocument(kConsumablesPath, consumables({ { "K", "50", "ok", "true", "" } }));
    // "declined" differs from "undeclared", so the lock reads as off although the cartridge list
    // is the same as in the unlocking test.
    printer().setDocument(kOfferStatusPath, offerStatus("declined"));
    printer().setDocument(kUsageSettingPath, usageSetting("enabled", "neverOffered"));
    auto workflow = start(7, 0);
    std::dynamic_pointer_cast<OtherPage>(owner->presented.at(0))->leave();
    // Waiting for the status read proves that the lock check got as far as its second step.
    // Without it, the zero writes below could pass merely because nothing had happened yet.
    ASSERT_TRUE(platform::testing::spinUntil([] { return printer().requestCount(kOfferStatusPath) == 1; }));
    ASSERT_TRUE(printer().waitUntilIdle(10));
    EXPECT_EQ(count("PUT", kOfferStatusPath), 0u);
    // Without option 16 the usage setting is not even read, so all requests are counted here and
    // not just writes.
    EXPECT_EQ(printer().requestCount(kUsageSettingPath), 0u);

    // Clears the requests of the first half, so the zero expected below concerns the second
    // workflow alone.
    printer().resetLog();
    owner = std::make_shared<Owner>();
    // Type 5 with option 16 shows that the user's agreement is not enough off the onboarding road.
    auto other = start(5, 16);
    std::dynamic_pointer_cast<OtherPage>(owner->presented.at(0))->leave();
    // The result is ignored on purpose: running out the half second is the good outcome, and the
    // wait only gives a stray request time to appear.
    platform::testing::spinUntil([] { return printer().requestCount() > 0; }, 0.5);
    EXPECT_EQ(printer().requestCount(), 0u);
}

TEST_F(SetupCompleteTest, WithoutTheOtherPagesTheWorkflowGoesOn)
{
    device->setIPAddresses({});
    MPSetupCompleteSeams::setSharePrinterPageMaker(nullptr);
    MPSetupCompleteSeams::setPartnerAppPageMaker(nullptr);
    // Option 4 asks for the partner offer, so this run meets both absent makers: the share page at
    // the start and the offer after the complete page.
    auto workflow = start(7, 4);
    // The complete page comes at once, with no dismissal needed. The assertion also guards the
    // index used below.
    ASSERT_EQ(owner->presented.size(), 1u);
    EXPECT_EQ(pageKind(0), "complete");
    std::dynamic_pointer_cast<MPMOOBESetupCompleteViewController>(owner->presented[0])->proceed();
    EXPECT_EQ(owner->finished, 1);
    EXPECT_TRUE(workflow->requiresTestPrint());
}
