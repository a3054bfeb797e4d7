// The e-mail registration, verification and re-registration screens as a
// user drives them, against a sign-in centre the test plays.

#include <gtest/gtest.h>

#include "cloudprint/screens/CloudPrintScreensTestSupport.h"
#include "cloudprint/screens/MPCompleteVerificationViewController.h"
#include "cloudprint/screens/MPEmailRegistrationViewController.h"
#include "cloudprint/screens/MPEmailReregistrationViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

using namespace cloudprint_screens_testing;

namespace registration_screens_test {

// Records what a screen reports instead of navigating. The screens passed on are kept by strong
// reference in shown, so a test can inspect them after the call that produced them has returned.
class Flow : public MPRegistrationViewControllerDelegate {
public:
    int finished { 0 };
    int restarts { 0 };
    std::vector<platform::ViewControllerRef> shown;
    void registrationControllerDidFinish(MPRegistrationViewController&, bool) override { ++finished; }
    void registrationControllerRequiresToShowViewController(MPRegistrationViewController&, const platform::ViewControllerRef& next) override
    {
        shown.push_back(next);
    }
    void registrationControllerRequiresRestartRegistration(MPRegistrationViewController&) override { ++restarts; }
    // Both flags are false in the base class, so they are overridden here to announce that this
    // delegate answers the two optional calls it records.
    bool answersRequiresToShowViewController() const override { return true; }
    bool answersRequiresRestartRegistration() const override { return true; }
};

// Brings a screen to the point where it is about to appear, with its delegate set before the view
// loads. The screen holds the delegate weakly: a Flow passed as a temporary is gone when the
// calling statement ends, so tests that read the counters keep theirs in a local variable.
template <typename Screen>
std::shared_ptr<Screen> appear(const std::shared_ptr<Flow>& flow)
{
    auto screen = std::make_shared<Screen>();
    screen->setDelegate(flow);
    (void)screen->view();
    screen->viewWillAppear(false);
    return screen;
}

} // namespace registration_screens_test

using namespace registration_screens_test;

TEST(EmailRegistrationScreen, SendIsEnabledForAValidAddressOnly)
{
    Stage stage;
    auto screen = appear<MPEmailRegistrationViewController>(std::make_shared<Flow>());
    EXPECT_EQ(screen->emailTextField->text(), "user@example.com") << "the centre's address is filled in";
    EXPECT_TRUE(screen->sendButton()->isEnabled());
    EXPECT_FALSE(screen->emailAddress()) << "nothing submitted yet";
    struct Case {
        const char* text;
        bool valid;
    };
    for (const Case& c : { Case { "someone@example.com", true }, Case { "someone@", false }, Case { "", false },
             Case { "no at sign", false } }) {
        auto& field = *screen->emailTextField;
        // The range from 0 to the current size covers the whole entry, so the replacement is the
        // complete proposed address and the button is judged on that alone: "someone@" disables it
        // although the field started with a valid address.
        EXPECT_TRUE(screen->shouldChangeCharacters(field, 0, field.text().size(), c.text));
        EXPECT_EQ(screen->sendButton()->isEnabled(), c.valid) << c.text;
    }
}

TEST(EmailRegistrationScreen, AnInvalidAddressNeverReachesTheCentre)
{
    Stage stage;
    auto screen = appear<MPEmailRegistrationViewController>(std::make_shared<Flow>());
    screen->emailTextField->setText("not-an-address");
    // Return goes through the same check as sending, so the address is refused with an alert and
    // the centre's list of mails stays empty.
    EXPECT_FALSE(screen->shouldReturn(*screen->emailTextField));
    EXPECT_TRUE(stage.center->emails.empty());
    ASSERT_TRUE(screen->alertView());
    EXPECT_EQ(screen->alertView()->title(), platform::localized("cInvalidEmailAddress"));
    // The open alert counts as background activity, even though no request was started.
    EXPECT_TRUE(screen->hasBackgroundActivity());
}

TEST(EmailRegistrationScreen, SendingTwiceStartsOneRequest)
{
    Stage stage;
    auto screen = appear<MPEmailRegistrationViewController>(std::make_shared<Flow>());
    screen->send();
    screen->send();
    // The centre has not answered the first request when the second send() arrives, so the second
    // adds nothing and the list holds the address once.
    EXPECT_EQ(stage.center->emails, std::vector<std::string> { "user@example.com" });
    EXPECT_TRUE(screen->isStarted());
    EXPECT_TRUE(screen->emailInputView->isHidden());
    // While the request is running, even a URL of the application's own scheme may not interrupt
    // the screen.
    EXPECT_FALSE(screen->canBeInterruptedByOpeningURL(*platform::URL::parse("wexmoor://rEdaDiiPhone?vc=1")));
}

// Walks through one failed and one successful request. The order matters to the user: forgetting
// the printers before the mail is out would lose them even when the registration could not be
// started.
TEST(EmailRegistrationScreen, RegisteredPrintersAreForgottenOnlyOnceTheMailIsSent)
{
    Stage stage;
    auto flow = std::make_shared<Flow>();
    auto screen = appear<MPEmailRegistrationViewController>(flow);
    screen->send();
    EXPECT_EQ(stage.favorites->forgotten, 0) << "not before the request";
    stage.center->fail(platform::Error("NSURLErrorDomain", -1004));
    EXPECT_EQ(stage.favorites->forgotten, 0) << "a failed request keeps them";
    ASSERT_TRUE(screen->alertView());
    EXPECT_EQ(screen->alertView()->message(), platform::localized("cTheRegistrationEmailCould_Message"));
    EXPECT_FALSE(screen->emailInputView->isHidden());

    // Try again sends the same address; this time the mail goes out.
    screen->clickedButtonAtIndex(*screen->alertView(), 1);
    // The list keeps failed attempts too, so the first request and its retry make two.
    EXPECT_EQ(stage.center->emails.size(), 2u);
    stage.center->mailSent();
    EXPECT_EQ(stage.favorites->forgotten, 1);
    EXPECT_TRUE(screen->isCompleted());
    ASSERT_TRUE(screen->alertView());
    EXPECT_NE(screen->alertView()->message().find("user@example.com"), std::string::npos);
    // OK ends the flow.
    screen->clickedButtonAtIndex(*screen->alertView(), 0);
    EXPECT_EQ(flow->finished, 1);
}

// An alert can be closed in two ways. A button click runs the action behind it, while
// finishBackgroundActivity() only takes the alert away, so the flow must not hear that the screen
// finished.
TEST(EmailRegistrationScreen, AnOwnURLDismissesTheAlertWithoutItsAction)
{
    Stage stage;
    auto flow = std::make_shared<Flow>();
    auto screen = appear<MPEmailRegistrationViewController>(flow);
    screen->emailTextField->setText("bad");
    (void)screen->shouldReturn(*screen->emailTextField);
    // With the invalid-address alert open, the scheme decides: an https address has to wait, and
    // one of the application's own may interrupt.
    EXPECT_FALSE(screen->canBeInterruptedByOpeningURL(*platform::URL::parse("https://example.com/")));
    EXPECT_TRUE(screen->canBeInterruptedByOpeningURL(*platform::URL::parse("wexmoor://home")));
    screen->finishBackgroundActivity();
    EXPECT_FALSE(screen->alertView());
    EXPECT_EQ(flow->finished, 0);
}

TEST(VerificationScreen, CodesReachTheCentreDecodedOnce)
{
    Stage stage;
    // Set before the screen is made, because codes are accepted only while the centre awaits one;
    // the last check of this test turns it off and sees a well-formed URL refused.
    stage.center->verificationNeeded = true;
    auto screen = appear<MPCompleteVerificationViewController>(std::make_shared<Flow>());

    screen->PINTextField->setText("");
    EXPECT_TRUE(screen->shouldReturn(*screen->PINTextField));
    EXPECT_TRUE(stage.center->codes.empty()) << "an empty field sends nothing";

    // Typed: as typed (the centre escapes each header value once).
    screen->PINTextField->setText("12 3é");
    (void)screen->shouldReturn(*screen->PINTextField);
    // The space and the accented letter arrive unchanged. Escaping them here as well would make
    // the centre escape the escapes.
    EXPECT_EQ(stage.center->codes, std::vector<std::string> { "12 3é" });
    EXPECT_TRUE(screen->isShowingVerificationProgress());
    EXPECT_TRUE(screen->PINEditView->isHidden());

    struct Case {
        const char* url;
        bool handled;
        const char* code;
    };
    // The query is percent-decoded a single time: %2B becomes + and %20 a space, giving "AB+C D".
    // A URL without vc is refused, and so is vc=a=b, where a second equals sign leaves the value
    // unclear.
    for (const Case& c : { Case { "wexmoor://rEdaDiiPhone?vc=AB%2BC%20D", true, "AB+C D" },
             Case { "wexmoor://rEdaDiiPhone?x=1", false, nullptr }, Case { "wexmoor://rEdaDiiPhone?vc=a=b", false, nullptr } }) {
        const auto url = *platform::URL::parse(c.url);
        // canHandleURL() accepts all three URLs of the table because it does not depend on the
        // code in the query. Whether there is a usable code shows only in the result of
        // handleURL().
        EXPECT_TRUE(screen->canHandleURL(url)) << c.url;
        const std::size_t before = stage.center->codes.size();
        EXPECT_EQ(screen->handleURL(url), c.handled) << c.url;
        // A null code marks a URL that must forward nothing, so the count taken before the call is
        // compared instead of the last code.
        if (c.code)
            EXPECT_EQ(stage.center->codes.back(), c.code);
        else
            EXPECT_EQ(stage.center->codes.size(), before);
    }
    // This screen wants the longer rEdaDiiPhone form; the shorter one is not its own, although the
    // settings section accepts it.
    EXPECT_FALSE(screen->canHandleURL(*platform::URL::parse("wexmoor://rEdaDi?vc=1")));
    stage.center->verificationNeeded = false;
    EXPECT_FALSE(screen->handleURL(*platform::URL::parse("wexmoor://rEdaDiiPhone?vc=1"))) << "no code is awaited";
}

// The error decides what the alert offers. The first row offers to register and its button
// requests one new mail; the second only informs, with a single button that starts nothing; the
// third, a network error, offers another try, which repeats the last code without a new mail.
TEST(VerificationScreen, FailuresAndTheirAnswers)
{
    struct Case {
        const char* domain;
        long long code;
        const char* title;
        const char* message;
        const char* other; // null: one button
        int lastCodeRequests, newMails;
    };
    for (const Case& c : { Case { "kMPOAuthCenterErrorDomain", -1002, "", "cThePinFromYourPrevious_Message", "cRegister", 0, 1 },
             Case { "kMPOAuthCenterErrorDomain", -1000, "cInvalidPin", "cCheckThePinOrReSendThe_Message", nullptr, 0, 0 },
             Case { "NSURLErrorDomain", -1001, "", "cVerificationCouldNotBe_Message", "cTryAgain", 1, 0 } }) {
        // A fresh stage for each row starts the counters at zero, so the expected numbers are
        // those of one click.
        Stage stage;
        stage.center->verificationNeeded = true;
        auto screen = appear<MPCompleteVerificationViewController>(std::make_shared<Flow>());
        screen->PINTextField->setText("1234");
        (void)screen->shouldReturn(*screen->PINTextField);
        stage.center->fail(platform::Error(c.domain, c.code));
        EXPECT_FALSE(screen->isShowingVerificationProgress());
        EXPECT_FALSE(screen->PINEditView->isHidden());
        auto alert = screen->alertView();
        ASSERT_TRUE(alert) << c.code;
        // An empty title in the table stands for an alert without a title and is not looked up as
        // a localization key.
        EXPECT_EQ(alert->title(), *c.title ? platform::localized(c.title) : std::string());
        EXPECT_EQ(alert->message(), platform::localized(c.message));
        EXPECT_EQ(alert->numberOfButtons(), c.other ? 2 : 1);
        // The offered action is at index 1 when there is one; otherwise the sole button is at
        // index 0.
        screen->clickedButtonAtIndex(*alert, c.other ? 1 : 0);
        EXPECT_EQ(stage.center->lastCodeRequests, c.lastCodeRequests);
        EXPECT_EQ(stage.center->emails.size(), static_cast<std::size_t>(c.newMails));
        EXPECT_FALSE(screen->alertView());
    }
}

// While the failure alert of a new mail is open, a verification URL may not interrupt the screen.
// The registration screen differs here: its invalid-address alert gives way to the application's
// own URLs.
TEST(VerificationScreen, AFailedNewMailBlocksOwnURLs)
{
    Stage stage;
    stage.center->verificationNeeded = true;
    auto screen = appear<MPCompleteVerificationViewController>(std::make_shared<Flow>());
    screen->resendEmail();
    EXPECT_EQ(stage.center->emails, std::vector<std::string> { "user@example.com" });
    // The button itself shows that the mail is on its way: its title changes as soon as the
    // request starts and before the centre answers.
    EXPECT_EQ(screen->resendEmailButton->titleForState(platform::ControlStateNormal), std::optional<std::string>(platform::localized("cSendingEmailEllipsis")));
    stage.center->fail(platform::Error("NSURLErrorDomain", -1009));
    ASSERT_TRUE(screen->alertView());
    EXPECT_EQ(screen->alertView()->tag(), MPCompleteVerificationViewController::kResendFailedAlertTag);
    EXPECT_FALSE(screen->canBeInterruptedByOpeningURL(*platform::URL::parse("wexmoor://rEdaDiiPhone?vc=1")));
    screen->clickedButtonAtIndex(*screen->alertView(), 1);
    EXPECT_EQ(stage.center->emails.size(), 2u) << "Try again asks for the mail again";
}

TEST(VerificationScreen, AppearingUnderVerificationShowsProgressAndAPhoneWaitsBeforeClosing)
{
    Stage stage;
    stage.center->verificationNeeded = true;
    // Must be set before appear(), since the screen is expected to show the progress on appearing,
    // with no code entered by the user.
    stage.center->underVerification = true;
    auto flow = std::make_shared<Flow>();
    auto screen = appear<MPCompleteVerificationViewController>(flow);
    EXPECT_TRUE(screen->isShowingVerificationProgress());
    stage.center->finish();
    EXPECT_EQ(flow->finished, 0) << "the checkmark stays a moment on a phone";
    // The finish report comes later from the run loop, so the test has to keep the loop turning
    // until it arrives; a plain check here would still read 0.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return flow->finished == 1; }));
}

// The screen does not navigate by itself. It hands the next screen to the flow, with the same
// delegate already set, so the reports of the new screen reach the same flow.
TEST(VerificationScreen, AnotherAddressOpensTheRegistrationScreen)
{
    Stage stage;
    stage.center->verificationNeeded = true;
    auto flow = std::make_shared<Flow>();
    auto screen = appear<MPCompleteVerificationViewController>(flow);
    screen->registerEmail();
    ASSERT_EQ(flow->shown.size(), 1u);
    auto next = std::dynamic_pointer_cast<MPEmailRegistrationViewController>(flow->shown[0]);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->delegate(), flow);
}

// Starting over takes three effects together: the authorization is discarded, the printers are
// forgotten and the flow is told to restart. All three must have happened by the time reregister()
// returns, since nothing here runs the loop.
TEST(ReregistrationScreen, ADifferentAddressSignsOutForgetsPrintersAndRestarts)
{
    Stage stage;
    stage.center->authorized = true;
    auto flow = std::make_shared<Flow>();
    auto screen = appear<MPEmailReregistrationViewController>(flow);
    EXPECT_EQ(screen->emailAddressLabel->text(), "user@example.com");
    screen->reregister();
    EXPECT_FALSE(screen->OAuthLogoutProgressController()) << "an e-mail centre signs out at once";
    EXPECT_EQ(stage.center->discards, 1);
    EXPECT_EQ(stage.favorites->forgotten, 1);
    EXPECT_EQ(flow->restarts, 1);
}

// The counterpart of the test above: leaving by cancel() reports the finish to the flow and must
// touch neither the sign-in nor the printers.
TEST(ReregistrationScreen, CancelKeepsTheRegistration)
{
    Stage stage;
    stage.center->authorized = true;
    auto flow = std::make_shared<Flow>();
    auto screen = appear<MPEmailReregistrationViewController>(flow);
    screen->cancel();
    EXPECT_EQ(flow->finished, 1);
    EXPECT_EQ(stage.center->discards, 0);
    EXPECT_EQ(stage.favorites->forgotten, 0);
    EXPECT_TRUE(stage.center->isAuthorized());
}

TEST(RegistrationForms, TheEntryStaysInSightAboveTheKeyboard)
{
    // A window short enough that the keyboard covers the entry where the
    // form lays it out: once the field has the keyboard, the form's scroll
    // view ends at the keyboard's top and the entry shows above it.
    struct Case {
        const char* name;
        platform::UserInterfaceIdiom idiom;
        platform::Size window;
        bool verification;
    };
    for (const Case& c : std::initializer_list<Case> {
             { "phone registration", platform::UserInterfaceIdiom::Phone, { 320, 360 }, false },
             { "phone verification", platform::UserInterfaceIdiom::Phone, { 320, 360 }, true },
             { "tablet registration", platform::UserInterfaceIdiom::Pad, { 768, 400 }, false },
             { "tablet verification", platform::UserInterfaceIdiom::Pad, { 768, 400 }, true },
         }) {
        // The idiom goes to the stage before the screen is created, so the form is built for the
        // right kind of device.
        Stage stage(c.idiom);
        stage.center->verificationNeeded = c.verification;
        // The scroll view and the delegate are reached through the base class, but the field and
        // the entry belong to the concrete screens. Each branch therefore loads its own view and
        // picks them out before the shared steps begin.
        std::shared_ptr<MPRegistrationViewController> screen;
        std::shared_ptr<platform::TextField> field;
        std::shared_ptr<platform::View> entry;
        if (c.verification) {
            auto verification = std::make_shared<MPCompleteVerificationViewController>();
            screen = verification;
            (void)verification->view();
            field = verification->PINTextField;
            entry = verification->PINEditView;
        } else {
            auto registration = std::make_shared<MPEmailRegistrationViewController>();
            screen = registration;
            (void)registration->view();
            field = registration->emailTextField;
            entry = registration->emailInputView;
        }
        screen->setDelegate(std::make_shared<Flow>());
        auto window = platform::makeView<platform::Window>(platform::Rect { { 0, 0 }, c.window });
        window->setRootViewController(std::make_shared<platform::NavigationController>(screen));
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        const double keyboardTop = window->keyboardFrame().origin.y;
        // Guards the test itself. If the entry already ended above the keyboard, the checks below
        // would pass without the form having moved at all.
        ASSERT_GT(entry->convertRectTo(entry->bounds(), nullptr).maxY(), keyboardTop) << c.name << ": the keyboard would not cover the entry";

        ASSERT_TRUE(field->becomeFirstResponder()) << c.name;
        window->layoutIfNeeded();
        auto scroll = screen->scrollView();
        // Converting to nullptr gives window coordinates, the same as the keyboard's top edge, so
        // the rectangles can be compared directly.
        const platform::Rect visible = scroll->convertRectTo(scroll->bounds(), nullptr);
        const platform::Rect shown = entry->convertRectTo(entry->bounds(), nullptr);
        // Half a point of slack absorbs rounding in the layout. The three checks together put the
        // entry between the top of the visible form and the keyboard.
        EXPECT_LE(visible.maxY(), keyboardTop + 0.5) << c.name;
        EXPECT_LE(shown.maxY(), keyboardTop + 0.5) << c.name;
        EXPECT_GE(shown.minY(), visible.minY() - 0.5) << c.name;

        // The keyboard goes: the form has the whole screen again.
        field->resignFirstResponder();
        window->layoutIfNeeded();
        EXPECT_GT(scroll->convertRectTo(scroll->bounds(), nullptr).maxY(), keyboardTop) << c.name;
        window->setRootViewController(nullptr);
    }
}
