// The detail flow of a printer alert: the factory's two styles, the alert
// style's alert view (title, details, the alert's actions) and its
// dismissal with the completion, and the modal style on the main toolbar
// controller.

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "supplies/MPNotificationDetailFlowController.h"
#include "ui/MPNavigationController.h"
#include "tova/resources/MPTOVAAlertDetails.h"
#include "tova/resources/MPTOVAUserAction.h"
#include "ui/testing/UITestStage.h"

namespace notification_detail_flow_test {

// Builds alerts by hand and runs them through the factory, which returns the base flow type; a
// test that needs a concrete style casts to it, proving the choice and gaining access to its
// views. The first three tests share one alert with two answers, while the Buy Now test makes its
// own with a single action. Tests that show something declare the container and the window stage
// before the flow, so both outlive it. Completions that may arrive later are awaited by spinning
// the run loop.
std::shared_ptr<MPAlertInfo> mismatchAlert()
{
    auto alert = std::make_shared<MPAlertInfo>(std::string("sizeMismatchInTray"), 65809);
    // Title and message are localization keys, not display text. The alert style test compares the
    // shown strings with platform::localized() of these same keys, so both places must change
    // together.
    alert->setTitle(std::string("cLoadPaperOfSize"));
    alert->setMessage(std::string("cThePaperInTheTrayIsNotTheSizeOfTheJob"));
    // As the printer's status holder annotates it: an OK and a cancel
    // button, both answers the printer accepts.
    alert->setActions(platform::Value::array({ platform::Value::dictionary({ { "title", "cOk" }, { "actions", platform::Value::array({ 4 }) } }),
        platform::Value::dictionary({ { "title", "cCancelPrint" }, { "actions", platform::Value::array({ 2 }) } }) }));
    // The same two answers again as user action objects, in the order of the actions above: OK
    // first, cancel second.
    alert->setDetails(platform::Value::dictionary({ { kMPTOVAAlertDetailsUserAction,
        platform::Value::array({ platform::Value(std::shared_ptr<platform::Object>(MPTOVAUserAction::initWithType(MPTOVAUserActionTypeOK))),
            platform::Value(std::shared_ptr<platform::Object>(MPTOVAUserAction::initWithType(MPTOVAUserActionTypeCancel))) }) } }));
    alert->setResourceURI(std::string("/DevMgmt/ProductStatusDyn.xml"));
    return alert;
}

// Modes 1 and 2 both give the alert style and 0 gives the modal one. A flow of the wrong style
// casts to null, so each expectation checks the type as well as the existence of the result.
TEST(MPNotificationDetailFlowController, TheModeChoosesTheStyle)
{
    auto alert = mismatchAlert();
    EXPECT_TRUE(std::dynamic_pointer_cast<MPNotificationDetailFlowAlertController>(
        MPNotificationDetailFlowController::notificationDetailFlowControllerWithAlertInfo(alert, 1)));
    EXPECT_TRUE(std::dynamic_pointer_cast<MPNotificationDetailFlowAlertController>(
        MPNotificationDetailFlowController::notificationDetailFlowControllerWithAlertInfo(alert, 2)));
    EXPECT_TRUE(std::dynamic_pointer_cast<MPNotificationDetailFlowModalController>(
        MPNotificationDetailFlowController::notificationDetailFlowControllerWithAlertInfo(alert, 0)));
    // Without an alert the factory returns null even for a mode that is otherwise valid.
    EXPECT_FALSE(MPNotificationDetailFlowController::notificationDetailFlowControllerWithAlertInfo(nullptr, 1));
}

TEST(MPNotificationDetailFlowController, TheAlertStyleShowsTheAlertAndDismissesWithItsCompletion)
{
    platform::testing::TemporaryContainer container;
    ui_testing::MainWindowStage stage;
    auto alert = mismatchAlert();
    auto flow = std::dynamic_pointer_cast<MPNotificationDetailFlowAlertController>(
        MPNotificationDetailFlowController::notificationDetailFlowControllerWithAlertInfo(alert, 1));
    ASSERT_TRUE(flow);
    // Creating a flow shows nothing; only showAnimated() does.
    EXPECT_FALSE(flow->isVisible());
    // The completion is optional here, and the flow counts as visible as soon as the call returns,
    // even when animated: no run loop turn is needed before the checks below.
    flow->showAnimated(true, nullptr);
    ASSERT_TRUE(flow->alertView());
    EXPECT_TRUE(flow->isVisible());
    EXPECT_EQ(flow->alertView()->title(), platform::localized("cLoadPaperOfSize"));
    EXPECT_EQ(flow->alertView()->message(), platform::localized("cThePaperInTheTrayIsNotTheSizeOfTheJob"));
    // The actions list OK before cancel, but the buttons come out the other way round: with two
    // buttons and OK at index 1, the cancel button must sit at index 0. Code that maps a button
    // back to an action can't assume equal indexes.
    ASSERT_EQ(flow->alertView()->numberOfButtons(), 2);
    EXPECT_EQ(flow->alertView()->buttonTitleAtIndex(flow->alertView()->cancelButtonIndex()), platform::localized("cCancelPrint"));
    EXPECT_EQ(flow->alertView()->buttonTitleAtIndex(1), platform::localized("cOk"));

    // A counter rather than a flag, so that a completion run twice would be noticed: 1 after the
    // first dismissal, 2 after the second.
    int completions = 0;
    flow->dismissAnimated(true, [&] { ++completions; });
    EXPECT_TRUE(platform::testing::spinUntil([&] { return completions == 1; }));
    EXPECT_FALSE(flow->isVisible());
    // Dismissing a flow that is not shown runs the completion at once.
    flow->dismissAnimated(false, [&] { ++completions; });
    EXPECT_EQ(completions, 2);
}

TEST(MPNotificationDetailFlowController, TheModalStyleIsShownAndDismissedByTheMainToolbarController)
{
    platform::testing::TemporaryContainer container;
    ui_testing::MainWindowStage stage;
    auto flow = MPNotificationDetailFlowController::notificationDetailFlowControllerWithAlertInfo(mismatchAlert(), 0);
    auto modal = std::dynamic_pointer_cast<MPNotificationDetailFlowModalController>(flow);
    ASSERT_TRUE(modal);
    bool shown = false;
    // Even without animation the completion is awaited on the run loop, so the test doesn't depend
    // on whether it runs inside the call or later.
    modal->showAnimated(false, [&] { shown = true; });
    EXPECT_TRUE(platform::testing::spinUntil([&] { return shown; }));
    EXPECT_TRUE(modal->isVisible());
    // Its own navigation, a form sheet of its own size, holds the details.
    const auto& navigation = modal->ownedNavigation();
    ASSERT_TRUE(navigation);
    EXPECT_EQ(navigation->modalPresentationStyle(), platform::ModalPresentationStyle::FormSheet);
    EXPECT_TRUE(navigation->useCustomPrefferedSize());
    EXPECT_EQ(navigation->topViewController(), modal->detailsController().get());
    // A presenting controller proves that the navigation was really put on screen and not merely
    // created.
    EXPECT_NE(navigation->presentingViewController(), nullptr);
    bool dismissed = false;
    modal->dismissAnimated(false, [&] { dismissed = true; });
    EXPECT_TRUE(platform::testing::spinUntil([&] { return dismissed; }));
    EXPECT_FALSE(modal->isVisible());
}

// "Buy Now" on a cartridge alert: without the printer's offer the
// feature-disabled alert; without a printer that can be reached the
// connection error alert, and the flow stays. Neither starts a session.
TEST(MPNotificationDetailFlowController, BuyNowNeedsTheOfferAndAPrinterThatAnswers)
{
    platform::testing::TemporaryContainer container;
    ui_testing::MainWindowStage stage;
    auto alert = std::make_shared<MPAlertInfo>(std::string("inkVeryLow"), 65600);
    // A single action, so index 0 passed to handleUserActionIndex() below can only mean Buy Now.
    alert->setActions(platform::Value::array({ platform::Value::dictionary({ { "title", "cBuyNow" }, { "actions", platform::Value::array({ 7 }) } }) }));
    struct Case {
        const char* name;
        bool offered;
        bool featureDisabled;
        bool connectionError;
    };
    // Exactly one alert is expected per row. In the first the missing offer decides; in the second
    // the offer is there, so the flow gets as far as needing a printer.
    const Case cases[] = {
        { "the printer does not offer it", false, true, false },
        { "no printer to ask", true, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new flow for each case, so an alert kept by the first can't satisfy or spoil the
        // checks of the second.
        auto flow = MPNotificationDetailFlowController::notificationDetailFlowControllerWithAlertInfo(alert, 1);
        flow->inkSubscriptionAvailability = c.offered;
        flow->handleUserActionIndex(0);
        // The manager and its alert may both be absent. The chain then stops at the first null and
        // yields false, which is what the second case expects.
        EXPECT_EQ(flow->featuresManager() && flow->featuresManager()->featureDisabledAlert()
                && flow->featuresManager()->featureDisabledAlert()->isVisible(),
            c.featureDisabled);
        // Stops the test on a mismatch, because the block below dereferences the alert whenever
        // one is expected.
        ASSERT_EQ(bool(flow->connectionErrorAlert()), c.connectionError);
        if (c.connectionError) {
            EXPECT_TRUE(flow->connectionErrorAlert()->isVisible());
            EXPECT_EQ(flow->connectionErrorAlert()->title(), "Connection error");
            // Looks for the device's model name anywhere in the message, so the rest of the
            // wording is free to change.
            EXPECT_NE(flow->connectionErrorAlert()->message().find(platform::Device::currentDevice()->localizedModel()), std::string::npos);
        }
        EXPECT_FALSE(flow->progressController());
        // Whatever alert is up is closed through its cancel button, without animation, so that it
        // isn't left over the stage for the next case.
        if (auto shown = flow->featuresManager() ? flow->featuresManager()->featureDisabledAlert() : nullptr)
            shown->dismissWithClickedButtonIndex(shown->cancelButtonIndex(), false);
        if (auto shown = flow->connectionErrorAlert())
            shown->dismissWithClickedButtonIndex(shown->cancelButtonIndex(), false);
    }
}

} // namespace notification_detail_flow_test
