/*
 * Runs the sending step of a registration as a small state machine over m_started, m_completed and
 * the current alert. A valid address leads from shouldReturn() to initiateAuthorization(), which
 * swaps the entry for a progress view and calls the centre; the centre answers through a delegate
 * callback, which restores the entry and puts up an alert whose button handlers decide what
 * follows. The screen has to be joined to the default centre to hear that answer, so it joins on
 * appearing and again before each request. Layout depends on the keyboard height kept in
 * m_bottomMargin.
 */
#include "cloudprint/screens/MPEmailRegistrationViewController.h"

#include <algorithm>

#include "app/agreements/MPAgreementsTableViewController.h"
#include "cloudprint/screens/MPCloudPrintScreenSupport.h"
#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/UINotifications.h"

PLATFORM_DEFINE_CLASS(MPEmailRegistrationViewController);

namespace email_registration {

constexpr double kMargin = 20;
constexpr double kEntryHeight = 44;
constexpr double kLinkBottomMargin = 16;

} // namespace email_registration

MPEmailRegistrationViewController::MPEmailRegistrationViewController()
{
    setNibName("EmailRegistrationView");
    navigationItem().setTitle(platform::localized("cVQWendra"));
}

MPEmailRegistrationViewController::~MPEmailRegistrationViewController()
{
    // The label and the alert are shared objects that may outlive the screen, so their delegates
    // are cleared before the screen goes.
    if (privacyStatementLink)
        privacyStatementLink->setDelegate({});
    if (m_alertView)
        m_alertView->setDelegate({});
    leaveCenter();
    unregisterFromKeyboardNotifications();
}

// The delegate interface is a separate base of this class, unrelated to the type selfRef()
// returns, so the conversion is a cross cast at run time. The result shares ownership with the
// screen.
std::shared_ptr<MPOAuthCenterDelegate> MPEmailRegistrationViewController::selfAsCenterDelegate()
{
    return std::dynamic_pointer_cast<MPOAuthCenterDelegate>(selfRef());
}

void MPEmailRegistrationViewController::loadView()
{
    using namespace email_registration;
    auto root = platform::makeView<platform::View>();
    root->setBackgroundColor(platform::Color::whiteColor());
    setView(root);
    m_scrollView = platform::makeView<platform::ScrollView>();
    root->addSubview(m_scrollView);
    instructionLabel = cloudprint_screens::makeFormLabel(16, platform::Color::darkGray());
    confirmationLabel = cloudprint_screens::makeFormLabel(14, platform::Color::gray());
    transmitLabel = cloudprint_screens::makeFormLabel(14, platform::Color::gray());
    emailInputView = platform::makeView<platform::View>();
    borderView = platform::makeView<platform::ImageView>();
    emailTextField = platform::makeView<platform::TextField>();
    emailTextField->setFont(platform::Font::systemFont(17));
    emailTextField->setKeyboardType(platform::KeyboardType::EmailAddress);
    emailTextField->setReturnKeyType(platform::ReturnKeyType::Send);
    emailInputView->addSubview(borderView);
    emailInputView->addSubview(emailTextField);
    activityView = MPActivityView::create({ { 0, 0 }, { 100, kEntryHeight } }, 0);
    // The progress view starts hidden and later trades places with emailInputView; just one of the
    // two is meant to show at a time.
    activityView->setHidden(true);
    for (const auto& view : std::vector<std::shared_ptr<platform::View>> { instructionLabel, emailInputView, activityView,
             confirmationLabel, transmitLabel })
        m_scrollView->addSubview(view);
    privacyStatementLink = platform::makeView<MPLinkLabel>();
    privacyStatementLink->setFont(platform::Font::systemFont(14));
    // Added to the root and not to the scroll view, so the link keeps its place while the form
    // scrolls.
    root->addSubview(privacyStatementLink);
}

void MPEmailRegistrationViewController::viewDidLoad()
{
    MPRegistrationViewController::viewDidLoad();
    setupNavigationBar();
    setupSendButton();
    emailTextField->setPlaceholder(platform::localized("cEnterYourEmail"));
    emailTextField->setDelegate(std::dynamic_pointer_cast<platform::TextFieldDelegate>(selfRef()));
    instructionLabel->setText(cloudprint_screens::localizedFormat("cToEnableMorzAdadeing_Message", { cloudprint_screens::deviceModelName() }));
    confirmationLabel->setText(platform::localized("cYourEmailAddressWillBe_Message"));
    transmitLabel->setText(platform::localized("cAfterRegistrationMicrosoft_Message"));
    const std::string link = platform::localized("cVQOnlinePrivacyStatement");
    privacyStatementLink->setText(link);
    // Start 0 and the full size make the whole string the link, however long its translation is.
    privacyStatementLink->addLinkForRange(0, link.size(), MPAgreementsLinks::privacyStatementURL());
    privacyStatementLink->setDelegate(std::dynamic_pointer_cast<IMPLinkLabelDelegate>(selfRef()));
    // Our "Cell" panel is a rounded frame with a plain middle: it stretches.
    if (auto cell = platform::Image::named("Cell"))
        borderView->setImage(cell->resizable({ 6, 6, 6, 6 }, platform::ImageResizingMode::Stretch));
    activityView->textLabel().setText(platform::localized("cSendingEmailEllipsis"));
}

void MPEmailRegistrationViewController::setupSendButton()
{
    // The screen owns the button and the button owns this closure, so a strong capture would form
    // a cycle and neither would be freed.
    std::weak_ptr<MPEmailRegistrationViewController> weak = std::static_pointer_cast<MPEmailRegistrationViewController>(selfRef());
    m_sendButton = MPBarItemButton::create(2, platform::localized("cSend"), [weak] {
        if (auto self = weak.lock())
            self->send();
    });
    m_sendButton->setExclusiveTouch(true);
    navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(m_sendButton));
    // Disabled until there is something to send: viewWillAppear() and shouldChangeCharacters()
    // turn it on when the address passes the validity test.
    m_sendButton->setEnabled(false);
}

void MPEmailRegistrationViewController::viewWillAppear(bool animated)
{
    MPRegistrationViewController::viewWillAppear(animated);
    // Without a stored address both initiateAuthorization() and cancelAuthorization() return at
    // once, so each appearance starts with nothing to send or cancel until shouldReturn() stores
    // one.
    m_emailAddress.reset();
    auto center = MPOAuthCenter::defaultCenter();
    const std::string address = center ? center->emailAddress().value_or("") : std::string();
    emailTextField->setText(address);
    // The same test that follows an edit is applied to the prefilled address, so a known address
    // can be sent without typing.
    m_sendButton->setEnabled(NSString_MPExtension::isValidEmailAddress(address));
    joinDefaultCenter();
    registerForKeyboardNotifications();
    view()->setNeedsLayout();
}

// Undoes the joining and the observing of viewWillAppear(), so a screen out of sight gets neither
// centre callbacks nor keyboard changes.
void MPEmailRegistrationViewController::viewDidDisappear(bool animated)
{
    MPRegistrationViewController::viewDidDisappear(animated);
    leaveCenter();
    unregisterFromKeyboardNotifications();
}

void MPEmailRegistrationViewController::viewDidLayoutSubviews()
{
    using namespace email_registration;
    MPRegistrationViewController::viewDidLayoutSubviews();
    const platform::Rect bounds = view()->bounds();
    // The column keeps a margin of 20 on each side but never grows past 520, and is centred. A
    // view 320 wide gives width 280 and x 20; one 768 wide gives width 520 and x 124.
    const double width = std::min(bounds.size.width - 2 * kMargin, 520.0);
    const double x = (bounds.size.width - width) / 2;
    // The huge height leaves the measurement bound by width alone, so the text wraps and reports
    // the height it needs.
    const double linkHeight = privacyStatementLink->sizeThatFits({ width, 1e9 }).height;
    // The privacy link sits at the bottom of the screen, above the keyboard.
    const double bottom = bounds.size.height - m_bottomMargin;
    // Both frames are measured up from the keyboard's top edge. With a view 568 high, a keyboard
    // of 216 and a link 17 high, bottom is 352, the link starts at 319 and the scroll view gets
    // the 319 above it. The max() keeps that height from going negative when little room is left.
    privacyStatementLink->setFrame({ { x, bottom - kLinkBottomMargin - linkHeight }, { width, linkHeight } });
    m_scrollView->setFrame({ { 0, 0 }, { bounds.size.width, std::max(0.0, bottom - kLinkBottomMargin - linkHeight) } });
    double y = kMargin;
    // Stacks items downwards, so the order of the calls is the order on screen. An item 40 high
    // placed at y 20 puts the next one at 72.
    auto place = [&](platform::View& item, double height) {
        item.setFrame({ { x, y }, { width, height } });
        y += height + 12;
    };
    place(*instructionLabel, instructionLabel->sizeThatFits({ width, 1e9 }).height);
    place(*emailInputView, kEntryHeight);
    // bounds() here and frame() for the activity view below are not interchangeable: the border
    // lies inside emailInputView, while the activity view is its sibling in the scroll view and
    // must cover the same spot.
    borderView->setFrame(emailInputView->bounds());
    emailTextField->setFrame({ { 10, 7 }, { width - 20, kEntryHeight - 14 } });
    activityView->setFrame(emailInputView->frame());
    place(*confirmationLabel, confirmationLabel->sizeThatFits({ width, 1e9 }).height);
    place(*transmitLabel, transmitLabel->sizeThatFits({ width, 1e9 }).height);
    // y already includes the gap of 12 after the last label, which leaves some space at the end of
    // the scrolled content.
    m_scrollView->setContentSize({ bounds.size.width, y });
}

// Can be called repeatedly: with no default centre, or with the one already joined, nothing
// happens. Otherwise the old centre is left first, so the screen is registered with one centre at
// a time and m_center names the one to leave.
void MPEmailRegistrationViewController::joinDefaultCenter()
{
    auto center = MPOAuthCenter::defaultCenter();
    if (!center || center == m_center.lock())
        return;
    leaveCenter();
    center->addDelegate(selfAsCenterDelegate());
    m_center = center;
}

// If the centre has already been destroyed, lock() gives null and only the stale reference is
// cleared.
void MPEmailRegistrationViewController::leaveCenter()
{
    if (auto center = m_center.lock())
        center->removeDelegate(this);
    m_center.reset();
}

// Runs from the main run loop after an invalidation and picks up whatever centre is the default by
// then.
void MPEmailRegistrationViewController::validateNewOAuthCenter()
{
    joinDefaultCenter();
}

// ---- Keyboard

void MPEmailRegistrationViewController::registerForKeyboardNotifications()
{
    // Drops earlier tokens first, so registering twice does not make each notification run its
    // handler twice.
    unregisterFromKeyboardNotifications();
    std::weak_ptr<MPEmailRegistrationViewController> weak = std::static_pointer_cast<MPEmailRegistrationViewController>(selfRef());
    auto& center = platform::NotificationCenter::defaultCenter();
    m_keyboardObservations.push_back(center.addObserver(platform::kKeyboardDidShowNotification, nullptr,
        [weak](const platform::Notification& n) {
            if (auto self = weak.lock()) {
                self->m_bottomMargin = platform::rectFromValue(n.userInfo[platform::kKeyboardFrameEndUserInfoKey]).size.height;
                self->view()->setNeedsLayout();
                // The layout is forced now because the reveal step below works on the frames,
                // which must already reflect the new bottom margin.
                self->view()->layoutIfNeeded();
                cloudprint_screens::revealEntryAboveKeyboard(*self->m_scrollView, *self->emailInputView, *self->emailTextField);
            }
        }));
    m_keyboardObservations.push_back(center.addObserver(platform::kKeyboardWillHideNotification, nullptr,
        [weak](const platform::Notification&) {
            if (auto self = weak.lock()) {
                // With the margin back at 0 the link and the scroll view reach down to the bottom
                // of the screen again.
                self->m_bottomMargin = 0;
                self->view()->setNeedsLayout();
            }
        }));
}

void MPEmailRegistrationViewController::unregisterFromKeyboardNotifications()
{
    for (const auto& token : m_keyboardObservations)
        platform::NotificationCenter::defaultCenter().removeObserver(token);
    m_keyboardObservations.clear();
}

// ---- Entry

bool MPEmailRegistrationViewController::shouldChangeCharacters(platform::TextField& field, std::size_t start, std::size_t length,
    const std::string& replacement)
{
    std::string text = field.text();
    // std::string::replace throws when the start lies past the end, hence the check; the length is
    // cut to what remains after the start.
    if (start <= text.size())
        text.replace(start, std::min(length, text.size() - start), replacement);
    m_sendButton->setEnabled(NSString_MPExtension::isValidEmailAddress(text));
    return true;
}

// The button takes the same path as the keyboard's return key, so validation lives in one place.
void MPEmailRegistrationViewController::send()
{
    (void)shouldReturn(*emailTextField);
}

// Stores the address first, since initiateAuthorization() reads it from m_emailAddress and not
// from the field. An invalid one ends in an alert and false, with the keyboard left up; a valid
// one drops the keyboard and starts the request.
bool MPEmailRegistrationViewController::shouldReturn(platform::TextField& field)
{
    m_emailAddress = field.text();
    if (!NSString_MPExtension::isValidEmailAddress(*m_emailAddress)) {
        // An open alert counts as background activity, so its button has to report the end of that
        // activity.
        std::weak_ptr<MPEmailRegistrationViewController> weak = std::static_pointer_cast<MPEmailRegistrationViewController>(selfRef());
        presentAlert(platform::localized("cInvalidEmailAddress"), platform::localized("cEnterAValidEmailAddress_Message"),
            platform::localized("cOk"), [weak] {
                if (auto self = weak.lock())
                    self->reportBackgroundTaskFinished();
            });
        return false;
    }
    (void)field.resignFirstResponder();
    initiateAuthorization();
    return true;
}

// Needs a stored address and no request under way; a second call while m_started is set does
// nothing. The bare view() call makes sure the outlets exist before they are used.
void MPEmailRegistrationViewController::initiateAuthorization()
{
    if (m_started || !m_emailAddress)
        return;
    (void)view();
    m_started = true;
    m_completed = false;
    emailInputView->setHidden(true);
    activityView->textLabel().setText(platform::localized("cSendingEmailEllipsis"));
    activityView->setHidden(false);
    activityView->startActivity();
    // Joined before the request goes out, because the answer arrives through the delegate
    // callbacks. This also covers a default centre that changed since the screen appeared.
    joinDefaultCenter();
    // The registered cloud printers stay until the mail has gone out: a
    // failed request keeps them.
    if (auto center = MPOAuthCenter::defaultCenter())
        center->initiateAuthorizationWithEmail(*m_emailAddress);
}

// Returns the screen to its entry state, both for a user's cancel and from the centre's callbacks.
// It clears m_started but keeps m_emailAddress, which is what lets a retry send to the same
// address, and leaves m_completed alone.
void MPEmailRegistrationViewController::cancelAuthorization()
{
    if (!m_emailAddress)
        return;
    (void)view();
    m_started = false;
    // A hidden entry is the sign that the progress view is up; when the entry is already visible
    // the swap is skipped.
    if (emailInputView->isHidden()) {
        activityView->stopActivity();
        activityView->setHidden(true);
        emailInputView->setHidden(false);
    }
    if (auto center = MPOAuthCenter::defaultCenter())
        center->cancel();
}

// m_completed picks the outcome: after a sent mail the flow closes through cancel(), otherwise the
// keyboard returns so the address can be corrected.
void MPEmailRegistrationViewController::onCancelButton()
{
    cancelAuthorization();
    if (m_completed)
        cancel();
    else
        (void)emailTextField->becomeFirstResponder();
}

void MPEmailRegistrationViewController::cancel()
{
    cancelAuthorization();
    notifyDelegateDidFinish();
}

// ---- Centre

void MPEmailRegistrationViewController::OAuthCenterRequiredVerificationCode(MPOAuthCenter& center)
{
    // Being asked for a code means the request has succeeded, so this call serves to bring back
    // the entry and clear m_started. m_completed must be true before the alert's button runs, or
    // onCancelButton() would return to the entry instead of closing the flow.
    cancelAuthorization();
    m_completed = true;
    cloudprint_screens::unregisterAllCloudPrintServices();
    std::weak_ptr<MPEmailRegistrationViewController> weak = std::static_pointer_cast<MPEmailRegistrationViewController>(selfRef());
    presentAlert("", cloudprint_screens::localizedFormat("cCheckTheMessageSentAt%@_Message",
                         { center.emailAddress().value_or(""), cloudprint_screens::deviceModelName() }),
        platform::localized("cOk"), [weak] {
            if (auto self = weak.lock()) {
                // The locked pointer keeps the screen alive through both calls, even if closing
                // the flow releases its other owners.
                self->onCancelButton();
                self->reportBackgroundTaskFinished();
            }
        });
}

void MPEmailRegistrationViewController::OAuthCenterDidFailWithError(MPOAuthCenter&, const platform::Error&)
{
    // Clears m_started, without which the retry below would return from initiateAuthorization() at
    // once.
    cancelAuthorization();
    std::weak_ptr<MPEmailRegistrationViewController> weak = std::static_pointer_cast<MPEmailRegistrationViewController>(selfRef());
    presentAlert("", platform::localized("cTheRegistrationEmailCould_Message"), platform::localized("cCancel"),
        [weak] {
            if (auto self = weak.lock()) {
                self->onCancelButton();
                self->reportBackgroundTaskFinished();
            }
        },
        platform::localized("cTryAgain"),
        [weak] {
            if (auto self = weak.lock()) {
                self->initiateAuthorization();
                self->reportBackgroundTaskFinished();
            }
        });
}

void MPEmailRegistrationViewController::OAuthCenterDidInvalidate(MPOAuthCenter& center)
{
    // Leaves through the reference it was given and puts off joining to the main run loop, so the
    // search for a new default centre does not happen inside the old one's callback.
    center.removeDelegate(this);
    m_center.reset();
    std::weak_ptr<MPEmailRegistrationViewController> weak = std::static_pointer_cast<MPEmailRegistrationViewController>(selfRef());
    platform::RunLoop::main()->perform([weak] {
        if (auto self = weak.lock())
            self->validateNewOAuthCenter();
    });
}

// ---- Alerts

void MPEmailRegistrationViewController::presentAlert(const std::string& title, const std::string& message,
    const std::string& leftTitle, std::function<void()> leftAction, const std::optional<std::string>& rightTitle,
    std::function<void()> rightAction)
{
    std::vector<std::string> others;
    // The second button appears only when it has both a title and an action. The handlers are
    // stored before show(), ready for a click.
    if (rightTitle && rightAction)
        others.push_back(*rightTitle);
    m_leftButtonHandler = std::move(leftAction);
    m_rightButtonHandler = rightTitle ? std::move(rightAction) : nullptr;
    m_alertView = std::make_shared<platform::AlertView>(title, message,
        std::dynamic_pointer_cast<platform::AlertViewDelegate>(selfRef()), leftTitle, others);
    m_alertView->show();
}

void MPEmailRegistrationViewController::clickedButtonAtIndex(platform::AlertView& alert, int index)
{
    // A click from an alert that has since been replaced is ignored; its handlers are gone
    // already.
    if (&alert != m_alertView.get())
        return;
    // Handlers and alert are taken out of the members before either handler runs, because a
    // handler may present another alert, and clearing afterwards would wipe the new one. Index 0
    // is the left button, index 1 the right.
    auto left = std::move(m_leftButtonHandler);
    auto right = std::move(m_rightButtonHandler);
    m_alertView.reset();
    if (index == 0 && left)
        left();
    else if (index == 1 && right)
        right();
}

void MPEmailRegistrationViewController::linkLabel(MPLinkLabel&, const platform::URL& url)
{
    (void)platform::Application::sharedApplication()->openURL(url.absoluteString());
}

// ---- Background task

bool MPEmailRegistrationViewController::hasBackgroundActivity() const
{
    // An alert waiting for its answer counts as activity even though no request is running.
    return m_started || m_alertView != nullptr;
}

bool MPEmailRegistrationViewController::canBeInterruptedByOpeningURL(const platform::URL& url)
{
    // A running request blocks every URL, but an open alert does not: with m_started false, a
    // "wexmoor" link may interrupt and one of another scheme may not.
    return !m_started && url.scheme() == "wexmoor";
}

void MPEmailRegistrationViewController::finishBackgroundActivity()
{
    // Ends the work without the user. Moving the alert out empties m_alertView, and clearing its
    // delegate keeps the dismissal from running a button handler, which could otherwise close the
    // flow or send again. Animation is off for the duration and restored at the end.
    setAnimationDisabled(true);
    cancelAuthorization();
    if (auto alert = std::move(m_alertView)) {
        alert->setDelegate({});
        alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
        m_leftButtonHandler = nullptr;
        m_rightButtonHandler = nullptr;
    }
    reportBackgroundTaskFinished();
    setAnimationDisabled(false);
}
