/*
 * Shows the address currently registered and lets the user give it up for another. reregister()
 * checks that someone can restart the flow, joins the centre and asks it to discard the
 * authorization; the rest happens in OAuthCenterDidDiscardAuthorization(), which clears the
 * progress display, replaces the centre if needed, forgets the cloud printers and hands over to
 * the delegate. m_resettingOAuthCenter carries the decision about the centre from the first half
 * to the second.
 */
#include "cloudprint/screens/MPEmailReregistrationViewController.h"

#include <algorithm>

#include "cloudprint/screens/MPCloudPrintScreenSupport.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationItem.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPEmailReregistrationViewController);

namespace email_reregistration {

constexpr double kMargin = 20;

} // namespace email_reregistration

MPEmailReregistrationViewController::MPEmailReregistrationViewController()
{
    setNibName("EmailReregistrationView");
    navigationItem().setTitle(platform::localized("cVQWendraRegistration"));
}

MPEmailReregistrationViewController::~MPEmailReregistrationViewController()
{
    // The progress display is a separate controller that was shown on its own, so it is dismissed
    // here in case the discard never reported back.
    if (m_progress)
        m_progress->dismiss();
    leaveCenter();
}

void MPEmailReregistrationViewController::loadView()
{
    using namespace email_reregistration;
    auto root = platform::makeView<platform::View>();
    root->setBackgroundColor(platform::Color::whiteColor());
    setView(root);
    instructionLabel = cloudprint_screens::makeFormLabel(16, platform::Color::darkGray());
    emailAddressLabel = cloudprint_screens::makeFormLabel(18, platform::Color::black());
    confirmationLabel = cloudprint_screens::makeFormLabel(14, platform::Color::gray());
    reregisterButton = platform::Button::withType(platform::ButtonType::Custom);
    // Weak, because the screen holds the button and the button holds the action; a strong capture
    // would keep both alive.
    std::weak_ptr<MPEmailReregistrationViewController> weak = std::static_pointer_cast<MPEmailReregistrationViewController>(selfRef());
    reregisterButton->addAction([weak](platform::Control&) {
        if (auto self = weak.lock())
            self->reregister();
    }, platform::ControlEventTouchUpInside, "reregister");
    for (const auto& item : std::vector<std::shared_ptr<platform::View>> { instructionLabel, emailAddressLabel, reregisterButton, confirmationLabel })
        root->addSubview(item);
}

void MPEmailReregistrationViewController::viewDidLoad()
{
    MPRegistrationViewController::viewDidLoad();
    setupNavigationBar();
    instructionLabel->setText(cloudprint_screens::localizedFormat("cYour%@IsRegisteredWithThe_Message", { cloudprint_screens::deviceModelName() }));
    reregisterButton->setTitle(platform::localized("cUseADifferentEmailAddress"), platform::ControlStateNormal);
    confirmationLabel->setText(platform::localized("cThePreviouslyRegistered_Message"));
    cloudprint_screens::setupFormButton(*reregisterButton, *this);
}

void MPEmailReregistrationViewController::viewWillAppear(bool animated)
{
    MPRegistrationViewController::viewWillAppear(animated);
    auto center = MPOAuthCenter::defaultCenter();
    // Read on each appearance and not once at load, so a changed address shows up. Without a
    // centre or an address the label is empty.
    emailAddressLabel->setText(center ? center->emailAddress().value_or("") : std::string());
    view()->setNeedsLayout();
}

void MPEmailReregistrationViewController::viewDidLayoutSubviews()
{
    using namespace email_reregistration;
    MPRegistrationViewController::viewDidLayoutSubviews();
    const platform::Rect bounds = view()->bounds();
    // Side margins of 20 with a limit of 520: a view 600 wide gives width 520 and x 40.
    const double width = std::min(bounds.size.width - 2 * kMargin, 520.0);
    const double x = (bounds.size.width - width) / 2;
    double y = kMargin;
    auto place = [&](platform::View& item, double height) {
        item.setFrame({ { x, y }, { width, height } });
        y += height + 14;
    };
    place(*instructionLabel, instructionLabel->sizeThatFits({ width, 1e9 }).height);
    // An empty address could measure as little or nothing; the minimum of 22 keeps the row's place
    // so the button below does not move up.
    place(*emailAddressLabel, std::max(22.0, emailAddressLabel->sizeThatFits({ width, 1e9 }).height));
    place(*reregisterButton, 44);
    place(*confirmationLabel, confirmationLabel->sizeThatFits({ width, 1e9 }).height);
}

void MPEmailReregistrationViewController::cancel()
{
    notifyDelegateDidFinish();
}

void MPEmailReregistrationViewController::reregister()
{
    // The authorization is given up only when the delegate says it can restart the registration;
    // otherwise the user would lose the old address with no way on to a new one.
    auto d = delegate();
    if (!d || !d->answersRequiresRestartRegistration())
        return;
    auto center = MPOAuthCenter::defaultCenter();
    if (!center)
        return;
    // Decided before the discard, because the callback reads the flag and the centre's state may
    // have changed by then.
    if (!center->isValidForReconfiguration())
        m_resettingOAuthCenter = true;
    // The progress display goes up only for a centre with web login; dismissProgress() copes with
    // its absence.
    if (center->isWebLoginSupported()) {
        m_progress = std::make_shared<MPDecoratedProgressViewController>();
        m_progress->setMessage(platform::localized("cProcessingEllipsis"));
        m_progress->setAnimating(true);
        m_progress->show();
    }
    // This screen does not join on appearing, so it must join here, before the discard, to receive
    // the callback that finishes the work.
    joinDefaultCenter();
    center->discardAuthorization();
}

void MPEmailReregistrationViewController::dismissProgress()
{
    // Moving the pointer out leaves m_progress empty, so a second call does nothing and the
    // destructor will not dismiss it again.
    if (auto progress = std::move(m_progress))
        progress->dismiss();
}

void MPEmailReregistrationViewController::OAuthCenterDidDiscardAuthorization(MPOAuthCenter&)
{
    dismissProgress();
    if (m_resettingOAuthCenter) {
        // Cleared before the reset, so the centre is replaced once for each request.
        m_resettingOAuthCenter = false;
        MPOAuthCenter::resetDefaultCenter();
    }
    // The printers go only now, after the centre has confirmed the discard, and before the
    // delegate starts over.
    cloudprint_screens::unregisterAllCloudPrintServices();
    if (auto d = delegate())
        d->registrationControllerRequiresRestartRegistration(*this);
}

void MPEmailReregistrationViewController::joinDefaultCenter()
{
    // No default centre, or the same one as before, means nothing to do; a different one is joined
    // after the old one has been left.
    auto center = MPOAuthCenter::defaultCenter();
    if (!center || center == m_center.lock())
        return;
    leaveCenter();
    center->addDelegate(std::dynamic_pointer_cast<MPOAuthCenterDelegate>(selfRef()));
    m_center = center;
}

void MPEmailReregistrationViewController::leaveCenter()
{
    if (auto center = m_center.lock())
        center->removeDelegate(this);
    m_center.reset();
}

void MPEmailReregistrationViewController::validateNewOAuthCenter()
{
    joinDefaultCenter();
}

void MPEmailReregistrationViewController::OAuthCenterDidInvalidate(MPOAuthCenter& center)
{
    // The old centre is dropped at once and the new default looked up from the main run loop,
    // outside this callback. The weak capture lets the screen go away in between.
    center.removeDelegate(this);
    m_center.reset();
    std::weak_ptr<MPEmailReregistrationViewController> weak = std::static_pointer_cast<MPEmailReregistrationViewController>(selfRef());
    platform::RunLoop::main()->perform([weak] {
        if (auto self = weak.lock())
            self->validateNewOAuthCenter();
    });
}
