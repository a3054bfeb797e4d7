// The privacy settings driven through a real window: choosing a usage
// tracking row, the links of the footer and the first visit.

#include <filesystem>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "app/agreements/MPAgreementsTableViewController.h"
#include "app/agreements/MPFLPrivacySettingsTableViewController.h"
#include "app/agreements/MPPrivacySettingsTableViewController.h"
#include "app/agreements/MPUsageTrackingTableViewSection.h"
#include "app/analytics/MPGANEnvironment.h"
#include "app/shell/MPFirstLaunchController.h"
#include "app/shell/MPMainViewController.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/ApplicationDelegate.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/Window.h"

namespace privacy_settings_test {

// Drives the settings screen mostly by touches at window coordinates and checks the stored choice,
// the ticks on the rows and the analytics hits caught by a transport the fixture installs. SetUp
// puts the main controller in a window; open() pushes a screen onto it, and the tap helpers lay
// the window out again after each touch. The choice lives in the shared user defaults and outlives
// a screen, so a test can pop one screen, push another and see what was kept.
class Delegate : public platform::ApplicationDelegate, public MPMainViewControllerOwner {
public:
    std::shared_ptr<platform::Object> root;
    std::shared_ptr<platform::Object> mainViewController() const override { return root; }
};

class PrivacySettings : public ::testing::Test {
protected:
    // The transport goes in before the window is shown, so hits sent while a screen appears are
    // caught too. The delegate gets its root before the application gets the delegate, so it never
    // answers with an empty controller.
    void SetUp() override
    {
        // Not the first launch: the root controller shows home, not the set-up.
        platform::UserDefaults::standardUserDefaults()->setBool(false, kMPShouldPresentFirstLaunchScreensKey);
        // The callback captures the fixture and takes the mutex, because privacyScreenHits() may
        // read the list while a hit arrives on another thread.
        MPGANClient::sharedInstance()->setTransport([this](const MPGANHit& hit) {
            std::lock_guard lock(mutex);
            hits.push_back(hit);
        });
        delegate->root = main;
        platform::Application::sharedApplication()->setDelegate(delegate);
        window->setRootViewController(main);
        window->makeKeyAndVisible();
    }

    // The client, the tracking environment and the application are shared objects that outlive the
    // fixture. Without this the transport would keep a dangling pointer to it, and a test that
    // allowed tracking would leave it on for the next one.
    void TearDown() override
    {
        MPGANClient::sharedInstance()->setTransport(nullptr);
        MPGANEnvironment::environment().enableGATracking(false);
        window->setHidden(true);
        platform::Application::sharedApplication()->setDelegate(nullptr);
    }

    // The layout pass gives the rows and links their frames; the tap helpers compute their points
    // from these. Each call makes a new screen, so a second call stands for a later visit.
    std::shared_ptr<MPPrivacySettingsTableViewController> open()
    {
        auto screen = std::make_shared<MPPrivacySettingsTableViewController>();
        main->pushController(screen, false);
        window->layoutIfNeeded();
        return screen;
    }

    // Takes the row's rectangle in table coordinates, aims 40 points in from its left edge and
    // halfway down, and converts to window coordinates (the null target). A row at y 100 with
    // height 44 is touched at y 122 of the table. The row must be in view, and it is counted
    // within section 0.
    void tapRow(MPPrivacySettingsTableViewController& screen, int row)
    {
        auto table = screen.tableView();
        auto rect = table->rectForRow(platform::IndexPath::forRow(row, 0));
        window->tap(table->convertPointTo({ rect.origin.x + 40, rect.origin.y + rect.size.height / 2 }, nullptr), time += 1);
        window->layoutIfNeeded();
    }

    // Works from the view's own bounds: a 100 by 20 view with origin 0, 0 is touched at 50, 10.
    // The touch goes through the window, so the view must be scrolled into sight first.
    void tapCentreOf(const platform::View& view)
    {
        auto b = view.bounds();
        window->tap(view.convertPointTo({ b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2 }, nullptr), time += 1);
        window->layoutIfNeeded();
    }

    // Which of the two usage rows shows the tick.
    std::vector<bool> ticks(MPPrivacySettingsTableViewController& screen)
    {
        std::vector<bool> out;
        // Reads the cells held by the first section, in row order; a cell without an accessory
        // view counts as unticked.
        for (const auto& cell : screen.sections().front()->cells())
            out.push_back(static_cast<bool>(cell->accessoryView()));
        return out;
    }

    // Counts under the lock. The key is looked for before it is read, so hits that lack it are
    // passed over.
    std::size_t privacyScreenHits()
    {
        std::lock_guard lock(mutex);
        std::size_t count = 0;
        for (const auto& hit : hits)
            if (hit.count("&cd") && hit.at("&cd") == "/privacy-settings")
                ++count;
        return count;
    }

    platform::Value stored() { return platform::UserDefaults::standardUserDefaults()->objectForKey("MPGANEnable"); }
    // Anything but a boolean gives an empty optional, so a missing choice cannot pass for a stored
    // "no".
    std::optional<bool> storedChoice()
    {
        auto value = stored();
        return value.isBoolean() ? std::optional<bool>(value.boolValue()) : std::nullopt;
    }

    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    std::shared_ptr<MPMainViewController> main = std::make_shared<MPMainViewController>();
    std::shared_ptr<platform::Window> window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
    std::mutex mutex;
    std::vector<MPGANHit> hits;
    // Shared by both tap helpers and raised by 1 before each touch, so the first touch is at 1 and
    // later ones never repeat a time.
    double time { 0 };
    platform::testing::TemporaryContainer m_container;
};

TEST_F(PrivacySettings, AFirstVisitLeavesAnalyticsOffUntilTheUserChooses)
{
    auto screen = open();
    EXPECT_TRUE(stored().isNull()) << "opening the screen is no choice";
    EXPECT_FALSE(MPGANEnvironment::environment().isTrackingEnabled());
    // Two unticked rows are distinct from a stored refusal, which would give false, true.
    EXPECT_EQ(ticks(*screen), (std::vector<bool> { false, false }));
    EXPECT_EQ(privacyScreenHits(), 0u);
}

TEST_F(PrivacySettings, ChoosingARowStoresTheChoiceAndMovesTheTick)
{
    auto screen = open();
    tapRow(*screen, 0);
    EXPECT_EQ(storedChoice(), std::optional<bool>(true));
    EXPECT_EQ(ticks(*screen), (std::vector<bool> { true, false }));

    tapRow(*screen, 1);
    EXPECT_EQ(storedChoice(), std::optional<bool>(false));
    EXPECT_EQ(ticks(*screen), (std::vector<bool> { false, true }));

    // Later visits are recorded only while the user allows it.
    main->popToRootControllerAnimated(false);
    // This visit opens with "no" stored, so it adds no hit. Choosing row 0 on it does not count it
    // afterwards either; only the next open() does, hence exactly 1 at the end.
    auto again = open();
    EXPECT_EQ(privacyScreenHits(), 0u);
    EXPECT_EQ(ticks(*again), (std::vector<bool> { false, true }));
    tapRow(*again, 0);
    main->popToRootControllerAnimated(false);
    open();
    EXPECT_EQ(privacyScreenHits(), 1u);
}

TEST_F(PrivacySettings, TheLearnMoreLinkShowsOneScreenAndThePrivacyLinkGoesToTheBrowser)
{
    auto screen = open();
    // The links sit in the footer below the rows, so the table is scrolled before a touch is aimed
    // at them.
    screen->tableView()->scrollToRow(platform::IndexPath::forRow(1, 0), platform::TableViewScrollPosition::Top, false);
    window->layoutIfNeeded();
    tapCentreOf(*screen->learnMoreLink());
    ASSERT_TRUE(screen->hasLearnMoreStatementController());
    // A copy of the shared pointer, which keeps the learn-more screen alive for the comparison and
    // through dismiss(), after which the settings screen no longer holds it.
    auto first = screen->learnMoreStatementController();
    screen->linkLabel(*screen->learnMoreLink(), *platform::URL::parse("about:learnMore"));
    EXPECT_EQ(screen->learnMoreStatementController(), first) << "a second tap shows no second screen";

    first->dismiss();
    EXPECT_FALSE(screen->hasLearnMoreStatementController());

    // The application object is shared and its list may already hold entries, so the test compares
    // with the earlier size instead of expecting 1.
    auto before = platform::Application::sharedApplication()->openedURLs().size();
    tapCentreOf(*screen->privacyLink());
    auto opened = platform::Application::sharedApplication()->openedURLs();
    ASSERT_EQ(opened.size(), before + 1);
    EXPECT_EQ(opened.back(), MPAgreementsLinks::privacyStatementURL().absoluteString());
}

TEST_F(PrivacySettings, OnAShortTableTheLinksSitAtTheBottom)
{
    auto screen = open();
    auto table = screen->tableView();
    window->layoutIfNeeded();
    auto footer = screen->footerView()->frame();
    // The footer's lower edge must meet the table's height within a point: in a table 500 high, a
    // footer of 120 has to start at about 380.
    EXPECT_NEAR(footer.origin.y + footer.size.height, table->bounds().size.height, 1.0);
    // The link's frame is relative to its own parent, so it is converted to table coordinates
    // before being compared with the table's height.
    auto link = screen->learnMoreLink()->convertRectTo(screen->learnMoreLink()->bounds(), table.get());
    EXPECT_GT(link.origin.y, table->bounds().size.height / 2);
}

TEST_F(PrivacySettings, TheBuilderStylesTheTableAndItsCells)
{
    auto screen = open();
    auto& table = *screen->tableView();
    ASSERT_TRUE(table.backgroundColor());
    EXPECT_NEAR(table.backgroundColor()->red(), 0.96, 1e-9);
    const auto cell = screen->cellForRow(table, platform::IndexPath::forRow(0, 0));
    // The component is scaled back to 0 to 255, so the expected 76 stands for about 0.298.
    EXPECT_NEAR(cell->textLabel().textColor().red() * 255, 76, 1e-6);
    // The section asks its style helper for 15; 17 is the size on the cell the screen finally
    // hands to the table.
    EXPECT_DOUBLE_EQ(cell->textLabel().font().pointSize(), 17.0);

    auto firstLaunch = std::make_shared<MPFLPrivacySettingsTableViewController>();
    main->pushController(firstLaunch, false);
    window->layoutIfNeeded();
    EXPECT_EQ(firstLaunch->tableView()->backgroundColor(), platform::Color::whiteColor());
}

TEST_F(PrivacySettings, TheFirstLaunchVariantEndsWithDone)
{
    struct Listener : IMPFLPrivacySettingsTableViewControllerDelegate {
        int finished { 0 };
        void privacySettingsTableViewControllerDidFinish(MPFLPrivacySettingsTableViewController&) override { ++finished; }
    };
    auto listener = std::make_shared<Listener>();
    auto screen = std::make_shared<MPFLPrivacySettingsTableViewController>();
    // The test keeps its own reference to the listener to read the count after the tap.
    screen->setDelegate(listener);
    main->pushController(screen, false);
    window->layoutIfNeeded();
    ASSERT_TRUE(screen->tableView()->tableHeaderView());
    screen->tableView()->scrollToRow(platform::IndexPath::forRow(1, 0), platform::TableViewScrollPosition::Top, false);
    window->layoutIfNeeded();
    tapCentreOf(*screen->doneButton());
    EXPECT_EQ(listener->finished, 1);
    // Done ends the visit without counting as a choice, so nothing may have been stored.
    EXPECT_TRUE(stored().isNull());
}

} // namespace privacy_settings_test
