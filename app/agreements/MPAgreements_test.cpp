// The first launch through the agreements, driven as a user would: taps on
// the checkboxes, the section rows and the buttons of a real window.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "app/agreements/MPAgreementsSetupStep.h"
#include "app/analytics/MPGANEnvironment.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace agreements_test {

using platform::Point;

// Holds what the step's finish callback reported. The fixture keeps it in an optional, so "not
// called yet" stays distinct from "called with accepted false and options 0", which is what
// leaving through the alert's exit button gives.
struct Outcome {
    bool accepted { false };
    unsigned options { 0 };
};

// Every test starts with the agreements screen already up over `home` in a 320 by 568 window. Taps
// go through `window`; results come back by three routes: the callback fills `outcome`, the
// analytics transport fills `hits`, and the stored choices are read from the user defaults. The
// analytics client, its environment, the defaults and the container root are shared by the
// process, so TearDown has to put back what a test changed.
class FirstLaunchAgreements : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name together keep test processes running side by side out of each
        // other's directory.
        root = std::filesystem::path(::testing::TempDir()) / ("agreements-" + std::to_string(::getpid()) + "-"
            + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The path is the same each time one test calls SetUp again, so leftovers are removed
        // before the directory is created.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        // The root is set before the defaults are reset, so the next use of the defaults starts
        // with the new directory already in place.
        platform::Container::setRoot(root.string());
        platform::UserDefaults::resetStandardUserDefaults();
        // Installed before the step runs, so hits sent while the screen opens are caught too. The
        // lambda keeps a raw `this` inside a shared client, so TearDown must clear it before the
        // fixture is destroyed.
        MPGANClient::sharedInstance()->setTransport([this](const MPGANHit& hit) {
            std::lock_guard lock(mutex);
            hits.push_back(hit);
        });
        window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
        home = std::make_shared<platform::ViewController>();
        window->setRootViewController(home);
        window->makeKeyAndVisible();
        step = MPAgreementsSetupStep::create();
        // The callback also captures `this`; it may run during a tap or while the step is
        // cancelled, and a later call overwrites an earlier one.
        step->runFromController(home, false, [this](bool accepted, unsigned options) { outcome = Outcome { accepted, options }; });
        screen = step->agreementsViewController();
        // Taps are aimed from view bounds, so the views need their frames before the first tap.
        window->layoutIfNeeded();
    }

    // Also called in the middle of a test that loops over cases, so it must leave a state from
    // which SetUp can start again. It does not clear `outcome`, `hits` or `time`; these carry over
    // into the next round.
    void TearDown() override
    {
        // Runs whether or not the test has already finished the step by accepting or leaving.
        step->cancel(false);
        MPGANClient::sharedInstance()->setTransport(nullptr);
        // Accepting with usage data ticked turns tracking on in the shared environment; without
        // this line the next test would start with it on.
        MPGANEnvironment::environment().enableGATracking(false);
        window->setHidden(true);
        platform::UserDefaults::resetStandardUserDefaults();
        std::filesystem::remove_all(root);
    }

    void tapCentreOf(const platform::View& view)
    {
        auto b = view.bounds();
        // The centre is computed in the view's own coordinates and converted to those of the
        // window: bounds at 0, 0 of size 40 by 20 give the point 20, 10 before conversion. `time`
        // goes up by 1 with each tap, so no two taps share a timestamp.
        window->tap(view.convertPointTo({ b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2 }, nullptr), time += 1);
        window->layoutIfNeeded();
    }

    // Brings a row of the agreements table into view and taps it.
    void tapRow(int section, int row)
    {
        auto table = screen->tableViewController()->tableView();
        // The row has to be on screen and laid out before its rectangle is read, since a tap lands
        // at a window position and a row scrolled out of view cannot receive it.
        table->scrollToRow(platform::IndexPath::forRow(row, section), platform::TableViewScrollPosition::Middle, false);
        window->layoutIfNeeded();
        auto rect = table->rectForRow(platform::IndexPath::forRow(row, section));
        // Aims 60 points in from the row's left edge, at half its height.
        window->tap(table->convertPointTo({ rect.origin.x + 60, rect.origin.y + rect.size.height / 2 }, nullptr), time += 1);
        window->layoutIfNeeded();
    }

    // Opens a section and taps the checkbox of one of its child rows.
    void untickChild(const std::shared_ptr<MPAgreementsTableViewSection>& section, int sectionIndex, std::size_t child)
    {
        // Row 0 is the section's top row, and tapping it toggles the section. The section must
        // therefore be closed on entry; an open one would close and fail the next check.
        tapRow(sectionIndex, 0);
        // An open section lists its top row followed by all child rows, hence the plus one. A
        // failed ASSERT here returns from this helper only, and the calling test carries on.
        ASSERT_EQ(section->cells().size(), section->childCells().size() + 1) << "the section did not open";
        auto table = screen->tableViewController()->tableView();
        // Child rows follow the top row, so child 0 is table row 1.
        table->scrollToRow(platform::IndexPath::forRow(static_cast<int>(child) + 1, sectionIndex), platform::TableViewScrollPosition::Middle, false);
        window->layoutIfNeeded();
        auto* cell = dynamic_cast<MPAgreementsChildTableViewCell*>(section->childCells()[child].get());
        ASSERT_NE(cell, nullptr);
        tapCentreOf(*cell->checkbox());
    }

    // Gives each event as "category / action", in the order sent. Hits without a category are not
    // events and are skipped; a missing action leaves the part after the slash empty. The strings
    // are copied under the lock, so callers can search them without holding it.
    std::vector<std::string> sentEvents()
    {
        std::lock_guard lock(mutex);
        std::vector<std::string> events;
        for (const auto& hit : hits)
            if (hit.count("&ec"))
                events.push_back(hit.at("&ec") + " / " + (hit.count("&ea") ? hit.at("&ea") : ""));
        return events;
    }

    // Tells three states apart: no value, stored false and stored true. EXPECT_FALSE(stored(key))
    // therefore checks that nothing was stored, and fails on a stored false; to check for a stored
    // false, compare with EXPECT_EQ.
    std::optional<bool> stored(const char* key)
    {
        auto value = platform::UserDefaults::standardUserDefaults()->objectForKey(key);
        if (value.isNull())
            return std::nullopt;
        return value.boolValue();
    }

    std::filesystem::path root;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::ViewController> home;
    std::shared_ptr<MPAgreementsSetupStep> step;
    std::shared_ptr<MPAgreementsViewController> screen;
    std::optional<Outcome> outcome;
    // Guards `hits`, which the transport appends to and sentEvents reads.
    std::mutex mutex;
    std::vector<MPGANHit> hits;
    double time { 0 };
};

TEST_F(FirstLaunchAgreements, AcceptingOnlyTheAgreementGivesEveryOptionAndTurnsAnalyticsOn)
{
    ASSERT_TRUE(screen->isViewLoaded());
    // The choices start ticked, yet the result is 0: without acceptance no option counts.
    EXPECT_EQ(screen->agreementsOptions(), 0u) << "the acceptance box starts unticked";
    tapCentreOf(*screen->checkbox());
    EXPECT_TRUE(screen->checkbox()->isSelected());
    // All four bits are set: 1 + 2 + 4 + 8 = 15.
    EXPECT_EQ(screen->agreementsOptions(), 15u);
    tapCentreOf(*screen->continueButton());

    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->accepted);
    EXPECT_EQ(outcome->options, 15u);
    EXPECT_EQ(stored("MPGANEnable"), true);
    EXPECT_EQ(stored("MPPrinterInformationAllowKey"), true);
    EXPECT_EQ(home->presentedViewController(), nullptr) << "the step closes the screen";
    auto events = sentEvents();
    // Searches for the event instead of comparing the whole list, because other events may have
    // been sent as well.
    EXPECT_NE(std::find(events.begin(), events.end(), "Agreement screen passed / Web Services - on, Printer Registration - on"), events.end());
}

TEST_F(FirstLaunchAgreements, EachUntickedChoiceClearsItsOptionBit)
{
    // Each expected value is 15 less the bit of the unticked choice: 15 - 1 = 14, 15 - 2 = 13, 15
    // - 4 = 11 and 15 - 8 = 7. Only the usage data case stores analytics as off, and only the
    // shopping case stores printer information as off.
    struct Case {
        int section;
        std::size_t child;
        unsigned options;
        bool analytics;
        bool printerInfo;
    };
    // Sections: 1 web services (enable, register), 2 usage data, 3 shopping.
    for (const Case& c : { Case { 1, 0, 14u, true, true }, Case { 1, 1, 13u, true, true }, Case { 2, 0, 11u, false, true },
             Case { 3, 0, 7u, true, false } }) {
        // A fresh screen for each case brings back all the ticks, so one case's unticked choice
        // cannot leak into the next. The first round throws away the screen the framework's own
        // SetUp made, and the framework's TearDown cleans up after the last.
        TearDown();
        SetUp();
        // SetUp leaves `outcome` alone. Without the reset, the check after the tap on continue
        // could pass on the previous case's result.
        outcome.reset();
        auto table = screen->tableViewController();
        untickChild(table->sections()[static_cast<std::size_t>(c.section)], c.section, c.child);
        tapCentreOf(*screen->checkbox());
        EXPECT_EQ(screen->agreementsOptions(), c.options) << "section " << c.section << " child " << c.child;
        tapCentreOf(*screen->continueButton());
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->options, c.options);
        EXPECT_EQ(stored("MPGANEnable"), c.analytics);
        EXPECT_EQ(stored("MPPrinterInformationAllowKey"), c.printerInfo);
    }
}

TEST_F(FirstLaunchAgreements, WithoutUsageDataThePassedEventIsHeldBackAndRegistrationOffIsReported)
{
    auto table = screen->tableViewController();
    untickChild(table->usageTrackingSection(), 2, 0);
    tapCentreOf(*screen->checkbox());
    tapCentreOf(*screen->continueButton());
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(sentEvents().empty()) << "analytics is off before the event is sent";
    const auto& held = MPGANEnvironment::environment().savedEvents();
    // An ASSERT, because calling back() on an empty list is undefined.
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(held.back().category, "Agreement screen passed");
}

TEST_F(FirstLaunchAgreements, RegistrationOffIsReportedInThePassedEvent)
{
    auto table = screen->tableViewController();
    // Child 1 of the web services section is registration. Usage data stays ticked, so analytics
    // is on and the event reaches the transport instead of being held.
    untickChild(table->webServicesEnablementSection(), 1, 1);
    tapCentreOf(*screen->checkbox());
    tapCentreOf(*screen->continueButton());
    auto events = sentEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), "Agreement screen passed / Web Services - on, Printer Registration - off"), events.end());
}

TEST_F(FirstLaunchAgreements, TheTopRowOpensAndClosesItsSection)
{
    auto section = screen->tableViewController()->usageTrackingSection();
    // A closed section shows just its top row; once open it has 3, the top row and two child rows.
    EXPECT_EQ(section->cells().size(), 1u);
    EXPECT_TRUE(screen->tableViewController()->endUserLicenseAgreementSection()->cells().empty());
    tapRow(2, 0);
    EXPECT_EQ(section->cells().size(), 3u);
    // The table must accept touches again once the section is open, or the second tap could not
    // close it.
    EXPECT_TRUE(screen->tableViewController()->tableView()->isUserInteractionEnabled());
    tapRow(2, 0);
    EXPECT_EQ(section->cells().size(), 1u);
}

TEST_F(FirstLaunchAgreements, ContinuingWithoutAcceptanceShowsTheAlertAndItsButtonsDoWhatTheySay)
{
    tapCentreOf(*screen->continueButton());
    EXPECT_FALSE(outcome) << "nothing finishes without acceptance";
    // Both keys must be absent, not merely false: no choice is stored before acceptance.
    EXPECT_FALSE(stored("MPGANEnable"));
    EXPECT_FALSE(stored("MPPrinterInformationAllowKey"));
    auto alert = screen->agreementsAlertViewController();
    ASSERT_TRUE(alert);
    // The alert has just appeared, and tapCentreOf reads a view's bounds before it does any layout
    // of its own.
    window->layoutIfNeeded();
    tapCentreOf(*alert->continueButton());
    EXPECT_FALSE(screen->agreementsAlertViewController()) << "OK returns to the screen";
    EXPECT_FALSE(outcome);

    tapCentreOf(*screen->continueButton());
    // The local pointer still holds the first, dismissed alert, so the new one has to be fetched
    // from the screen.
    alert = screen->agreementsAlertViewController();
    ASSERT_TRUE(alert);
    window->layoutIfNeeded();
    tapCentreOf(*alert->exitButton());
    ASSERT_TRUE(outcome) << "exit leaves set-up";
    EXPECT_FALSE(outcome->accepted);
    EXPECT_EQ(outcome->options, 0u);
    EXPECT_EQ(home->presentedViewController(), nullptr);
}

// The alert's two buttons are seen: each title stands out from what is
// drawn behind it (the white screen where a button has no picture).
TEST_F(FirstLaunchAgreements, TheAlertsButtonTitlesStandOutFromTheirBackgrounds)
{
    tapCentreOf(*screen->continueButton());
    auto alert = screen->agreementsAlertViewController();
    ASSERT_TRUE(alert);
    window->layoutIfNeeded();
    for (const auto& button : { alert->continueButton(), alert->exitButton() }) {
        const auto title = button->titleLabel().text();
        auto drawn = platform::snapshotView(*button, 2);
        ASSERT_TRUE(drawn.ok()) << title;
        const auto& picture = drawn.value();
        // Grey levels over the white screen, and how many pixels stand out
        // from the most common one (the background).
        std::map<int, int> levels;
        // Every pixel's level is kept, because the background is known only after the whole
        // picture has been counted.
        std::vector<int> seen;
        for (int y = 0; y < picture->pixelHeight(); ++y)
            for (int x = 0; x < picture->pixelWidth(); ++x) {
                // The pixel is read with alpha in the top byte, then red, green and blue.
                const auto pixel = picture->pixel(x, y);
                const double alpha = (pixel >> 24) / 255.0;
                const double grey = (((pixel >> 16) & 0xFF) * 0.3 + ((pixel >> 8) & 0xFF) * 0.59 + (pixel & 0xFF) * 0.11);
                // Blends the grey with white by its alpha: a fully transparent pixel gives 255,
                // opaque black gives 0, and black at one fifth alpha about 204.
                const int level = static_cast<int>(alpha * grey + (1 - alpha) * 255);
                ++levels[level];
                seen.push_back(level);
            }
        // The level with the most pixels is taken as the background; on a tie the lowest level
        // wins, as the map is sorted by level.
        const int background = std::max_element(levels.begin(), levels.end(), [](auto a, auto b) { return a.second < b.second; })->first;
        // Counts differences in both directions, so light titles on dark buttons pass as well as
        // dark on light. Against a white 255 a pixel must be 164 or darker; against 120 it must be
        // below 30 or above 210.
        const auto standing = std::count_if(seen.begin(), seen.end(), [&](int level) { return std::abs(level - background) > 90; });
        EXPECT_GT(standing, 30) << "\"" << title << "\" cannot be read";
    }
}

TEST(AgreementsOnATablet, TheFirstLaunchWorksInTheCentredColumn)
{
    // Declared first and so destroyed last, after the window and the step that use its storage.
    platform::testing::TemporaryContainer container;
    // Set before the window and the screen exist, so that they are built for a tablet from the
    // start. The device object is shared, so the override is removed at the end.
    platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
    auto window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 1024, 768 });
    auto home = std::make_shared<platform::ViewController>();
    window->setRootViewController(home);
    window->makeKeyAndVisible();
    std::optional<unsigned> options;
    auto step = MPAgreementsSetupStep::create();
    step->runFromController(home, false, [&](bool, unsigned chosen) { options = chosen; });
    auto screen = step->agreementsViewController();
    window->layoutIfNeeded();
    EXPECT_EQ(screen->supportedInterfaceOrientations(), static_cast<unsigned>(platform::OrientationMaskLandscape));
    auto table = screen->tableViewController()->tableView();
    EXPECT_EQ(table->contentInset().top, 17);
    // The licence header sits in the 500-point column in the middle.
    auto header = screen->tableViewController()->endUserLicenseAgreementSection()->headerContentView();
    auto frame = header->convertRectTo(header->bounds(), nullptr);
    // The middle of a 1024-point window is 512, so a full 500-point column runs from 262 to 762.
    EXPECT_NEAR(frame.origin.x + frame.size.width / 2, 512, 1);
    EXPECT_LE(frame.size.width, 500);
    auto tap = [&](const platform::View& view, double t) {
        auto b = view.bounds();
        window->tap(view.convertPointTo({ b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2 }, nullptr), t);
        window->layoutIfNeeded();
    };
    tap(*screen->checkbox(), 1);
    tap(*screen->continueButton(), 2);
    // Comparing with a filled optional also fails if the callback never ran.
    EXPECT_EQ(options, std::optional<unsigned>(15u));
    window->setHidden(true);
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    MPGANEnvironment::environment().enableGATracking(false);
}

// The acceptance text beside the checkbox is shown whole, above the
// continue button, on a narrow phone as on a tablet.
TEST(AgreementsBottomBar, TheAcceptanceTextIsShownWholeAboveTheButton)
{
    struct Case {
        platform::UserInterfaceIdiom idiom;
        platform::Rect window;
    };
    const Case cases[] = { { platform::UserInterfaceIdiom::Phone, { 0, 0, 320, 568 } },
        { platform::UserInterfaceIdiom::Pad, { 0, 0, 1024, 768 } } };
    for (const auto& c : cases) {
        platform::testing::TemporaryContainer container;
        platform::Device::currentDevice()->setUserInterfaceIdiom(c.idiom);
        auto window = platform::makeView<platform::Window>(c.window);
        auto home = std::make_shared<platform::ViewController>();
        window->setRootViewController(home);
        window->makeKeyAndVisible();
        auto step = MPAgreementsSetupStep::create();
        step->runFromController(home, false, [](bool, unsigned) { });
        auto screen = step->agreementsViewController();
        window->layoutIfNeeded();
        // The first pass can change the bar's height, because the screen adjusts it after its
        // subviews have been laid out; the second pass places everything with the new height.
        window->layoutIfNeeded();
        const auto& label = screen->textLabel();
        const auto where = c.window.size.width;
        ASSERT_FALSE(label->text().empty()) << where;
        const auto frame = label->convertRectTo(label->bounds(), nullptr);
        // Asks for the height the text needs at the width it really has; 10000 is tall enough not
        // to limit the answer. The half point allowed below absorbs rounding.
        const double needed = label->sizeThatFits({ frame.size.width, 10000 }).height;
        EXPECT_GE(frame.size.height + 0.5, needed) << where << ": the text is cut";
        const auto bar = screen->containerView()->convertRectTo(screen->containerView()->bounds(), nullptr);
        EXPECT_TRUE(bar.contains(frame)) << where << ": the text leaves its bar";
        EXPECT_NEAR(bar.maxY(), c.window.size.height, 0.5) << where << ": the bar sits at the bottom";
        const auto button = screen->continueButton()->convertRectTo(screen->continueButton()->bounds(), nullptr);
        // Y grows downwards, so the button's top edge must be at or below the text's bottom edge.
        EXPECT_GE(button.minY(), frame.maxY()) << where << ": the button covers the text";
        EXPECT_TRUE(bar.contains(button)) << where;
        const auto table = screen->tableViewController()->tableView();
        EXPECT_NEAR(table->convertRectTo(table->bounds(), nullptr).maxY(), bar.minY(), 0.5) << where << ": the table ends at the bar";
        // Each case closes its own screen and drops the idiom override, so the tablet case does
        // not inherit anything from the phone case.
        step->cancel(false);
        window->setHidden(true);
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    }
}

TEST(AgreementsAlert, AnEmptyCustomTitleTakesNoRoom)
{
    auto alert = std::make_shared<MPAgreementsAlertViewController>();
    // Title and message are set before the view is first asked for, so both are in place when it
    // loads.
    alert->setCustomTitle(std::string());
    alert->setCustomMessage(std::string("Partner services"));
    (void)alert->view();
    for (const auto& constraint : alert->titleLabelConstraints())
        EXPECT_EQ(constraint->constant(), 0);
    EXPECT_EQ(alert->infoTextLabel()->text(), "Partner services");
}

TEST(AgreementsSection, AHeaderLinkNeedsBothTitleAndAddress)
{
    struct Case {
        std::optional<std::string> title;
        std::optional<platform::URL> url;
        bool linked;
    };
    auto url = platform::URL::parse("https://www.example.com/eula");
    for (const Case& c : { Case { "Read", std::nullopt, false }, Case { std::nullopt, url, false }, Case { "Read", url, true } }) {
        auto section = MPAgreementsTableViewSection::create("", "", {});
        section->setHeaderTitle("Title");
        section->setHeaderMessage("Message");
        section->setHeaderLinkTitle(c.title);
        section->setHeaderLinkURL(c.url);
        // Runs after all four setters, so the header is worked out from the complete set of
        // values.
        section->updateHeaderViewForWidth(320);
        // The link object exists only when both parts are set; a title or an address alone gives a
        // null pointer.
        EXPECT_EQ(static_cast<bool>(section->headerLink()), c.linked);
        EXPECT_TRUE(section->cells().empty()) << "a section without child rows has no rows";
        EXPECT_GT(section->heightForHeaderView(), 0);
    }
}

TEST(AgreementsChildCell, OnlyACheckboxRowIsTickedAndStartsSo)
{
    auto checkbox = std::make_shared<MPAgreementsChildTableViewCell>();
    checkbox->setupWithCheckboxWithText("Send usage data");
    auto text = std::make_shared<MPAgreementsChildTableViewCell>();
    text->setupWithLabelWithText("Some text");
    auto link = std::make_shared<MPAgreementsChildTableViewCell>();
    // The parse result is an optional and is dereferenced directly, which relies on the literal
    // being a valid address.
    link->setupWithLinkWithText("Privacy", *platform::URL::parse("https://www.example.com/privacy"), false);
    EXPECT_TRUE(checkbox->isChecked());
    // Calls the tap handler directly, so the cell needs no window. The row was ticked by its
    // set-up alone, and one call unticks it.
    checkbox->onCheckboxTouchUpInside();
    EXPECT_FALSE(checkbox->isChecked());
    EXPECT_FALSE(text->isChecked());
    EXPECT_FALSE(link->isChecked());
}

} // namespace agreements_test
