// One learn-how-to-print banner on screen: where it goes, what it says,
// and what its two buttons tell the delegate.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <unistd.h>

#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/LayoutConstraint.h"
#include "supplies/MPNotificationBannerController.h"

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
    std::shared_ptr<platform::View> placeholder = platform::makeView<platform::View>(platform::Rect { 0, 0, 320, 480 });
    int positioned { 0 };
};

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
    };
    const Case cases[] = {
        { 0, "cLearnHowToPrint_Message" },
        { 1, "cLearnHowToPrintDocuments_Message" },
        { 2, std::nullopt },
        { -1, std::nullopt },
    };
    for (const auto& c : cases) {
        auto banner = MPNotificationBannerController::notificationBannerControllerWithKindType(c.kind);
        ASSERT_EQ(static_cast<bool>(banner), c.messageKey.has_value()) << c.kind;
        if (banner) {
            EXPECT_EQ(banner->info().kindType, c.kind);
            EXPECT_EQ(banner->info().messageKey, *c.messageKey);
        }
    }
}

TEST_F(BannerTest, ShowsOverTheTopOfThePlaceholderAndGoesAgain)
{
    Host host;
    auto banner = MPNotificationBannerController::notificationBannerControllerWithKindType(1);
    bool shown = false;
    banner->showInViewController(host, [&] { shown = true; });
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

    bool hidden = false;
    banner->hideWithCompletion([&] { hidden = true; });
    EXPECT_TRUE(hidden);
    EXPECT_EQ(view->superview(), nullptr);
}

TEST_F(BannerTest, CloseAndIKnowTellTheDelegateAndIKnowIsRemembered)
{
    struct Case {
        bool tapKnow;
        bool knowledge;
        bool learnedAfter;
    };
    for (const auto& c : { Case { false, false, false }, Case { true, true, true } }) {
        platform::UserDefaults::resetStandardUserDefaults();
        Host host;
        auto listener = std::make_shared<Listener>();
        auto banner = MPNotificationBannerController::notificationBannerControllerWithKindType(0);
        banner->setDelegate(listener);
        banner->showInViewController(host, nullptr);
        const auto& overlay = banner->bannerViewController();
        auto button = c.tapKnow ? overlay->knowButton() : overlay->closeButton();
        EXPECT_EQ(button->tag(), c.tapKnow ? 3107 : 1703);
        button->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        EXPECT_EQ(listener->told, std::vector<bool> { c.knowledge });
        EXPECT_EQ(!MPNotificationBannerController::shouldBannerTypeLearned(0), c.learnedAfter);
        EXPECT_EQ(banner->bannerViewController()->view()->superview(), host.placeholder.get()) << "the delegate hides it";
    }
}

} // namespace notification_banner_test
