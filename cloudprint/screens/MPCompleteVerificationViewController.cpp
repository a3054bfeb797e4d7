/*
 * Lets the user finish an e-mail sign-in by typing a PIN or opening a link, or ask for the mail
 * again. Both ways hand a code to the default MPOAuthCenter, whose delegate callbacks then drive
 * the progress row and the alerts. m_emailResending decides what an alert's second button does:
 * send the mail again, or retry the last code. The screen must join the centre before starting a
 * step, or it misses the callbacks, and it leaves it when it goes off screen. An open alert, a
 * running check or a resend counts as background activity.
 */
#include "cloudprint/screens/MPCompleteVerificationViewController.h"

#include <algorithm>

#include "cloudprint/screens/MPCloudPrintScreenSupport.h"
#include "cloudprint/screens/MPEmailRegistrationViewController.h"
#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/UINotifications.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPCompleteVerificationViewController);

namespace complete_verification {

constexpr double kMargin = 20;
constexpr double kEntryHeight = 44;

} // namespace complete_verification

MPCompleteVerificationViewController::MPCompleteVerificationViewController()
{
    setNibName("CompleteVerificationView");
    navigationItem().setTitle(platform::localized("cCompleteVerificationUp"));
}

// Everything that could still call back is detached here: the alert's delegate, delayed blocks
// queued for this object, the centre and the keyboard observers.
MPCompleteVerificationViewController::~MPCompleteVerificationViewController()
{
    if (m_alertView)
        m_alertView->setDelegate({});
    platform::RunLoop::main()->cancelPerforms(this);
    leaveCenter();
    unregisterFromKeyboardNotifications();
}

void MPCompleteVerificationViewController::loadView()
{
    using namespace complete_verification;
    auto root = platform::makeView<platform::View>();
    root->setBackgroundColor(platform::Color::whiteColor());
    setView(root);
    m_scrollView = platform::makeView<platform::ScrollView>();
    root->addSubview(m_scrollView);
    confirmationLabel = cloudprint_screens::makeFormLabel(16, platform::Color::darkGray());
    instructionLabel = cloudprint_screens::makeFormLabel(14, platform::Color::gray());
    registerLabel = cloudprint_screens::makeFormLabel(14, platform::Color::gray());
    registerAnotherLabel = cloudprint_screens::makeFormLabel(14, platform::Color::gray());
    PINEditView = platform::makeView<platform::View>();
    borderView = platform::makeView<platform::ImageView>();
    PINTextField = platform::makeView<platform::TextField>();
    PINTextField->setFont(platform::Font::systemFont(17));
    PINTextField->setReturnKeyType(platform::ReturnKeyType::Done);
    PINEditView->addSubview(borderView);
    PINEditView->addSubview(PINTextField);
    activityView = MPActivityView::create({ { 0, 0 }, { 100, kEntryHeight } }, 0);
    activityView->setHidden(true);
    // The buttons belong to this screen and keep their actions, so a strong reference in the
    // closures would form a cycle and the screen would never be freed.
    std::weak_ptr<MPCompleteVerificationViewController> weak = std::static_pointer_cast<MPCompleteVerificationViewController>(selfRef());
    resendEmailButton = platform::Button::withType(platform::ButtonType::Custom);
    resendEmailButton->addAction([weak](platform::Control&) {
        if (auto self = weak.lock())
            self->resendEmail();
    }, platform::ControlEventTouchUpInside, "resendEmail");
    registerEmailButton = platform::Button::withType(platform::ButtonType::Custom);
    registerEmailButton->addAction([weak](platform::Control&) {
        if (auto self = weak.lock())
            self->registerEmail();
    }, platform::ControlEventTouchUpInside, "registerEmail");
    for (const auto& item : std::vector<std::shared_ptr<platform::View>> { confirmationLabel, instructionLabel, PINEditView,
             activityView, resendEmailButton, registerLabel, registerEmailButton, registerAnotherLabel })
        m_scrollView->addSubview(item);
}

void MPCompleteVerificationViewController::viewDidLoad()
{
    MPRegistrationViewController::viewDidLoad();
    setupNavigationBar();
    instructionLabel->setText(cloudprint_screens::localizedFormat("cUseYour%@ToCheckYour_Message", { cloudprint_screens::deviceModelName() }));
    registerAnotherLabel->setText(platform::localized("cThePreviouslyRegistered_Message"));
    resendEmailButton->setTitle(platform::localized("cReSendTheRegistrationEmail"), platform::ControlStateNormal);
    registerEmailButton->setTitle(platform::localized("cUseADifferentEmailAddress"), platform::ControlStateNormal);
    PINTextField->setPlaceholder(platform::localized("cEnterPin"));
    PINTextField->setDelegate(std::dynamic_pointer_cast<platform::TextFieldDelegate>(selfRef()));
    cloudprint_screens::setupFormButton(*resendEmailButton, *this);
    cloudprint_screens::setupFormButton(*registerEmailButton, *this);
    // Our "Cell" panel is a rounded frame with a plain middle: it stretches.
    if (auto cell = platform::Image::named("Cell"))
        borderView->setImage(cell->resizable({ 6, 6, 6, 6 }, platform::ImageResizingMode::Stretch));
}

void MPCompleteVerificationViewController::viewWillAppear(bool animated)
{
    MPRegistrationViewController::viewWillAppear(animated);
    // Read on each appearance, since the address or the centre itself may have changed meanwhile.
    // Without a centre the texts are filled with an empty address.
    auto center = MPOAuthCenter::defaultCenter();
    const std::string address = center ? center->emailAddress().value_or("") : std::string();
    confirmationLabel->setText(cloudprint_screens::localizedFormat("cAnEmailFromTheVQWendra_Message", { address }));
    registerLabel->setText(cloudprint_screens::localizedFormat("cTheRegistrationEmailWillBe_Message", { address }));
    registerForKeyboardNotifications();
    // A check that began before this screen joined has already sent its start callback, so the
    // progress row is set up from the centre's state instead.
    if (center && center->isUnderVerification())
        setupVerificationProgressUI();
    joinDefaultCenter();
    view()->setNeedsLayout();
}

void MPCompleteVerificationViewController::viewWillDisappear(bool animated)
{
    MPRegistrationViewController::viewWillDisappear(animated);
    unregisterFromKeyboardNotifications();
    // Callbacks stop while the screen is hidden; handleURL and the sending methods join again when
    // they need them.
    leaveCenter();
}

void MPCompleteVerificationViewController::viewDidLayoutSubviews()
{
    using namespace complete_verification;
    MPRegistrationViewController::viewDidLayoutSubviews();
    const platform::Rect bounds = view()->bounds();
    // The keyboard's share is taken off the bottom, and the limit of 0 keeps the height from
    // turning negative in a very short view.
    m_scrollView->setFrame({ { 0, 0 }, { bounds.size.width, std::max(0.0, bounds.size.height - m_bottomMargin) } });
    // The column keeps its margins on narrow screens and is centred at 520 on wide ones: a width
    // of 375 gives 335 at x 20, and 1024 gives 520 at x 252.
    const double width = std::min(bounds.size.width - 2 * kMargin, 520.0);
    const double x = (bounds.size.width - width) / 2;
    double y = kMargin;
    // Each call stacks one item and moves y past it, so the order of the calls is the order on
    // screen. The PIN row placed at y 200 puts the next item at 200 + 44 + 12 = 256.
    auto place = [&](platform::View& item, double height, double gap = 12) {
        item.setFrame({ { x, y }, { width, height } });
        y += height + gap;
    };
    // The huge height leaves only the width as a limit, so a label gets all the lines its text
    // wraps to.
    auto labelHeight = [&](platform::Label& label) { return label.sizeThatFits({ width, 1e9 }).height; };
    place(*confirmationLabel, labelHeight(*confirmationLabel));
    place(*instructionLabel, labelHeight(*instructionLabel));
    place(*PINEditView, kEntryHeight);
    borderView->setFrame(PINEditView->bounds());
    PINTextField->setFrame({ { 10, 7 }, { width - 20, kEntryHeight - 14 } });
    // The progress row lies exactly over the PIN row without a place of its own, so swapping their
    // hidden flags moves nothing else.
    activityView->setFrame(PINEditView->frame());
    place(*resendEmailButton, 44, 24);
    place(*registerLabel, labelHeight(*registerLabel));
    place(*registerEmailButton, 44);
    place(*registerAnotherLabel, labelHeight(*registerAnotherLabel));
    // y already includes the gap after the last label, which becomes the space at the bottom of
    // the content.
    m_scrollView->setContentSize({ bounds.size.width, y });
}

// ---- Centre

void MPCompleteVerificationViewController::joinDefaultCenter()
{
    auto center = MPOAuthCenter::defaultCenter();
    // Returning when already joined makes repeated calls harmless, so callers join without
    // checking first. With no default centre the present membership is left alone.
    if (!center || center == m_center.lock())
        return;
    leaveCenter();
    center->addDelegate(std::dynamic_pointer_cast<MPOAuthCenterDelegate>(selfRef()));
    m_center = center;
}

void MPCompleteVerificationViewController::leaveCenter()
{
    // Removes the screen from the centre it joined, not from the current default, which may be a
    // different one by now.
    if (auto center = m_center.lock())
        center->removeDelegate(this);
    m_center.reset();
}

void MPCompleteVerificationViewController::validateNewOAuthCenter()
{
    joinDefaultCenter();
}

// ---- Sending the code

bool MPCompleteVerificationViewController::shouldReturn(platform::TextField&)
{
    initiateVerification();
    return true;
}

void MPCompleteVerificationViewController::initiateVerification()
{
    auto center = MPOAuthCenter::defaultCenter();
    const std::string code = PINTextField->text();
    // An empty field, or a centre that is not waiting for a code, makes the Done key only end up
    // here without effect.
    if (code.empty() || !center || !center->isVerificationNeeded())
        return;
    joinDefaultCenter();
    // The code as typed: the centre escapes every header value once.
    center->continueAuthorizationWithVerificationCode(code);
    // Needed even though the centre's start callback does the same: whichever comes second finds
    // the progress flag set and returns.
    setupVerificationProgressUI();
    (void)PINTextField->resignFirstResponder();
}

void MPCompleteVerificationViewController::retryVerification()
{
    // Sends the code the centre remembers, not the text in the field, so it also serves a code
    // that came from a link.
    if (auto center = MPOAuthCenter::defaultCenter())
        center->continueAuthorizationWithLastVerificationCode();
}

bool MPCompleteVerificationViewController::canHandleURL(const platform::URL& url)
{
    // The host is optional, so a URL without one does not match.
    return url.scheme() == "wexmoor" && url.host() == std::optional<std::string>("rEdaDiiPhone");
}

// Returns true only when a code was passed to the centre. The field is not filled in; the progress
// row appears through OAuthCenterWillContinueAuthorization, which is why the screen joins first.
bool MPCompleteVerificationViewController::handleURL(const platform::URL& url)
{
    auto center = MPOAuthCenter::defaultCenter();
    if (!center || !center->isVerificationNeeded())
        return false;
    joinDefaultCenter();
    auto code = MPOAuthCenter::verificationCodeFromURL(url);
    if (!code)
        return false;
    center->continueAuthorizationWithVerificationCode(*code);
    return true;
}

// ---- Progress

void MPCompleteVerificationViewController::setControlsEnabled(bool enabled)
{
    // The controls exist once the view does (a link may come first).
    (void)view();
    PINTextField->setEnabled(enabled);
    resendEmailButton->setEnabled(enabled);
    registerEmailButton->setEnabled(enabled);
}

void MPCompleteVerificationViewController::setupVerificationProgressUI()
{
    // The controls exist once the view does (a link may come first).
    (void)view();
    // Makes the set-up safe to repeat, as sending a code, the centre's callback and the screen's
    // appearance can each ask for it.
    if (m_setupVerificationProgress)
        return;
    m_setupVerificationProgress = true;
    setControlsEnabled(false);
    PINEditView->setHidden(true);
    activityView->textLabel().setText(platform::localized("cCompletingVerificationEllipsis"));
    activityView->textLabel().setTextColor(platform::Color::black());
    // A check mark may be left from an earlier success, as the success path never hides it.
    activityView->hideCompletedCheckmark();
    activityView->setHidden(false);
    activityView->startActivity();
}

// Success keeps the row visible with its check mark and the controls disabled. Failure brings the
// PIN row back but does not enable the controls; that waits until the alert is answered with its
// cancel button.
void MPCompleteVerificationViewController::removeVerificationProgressUIWithCompletionResult(bool success)
{
    // The controls exist once the view does (a link may come first).
    (void)view();
    m_setupVerificationProgress = false;
    if (success) {
        activityView->stopActivity();
        activityView->showCompletedCheckmark();
        return;
    }
    activityView->stopActivity();
    activityView->setHidden(true);
    PINEditView->setHidden(false);
}

// ---- Resending the mail

void MPCompleteVerificationViewController::initiateAuthorization()
{
    auto center = MPOAuthCenter::defaultCenter();
    if (!center)
        return;
    (void)view();
    // Set before the centre is called, because a failure reported during that call must already be
    // taken for a failed resend and not for a wrong PIN.
    m_emailResending = true;
    registerEmailButton->setEnabled(false);
    (void)PINTextField->resignFirstResponder();
    PINTextField->setText("");
    PINTextField->setEnabled(false);
    resendEmailButton->setEnabled(false);
    resendEmailButton->setTitle(platform::localized("cSendingEmailEllipsis"), platform::ControlStateNormal);
    joinDefaultCenter();
    center->initiateAuthorizationWithEmail(center->emailAddress().value_or(""));
}

void MPCompleteVerificationViewController::cancelAuthorization()
{
    // The controls exist once the view does (a link may come first).
    (void)view();
    // Restores only the resend button. The PIN field, the other button and m_emailResending are
    // left to the callers, since a failed resend needs the flag kept for its "try again" answer.
    resendEmailButton->setEnabled(true);
    resendEmailButton->setTitle(platform::localized("cReSendTheRegistrationEmail"), platform::ControlStateNormal);
    if (auto center = MPOAuthCenter::defaultCenter())
        center->cancel();
}

void MPCompleteVerificationViewController::registerEmail()
{
    // Checked before anything is given up: without a delegate that can show the next screen, this
    // one stays joined and unchanged.
    auto d = delegate();
    if (!d || !d->answersRequiresToShowViewController())
        return;
    // Left before the hand-over, so this screen no longer reacts to the sign-in that the next one
    // starts.
    leaveCenter();
    auto next = std::make_shared<MPEmailRegistrationViewController>();
    next->setDelegate(d);
    d->registrationControllerRequiresToShowViewController(*this, next);
}

void MPCompleteVerificationViewController::cancel()
{
    m_emailResending = false;
    unregisterFromKeyboardNotifications();
    cancelAuthorization();
    // Comes last because the delegate may take the screen down in response.
    notifyDelegateDidFinish();
}

// ---- Centre callbacks

void MPCompleteVerificationViewController::OAuthCenterWillContinueAuthorization(MPOAuthCenter&)
{
    setupVerificationProgressUI();
}

void MPCompleteVerificationViewController::OAuthCenterDidFinishAuthorization(MPOAuthCenter&)
{
    removeVerificationProgressUIWithCompletionResult(true);
    if (cloudprint_screens::isPad()) {
        notifyDelegateDidFinish();
        return;
    }
    // On the phone the delegate is told after kPhoneFinishDelay, during which the check mark stays
    // visible. The block is queued under this object, so the destructor can cancel it, and it does
    // not keep the screen alive.
    std::weak_ptr<MPCompleteVerificationViewController> weak = std::static_pointer_cast<MPCompleteVerificationViewController>(selfRef());
    platform::RunLoop::main()->performAfterDelay(kPhoneFinishDelay, this, [weak] {
        if (auto self = weak.lock())
            self->notifyDelegateDidFinish();
    });
}

void MPCompleteVerificationViewController::OAuthCenterRequiredVerificationCode(MPOAuthCenter& center)
{
    // The mail is out, so the resend is over. The alert has just a cancel button, and answering it
    // enables the PIN field and the other controls again.
    m_emailResending = false;
    cancelAuthorization();
    showAlert(0, "", cloudprint_screens::localizedFormat("cCheckTheMessageSentAt%@_Message",
                         { center.emailAddress().value_or(""), cloudprint_screens::deviceModelName() }),
        platform::localized("cOk"), std::nullopt);
}

void MPCompleteVerificationViewController::OAuthCenterDidFailWithError(MPOAuthCenter&, const platform::Error& error)
{
    removeVerificationProgressUIWithCompletionResult(false);
    // Tested before the error's kind, so any error during a resend offers to send the mail again.
    // The flag stays set, and the second button therefore leads to initiateAuthorization.
    if (m_emailResending) {
        cancelAuthorization();
        showAlert(kResendFailedAlertTag, "", platform::localized("cTheRegistrationEmailCould_Message"),
            platform::localized("cCancel"), platform::localized("cTryAgain"));
    } else if (error.domain() == kMPOAuthCenterErrorDomain && error.code() == kMPOAuthVerificationRejected) {
        showAlert(0, "", platform::localized("cThePinFromYourPrevious_Message"), platform::localized("cCancel"),
            platform::localized("cRegister"));
        // The rejected code is of no more use, so the second button has to request a new mail:
        // index 1 with this flag set runs initiateAuthorization instead of retryVerification.
        m_emailResending = true;
    } else if (error.domain() == kMPOAuthCenterErrorDomain) {
        showAlert(0, platform::localized("cInvalidPin"), platform::localized("cCheckThePinOrReSendThe_Message"),
            platform::localized("cOk"), std::nullopt);
    } else {
        // Errors from outside the centre's domain say nothing about the PIN, so the second button
        // sends the same code again.
        showAlert(0, "", platform::localized("cVerificationCouldNotBe_Message"), platform::localized("cCancel"),
            platform::localized("cTryAgain"));
    }
}

void MPCompleteVerificationViewController::OAuthCenterDidInvalidate(MPOAuthCenter& center)
{
    center.removeDelegate(this);
    m_center.reset();
    std::weak_ptr<MPCompleteVerificationViewController> weak = std::static_pointer_cast<MPCompleteVerificationViewController>(selfRef());
    // Joining waits for a later turn of the main loop, so that a new default centre can be put in
    // place once this callback has returned.
    platform::RunLoop::main()->perform([weak] {
        if (auto self = weak.lock())
            self->validateNewOAuthCenter();
    });
}

// ---- Alerts

void MPCompleteVerificationViewController::showAlert(int tag, const std::string& title, const std::string& message,
    const std::string& cancelTitle, const std::optional<std::string>& otherTitle)
{
    std::vector<std::string> others;
    if (otherTitle)
        others.push_back(*otherTitle);
    // The new alert takes the place of any earlier one, whose late answer is then ignored by the
    // identity check in the dismissal handler.
    m_alertView = std::make_shared<platform::AlertView>(title, message,
        std::dynamic_pointer_cast<platform::AlertViewDelegate>(selfRef()), cancelTitle, others);
    m_alertView->setTag(tag);
    m_alertView->show();
}

void MPCompleteVerificationViewController::clickedButtonAtIndex(platform::AlertView& alert, int index)
{
    onAlertViewDismissWithButtonIndex(alert, index);
}

// Reached from a tap and from finishBackgroundActivity. Index 0 is the cancel button: it ends a
// resend, unlocks the form, puts the cursor in the PIN field and stops the centre. Any other index
// repeats the step that failed.
void MPCompleteVerificationViewController::onAlertViewDismissWithButtonIndex(platform::AlertView& alert, int index)
{
    if (&alert != m_alertView.get())
        return;
    // Keeps the alert alive through the handler. A repeated step may fail at once and show a new
    // alert, so m_alertView is reset below only if it still holds this one.
    auto keep = m_alertView;
    if (index != 0) {
        if (m_emailResending)
            initiateAuthorization();
        else
            retryVerification();
    } else {
        m_emailResending = false;
        setControlsEnabled(true);
        (void)PINTextField->becomeFirstResponder();
        cancelAuthorization();
    }
    keep->setDelegate({});
    if (m_alertView == keep)
        m_alertView.reset();
    // Told after m_alertView is settled, so that hasBackgroundActivity no longer counts the
    // answered alert.
    if (auto d = backgroundTaskDelegate())
        d->backgroundTaskDidFinish(*this);
}

// ---- Keyboard

void MPCompleteVerificationViewController::registerForKeyboardNotifications()
{
    // Drops earlier observers first, so appearing twice in a row does not handle each notification
    // twice.
    unregisterFromKeyboardNotifications();
    std::weak_ptr<MPCompleteVerificationViewController> weak = std::static_pointer_cast<MPCompleteVerificationViewController>(selfRef());
    auto& center = platform::NotificationCenter::defaultCenter();
    m_keyboardObservations.push_back(center.addObserver(platform::kKeyboardDidShowNotification, nullptr,
        [weak](const platform::Notification& n) {
            auto self = weak.lock();
            if (!self)
                return;
            const platform::Rect keyboard = platform::rectFromValue(n.userInfo[platform::kKeyboardFrameEndUserInfoKey]);
            double margin = keyboard.size.height;
            if (cloudprint_screens::isPad()) {
                // Only the part of the form the keyboard covers.
                const platform::Rect local = self->m_scrollView->convertRectFrom(keyboard, nullptr);
                // Both values are in the scroll view's coordinates, whose origin moves with
                // scrolling. Bounds starting at 50 and 700 high with the keyboard's top at 500
                // give 50 + 700 - 500 = 250; a keyboard lying wholly below gives a negative
                // number, which becomes 0.
                const double covered = self->m_scrollView->bounds().origin.y + self->m_scrollView->bounds().size.height - local.origin.y;
                margin = std::max(0.0, covered);
            }
            // Cuts the fraction off, so 216.5 becomes 216.
            self->m_bottomMargin = static_cast<double>(static_cast<long>(margin));
            self->view()->setNeedsLayout();
            // The layout has to run now: it shrinks the scroll view by the new margin, and
            // scrolling before that would measure against the old height.
            self->view()->layoutIfNeeded();
            cloudprint_screens::revealEntryAboveKeyboard(*self->m_scrollView, *self->PINEditView, *self->PINTextField);
        }));
    m_keyboardObservations.push_back(center.addObserver(platform::kKeyboardWillShowNotification, nullptr,
        [weak](const platform::Notification&) {
            if (auto self = weak.lock())
                platform::RunLoop::main()->cancelPerforms(self.get());
        }));
    m_keyboardObservations.push_back(center.addObserver(platform::kKeyboardWillHideNotification, nullptr,
        [weak](const platform::Notification&) {
            if (auto self = weak.lock()) {
                self->m_bottomMargin = 0;
                self->view()->setNeedsLayout();
            }
        }));
}

void MPCompleteVerificationViewController::unregisterFromKeyboardNotifications()
{
    // The tokens are the only handle on the observers, so they are removed from the notification
    // centre before the list is cleared.
    for (const auto& token : m_keyboardObservations)
        platform::NotificationCenter::defaultCenter().removeObserver(token);
    m_keyboardObservations.clear();
}

// ---- Background task

bool MPCompleteVerificationViewController::hasBackgroundActivity() const
{
    // Each part covers a different wait: for the user's answer, for the centre to check a code,
    // and for the mail to be sent.
    return m_alertView != nullptr || m_setupVerificationProgress || m_emailResending;
}

void MPCompleteVerificationViewController::finishBackgroundActivity()
{
    cancelAuthorization();
    // The local copy keeps the alert valid, as the handler called below resets the member.
    if (auto alert = m_alertView) {
        const int index = alert->cancelButtonIndex();
        // With the delegate cleared first, dismissing the alert cannot reach the handler, which is
        // then called by hand and so runs just once.
        alert->setDelegate({});
        alert->dismissWithClickedButtonIndex(index, false);
        onAlertViewDismissWithButtonIndex(*alert, index);
    }
}

bool MPCompleteVerificationViewController::canBeInterruptedByOpeningURL(const platform::URL& url)
{
    // A running check refuses every URL, whatever its scheme.
    if (m_setupVerificationProgress)
        return false;
    // Of the alerts, only the one for a failed resend blocks the URL; those shown with tag 0 let
    // it through.
    return url.scheme() == "wexmoor" && !(m_alertView && m_alertView->tag() == kResendFailedAlertTag);
}
