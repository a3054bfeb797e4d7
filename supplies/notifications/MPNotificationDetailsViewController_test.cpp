// The details screen of one alert: which buttons show for the offered
// actions and what index each carries, the cartridges of a group, the help
// button, and that every tap goes to the delegate.

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Renderer.h"
#include "supplies/notifications/MPNotificationDetailsViewController.h"
#include "tova/resources/MPTOVAAlertDetails.h"
#include "tova/resources/MPTOVAMarkerColor.h"
#include "tova/resources/MPTOVAUserAction.h"
#include "ui/UIViewController+UIAdditions.h"
#include "ui/testing/UITestStage.h"

namespace notification_details_test {

// Builds the list that setActions takes from pairs of type and index. The order is kept, which
// matters because a later entry for the same button replaces an earlier one.
platform::Value offered(std::initializer_list<std::pair<int, long>> entries)
{
    platform::Value list = platform::Value::array();
    for (const auto& [type, index] : entries)
        list.append(platform::Value::dictionary({ { "type", type }, { "index", static_cast<long long>(index) } }));
    return list;
}

// Gives the alert one own action for each title, so a position in titles is also the action index.
// Without titles the list is empty and the title lookup falls through to the alert's details.
std::shared_ptr<MPAlertInfo> alertWithTitles(std::vector<std::string> titles)
{
    auto alert = std::make_shared<MPAlertInfo>(std::string("cartridgeLow"), 65536);
    alert->setTitle(std::string("cCartridges"));
    platform::Value actions = platform::Value::array();
    for (const auto& title : titles)
        actions.append(platform::Value::dictionary({ { "title", title } }));
    alert->setActions(actions);
    return alert;
}

// Puts Black ahead of the given colour, so a test can tell whether the last colour or the first
// was used. With no colour the details are left unset.
std::shared_ptr<MPAlertInfo> colouredAlert(std::optional<std::string> colour)
{
    auto alert = std::make_shared<MPAlertInfo>(std::string("cartridgeLow"), 65536);
    if (colour)
        alert->setDetails(platform::Value::dictionary({ { kMPTOVAAlertDetailsMarkerColor,
            platform::Value::array({ platform::Value(std::shared_ptr<platform::Object>(std::make_shared<MPTOVAMarkerColor>(std::string("Black")))),
                platform::Value(std::shared_ptr<platform::Object>(std::make_shared<MPTOVAMarkerColor>(*colour))) }) } }));
    return alert;
}

// Keeps what the delegate is told, in order of arrival. The controller holds its delegate weakly,
// so a test must keep its own shared_ptr for as long as it expects calls.
class Recorder : public IMPNotificationDetailsViewControllerDelegate {
public:
    void notificationDetailsControllerDidTapButtonAtIndex(MPNotificationDetailsViewController&, long index) override { taps.push_back(index); }
    void notificationDetailsControllerWantsToClose(MPNotificationDetailsViewController&) override { ++closes; }
    void notificationDetailsControllerMoreHelpItem(MPNotificationDetailsViewController&, const std::string& item) override { help.push_back(item); }
    std::vector<long> taps;
    int closes { 0 };
    std::vector<std::string> help;
};

// A plain state record and a null pointer both fail the cast in initWithAlertInfo. The title can
// be checked without loading the view because the constructor sets it.
TEST(MPNotificationDetailsViewController, OnlyAnAlertHasDetails)
{
    EXPECT_FALSE(MPNotificationDetailsViewController::initWithAlertInfo(MPDeviceStateInfo::stateInfoWithName("trayOpen", 0)));
    EXPECT_FALSE(MPNotificationDetailsViewController::initWithAlertInfo(nullptr));
    auto details = MPNotificationDetailsViewController::initWithAlertInfo(alertWithTitles({}));
    ASSERT_TRUE(details);
    EXPECT_EQ(details->title(), "Notification");
}

// The three numbers of a case are the action indexes expected on the first, second and third
// button. -1 equals kNotFound and means that the button stays hidden.
TEST(MPNotificationDetailsViewController, TheOfferedActionsChooseTheButtons)
{
    platform::testing::TemporaryContainer container;
    struct Case {
        const char* name;
        platform::Value actions;
        long first, second, third;
    };
    // The indexes in the cases point into this list: { 2, 3 } puts cCancelPrint on the third
    // button.
    const std::vector<std::string> titles { "cGoToVQTindle", "cOk", "cYes", "cCancelPrint" };
    // Types 4 and 5 both go to the second button, so in the fourth case index 2 replaces index 1
    // and the button reads cYes.
    const Case cases[] = {
        { "none offered", offered({}), -1, -1, -1 },
        { "a single cancelling answer", offered({ { 2, 3 } }), -1, -1, 3 },
        { "a 'no' is cancelling too", offered({ { 3, 3 } }), -1, -1, 3 },
        { "two confirming answers: the later", offered({ { 4, 1 }, { 5, 2 } }), -1, 2, -1 },
        { "all three groups", offered({ { 7, 0 }, { 4, 1 }, { 2, 3 } }), 0, 1, 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto details = std::make_shared<MPNotificationDetailsViewController>(alertWithTitles(titles));
        // Has to come before view(), because viewDidLoad reads the actions once and sets up the
        // buttons from them.
        details->setActions(c.actions);
        auto recorder = std::make_shared<Recorder>();
        details->setDelegate(recorder);
        (void)details->view();
        EXPECT_EQ(details->actionButtonIndex(), c.first);
        EXPECT_EQ(details->confirmationButtonIndex(), c.second);
        EXPECT_EQ(details->cancelButtonIndex(), c.third);
        // Pairs the buttons from top to bottom with their expected indexes; the third is the
        // cancelling one, though its getter is declared before the confirming one.
        const std::pair<std::shared_ptr<platform::Button>, long> buttons[]
            = { { details->firstButton(), c.first }, { details->secondButton(), c.second }, { details->thirdButton(), c.third } };
        // Collects the indexes of the buttons that should be visible, as just those are tapped.
        // With all three groups offered the delegate must have received 0, 1 and 3, in that order.
        std::vector<long> expectedTaps;
        for (const auto& [button, index] : buttons) {
            EXPECT_EQ(button->isHidden(), index < 0);
            if (index < 0)
                continue;
            EXPECT_EQ(button->currentTitle(), platform::localized(titles[std::size_t(index)]));
            button->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
            expectedTaps.push_back(index);
        }
        EXPECT_EQ(recorder->taps, expectedTaps);
    }
}

// Without buttons of its own the alert's accepted answers title the
// buttons; an entry naming no titled action (an index past the lists, the
// power cycle) shows no blank button and leaves its index unset.
TEST(MPNotificationDetailsViewController, ButtonTitlesComeFromTheAlertsListsAndAnEntryNamingNoneShowsNoButton)
{
    platform::testing::TemporaryContainer container;
    // This alert is given no actions of its own, so its titles come from the answers in its
    // details: OK at index 0, the power cycle at 1 and Cancel at 2.
    auto answering = std::make_shared<MPAlertInfo>(std::string("someAlert"), 70001);
    platform::Value answers = platform::Value::array();
    for (int type : { MPTOVAUserActionTypeOK, MPTOVAUserActionTypePowerCycle, MPTOVAUserActionTypeCancel })
        answers.append(platform::Value(std::shared_ptr<platform::Object>(MPTOVAUserAction::initWithType(type))));
    answering->setDetails(platform::Value::dictionary({ { kMPTOVAAlertDetailsUserAction, answers } }));
    // Has one own action, but without a title. The list is not empty, so the details are not
    // consulted and index 0 finds nothing.
    auto untitled = alertWithTitles({});
    untitled->setActions(platform::Value::array({ platform::Value::dictionary({ { "actions", platform::Value::array({ 4 }) } }) }));
    struct Case {
        const char* name;
        std::shared_ptr<MPAlertInfo> alert;
        platform::Value actions;
        long second, third;
        std::string secondTitle, thirdTitle;
    };
    // Three accepted answers allow the indexes 0 to 2, so 3 and 9 are both past the end. With cOk
    // as the single own action, { 4, 0 } gets its button while { 2, 1 } is dropped, which shows
    // that one bad entry does not affect the others.
    const Case cases[] = {
        { "the accepted answers' titles", answering, offered({ { 4, 0 }, { 2, 2 } }), 0, 2, platform::localized("cOk"), platform::localized("cCancelPrint") },
        { "the power cycle has no title", answering, offered({ { 6, 1 } }), -1, -1, "", "" },
        { "past the accepted answers", answering, offered({ { 4, 3 }, { 2, 9 } }), -1, -1, "", "" },
        { "past the alert's buttons", alertWithTitles({ "cOk" }), offered({ { 4, 0 }, { 2, 1 } }), 0, -1, platform::localized("cOk"), "" },
        { "a button without a title", untitled, offered({ { 4, 0 } }), -1, -1, "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto details = std::make_shared<MPNotificationDetailsViewController>(c.alert);
        details->setActions(c.actions);
        (void)details->view();
        // A skipped entry must leave the index at -1 as well as the button hidden, since
        // setupButtons looks for the title before it stores anything.
        EXPECT_EQ(details->confirmationButtonIndex(), c.second);
        EXPECT_EQ(details->cancelButtonIndex(), c.third);
        EXPECT_EQ(details->secondButton()->isHidden(), c.second < 0);
        EXPECT_EQ(details->thirdButton()->isHidden(), c.third < 0);
        if (c.second >= 0)
            EXPECT_EQ(details->secondButton()->currentTitle(), c.secondTitle);
        if (c.third >= 0)
            EXPECT_EQ(details->thirdButton()->currentTitle(), c.thirdTitle);
        // None of the cases offers type 7, the one type that fills the first slot.
        EXPECT_TRUE(details->firstButton()->isHidden());
    }
}

// Pushed onto a stack the screen has the themed back button, which takes
// it off and tells the delegate, and leaves the stack's bar to its owner;
// as a stack's root it has no back button and themes the bar. Close is
// always there.
TEST(MPNotificationDetailsViewController, BackOnlyWhenPushedAndCloseAlways)
{
    platform::testing::TemporaryContainer container;
    ui_testing::MainWindowStage stage;
    // Adds a count for the dismissal callback, which has an empty default in the interface and is
    // not overridden by Recorder.
    struct Dismissals : Recorder {
        void notificationDetailsControllerDidDismiss(MPNotificationDetailsViewController&) override { ++dismissed; }
        int dismissed { 0 };
    };
    // Shared by both rounds, so the count of 1 awaited in the pushed round is the total for the
    // two.
    auto recorder = std::make_shared<Dismissals>();
    for (bool pushed : { false, true }) {
        SCOPED_TRACE(pushed ? "pushed" : "root");
        auto details = std::make_shared<MPNotificationDetailsViewController>(alertWithTitles({}));
        details->setDelegate(recorder);
        // In the pushed round a plain controller takes the root place, so the details screen is
        // second on the stack and going back has somewhere to lead.
        auto navigation = std::make_shared<platform::NavigationController>(
            pushed ? std::make_shared<platform::ViewController>() : std::static_pointer_cast<platform::ViewController>(details));
        stage.root->presentViewController(navigation, false);
        if (pushed)
            navigation->pushViewController(details, false);
        // The back item and the bar's look are set in viewWillAppear, not at load, so the checks
        // have to wait until the view is in a window.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return details->view()->window(); }));
        ASSERT_TRUE(details->navigationItem().rightBarButtonItem());
        EXPECT_EQ(details->navigationItem().rightBarButtonItem()->title(), "Close");
        auto back = details->navigationItem().leftBarButtonItem();
        EXPECT_EQ(back && back->tag() == UIViewController_UIAdditions::kThemedBackItemTag, pushed);
        EXPECT_EQ(bool(navigation->navigationBar().backgroundImage()), !pushed) << "the root themes its own bar";
        if (pushed) {
            // The themed back item holds its control as a custom view, so the tap is sent to that
            // control.
            auto button = std::dynamic_pointer_cast<platform::Control>(back->customView());
            ASSERT_TRUE(button);
            button->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
            // The delegate hears of it from viewDidDisappear, which need not have run when the tap
            // returns, hence the wait. The one controller left on the stack is the plain root.
            EXPECT_TRUE(platform::testing::spinUntil([&] { return recorder->dismissed == 1; }));
            EXPECT_EQ(navigation->viewControllers().size(), 1u);
        }
        // The next round presents on the same root, so this presentation has to be finished first.
        // The completion handler writes to a local by reference, and the wait keeps that local in
        // scope until it has run.
        bool gone = false;
        stage.root->dismissViewController(false, [&] { gone = true; });
        ASSERT_TRUE(platform::testing::spinUntil([&] { return gone; }));
    }
    // Neither going back nor the stage's own dismissal passes through dismiss(), so no wish to
    // close may have been recorded.
    EXPECT_EQ(recorder->closes, 0);
}

// The head comes first and its members follow in order, so the expected entries are Cyan, Yellow
// and none.
TEST(MPNotificationDetailsViewController, AGroupShowsItsCartridgesOwnFirst)
{
    platform::testing::TemporaryContainer container;
    auto head = colouredAlert(std::string("Cyan"));
    // The non-zero group number is what makes viewDidLoad ask for cartridges; setting the members
    // alone would show none.
    head->setConsolidatedGroup(1);
    head->setConsolidated({ colouredAlert(std::string("Yellow")), colouredAlert(std::nullopt) });
    auto details = std::make_shared<MPNotificationDetailsViewController>(head);
    (void)details->view();
    const auto names = details->cartridgeImageNames();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], MPTOVAMarkerColor::imageNameForName("Cyan")) << "the last marker colour counts";
    EXPECT_EQ(names[1], MPTOVAMarkerColor::imageNameForName("Yellow"));
    EXPECT_FALSE(names[2]) << "no marker colour, no image";
    // The colourless member still has a cell, because one named picture gives a cell to the whole
    // group. That cell just has no image.
    ASSERT_EQ(details->cartridgeViews().size(), 3u);
    EXPECT_TRUE(details->cartridgeViews()[0]->image());
    EXPECT_FALSE(details->cartridgeViews()[2]->image());
    EXPECT_EQ(details->cartridgesTitle()->text(), "Cartridges");
    EXPECT_FALSE(details->cartridgesTitle()->isHidden());

    // Not a group, or a group none of whose alerts names a marker colour
    // (a paper mismatch): no cartridges, and no empty area for them, so
    // the buttons follow the message as closely as in a single alert.
    auto uncoloured = colouredAlert(std::nullopt);
    uncoloured->setConsolidatedGroup(1);
    uncoloured->setConsolidated({ colouredAlert(std::nullopt) });
    // The two alerts miss the cartridge row for different reasons: this one names a colour but is
    // given no group, the other is a group but names no colour.
    auto single = std::make_shared<MPNotificationDetailsViewController>(colouredAlert(std::string("Cyan")));
    auto mismatch = std::make_shared<MPNotificationDetailsViewController>(uncoloured);
    for (const auto& without : { single, mismatch }) {
        // Must precede cartridgeViews(), which loads the view and with it sets up the buttons.
        without->setActions(offered({ { 4, 0 } }));
        EXPECT_TRUE(without->cartridgeViews().empty());
        EXPECT_TRUE(without->cartridgesTitle()->isHidden());
        // The same size and a forced layout pass make the button positions of the two screens
        // comparable.
        without->view()->setFrame({ 0, 0, 320, 480 });
        without->view()->layoutIfNeeded();
    }
    // Room left for an empty cartridge row would push this button down by 22 + 8 + 40 + 20 = 90.
    EXPECT_EQ(mismatch->secondButton()->frame().origin.y, single->secondButton()->frame().origin.y);
}

// The card's and the buttons' artwork drawn far wider and taller than it
// is: its corners look as they do at the artwork's own size.
TEST(MPNotificationDetailsViewController, TheCardAndButtonsKeepTheirCornersAtAnySize)
{
    platform::testing::TemporaryContainer container;
    auto details = std::make_shared<MPNotificationDetailsViewController>(alertWithTitles({ "cOk" }));
    details->setActions(offered({ { 4, 0 } }));
    (void)details->view();
    // The pictures are taken from the loaded screen, so they carry the insets given by stretched()
    // and the test covers those too.
    const std::pair<const char*, std::shared_ptr<platform::Image>> artworks[] = {
        { "card", details->backgroundView()->image() },
        { "button", details->secondButton()->backgroundImageForState(platform::ControlStateNormal) },
    };
    // Two more than the corner radius of 8, so the start of the stretched edge beside each corner
    // is compared as well.
    constexpr int kCorner = 10;
    for (const auto& [name, artwork] : artworks) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(artwork);
        // Draws the picture alone in a view of the given size. The comparison below uses sizes as
        // pixel positions, which needs one pixel for each unit.
        auto draw = [&](double width, double height) {
            auto view = platform::makeView<platform::ImageView>(artwork);
            view->setFrame({ 0, 0, width, height });
            return platform::snapshotView(*view, 1).value();
        };
        const auto natural = artwork->size();
        const auto reference = draw(natural.width, natural.height);
        // Stretches the width alone first and then both directions, so a fault in one direction
        // can be told from the other by the trace.
        for (const platform::Size size : { platform::Size { 728, natural.height }, platform::Size { 728, 300 } }) {
            SCOPED_TRACE(std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)));
            const auto drawn = draw(size.width, size.height);
            int differing = 0;
            for (int y = 0; y < kCorner; ++y)
                for (int x = 0; x < kCorner; ++x) {
                    // Counts inwards from the far edges, so that the same distance from a corner
                    // is compared in both pictures: at x = 0 the last column of the 728 wide
                    // drawing, 727, is set against the last column of the reference.
                    const int rx = int(natural.width) - 1 - x, ry = int(natural.height) - 1 - y;
                    const int dx = int(size.width) - 1 - x, dy = int(size.height) - 1 - y;
                    // Adds one for each pixel that differs, over four corners of 100 pixels, so
                    // the sum can reach 400 and a failure shows how much of the corners changed.
                    differing += drawn->pixel(x, y) != reference->pixel(x, y);
                    differing += drawn->pixel(dx, y) != reference->pixel(rx, y);
                    differing += drawn->pixel(x, dy) != reference->pixel(x, ry);
                    differing += drawn->pixel(dx, dy) != reference->pixel(rx, ry);
                }
            EXPECT_EQ(differing, 0);
        }
    }
}

// Help is asked for in both rounds, even while the button is hidden: sending the event calls the
// handler directly, and visibility affects only what the user can reach.
TEST(MPNotificationDetailsViewController, TheHelpButtonShowsWhenTheAlertOffersHelpAndAsksByName)
{
    platform::testing::TemporaryContainer container;
    for (bool available : { false, true }) {
        auto alert = alertWithTitles({});
        alert->setOnlineHelpAvailable(available);
        auto details = std::make_shared<MPNotificationDetailsViewController>(alert);
        auto recorder = std::make_shared<Recorder>();
        details->setDelegate(recorder);
        // The first call to moreHelpButton() loads the view, so the alert's availability and the
        // delegate are set before it.
        EXPECT_EQ(details->moreHelpButton()->isHidden(), !available);
        EXPECT_EQ(details->moreHelpButton()->currentTitle(), "Get More Help");
        details->moreHelpButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        EXPECT_EQ(recorder->help, std::vector<std::string>({ "cartridgeLow" }));
        // Calls what the Close item's handler calls. The recorder is new in each round, so one
        // close is expected each time.
        details->dismiss();
        EXPECT_EQ(recorder->closes, 1);
    }
}

} // namespace notification_details_test
