// The notifications screen: banners over the states' list or its
// placeholder, row heights, a tapped state (alert or not), a closed or
// tapped banner, and the close button, which only asks the delegate.

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "printui/settings/testing/HitRecorder.h"
#include "supplies/MPNotificationBannerController.h"
#include "supplies/MPNotificationHelpSeam.h"
#include "supplies/MPNotificationOverlayViewController.h"
#include "supplies/notifications/MPNotificationsViewController.h"
#include "ui/testing/UITestStage.h"

namespace notifications_screen_test {

// A state that is no alert, the counterpart of alert(): the list's cast to IMPDeviceAlertInfo
// fails on it whatever severity it is given.
std::shared_ptr<MPDeviceStateInfo> state(const std::string& name, int severity)
{
    auto record = MPDeviceStateInfo::stateInfoWithName(name, 0);
    record->setSeverity(severity);
    return record;
}

// An alert whose title is the one thing the tests vary. The title reaches the row's message, which
// is how the height test gets a tall row.
std::shared_ptr<MPAlertInfo> alert(const std::string& title)
{
    auto record = std::make_shared<MPAlertInfo>(std::string("inkLow"), 65536);
    record->setTitle(title);
    record->setSeverity(2);
    return record;
}

// Records what the screen reports, in order, and does nothing in answer. A request to dismiss
// therefore leaves the sheet up, which the close button test relies on.
class Delegate : public IMPNotificationsViewControllerDelegate {
public:
    void notificationsControllerWantsToDismiss(MPNotificationsViewController&) override { ++dismissals; }
    void notificationsControllerDidKnowledgeWithStatusItem(MPNotificationsViewController&, const std::shared_ptr<MPDeviceStateInfo>& item) override
    {
        opened.push_back(item);
    }
    void notificationsControllerDidCloseBanner(MPNotificationsViewController&, const MPBannerInfo& banner) override { closed.push_back(banner); }

    int dismissals { 0 };
    std::vector<std::shared_ptr<MPDeviceStateInfo>> opened;
    std::vector<MPBannerInfo> closed;
};

// Members are destroyed in reverse order, so the container and the stage outlive the screen and
// its navigation controller. The delegate is owned here because the screen holds it weakly.
class NotificationsScreenTest : public ::testing::Test {
protected:
    void show(std::vector<MPBannerInfo> banners, MPNotificationsViewController::StateList states)
    {
        screen = std::make_shared<MPNotificationsViewController>(std::move(banners), std::move(states));
        // Set before presenting, so that the delegate is there for whatever the screen reports
        // from loading onwards.
        screen->setDelegate(delegate);
        navigation = std::make_shared<platform::NavigationController>(screen);
        stage.root->presentViewController(navigation, false, {});
        // Forces the layout now; the tests read frames and heights straight after show().
        stage.window->layoutIfNeeded();
    }
    // Calls the table's selection callback directly, with no touch involved. The index path takes
    // the section first, then the row.
    void tapRow(int row)
    {
        auto list = screen->notificationsListController();
        list->didSelectRow(*list->tableView(), platform::IndexPath { 0, row });
    }

    platform::testing::TemporaryContainer container;
    ui_testing::MainWindowStage stage;
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    std::shared_ptr<MPNotificationsViewController> screen;
    std::shared_ptr<platform::NavigationController> navigation;
};

TEST_F(NotificationsScreenTest, WithoutStatesThePlaceholderTakesTheAreaUntilAnUpdate)
{
    show({}, {});
    // The expected texts are the main bundle's strings for cNotifications, cNoNotifications and,
    // in the last test of the fixture, cClose.
    EXPECT_EQ(screen->title(), "Notifications");
    EXPECT_TRUE(screen->notificationsListController()->view()->isHidden());
    EXPECT_FALSE(screen->placeholderTitleLabel()->isHidden());
    EXPECT_EQ(screen->placeholderTitleLabel()->text(), "No notifications");
    // The exact height, 88, is a private constant of the screen, so the test asks just for some
    // height.
    EXPECT_GT(screen->notificationsAreaHeight(), 0);

    // This update clears the placeholder flag, and the area goes from the fixed 88 to the measured
    // height of one row.
    screen->updateWithStatusInfo({ state("trayOpen", 4) });
    EXPECT_FALSE(screen->notificationsListController()->view()->isHidden());
    EXPECT_DOUBLE_EQ(screen->notificationsAreaHeight(), 44);

    // A later empty update: the list's own height, 0.
    screen->updateWithStatusInfo({});
    // The flag was cleared by the first update and nothing sets it again, so the area falls to 0
    // and does not go back to 88.
    EXPECT_TRUE(screen->notificationsListController()->view()->isHidden());
    EXPECT_DOUBLE_EQ(screen->notificationsAreaHeight(), 0);
}

TEST_F(NotificationsScreenTest, ARowIsFortyFourPointsHighUnlessItsTextNeedsMore)
{
    // Each replace swaps one letter for a space, so the length stays 400 with runs of 10, 49, 139
    // and 199 letters, far more than one line holds.
    auto longAlert = alert(std::string(400, 'w').replace(10, 1, " ").replace(60, 1, " ").replace(200, 1, " "));
    show({}, { state("trayOpen", 4), longAlert });
    auto list = screen->notificationsListController();
    auto table = list->tableView();
    EXPECT_DOUBLE_EQ(list->heightForRow(*table, { 0, 0 }), 44);
    // Both rows are measured in the same kept cell, the short one first, so this also shows that
    // the cell takes on the new row's text.
    const double tall = list->heightForRow(*table, { 0, 1 });
    EXPECT_GT(tall, 44);
    // The area was measured during layout and the rows just now. They agree because both go
    // through rowHeight at the same table width.
    EXPECT_DOUBLE_EQ(screen->notificationsAreaHeight(), 44 + tall);

    // Alerts show the disclosure mark; a plain state takes no selection look.
    auto plainCell = std::make_shared<MPStatusDetailsCell>();
    // updateCell is static and needs neither table nor screen, so a bare cell is enough to check
    // the look.
    MPNotificationsListViewController::updateCell(*plainCell, *list->statusInfo()[0]);
    EXPECT_EQ(plainCell->accessoryType(), platform::TableViewCellAccessoryType::None);
    EXPECT_EQ(plainCell->selectionStyle(), platform::TableViewCellSelectionStyle::None);
    auto alertCell = std::make_shared<MPStatusDetailsCell>();
    MPNotificationsListViewController::updateCell(*alertCell, *longAlert);
    EXPECT_EQ(alertCell->accessoryType(), platform::TableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_EQ(alertCell->selectionStyle(), platform::TableViewCellSelectionStyle::Gray);
    EXPECT_EQ(alertCell->messageLabel()->text(), longAlert->humanReadableName());
}

// A plain state has no details: no flow is made (the design shows a null
// one), yet the state counts as opened and the screen view is sent.
TEST_F(NotificationsScreenTest, TappingAStateOpensItsDetailsOnlyForAnAlertAndAlwaysCountsAsOpened)
{
    // Made before the screen, because the first screen view is sent as soon as the view loads.
    printui_settings_testing::HitRecorder hits;
    auto plain = state("trayOpen", 4);
    auto tray = alert("cLoadPaperOfSize");
    show({}, { plain, tray });
    // Hits arrive through the run loop, so the test spins until one is there before it compares
    // the list.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !hits.screens().empty(); }));
    EXPECT_EQ(hits.screens(), std::vector<std::string>({ "/notifications" }));

    tapRow(0);
    EXPECT_FALSE(screen->detailFlowController());
    // Still just the screen itself on the stack: nothing was pushed for the plain state.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    ASSERT_EQ(delegate->opened.size(), 1u);
    EXPECT_EQ(delegate->opened[0], plain);
    EXPECT_TRUE(platform::testing::spinUntil([&] { return hits.screens().size() == 2; }));

    // The screen starts with true, so false in the flow proves that the stored value was handed
    // over. No flow is open yet, so it can arrive only when the flow is made.
    screen->updateWithOnlineHelpAvailabilityState(false);
    tapRow(1);
    ASSERT_TRUE(screen->detailFlowController());
    EXPECT_FALSE(screen->detailFlowController()->onlineHelpAvailability);
    EXPECT_TRUE(screen->detailFlowController()->externalOwner());
    EXPECT_EQ(navigation->viewControllers().size(), 2u) << "the details are pushed onto the screen's own stack";
    ASSERT_EQ(delegate->opened.size(), 2u);
    EXPECT_EQ(delegate->opened[1], tray);
    // The details' own screen view comes as they appear.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return hits.screens().size() == 4; }));
    // The first hit is from loading and the second from the plain state. For the alert, the flow
    // is shown before the screen sends its own hit, so /printer-status stands ahead of the last
    // /notifications/detail.
    EXPECT_EQ(hits.screens(), std::vector<std::string>({ "/notifications", "/notifications/detail", "/printer-status", "/notifications/detail" }));
    EXPECT_TRUE(hits.allCarryTheUserIdentifier()) << "custom dimension 1 on every screen view";

    // The details' close closes the whole sheet through the delegate.
    auto modal = std::dynamic_pointer_cast<MPNotificationDetailFlowModalController>(screen->detailFlowController());
    ASSERT_TRUE(modal);
    // The screen drops its reference to the flow during this call; the local pointer keeps the
    // object alive until the checks are done.
    modal->detailsWantToClose();
    EXPECT_EQ(delegate->dismissals, 1);
    EXPECT_FALSE(screen->detailFlowController());
}

// A banner row as the table shows it.
std::shared_ptr<MPBannerListCell> bannerAt(MPBannerListViewController& list, int row)
{
    // Asks the controller for the cell, not the table. The cast gives null for a missing or
    // different cell, so callers assert the result before using it.
    return std::dynamic_pointer_cast<MPBannerListCell>(list.cellForRow(*list.tableView(), platform::IndexPath { 0, row }));
}

// Closed with "I know" or the close button, a banner leaves the list,
// counts as learned and is reported; the list's height (each row the banner
// and its rule) shrinks, and the states move up.
TEST_F(NotificationsScreenTest, AClosedBannerLeavesTheListAndIsReported)
{
    auto first = *MPBannerInfo::bannerInfoWithKindType(0);
    auto second = *MPBannerInfo::bannerInfoWithKindType(1);
    show({ first, second }, {});
    auto list = screen->bannerListController();
    ASSERT_EQ(list->banners().size(), 2u);
    EXPECT_DOUBLE_EQ(list->preferredListSize().height, 2 * (MPNotificationOverlayViewController::kBannerHeight + 1));
    const double placeholderTop = screen->placeholderTitleLabel()->frame().minY();
    // Without states the placeholder begins where the banners end, so its top shows how much room
    // the banner area takes.
    EXPECT_DOUBLE_EQ(placeholderTop, 2 * (MPNotificationOverlayViewController::kBannerHeight + 1));

    auto secondRow = bannerAt(*list, 1);
    ASSERT_TRUE(secondRow);
    EXPECT_EQ(secondRow->bannerViewController()->info(), second);
    // The tag tells the banner which of its buttons was tapped, so no touch has to be simulated.
    secondRow->bannerViewController()->tapUp(MPNotificationOverlayViewController::kKnowButtonTag);
    EXPECT_EQ(list->banners(), std::vector<MPBannerInfo>({ first }));
    EXPECT_DOUBLE_EQ(list->preferredListSize().height, MPNotificationOverlayViewController::kBannerHeight + 1);
    // The answer reads the other way round from the name: false means that the type has been
    // learned, true that it is still to be learned, as for type 0 here.
    EXPECT_FALSE(MPNotificationBannerController::shouldBannerTypeLearned(1));
    EXPECT_TRUE(MPNotificationBannerController::shouldBannerTypeLearned(0));

    // Fetched after the first banner has gone, so the cell is built from the list as it now
    // stands.
    auto firstRow = bannerAt(*list, 0);
    ASSERT_TRUE(firstRow);
    firstRow->bannerViewController()->tapUp(MPNotificationOverlayViewController::kCloseButtonTag);
    EXPECT_TRUE(list->banners().empty());
    EXPECT_FALSE(MPNotificationBannerController::shouldBannerTypeLearned(0)) << "closed from the list, learned all the same";
    // In the order of closing, not of listing: the second banner went first.
    EXPECT_EQ(delegate->closed, std::vector<MPBannerInfo>({ second, first }));
    EXPECT_DOUBLE_EQ(screen->placeholderTitleLabel()->frame().minY(), 0) << "the states move up";
}

// A tapped banner opens its help page on the sheet's own stack; once the
// page is there, the banner leaves the list as learned.
TEST_F(NotificationsScreenTest, ATappedBannerOpensItsHelpPageAndLeaves)
{
    // One recorded call for a help page. Keeping the callback lets the test decide when the page
    // counts as opened.
    struct Request {
        std::string identifier;
        MPNotificationHelpSeam::DocumentPresentation how;
        platform::ViewController* presenter;
        std::function<void()> opened;
    };
    std::vector<Request> requests;
    MPNotificationHelpSeam::showDocument() = [&](const std::string& identifier, MPNotificationHelpSeam::DocumentPresentation how,
                                                  platform::ViewController& presenter, std::function<void()> opened) {
        requests.push_back({ identifier, how, &presenter, std::move(opened) });
    };
    // The banner to be tapped is second, so the one that stays keeps row 0 and can be checked
    // there afterwards.
    auto other = *MPBannerInfo::bannerInfoWithKindType(0);
    auto banner = *MPBannerInfo::bannerInfoWithKindType(1);
    show({ other, banner }, {});
    auto list = screen->bannerListController();
    auto row = bannerAt(*list, 1);
    ASSERT_TRUE(row);
    row->bannerViewController()->tapUp(MPNotificationOverlayViewController::kContentButtonTag);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].identifier, "PrintDocumentsUsingQuillmere");
    EXPECT_EQ(requests[0].how, MPNotificationHelpSeam::DocumentPresentation::Pushed);
    // The presenter's navigation controller is the sheet's own, so a pushed page lands on the
    // sheet's stack.
    EXPECT_EQ(requests[0].presenter->navigationController(), navigation.get());
    EXPECT_EQ(list->banners().size(), 2u) << "still listed while the page loads";
    EXPECT_TRUE(delegate->closed.empty());

    // Plays the arrival of the page. Removal, learning and the report to the delegate all wait for
    // this call.
    requests[0].opened();
    EXPECT_EQ(list->banners(), std::vector<MPBannerInfo>({ other }));
    EXPECT_FALSE(MPNotificationBannerController::shouldBannerTypeLearned(1));
    EXPECT_EQ(delegate->closed, std::vector<MPBannerInfo>({ banner }));
    // The other banner keeps its row, on screen.
    stage.window->layoutIfNeeded();
    const double rowHeight = MPNotificationOverlayViewController::kBannerHeight + 1;
    EXPECT_DOUBLE_EQ(list->view()->frame().size.height, rowHeight);
    // This time the table itself is asked, not the controller as in bannerAt, because the check is
    // about the cell the table has on show.
    auto left = std::dynamic_pointer_cast<MPBannerListCell>(list->tableView()->cellForRow(platform::IndexPath { 0, 0 }));
    ASSERT_TRUE(left);
    EXPECT_EQ(left->bannerInfo(), other);
    EXPECT_TRUE(left->bannerViewController()->view()->window());
    EXPECT_DOUBLE_EQ(screen->placeholderTitleLabel()->frame().minY(), rowHeight);
    // The hook outlives the test while its lambda refers to a local vector, so it is cleared
    // before that vector goes.
    MPNotificationHelpSeam::showDocument() = nullptr;
}

// A help page restyles the sheet's bar (the help screens' lighter title);
// back on the list, the sheet's title has its own look again.
TEST_F(NotificationsScreenTest, BackFromAHelpPageTheTitleHasTheSheetsLook)
{
    // Changes three of the five values the screen records for its bar and does not undo them, so
    // putting them back is left to the screen.
    struct RestylingPage : platform::ViewController {
        void viewWillAppear(bool animated) override
        {
            ViewController::viewWillAppear(animated);
            auto& bar = navigationController()->navigationBar();
            bar.setTitleFont(platform::Font("Sans", 22, platform::FontWeight::Light));
            bar.setTitleColor(platform::Color::fromRGB255(60, 60, 60, 1.0));
            bar.setTranslucent(false);
        }
    };
    show({}, {});
    auto& bar = navigation->navigationBar();
    // Copies, taken while the screen is on top and before the page is pushed, so that later
    // changes to the bar do not reach them.
    const platform::Font font = bar.titleFont();
    const platform::Color color = bar.titleColor();
    const bool translucent = bar.isTranslucent();
    navigation->pushViewController(std::make_shared<RestylingPage>(), false);
    stage.window->layoutIfNeeded();
    // Without a real change the comparisons after the pop would pass for nothing.
    ASSERT_NE(bar.titleFont(), font) << "the page restyled the bar";
    // The pop makes the screen appear a second time, which takes the restoring branch of
    // viewWillAppear.
    navigation->popViewController(false);
    stage.window->layoutIfNeeded();
    EXPECT_EQ(bar.titleFont(), font);
    EXPECT_EQ(bar.titleColor(), color);
    EXPECT_EQ(bar.isTranslucent(), translucent);
    ASSERT_TRUE(bar.titleLabel());
    EXPECT_EQ(bar.titleLabel()->text(), "Notifications");
    EXPECT_EQ(bar.titleLabel()->font(), font) << "the title as drawn";
}

TEST_F(NotificationsScreenTest, TheCloseButtonOnlyAsksTheDelegate)
{
    show({}, {});
    auto close = screen->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->title(), "Close");
    // The button's action calls this same method, so the request is tested without a tap.
    screen->dismiss();
    EXPECT_EQ(delegate->dismissals, 1);
    // The delegate merely counted the request, and the sheet is still presented: the screen did
    // not take itself down.
    EXPECT_EQ(stage.root->presentedViewController(), navigation.get());
}

// The sheet with two banners waiting over the printer's states, at phone
// and tablet size.
TEST(NotificationsScreenLooks, TheBannerListOverTheStates)
{
    // One device to draw: window size, idiom and the picture to compare with.
    struct Case {
        platform::Size size;
        platform::UserInterfaceIdiom idiom;
        const char* reference;
    };
    const Case cases[] = {
        { { 320, 568 }, platform::UserInterfaceIdiom::Phone, "notifications-banner-list-phone.png" },
        { { 1024, 768 }, platform::UserInterfaceIdiom::Pad, "notifications-banner-list-pad.png" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        // Container and stage are made anew for each case and end with its pass, so the phone's
        // window does not reach into the tablet's picture.
        platform::testing::TemporaryContainer container;
        ui_testing::MainWindowStage stage(c.size, c.idiom);
        // Listed together with an alert, this plain state puts both kinds of row, with and without
        // the disclosure mark, into one picture.
        auto ready = state("ready", 0);
        ready->setTitle(std::string("Ready"));
        auto screen = std::make_shared<MPNotificationsViewController>(
            std::vector<MPBannerInfo> { *MPBannerInfo::bannerInfoWithKindType(0), *MPBannerInfo::bannerInfoWithKindType(1) },
            MPNotificationsViewController::StateList { alert("Ink Very Low"), ready });
        auto navigation = std::make_shared<platform::NavigationController>(screen);
        stage.root->presentViewController(navigation, false, {});
        stage.window->layoutIfNeeded();
        // Checked before drawing, so a missing banner fails here by count and not as a difference
        // between pictures.
        ASSERT_EQ(screen->bannerListController()->banners().size(), 2u);
        auto image = platform::snapshotView(*stage.window, 1);
        ASSERT_TRUE(image.ok());
        platform::testing::expectMatchesReference(*image.value(), c.reference);
        // The sheet is taken down while this pass's stage still exists.
        navigation->dismissViewController(false, {});
    }
}

} // namespace notifications_screen_test
