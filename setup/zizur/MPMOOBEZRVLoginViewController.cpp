/*
 * Shows a web sign-in inside a set-up page and lets the user leave it without an account. loadView
 * builds an empty holder and a button, viewDidLoad fetches the login controller from the centre
 * and places it in the holder as a child, and layout then only sizes holder and button. Page loads
 * reported by the login controller decide which item stands at the left of the navigation bar. The
 * page ends through its weakly held owner, either after the skip alert is confirmed or when the
 * login controller asks to quit.
 */
#include "setup/zizur/MPMOOBEZRVLoginViewController.h"

#include "cloudprint/account/MPOAuth2Center.h"
#include "core/values/NSString+MPExtension.h"
#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/NavigationItem.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPMOOBEZRVLoginViewController);

namespace zrv_login_page_detail {
constexpr double kButtonHeight = 44;
constexpr double kMargin = 10;
} // namespace zrv_login_page_detail

// The login controller and the alert are shared objects that can outlive this page, so both are
// told to forget it. A plain this is passed because a shared reference to the page can no longer
// be had during destruction.
MPMOOBEZRVLoginViewController::~MPMOOBEZRVLoginViewController()
{
    if (m_OAuthLoginController) {
        m_OAuthLoginController->removeDelegate(this);
        // Another page may have adopted the login controller since, as viewDidLoad itself does, so
        // it is detached only while this page is still its parent.
        if (m_OAuthLoginController->parentViewController() == this) {
            m_OAuthLoginController->willMoveToParentViewController(nullptr);
            m_OAuthLoginController->view()->removeFromSuperview();
            m_OAuthLoginController->removeFromParentViewController();
        }
    }
    if (m_alert)
        m_alert->setDelegate({});
}

void MPMOOBEZRVLoginViewController::loadView()
{
    selection_screens::loadLayoutView(*this);
    contentPlaceHolder = platform::makeView<platform::View>();
    cancelButton = platform::Button::withType(platform::ButtonType::System);
    // The page owns the button and the button owns the action, so a strong capture would form a
    // cycle and the page would never be freed.
    std::weak_ptr<MPMOOBEZRVLoginViewController> weak = std::static_pointer_cast<MPMOOBEZRVLoginViewController>(selfRef());
    cancelButton->addAction(
        [weak](platform::Control&) {
            if (auto self = weak.lock())
                self->cancel();
        },
        platform::ControlEventTouchUpInside, "cancel");
    view()->addSubview(contentPlaceHolder);
    view()->addSubview(cancelButton);
}

void MPMOOBEZRVLoginViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto centre = MPOAuth2Center::ZRVDefaultCenter();
    // Without a centre, or with a login screen of another type, the pointer stays null; the page
    // then shows only its button, and the other methods test for this.
    m_OAuthLoginController = centre ? std::dynamic_pointer_cast<MPOAuthLoginViewController>(centre->loginViewController()) : nullptr;
    if (m_OAuthLoginController) {
        m_OAuthLoginController->setZIZURWorkflow(true);
        m_OAuthLoginController->addDelegate(std::dynamic_pointer_cast<IMPBrowserLoginControllerDelegate>(selfRef()));
        // The centre may hand over a controller that still sits in an earlier page, and a child
        // can have just one parent, so it leaves the old one first.
        if (m_OAuthLoginController->parentViewController())
            m_OAuthLoginController->removeFromParentViewController();
        auto content = m_OAuthLoginController->view();
        // The holder has no final size yet. The flexible width and height let the web view follow
        // when viewDidLayoutSubviews sets the holder's frame.
        content->setFrame(contentPlaceHolder->bounds());
        content->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
        // Containment order matters: add the child, insert its view, then report the move as done.
        addChildViewController(m_OAuthLoginController);
        contentPlaceHolder->addSubview(content);
        m_OAuthLoginController->didMoveToParentViewController(this);
    }
    if (auto owner = delegate()) {
        navigationItem().setLeftBarButtonItem(owner->leftBarButtonItemForZIZURContentViewController(*this));
        navigationItem().setRightBarButtonItem(owner->rightBarButtonItemForZIZURContentViewController(*this));
    }
    cancelButton->setTitle(platform::localized("cNotNow"), platform::ControlStateNormal);
}

void MPMOOBEZRVLoginViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Cleared at each appearance, so a skip from an earlier visit does not count when the user
    // comes back.
    m_hasSkippedLogin = false;
}

// The sign-in fills the page above Not Now.
void MPMOOBEZRVLoginViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    using namespace zrv_login_page_detail;
    const platform::Size size = view()->bounds().size;
    // At a height of 480 the button starts at 480 - 44 - 10 = 426 and the sign-in gets 416. Below
    // a height of 64 the sign-in is held at 0 instead of going negative.
    const double buttonY = size.height - kButtonHeight - kMargin;
    contentPlaceHolder->setFrame({ { 0, 0 }, { size.width, std::max(buttonY - kMargin, 0.0) } });
    cancelButton->setFrame({ { 0, buttonY }, { size.width, kButtonHeight } });
}

void MPMOOBEZRVLoginViewController::cancel()
{
    std::string message;
    // The text depends on the disk facts: none gives the general warning, a scan-capable disk
    // gives the one with the service name filled in, and other disks leave the message empty so
    // that the title stands alone.
    if (diskInfo) {
        if (diskInfo->isScanToNCCapable())
            message = NSString_MPExtension::stringWithPositionalArguments(platform::localized("cCreatingAccountAcivatesRegisters_Message"),
                { platform::localized("cNeat") });
    } else {
        message = platform::localized("cWithoutAnZarvoAccount_Message");
    }
    // An alert still held from an earlier tap loses its delegate, so that only the newest one can
    // report back.
    if (m_alert)
        m_alert->setDelegate({});
    // Skip is passed as the alert's cancel button and Cancel as an ordinary one, which is why
    // clickedButtonAtIndex treats the cancel index as the skip.
    m_alert = std::make_shared<platform::AlertView>(platform::localized("cSkipCreatingAccount"), message,
        std::dynamic_pointer_cast<platform::AlertViewDelegate>(selfRef()), platform::localized("cSkip"),
        std::vector<std::string> { platform::localized("cCancel") });
    m_alert->show();
    wsow_screens::trackScreenView("/zizur/login/zrv/skip-create-account");
}

void MPMOOBEZRVLoginViewController::clickedButtonAtIndex(platform::AlertView& alert, int index)
{
    // The owner may drop its last reference to the page while dismissing it; this one keeps the
    // members valid until the method returns.
    auto keep = selfRef();
    if (index == alert.cancelButtonIndex()) {
        // Set before the owner is called, so that the owner can already read hasSkippedLogin()
        // while it dismisses the page.
        m_hasSkippedLogin = true;
        if (auto owner = delegate())
            owner->ZIZURContentViewControllerWantsDismiss(*this, true);
        wsow_screens::trackEvent("Skip ZRV registration", std::string(), std::nullopt);
        wsow_screens::trackEvent("Zizur", "ZRV-login", std::string("User-skipped"));
        wsow_screens::trackScreenView("/zizur/setup-success?skipped-zrv");
    }
    alert.setDelegate({});
    // Only the current alert is released; an older one must not clear its successor.
    if (&alert == m_alert.get())
        m_alert = nullptr;
}

// Steps back in the web pages' history, not in the set-up's own navigation.
void MPMOOBEZRVLoginViewController::back()
{
    if (m_OAuthLoginController)
        m_OAuthLoginController->goBack();
}

void MPMOOBEZRVLoginViewController::loginControllerDidFinishLoadURL(MPOAuthLoginViewController& controller, const platform::URL& url)
{
    const std::string path = url.path();
    const auto slash = path.find_last_of('/');
    // Only the last path part counts: "/a/login" gives "login", and a path without a slash is
    // taken whole.
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    // Entry pages, and pages with nothing behind them, show the owner's item, since going back
    // there would lead nowhere.
    const bool entry = last == "signUp" || last == "login" || last == "resetPassword" || !controller.canGoBack();
    auto& item = navigationItem();
    if (entry) {
        // The bar is changed only while it still shows this page's back item, so an item set by
        // someone else is left alone.
        if (m_backBarItem && item.leftBarButtonItem() == m_backBarItem) {
            if (auto owner = delegate())
                if (auto left = owner->leftBarButtonItemForZIZURContentViewController(*this))
                    item.setLeftBarButtonItem(left, true);
            m_backBarItem = nullptr;
        }
        return;
    }
    // Moving from one inner page to the next keeps the item already shown rather than animating in
    // a new one.
    if (m_backBarItem && item.leftBarButtonItem() == m_backBarItem)
        return;
    auto builder = UIViewController_UIAdditions::UIBuilder(*this);
    if (!builder)
        return;
    std::weak_ptr<MPMOOBEZRVLoginViewController> weak = std::static_pointer_cast<MPMOOBEZRVLoginViewController>(selfRef());
    m_backBarItem = builder->backNavigationBarButtonItemWithTarget([weak] {
        if (auto self = weak.lock())
            self->back();
    });
    item.setLeftBarButtonItem(m_backBarItem, true);
}

// Ends the page as a skip does but leaves m_hasSkippedLogin untouched, so the owner can tell the
// two apart.
void MPMOOBEZRVLoginViewController::loginControllerWantsQuit(MPOAuthLoginViewController&)
{
    if (auto owner = delegate())
        owner->ZIZURContentViewControllerWantsDismiss(*this, true);
}
