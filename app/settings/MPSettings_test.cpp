// The application settings list and screen, driven through a real window
// with the root controller of the shell.

#include <filesystem>
#include <algorithm>
#include <mutex>

#include <gtest/gtest.h>

#include "app/agreements/MPPrivacySettingsTableViewController.h"
#include "app/analytics/MPGANEnvironment.h"
#include "app/settings/MPApplicationSettingsViewController.h"
#include "app/home/MPSettingsListEntries.h"
#include "app/settings/MPSettingsSeams.h"
#include "app/settings/MPSettingsSharingSection.h"
#include "app/settings/MPSettingsTableViewController.h"
#include "app/shell/MPFirstLaunchController.h"
#include "app/shell/MPMainViewController.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/ApplicationDelegate.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/Window.h"
#include "ui/MPNavigationController.h"
#include "ui/testing/UITestImages.h"

namespace settings_test {

// Holds the root as a plain object. The fixture sets it to its own main controller before
// installing the delegate, so code that asks the application delegate for the main controller gets
// the very one the window shows.
class Delegate : public platform::ApplicationDelegate, public MPMainViewControllerOwner {
public:
    std::shared_ptr<platform::Object> root;
    std::shared_ptr<platform::Object> mainViewController() const override { return root; }
};

// An entry of a neighbour: its state and its screen.
class Entry : public MPContentSource {
public:
    // The state is fixed at construction, so a test that needs another state puts a new entry in
    // the fixture's member before it makes a list.
    Entry(std::string title, unsigned state)
        : m_title(std::move(title))
        , m_state(state)
    {
    }
    std::optional<std::string> title() const override { return m_title; }
    unsigned interactionState() const override { return m_state; }
    // Builds the screen on the first request and then returns the same one. Tests use this: a null
    // screen means nothing has asked the entry for its content yet.
    platform::ViewControllerRef contentViewController() override
    {
        if (!screen)
            screen = std::make_shared<platform::ViewController>();
        return screen;
    }
    platform::ViewControllerRef screen;

private:
    std::string m_title;
    unsigned m_state;
};

// The e-mail printing section: takes "wexmoor://wendra" URLs.
class EmailSection : public MPTableViewSection, public MPURLHandler {
public:
    int updates { 0 };
    void update() override { ++updates; }
    // Only the host is compared, not the scheme. A URL without a host gives an empty optional,
    // which never equals "wendra", so it is turned down.
    bool canHandleURL(const platform::URL& url) override { return url.host() == std::optional<std::string>("wendra"); }
    bool handleURL(const platform::URL& url) override { return canHandleURL(url); }
};

// The accounts section: takes "wexmoor://accounts" (never asked).
class AccountsSection : public MPTableViewSection, public MPURLHandler {
public:
    int updates { 0 };
    void update() override { ++updates; }
    // Accepts every URL, so a screen that includes this section and consults it always answers
    // yes, whatever the host is.
    bool canHandleURL(const platform::URL&) override { return true; }
    bool handleURL(const platform::URL&) override { return true; }
};

// Shared set-up for the list and the screen. The makers installed in SetUp capture the fixture and
// read its members only when called, so a test can swap an entry or a section and the next list or
// screen made picks it up. Because those makers and the analytics transport live outside the
// fixture, TearDown has to clear them.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Not the first launch: the root controller shows home, not the set-up.
        platform::UserDefaults::standardUserDefaults()->setBool(false, kMPShouldPresentFirstLaunchScreensKey);
        // Collects each hit in memory. The lock pairs with the one in screenViews, so recording
        // and counting never touch the vector at the same time.
        MPGANClient::sharedInstance()->setTransport([this](const MPGANHit& hit) {
            std::lock_guard lock(mutex);
            hits.push_back(hit);
        });
        MPGANEnvironment::environment().enableGATracking(true);
        // The root is filled in before the delegate is installed and before the window loads the
        // controller, so nothing can ask the delegate for a root that is still null.
        delegate->root = main;
        platform::Application::sharedApplication()->setDelegate(delegate);
        window->setRootViewController(main);
        window->makeKeyAndVisible();
        // Returns the member's value at call time, not a copy taken here. Assigning a new entry to
        // the member later is enough; the maker need not be set again.
        MPSettingsSeams::sharePrinterEntryMaker() = [this] { return sharePrinter; };
        MPSettingsSeams::tourEntryMaker() = [this] { return tour; };
        MPSettingsSeams::resourceHubEntryMaker() = [this] { return resourceHub; };
        MPSettingsSeams::aboutEntryMaker() = [this] { return about; };
        MPSettingsSeams::accountSectionMaker() = [this] { return accounts; };
        MPSettingsSeams::emailPrintingSectionMaker() = [this] { return email; };
    }

    void TearDown() override
    {
        // The makers are process-wide and hold a pointer to this fixture. Left in place, they
        // would reach into a destroyed object when a later test builds a list or a screen.
        MPSettingsSeams::sharePrinterEntryMaker() = nullptr;
        MPSettingsSeams::tourEntryMaker() = nullptr;
        MPSettingsSeams::resourceHubEntryMaker() = nullptr;
        MPSettingsSeams::aboutEntryMaker() = nullptr;
        MPSettingsSeams::accountSectionMaker() = nullptr;
        MPSettingsSeams::emailPrintingSectionMaker() = nullptr;
        // Tracking goes off before the transport is taken away, so no hit is produced in between
        // with the collector already gone.
        MPGANEnvironment::environment().enableGATracking(false);
        MPGANClient::sharedInstance()->setTransport(nullptr);
        // Drops the idiom that the tablet and phone cases set; otherwise it would carry over into
        // the next test.
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
        window->setHidden(true);
        platform::Application::sharedApplication()->setDelegate(nullptr);
    }

    // Taps a row the way a finger would: takes the row's rectangle in the table, picks a point 60
    // in from the left and halfway down, and converts it to window coordinates. For a 42-point row
    // that is 21 points below its top. The layout pass afterwards lets the caller check the result
    // straight away.
    void tapRow(platform::TableViewController& table, int row, int section = 0)
    {
        auto view = table.tableView();
        auto rect = view->rectForRow(platform::IndexPath::forRow(row, section));
        // The clock moves on by one for every tap, starting at 1, so two taps in the same test
        // never carry the same time.
        window->tap(view->convertPointTo({ rect.origin.x + 60, rect.origin.y + rect.size.height / 2 }, nullptr), time += 1);
        window->layoutIfNeeded();
    }

    // Pushes without animation and lays out at once, because tapRow needs the final row rectangles
    // as soon as this returns.
    std::shared_ptr<MPSettingsTableViewController> showList()
    {
        auto list = std::make_shared<MPSettingsTableViewController>();
        main->pushController(list, false);
        window->layoutIfNeeded();
        return list;
    }

    // Counts the recorded hits whose "&cd" value is the given screen name. The key is looked for
    // first because at() throws on a hit that lacks it.
    std::size_t screenViews(const std::string& name)
    {
        std::lock_guard lock(mutex);
        return static_cast<std::size_t>(std::count_if(hits.begin(), hits.end(),
            [&](const MPGANHit& hit) { return hit.count("&cd") && hit.at("&cd") == name; }));
    }

    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    std::shared_ptr<MPMainViewController> main = std::make_shared<MPMainViewController>();
    std::shared_ptr<platform::Window> window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
    // The entries start out usable; a test that needs another state replaces the pointer before it
    // makes its list.
    std::shared_ptr<Entry> sharePrinter = std::make_shared<Entry>("Share printer", MPContentInteractionStateUsable);
    std::shared_ptr<Entry> tour = std::make_shared<Entry>("Tour", MPContentInteractionStateUsable);
    std::shared_ptr<Entry> resourceHub = std::make_shared<Entry>("Resources", MPContentInteractionStateUsable);
    std::shared_ptr<Entry> about = std::make_shared<Entry>("About", MPContentInteractionStateUsable);
    std::shared_ptr<AccountsSection> accounts = std::make_shared<AccountsSection>();
    std::shared_ptr<EmailSection> email = std::make_shared<EmailSection>();
    std::mutex mutex;
    // Guarded by the mutex above; read it through screenViews rather than directly.
    std::vector<MPGANHit> hits;
    double time { 0 };
    platform::testing::TemporaryContainer m_container;
};

// Checks that the row count and the popover height agree. An entry in state 1 is left out, while
// states 0 and 2 keep their row. With seven entries in full, hiding one leaves 6 rows and 252
// points, and hiding both leaves 5 rows and 210 points.
TEST_F(Settings, TheListHeightFollowsTheEntriesThatAreShown)
{
    struct Case {
        unsigned shareState;
        unsigned tourState;
        std::size_t rows;
    };
    for (const Case& c : { Case { 0, 0, 7 }, Case { 1, 0, 6 }, Case { 1, 1, 5 }, Case { 2, 0, 7 } }) {
        sharePrinter = std::make_shared<Entry>("Share printer", c.shareState);
        tour = std::make_shared<Entry>("Tour", c.tourState);
        // A new list for each case, made after the entries are swapped, so that it is built from
        // this case's entries.
        auto list = std::make_shared<MPSettingsTableViewController>();
        EXPECT_EQ(list->availableSettings().size(), c.rows);
        auto size = list->computePreferredContentSize();
        EXPECT_EQ(size.height, 42.0 * static_cast<double>(c.rows));
        EXPECT_GT(size.width, 60.0);
    }
    // The loop's last case is still in the fixture: share printer in state 2 and tour in state 0.
    // All seven rows remain, and 7 times 42 is 294.
    EXPECT_EQ(std::make_shared<MPSettingsTableViewController>()->computePreferredContentSize().height, 294.0);
}

TEST_F(Settings, ADisabledEntryIgnoresTapsAndChoosingAnEntryClosesTheListFirst)
{
    // Notes, at the moment it is told, whether the main controller already presents something. A
    // recorded false therefore proves that the list finished before the entry's screen went up.
    struct Listener : MPSettingsTableViewControllerDelegate {
        std::shared_ptr<MPMainViewController> main;
        std::vector<bool> presentedWhenTold;
        void settingsControllerDidFinish(platform::ViewController&) override
        {
            presentedWhenTold.push_back(main->presentedViewController() != nullptr);
        }
    };
    sharePrinter = std::make_shared<Entry>("Share printer", MPContentInteractionStateDisabled);
    // The list holds its delegate weakly, so this local pointer is what keeps the listener alive
    // during the taps.
    auto listener = std::make_shared<Listener>();
    listener->main = main;
    auto list = showList();
    list->setDelegate(listener);
    tapRow(*list, 1); // the disabled share-printer entry
    EXPECT_TRUE(listener->presentedWhenTold.empty());
    EXPECT_EQ(main->presentedViewController(), nullptr);

    tapRow(*list, 2); // the tour
    // Exactly one element is expected, so this also shows that the earlier tap on the disabled row
    // was never reported.
    ASSERT_EQ(listener->presentedWhenTold, (std::vector<bool> { false })) << "told before the screen is presented";
    ASSERT_TRUE(tour->screen);
    EXPECT_TRUE(tour->screen->navigationController()) << "presented in a navigation controller";
    EXPECT_EQ(tour->screen->navigationController()->modalPresentationStyle(), platform::ModalPresentationStyle::FormSheet);
}

// Asks the help entry directly, without a list or a window. The source is made after the idiom is
// set, so each case sees its own device kind.
TEST_F(Settings, TheHelpEntryIsFullScreenOnATablet)
{
    struct Case {
        platform::UserInterfaceIdiom idiom;
        int style;
    };
    for (const Case& c : { Case { platform::UserInterfaceIdiom::Pad, MPContentPresentationStyleFullScreen },
             Case { platform::UserInterfaceIdiom::Phone, MPContentPresentationStyleFormSheet } }) {
        platform::Device::currentDevice()->setUserInterfaceIdiom(c.idiom);
        EXPECT_EQ(MPHelpContentSource().presentationStyle(), c.style);
    }
}

TEST_F(Settings, AnEntrysBarIsTheModalOneOnATablet)
{
    ui_testing::TestImages images;
    // The two pictures differ in width only, which lets the test tell from the bar's width which
    // one was used: 5 on a tablet, 6 on a phone.
    images.add("Nav-Modal", 5, 44);
    images.add("NavBar-Basic", 6, 44);
    struct Case {
        platform::UserInterfaceIdiom idiom;
        double pictureWidth;
    };
    for (const Case& c : { Case { platform::UserInterfaceIdiom::Pad, 5 }, Case { platform::UserInterfaceIdiom::Phone, 6 } }) {
        platform::Device::currentDevice()->setUserInterfaceIdiom(c.idiom);
        // Forgets the previous round's screen, so the entry builds a new one. Otherwise the phone
        // round could look at the navigation controller left over from the tablet round.
        tour->screen = nullptr;
        auto list = showList();
        // The index counts the available entries, and with all of them usable the tour comes
        // third.
        list->presentSettingAtIndex(2, false); // the tour
        ASSERT_TRUE(tour->screen && tour->screen->navigationController());
        const auto& picture = tour->screen->navigationController()->navigationBar().backgroundImage();
        ASSERT_TRUE(picture);
        EXPECT_DOUBLE_EQ(picture->size().width, c.pictureWidth);
        // Puts the main controller back to its root with nothing presented, so the second round
        // can push and present again.
        main->dismissViewController(false);
        main->popToRootControllerAnimated(false);
        window->layoutIfNeeded();
    }
}

TEST_F(Settings, TheShakeSwitchStoresItsValueAtOnce)
{
    auto screen = std::make_shared<MPApplicationSettingsViewController>();
    auto navigation = std::make_shared<MPNavigationController>(screen);
    main->showModalController(navigation, false, {});
    window->layoutIfNeeded();
    // The sharing section is the last one on the screen. The cast fails, and the test stops, if
    // that order changes.
    auto sharing = std::dynamic_pointer_cast<MPSettingsSharingSection>(screen->sections().back());
    ASSERT_TRUE(sharing);
    EXPECT_FALSE(sharing->shakeSwitcher()->isOn()) << "a missing key reads NO";
    sharing->shakeSwitcher()->setOn(true, false);
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults()->objectForKey(kMPShakeToSendFeedbackIsEnabledKey).boolValue());
    sharing->shakeSwitcher()->setOn(false, false);
    auto stored = platform::UserDefaults::standardUserDefaults()->objectForKey(kMPShakeToSendFeedbackIsEnabledKey);
    // Checks that a boolean really is stored. Reading the value alone would not do, since a
    // missing key also shows the switch as off.
    ASSERT_TRUE(stored.isBoolean());
    EXPECT_FALSE(stored.boolValue());
    platform::UserDefaults::resetStandardUserDefaults(); // read back from the file
    // A section made after the reset takes its switch from the reloaded defaults; a leftover true
    // from the first change would show here as on.
    auto again = MPSettingsSharingSection::create();
    EXPECT_FALSE(again->shakeSwitcher()->isOn());
}

TEST_F(Settings, ThePrivacyRowOpensANewScreenEachTimeAndReturningRecordsTheScreenAgain)
{
    auto screen = std::make_shared<MPApplicationSettingsViewController>();
    auto navigation = std::make_shared<MPNavigationController>(screen);
    main->showModalController(navigation, false, {});
    window->layoutIfNeeded();
    // The sections are updated once for the first appearance. The count must stay at 1 after the
    // return below, while the screen views go from 1 to 2.
    EXPECT_EQ(accounts->updates, 1);
    EXPECT_EQ(screenViews("/app-settings"), 1u);
    // The sharing section is found from the end, so sections added before it do not upset the row
    // taps.
    int sharingIndex = static_cast<int>(screen->sections().size()) - 1;

    tapRow(*screen, 2, sharingIndex);
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    auto first = navigation->viewControllers().back();
    EXPECT_TRUE(std::dynamic_pointer_cast<MPPrivacySettingsTableViewController>(first));
    // Popping without animation and then laying out makes the return complete before the counts
    // are read.
    navigation->popViewController(false);
    window->layoutIfNeeded();
    EXPECT_EQ(accounts->updates, 1) << "coming back does not update the sections";
    EXPECT_EQ(screenViews("/app-settings"), 2u);

    tapRow(*screen, 2, sharingIndex);
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    // The first screen is still held by the local pointer, so its address cannot be reused and a
    // different pointer really means a different object.
    EXPECT_NE(navigation->viewControllers().back(), first) << "a new screen per choice";

    tapRow(*screen, 0, sharingIndex); // the shake row opens nothing
}

TEST_F(Settings, URLsGoToTheEmailPrintingSectionAlone)
{
    auto screen = std::make_shared<MPApplicationSettingsViewController>();
    // The accounts section comes first but is asked only when it is the
    // first section that takes URLs.
    EXPECT_TRUE(screen->canHandleURL(*platform::URL::parse("wexmoor://accounts")));
    // A plain section takes no URLs, which makes the e-mail section the first that does. Only
    // screens made from here on are affected, so the test builds another one.
    MPSettingsSeams::accountSectionMaker() = [] { return std::make_shared<MPTableViewSection>(); };
    auto other = std::make_shared<MPApplicationSettingsViewController>();
    EXPECT_TRUE(other->canHandleURL(*platform::URL::parse("wexmoor://wendra")));
    EXPECT_FALSE(other->canHandleURL(*platform::URL::parse("wexmoor://accounts")));
    // Handling follows the same choice as asking: a host the e-mail section turns down is refused,
    // not passed on to some other section.
    EXPECT_FALSE(other->handleURL(*platform::URL::parse("wexmoor://accounts")));
    EXPECT_TRUE(other->handleURL(*platform::URL::parse("wexmoor://wendra")));
}

// Needs no fixture, as the lookup is static and works from the class name alone. The privacy class
// stands for the names that yield no screen name.
TEST(SettingsScreenNames, ByScreenClass)
{
    struct Case {
        const char* className;
        std::optional<std::string> screen;
    };
    for (const Case& c : { Case { "MPSettingsAccountProviderPickerViewController", "/app-settings/accounts" },
             Case { "MPPrintJobHistoryViewController", "/app-settings/vq-wendra-jobs" },
             Case { "MPSharingConfigurationViewController", "/app-settings/sharing" },
             Case { "MPPrivacySettingsTableViewController", std::nullopt } })
        EXPECT_EQ(MPApplicationSettingsViewController::GANScreenNameForApplicationSettingName(c.className), c.screen) << c.className;
}

TEST_F(Settings, TheSettingsScreenTakesTheBuildersTableCellsHeadersAndFooters)
{
    auto screen = std::make_shared<MPApplicationSettingsViewController>();
    auto navigation = std::make_shared<MPNavigationController>(screen);
    main->showModalController(navigation, false, {});
    window->layoutIfNeeded();
    auto table = screen->tableView();
    ASSERT_TRUE(table->backgroundColor());
    // The background comes from the builder, so this value shows that the builder was applied to
    // the table and not just to the cells.
    EXPECT_NEAR(table->backgroundColor()->red(), 0.96, 1e-9);
    EXPECT_EQ(table->separatorStyle(), platform::TableViewCellSeparatorStyle::SingleLine);

    const int sharing = static_cast<int>(screen->sections().size()) - 1;
    auto cell = screen->cellForRow(*table, platform::IndexPath::forRow(1, sharing));
    // Scales the red part back to the 0 to 255 range; 76 corresponds to about 0.298. The small
    // tolerance absorbs the floating-point rounding.
    EXPECT_NEAR(cell->textLabel().textColor().red() * 255, 76, 1e-6);
    EXPECT_DOUBLE_EQ(cell->textLabel().font().pointSize(), 18.0);
    ASSERT_TRUE(cell->accessoryView()); // the builder's disclosure
    EXPECT_EQ(cell->accessoryView()->tag(), 9991);

    // Views are asked for directly, as the table would do it, and must span the table's full width
    // rather than the width of their text.
    auto header = screen->viewForHeader(*table, sharing);
    auto footer = screen->viewForFooter(*table, sharing);
    ASSERT_TRUE(header);
    ASSERT_TRUE(footer);
    EXPECT_DOUBLE_EQ(header->frame().width(), table->bounds().width());
    EXPECT_DOUBLE_EQ(footer->frame().width(), table->bounds().width());
}


} // namespace settings_test
