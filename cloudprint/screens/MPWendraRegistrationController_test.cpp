// The e-mail printing registration flow: its first screen, pushing and
// restarting, the lost-registration alert and the progress dialog.

#include <gtest/gtest.h>

#include "cloudprint/screens/CloudPrintScreensTestSupport.h"
#include "cloudprint/screens/MPCompleteVerificationViewController.h"
#include "cloudprint/screens/MPEmailRegistrationViewController.h"
#include "cloudprint/screens/MPEmailReregistrationViewController.h"
#include "cloudprint/screens/MPOAuthLoginViewController.h"
#include "cloudprint/screens/MPWendraRegistrationController.h"
#include "cloudprint/service/GBCloudPrintServiceManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/NavigationController.h"

using namespace cloudprint_screens_testing;

namespace wendra_flow_test {

// Posts the failure notification a real request would cause: the user info holds one entry, and
// that entry is itself a dictionary with the error's domain and code. The tests read the alert
// straight after this call, so they count on the observers having run by the time it returns.
void postRequestError(const std::string& domain, long long code)
{
    platform::NotificationCenter::defaultCenter().post(kGBGBCloudPrintServiceManagerDidGetErrorNotification, nullptr,
        platform::Value::dictionary({ { kGBCloudPrintRequestErrorKey,
            platform::Value::dictionary({ { "domain", platform::Value(domain) }, { "code", platform::Value(code) } }) } }));
}

// The settings list with the flow's first screen pushed on it.
struct ShownFlow {
    // The settings screen below the flow gives a restart or a close something to fall back to.
    // This object owns the navigation controller, so it has to stay in scope while a test pushes
    // and pops.
    std::shared_ptr<platform::NavigationController> navigation;
    platform::ViewControllerRef settings = std::make_shared<platform::ViewController>();
    explicit ShownFlow(MPWendraRegistrationController& flow)
    {
        // The settings member has its own initializer, so it is already set when the constructor
        // body hands it over as the root.
        navigation = std::make_shared<platform::NavigationController>(settings);
        // Asking for the content makes the flow choose its first screen. Pushing that screen is
        // what counts as the flow being shown.
        navigation->pushViewController(flow.contentViewController(), false);
    }
};

} // namespace wendra_flow_test

using namespace wendra_flow_test;

// The rows prove the order of precedence, not just the single flags. With all three set,
// verification wins; with signed-in and web login both set, re-registration wins; with none set,
// e-mail registration is left.
TEST(WendraRegistrationFlow, FirstScreenFollowsTheCentre)
{
    Stage stage;
    stage.center->login = std::make_shared<MPOAuthLoginViewController>();
    auto flow = MPWendraRegistrationController::create();
    struct Case {
        bool verification, authorized, webLogin;
        const char* screen;
    };
    for (const Case& c : { Case { true, false, false, "MPCompleteVerificationViewController" },
             Case { true, true, true, "MPCompleteVerificationViewController" },
             Case { false, true, true, "MPEmailReregistrationViewController" },
             Case { false, false, true, "MPOAuthLoginViewController" },
             Case { false, false, false, "MPEmailRegistrationViewController" } }) {
        // One flow and one centre serve every row, so each call to contentViewController() has to
        // read the flags again instead of returning the earlier screen.
        stage.center->verificationNeeded = c.verification;
        stage.center->authorized = c.authorized;
        stage.center->webLogin = c.webLogin;
        auto screen = flow->contentViewController();
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->objectClass().name(), c.screen);
        // Only screens derived from MPRegistrationViewController have this delegate. For another
        // kind of screen the cast gives null and the check is skipped.
        if (auto* registration = dynamic_cast<MPRegistrationViewController*>(screen.get()))
            EXPECT_EQ(registration->delegate().get(), flow.get());
    }
    // The login screen is not part of the out-of-box set-up here.
    EXPECT_FALSE(std::static_pointer_cast<MPOAuthLoginViewController>(stage.center->login)->isZIZURWorkflow());
}

TEST(WendraRegistrationFlow, PushesRestartsAndCloses)
{
    Stage stage;
    auto flow = MPWendraRegistrationController::create();
    ShownFlow shown(*flow);
    // The cast is unchecked and relies on a fresh stage starting with a registration screen. The
    // reference keeps nothing alive, so after the restart the test asks for rootViewController()
    // again.
    auto& first = static_cast<MPRegistrationViewController&>(*flow->rootViewController());
    auto next = std::make_shared<MPEmailRegistrationViewController>();
    flow->registrationControllerRequiresToShowViewController(first, next);
    // Settings, first screen and next make three; a repeated push of the same object would make
    // four.
    flow->registrationControllerRequiresToShowViewController(first, next);
    EXPECT_EQ(shown.navigation->viewControllers().size(), 3u) << "a screen already on top is not pushed again";

    // A restart puts the new first screen right above the settings list.
    stage.center->verificationNeeded = true;
    // Both flow screens leave the stack and one new first screen takes their place, so the count
    // goes from three to two.
    flow->registrationControllerRequiresRestartRegistration(first);
    ASSERT_EQ(shown.navigation->viewControllers().size(), 2u);
    EXPECT_EQ(shown.navigation->viewControllers()[0], shown.settings);
    EXPECT_EQ(shown.navigation->viewControllers()[1]->objectClass().name(), "MPCompleteVerificationViewController");

    // Closing goes back to the settings list and also drops the root screen, so the next opening
    // chooses afresh.
    flow->registrationControllerDidFinish(static_cast<MPRegistrationViewController&>(*flow->rootViewController()), false);
    EXPECT_EQ(shown.navigation->viewControllers().size(), 1u);
    EXPECT_FALSE(flow->rootViewController());
}

// The rows fix which failures count as a lost registration. Code -1013 gives the same message in
// both accepted domains, while -1002 and -1000 are each tested in one domain for the other
// message. A different code, a different domain or a centre that is not signed in gives no alert.
TEST(WendraRegistrationFlow, LostRegistrationAlert)
{
    struct Case {
        const char* domain;
        long long code;
        bool authorized;
        const char* message; // null: no alert
    };
    for (const Case& c : { Case { "NSURLErrorDomain", -1013, true, "cCouldNotUseTheVQWendra_Message" },
             Case { "kMPOAuthCenterErrorDomain", -1013, true, "cCouldNotUseTheVQWendra_Message" },
             Case { "kMPOAuthCenterErrorDomain", -1002, true, "cYourPreviousRegistration_Message" },
             Case { "NSURLErrorDomain", -1000, true, "cYourPreviousRegistration_Message" },
             Case { "NSURLErrorDomain", -1001, true, nullptr },
             Case { "GBCloudPrintErrorDomain", -1013, true, nullptr },
             Case { "NSURLErrorDomain", -1013, false, nullptr } }) {
        // Every row gets its own stage and flow, because an alert still up from one row would
        // suppress the alert of the next.
        Stage stage;
        stage.center->authorized = c.authorized;
        auto flow = MPWendraRegistrationController::create();
        postRequestError(c.domain, c.code);
        if (!c.message) {
            EXPECT_FALSE(flow->alertView()) << c.domain << " " << c.code;
            continue;
        }
        ASSERT_TRUE(flow->alertView()) << c.domain << " " << c.code;
        EXPECT_EQ(flow->alertView()->message(), platform::localized(c.message));
        // Both messages share one tag, so the dismissal cannot tell them apart and treats them
        // alike.
        EXPECT_EQ(flow->alertView()->tag(), MPWendraRegistrationController::kPreviousRegistrationAlertTag);
        EXPECT_EQ(flow->alertView()->buttonTitleAtIndex(1), platform::localized("cRegister"));
        // A second failure while the alert is up adds none.
        auto first = flow->alertView();
        // Comparing the pointers shows that the same alert object stays, not an equal new one.
        postRequestError(c.domain, c.code);
        EXPECT_EQ(flow->alertView(), first);
    }
}

// The error and the signed-in state are those of the first alert row above, so the pushed flow is
// the only difference that can hold the alert back.
TEST(WendraRegistrationFlow, NoAlertWhileTheFlowIsShown)
{
    Stage stage;
    stage.center->authorized = true;
    auto flow = MPWendraRegistrationController::create();
    ShownFlow shown(*flow);
    postRequestError("NSURLErrorDomain", -1013);
    EXPECT_FALSE(flow->alertView());
}

TEST(WendraRegistrationFlow, RegisterWithoutAFlowOnScreenOpensTheSettingsEntry)
{
    Stage stage;
    stage.center->authorized = true;
    std::vector<std::string> opened;
    // The opener is static, hence shared by every flow, and this one captures a local vector by
    // reference. It is reset at the end so that no later test calls into a vector that is gone.
    MPWendraRegistrationController::setEntryOpener([&](const platform::URL& url) { opened.push_back(url.absoluteString()); });
    auto flow = MPWendraRegistrationController::create();
    postRequestError("NSURLErrorDomain", -1013);
    auto alert = flow->alertView();
    ASSERT_TRUE(alert);
    // Stands in for the alert reporting its dismissal. The local pointer keeps the alert alive
    // while the flow lets go of its own.
    flow->didDismissWithButtonIndex(*alert, alert->cancelButtonIndex());
    EXPECT_TRUE(opened.empty()) << "Cancel leaves it";
    EXPECT_FALSE(flow->alertView());

    // The cancelled alert was cleared, so the same failure may raise a new one.
    postRequestError("NSURLErrorDomain", -1013);
    alert = flow->alertView();
    ASSERT_TRUE(alert);
    flow->didDismissWithButtonIndex(*alert, alert->firstOtherButtonIndex());
    EXPECT_EQ(opened, std::vector<std::string> { "wexmoor://rEdaDi" });
    MPWendraRegistrationController::setEntryOpener(nullptr);
}

// The flow is never called directly here: starting the authorization on the centre has to reach it
// through the centre's delegate calls. The dialog belongs to the tablet only; on a phone the same
// start leaves progressController() null.
TEST(WendraRegistrationFlow, ProgressDialogWhileTheMailIsSent)
{
    for (auto idiom : { platform::UserInterfaceIdiom::Phone, platform::UserInterfaceIdiom::Pad }) {
        Stage stage(idiom);
        auto flow = MPWendraRegistrationController::create();
        stage.center->initiateAuthorizationWithEmail("user@example.com");
        if (idiom == platform::UserInterfaceIdiom::Phone) {
            EXPECT_FALSE(flow->progressController());
            continue;
        }
        ASSERT_TRUE(flow->progressController());
        EXPECT_EQ(flow->progressController()->message(), platform::localized("cSendingEmailEllipsis"));
        stage.center->mailSent();
        EXPECT_FALSE(flow->progressController());
    }
}

TEST(WendraRegistrationFlow, VerificationLinkGoesToTheVerificationScreen)
{
    Stage stage;
    // Set before the flow is shown, so that the first screen is the verification screen the link
    // is meant for.
    stage.center->verificationNeeded = true;
    auto flow = MPWendraRegistrationController::create();
    ShownFlow shown(*flow);
    // The address is longer than kHandledURL and must still be accepted. In the code %2B stands
    // for a plus and %20 for a space, so "a%2Bb%20c" must arrive as "a+b c"; reading the decoded
    // plus as a space would spoil it.
    const auto link = *platform::URL::parse("wexmoor://rEdaDiiPhone?vc=a%2Bb%20c");
    ASSERT_TRUE(flow->canHandleURL(link));
    EXPECT_TRUE(flow->handleURL(link));
    EXPECT_EQ(stage.center->codes, std::vector<std::string> { "a+b c" });
}
