/*
 * Gives the two Evernote sign-in screens, the web page and the loading one, a Cancel bar button
 * and a centred spinner through one shared function, and decides what a failed page load leads to.
 * A lost connection becomes an alert kept by the web screen, whose answer either reloads the
 * authorisation page or cancels the sign-in; other load errors go on to the base class. Whether
 * the page has finished loading before, noted in didFinishLoad, picks the alert's buttons.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPENLoadingViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteAuthViewController.h"

#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/net/URLError.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/WebKitWebViewEngine.h"
#include "ui/MPActivityIndicatorView.h"
#include "ui/MPBarItemButton.h"
#include "ui/UIView+MPExtension.h"
#include "ui/UIViewController+UIAdditions.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_CLASS(MPEvernoteAuthViewController);
PLATFORM_DEFINE_CLASS(MPENLoadingViewController);

namespace mp_evernote_screens {

// The spinner is handed back without being started: the web screen starts it at once, the loading
// screen in viewWillAppear. The host holds it as a subview, the caller keeps the pointer to stop
// it later.
std::shared_ptr<MPActivityIndicatorView> customize(platform::ViewController& screen,
    const std::shared_ptr<platform::ViewController>& container, platform::View& host, std::function<void()> cancel)
{
    const auto builder = UIViewController_UIAdditions::UIBuilder(screen);
    std::shared_ptr<platform::NavigationItem> item;
    if (container && container->navigationController()) {
        if (builder)
            builder->setupModalNavigationBar(container->navigationController()->navigationBar());
        item = container->navigationController()->navigationBar().topItem();
    } else if (builder && screen.navigationController()) {
        builder->setupNavigationBar(screen.navigationController()->navigationBar());
    }
    // No container in a navigation controller, or a bar without a top item, leaves item null, and
    // the button then goes on the screen's own navigation item.
    if (!item)
        item = screen.navigationItemRef();
    auto button = MPBarItemButton::create(1, platform::localized("cCancel"), std::move(cancel));
    item->setLeftBarButtonItem(std::make_shared<platform::BarButtonItem>(button));

    auto spinner = MPActivityIndicatorView::create(0);
    // Off, so that the constraints below place and size the spinner. sizeToFit has to run before
    // the frame is read, since that fitted size is what the constraints hold.
    spinner->setTranslatesAutoresizingMaskIntoConstraints(false);
    spinner->sizeToFit();
    host.addSubview(spinner);
    UIView_MPExtension::centerInSuperview(*spinner);
    const auto size = spinner->frame().size;
    UIView_MPExtension::addWidthConstraint(*spinner, size.width);
    UIView_MPExtension::addHeightConstraint(*spinner, size.height);
    return spinner;
}

} // namespace mp_evernote_screens

// ---- The sign-in web screen

MPEvernoteAuthViewController::~MPEvernoteAuthViewController()
{
    // The alert is shared and can outlast this screen, so its link back is cut here.
    if (m_internetConnectionAlert)
        m_internetConnectionAlert->setDelegate({});
}

void MPEvernoteAuthViewController::customizeAppearance()
{
    // The button's closure holds the screen weakly: the screen's navigation item can own the
    // button, and a strong pointer would make the screen keep itself alive.
    std::weak_ptr<MPEvernoteAuthViewController> weak = std::static_pointer_cast<MPEvernoteAuthViewController>(selfRef());
    platform::View& host = webView() ? static_cast<platform::View&>(*webView()) : *view();
    m_activityIndicatorView = mp_evernote_screens::customize(*this, presentedModalViewController(), host, [weak] {
        if (auto screen = weak.lock())
            screen->cancel();
    });
    m_activityIndicatorView->startAnimating();
}

void MPEvernoteAuthViewController::startActivityIndicatorAnimation()
{
    if (m_activityIndicatorView)
        m_activityIndicatorView->startAnimating();
}

void MPEvernoteAuthViewController::stopActivityIndicatorAnimation()
{
    if (m_activityIndicatorView)
        m_activityIndicatorView->stopAnimating();
}

unsigned MPEvernoteAuthViewController::supportedInterfaceOrientations() const
{
    auto device = platform::Device::currentDevice();
    if (device && device->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad)
        return platform::OrientationMaskLandscape;
    return platform::OrientationMaskPortrait;
}

void MPEvernoteAuthViewController::didFinishLoad(platform::WebView& view)
{
    (void)view.stringByEvaluatingJavaScript("document.documentElement.style.webkitTouchCallout = \"none\";");
    (void)view.stringByEvaluatingJavaScript("document.documentElement.style.webkitUserSelect = \"none\";");
    EvernoteOAuthViewController::didFinishLoad(view);
    // The retry path does not clear this, so a later lost connection gets the alert with OK alone.
    m_webViewLoaded = true;
}

void MPEvernoteAuthViewController::didFailLoad(platform::WebView& view, const platform::Error& engineError)
{
    // The engine's own errors read in the URL loading system's codes.
    const platform::Error error = platform::webLoadErrorInURLCodes(engineError);
    // Just these two codes raise the alert; a time-out, for one, goes to the base class, with the
    // converted error and not the engine's own.
    const bool noConnection = error.domain() == platform::kURLErrorDomain
        && (error.code() == platform::kURLErrorNotConnectedToInternet || error.code() == platform::kURLErrorNetworkConnectionLost);
    if (!noConnection) {
        EvernoteOAuthViewController::didFailLoad(view, error);
        return;
    }
    stopActivityIndicatorAnimation();
    std::weak_ptr<platform::AlertViewDelegate> delegate = std::dynamic_pointer_cast<platform::AlertViewDelegate>(selfRef());
    if (m_webViewLoaded)
        m_internetConnectionAlert = std::make_shared<platform::AlertView>(platform::localized("cNoInternetConnection"),
            platform::localized("cTryAgainAfterYouHaveAn_Message"), delegate, platform::localized("cOk"));
    else
        m_internetConnectionAlert = std::make_shared<platform::AlertView>(platform::localized("cNoInternetConnection"),
            platform::localized("cTryAgainAfterYouHaveAn_Message"), delegate, platform::localized("cCancel"),
            std::vector<std::string> { platform::localized("cRetry") });
    m_internetConnectionAlert->show();
    MPDocumentsStorageAnalytics::sendEvent("Fail to create account", std::string("Evernote"));
}

void MPEvernoteAuthViewController::clickedButtonAtIndex(platform::AlertView& alert, int index)
{
    // Read before the reset below, which may free the alert. The member is emptied before the page
    // is loaded again, because a new failure stores a new alert there.
    const bool cancelled = index == alert.cancelButtonIndex();
    alert.setDelegate({});
    m_internetConnectionAlert.reset();
    // A lone OK sits in the cancel slot, so it ends the sign-in as Cancel does.
    if (cancelled)
        cancel();
    else
        loadAuthorizationPage();
}

// ---- The loading screen

MPENLoadingViewController::~MPENLoadingViewController()
{
    // Others may still hold the spinner, so it is stopped and not just released.
    if (m_activityIndicatorView)
        m_activityIndicatorView->stopAnimating();
}

void MPENLoadingViewController::customizeAppearance()
{
    std::weak_ptr<MPENLoadingViewController> weak = std::static_pointer_cast<MPENLoadingViewController>(selfRef());
    m_activityIndicatorView = mp_evernote_screens::customize(*this, presentedModalViewController(), *view(), [weak] {
        if (auto screen = weak.lock())
            screen->cancel();
    });
}

void MPENLoadingViewController::viewWillAppear(bool animated)
{
    EvernoteLoadingViewController::viewWillAppear(animated);
    if (m_activityIndicatorView)
        m_activityIndicatorView->startAnimating();
}
