// One learn-how-to-print banner on screen: where it goes, what it says,
// and what its buttons and message tell the delegate.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <unistd.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/LayoutConstraint.h"
#include "printui/settings/testing/HitRecorder.h"
#include "supplies/MPNotificationBannerController.h"
#include "supplies/MPNotificationOverlayViewController.h"
#include "supplies/MPNotificationHelpSeam.h"

namespace notification_banner_test {

// A host whose placeholder is a plain view; it pins the banner 20 points down.
class Host final : public IMPBannerViewController {
public:
    std::shared_ptr<platform::View> bannerPlaceholderView() override { return placeholder; }
    void addPositionConstraintsForView(const std::shared_ptr<platform::View>& view) override
    {
        ++positioned;
        platform::LayoutConstraint::activate({ platform::LayoutConstraint::make(view, platform::LayoutAttribute::Top,
            platform::LayoutRelation::Equal, placeholder, platform::LayoutAttribute::Top, 1, 20) });
    }
    // The layout checks measure against this size: the banner has to come out 320 wide, 20 points
    // below the top.
    std::shared_ptr<platform::View> placeholder = platform::makeView<platform::View>(platform::Rect { 0, 0, 320, 480 });
    int positioned { 0 };
};

// Records the answers in order and never hides the banner, which lets a test see that a tap alone
// leaves it in its placeholder.
class Listener final : public IMPNotificationBannerControllerDelegate {
public:
    void notificationBannerWantsToClose(MPNotificationBannerController&, bool knowledge) override { told.push_back(knowledge); }
    std::vector<bool> told;
};

class BannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
    }
    void TearDown() override
    {
    }
    platform::testing::TemporaryContainer m_container;
};

TEST_F(BannerTest, OnlyTheLearnHowToPrintKindsHaveABanner)
{
    struct Case {
        long kind;
        std::optional<std::string> messageKey;
        std::string helpPage;
    };
    // Kinds other than 0 and 1 give a null controller, negative ones included. A missing message
    // key stands for "no banner expected".
    const Case cases[] = {
        { 0, "cLearnHowToPrint_Message", "?DeviceName$PrintFromYourMobileDevice" },
        { 1, "cLearnHowToPrintDocuments_Message", "PrintDocumentsUsingQuillmere" },
        { 2, std::nullopt, "" },
        { -1, std::nullopt, "" },
    };
    for (const auto& c : cases) {
        auto banner = MPNotificationBannerController::notificationBannerControllerWithKindType(c.kind);
        // An assertion and not an expectation: a banner for a kind without a message key must end
        // the test here, before the empty key is dereferenced below.
        ASSERT_EQ(static_cast<bool>(banner), c.messageKey.has_value()) << c.kind;
        if (banner) {
            EXPECT_EQ(banner->info().kind, c.kind);
            // The record carries the text already localized, not its key.
            EXPECT_EQ(banner->info().message, platform::localized(*c.messageKey));
            EXPECT_EQ(banner->info().type, 4) << "learn-how-to-print banners are information";
            EXPECT_EQ(banner->info().identifier, c.helpPage);
        }
    }
}

// The banner's picture by its severity: the banners' own information
// picture, not the state list's.
TEST_F(BannerTest, ThePictureFollowsTheSeverity)
{
    // Severities 2 and 3 share the warning picture. Numbers outside 1 to 4, such as 0 and 9, fall
    // back to the information picture.
    const std::pair<long, const char*> cases[] = { { 1, "Icon_Error" }, { 2, "Icon_Warning" }, { 3, "Icon_Warning" },
        { 4, "Banner-Icon-Info" }, { 0, "Banner-Icon-Info" }, { 9, "Banner-Icon-Info" } };
    for (const auto& [type, name] : cases) {
        auto overlay = std::make_shared<MPNotificationOverlayViewController>(MPBannerInfo::bannerInfoWithType(type, "Message", "Page"));
        EXPECT_EQ(overlay->severityIconName(), name) << type;
        // The name alone proves little; this also requires that a picture was found for it.
        EXPECT_TRUE(overlay->severityIcon()->image()) << type;
    }
}

TEST_F(BannerTest, ShowsOverTheTopOfThePlaceholderAndGoesAgain)
{
    Host host;
    auto banner = MPNotificationBannerController::notificationBannerControllerWithKindType(1);
    bool shown = false;
    banner->showInViewController(host, [&] { shown = true; });
    // Checked right after the call with no turn of the run loop, so the fade and its completion
    // are expected to finish inside showInViewController() here. The same holds for hiding further
    // down.
    EXPECT_TRUE(shown);
    auto view = banner->bannerViewController()->view();
    ASSERT_EQ(view->superview(), host.placeholder.get());
    EXPECT_EQ(host.positioned, 1);
    host.placeholder->layoutIfNeeded();
    EXPECT_EQ(view->frame().origin.y, 20);
    EXPECT_EQ(view->frame().size.width, 320);
    EXPECT_GT(view->frame().size.height, 0);
    EXPECT_EQ(view->alpha(), 1);
    EXPECT_EQ(banner->bannerViewController()->messageLabel()->text(), "Learn how to print documents.");
    const auto icon = banner->bannerViewController()->severityIcon()->frame();
    EXPECT_TRUE(banner->bannerViewController()->severityIcon()->image()) << "the information picture";
    EXPECT_LE(icon.maxX(), banner->bannerViewController()->messageLabel()->frame().minX()) << "the picture before the message";
    // Half a point of difference is let through, as much as rounding to whole points can cost: 11
    // points left over put the picture at 5.5, rounded to 6.
    EXPECT_NEAR(icon.midY(), view->bounds().size.height / 2, 0.5);

    bool hidden = false;
    banner->hideWithCompletion([&] { hidden = true; });
    EXPECT_TRUE(hidden);
    // The test still holds the view, so it can be asked for its superview after the removal.
    EXPECT_EQ(view->superview(), nullptr);
}

// Close leaves the kind unlearned and sends its event; "I know" and a tap
// on the message count it learned; the message also opens the banner's
// help page over the application. Hiding is the delegate's.
TEST_F(BannerTest, EachButtonTellsTheDelegateAndTheMessageOpensHelp)
{
    struct Case {
        const char* what;
        int tag;
        bool knowledge;
        const char* helpPage; // none: no page opens
        std::vector<std::string> events;
    };
    // The tag picks one of the overlay's three buttons. An event reads as category, action, label
    // and value with slashes between them; the label of the close event is empty because none is
    // passed, hence the two slashes before 0.
    const Case cases[] = {
        { "close", 1703, false, nullptr, { "How-to-print/Close-button//0" } },
        { "I know", MPNotificationOverlayViewController::kKnowButtonTag, true, nullptr, {} },
        { "message", 3107, true, "?DeviceName$PrintFromYourMobileDevice", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::UserDefaults::resetStandardUserDefaults();
        std::vector<std::string> pages;
        // Takes the place of the function that opens help pages and notes the identifiers. It
        // refers to `pages`, which lives for one pass of the loop only, so it is taken out again
        // at the end of the pass.
        MPNotificationHelpSeam::showDocument() = [&](const std::string& identifier, MPNotificationHelpSeam::DocumentPresentation how,
                                                      platform::ViewController&, std::function<void()>) {
            EXPECT_EQ(how, MPNotificationHelpSeam::DocumentPresentation::Modal);
            pages.push_back(identifier);
        };
        // Has to exist before the button is pressed in order to see the event.
        printui_settings_testing::HitRecorder hits;
        Host host;
        // The controller keeps its delegate weakly, so the test must hold the listener itself or
        // nothing would be told.
        auto listener = std::make_shared<Listener>();
        auto banner = MPNotificationBannerController::notificationBannerControllerWithKindType(0);
        banner->setDelegate(listener);
        banner->showInViewController(host, nullptr);
        const auto& overlay = banner->bannerViewController();
        std::shared_ptr<platform::Button> button;
        // Searching by tag rather than naming the button also checks that the tag sits on one of
        // the three; if it does not, `button` stays null and the assertion below stops the test.
        for (const auto& candidate : { overlay->closeButton(), overlay->knowButton(), overlay->contentButton() })
            if (candidate->tag() == c.tag)
                button = candidate;
        ASSERT_TRUE(button);
        button->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        EXPECT_EQ(listener->told, std::vector<bool> { c.knowledge });
        // shouldBannerTypeLearned() is true while the kind is unlearned, hence the negation: after
        // "close" it is still true, after the other two it is false.
        EXPECT_EQ(!MPNotificationBannerController::shouldBannerTypeLearned(0), c.knowledge);
        EXPECT_EQ(pages, c.helpPage ? std::vector<std::string> { c.helpPage } : std::vector<std::string> {});
        // The event may be recorded some time after the tap, so it is waited for. Where none is
        // expected there is nothing to wait for, and the list is compared at once.
        if (!c.events.empty())
            EXPECT_TRUE(platform::testing::spinUntil([&] { return !hits.events("How-to-print").empty(); }));
        EXPECT_EQ(hits.events("How-to-print"), c.events);
        EXPECT_TRUE(hits.allCarryTheUserIdentifier());
        EXPECT_EQ(banner->bannerViewController()->view()->superview(), host.placeholder.get()) << "the delegate hides it";
        MPNotificationHelpSeam::showDocument() = nullptr;
    }
}

} // namespace notification_banner_test
