/*
 * Dresses the Box client's authorization screen in the application's look and takes over one kind
 * of failure, the lost connection. The spinner is made in loadView(), started when the screen is
 * about to appear and stopped when a page has loaded or a load has failed. Both failure hooks go
 * through handleLostConnection(), which either shows the screen's own alert or leaves the error to
 * the base class. The Cancel button and the alert's button both end in the inherited cancel().
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxLoginViewController.h"

#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/net/URLError.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Responder.h"
#include "platform/ui/WebView.h"
#include "ui/MPActivityIndicatorView.h"
#include "ui/MPBarItemButton.h"
#include "ui/UIView+MPExtension.h"
#include "ui/UIViewController+UIAdditions.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPBoxLoginViewController);

MPBoxLoginViewController::MPBoxLoginViewController(std::shared_ptr<platform::cloud::OAuth2Client> client, Outcome outcome)
    : platform::box::AuthorizationViewController(std::move(client), std::move(outcome))
{
    setTitle("Box");
}

MPBoxLoginViewController::~MPBoxLoginViewController()
{
    // The alert is shared and may outlive the screen, so its way back is cut here.
    if (m_internetConnectionAlert)
        m_internetConnectionAlert->setDelegate({});
}

void MPBoxLoginViewController::loadView()
{
    // The base class goes first, because everything below works on the view it provides.
    platform::box::AuthorizationViewController::loadView();
    view()->setBackgroundColor(platform::Color::whiteColor());
    view()->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    m_customActivityIndicator = MPActivityIndicatorView::create(0);
    // The spinner is placed by constraints alone; ones derived from its autoresizing mask would
    // conflict with the centring and size constraints added below.
    m_customActivityIndicator->setTranslatesAutoresizingMaskIntoConstraints(false);
    view()->addSubview(m_customActivityIndicator);
    UIView_MPExtension::centerInSuperview(*m_customActivityIndicator);
    const auto frame = m_customActivityIndicator->frame();
    UIView_MPExtension::addSizeConstraints(*m_customActivityIndicator, frame.size);
}

void MPBoxLoginViewController::viewWillAppear(bool animated)
{
    platform::box::AuthorizationViewController::viewWillAppear(animated);
    if (m_customActivityIndicator)
        m_customActivityIndicator->startAnimating();
    auto builder = UIViewController_UIAdditions::UIBuilder(*this);
    std::shared_ptr<platform::NavigationItem> item;
    if (auto container = std::dynamic_pointer_cast<platform::NavigationController>(presentedModalViewController())) {
        if (builder)
            builder->setupModalNavigationBar(container->navigationBar());
        item = container->navigationBar().topItem();
    } else {
        if (auto* navigation = navigationController(); navigation && builder)
            builder->setupNavigationBar(navigation->navigationBar());
        item = navigationItemRef();
    }
    // Without a navigation item there is no place for the buttons, but the spinner is already
    // running by now.
    if (!item)
        return;
    item->setRightBarButtonItem(nullptr);
    // The button ends up held by the navigation item, so a strong capture could keep the screen
    // alive through its own button.
    std::weak_ptr<MPBoxLoginViewController> weak = std::static_pointer_cast<MPBoxLoginViewController>(selfRef());
    auto cancelButton = MPBarItemButton::create(1, platform::localized("cCancel"), [weak] {
        if (auto screen = weak.lock())
            screen->cancel();
    });
    item->setLeftBarButtonItem(std::make_shared<platform::BarButtonItem>(cancelButton));
}

unsigned MPBoxLoginViewController::supportedInterfaceOrientations() const
{
    auto device = platform::Device::currentDevice();
    // Any idiom other than phone counts as a tablet; with no current device the answer is
    // portrait.
    const bool pad = device && device->userInterfaceIdiom() != platform::UserInterfaceIdiom::Phone;
    return pad ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

void MPBoxLoginViewController::webViewDidFinishLoad()
{
    if (auto* responder = platform::Responder::firstResponder())
        responder->resignFirstResponder();
    if (m_customActivityIndicator)
        m_customActivityIndicator->stopAnimating();
    // Run after every finished load, since the styles belong to the loaded document and a new page
    // comes without them.
    if (const auto& page = webView()) {
        (void)page->stringByEvaluatingJavaScript(kNoCalloutScript);
        (void)page->stringByEvaluatingJavaScript(kNoSelectionScript);
    }
    platform::box::AuthorizationViewController::webViewDidFinishLoad();
}

bool MPBoxLoginViewController::handleLostConnection(const platform::Error& error)
{
    // Stopped for any failure, including those that are then passed on to the base class.
    if (m_customActivityIndicator)
        m_customActivityIndicator->stopAnimating();
    if (!verifyNoInternetConnectionError(error))
        return false;
    MPDocumentsStorageAnalytics::sendEvent("Fail to create account", std::string("Box"));
    return true;
}

void MPBoxLoginViewController::webViewDidFailLoadWithError(const platform::Error& error)
{
    if (!handleLostConnection(error))
        platform::box::AuthorizationViewController::webViewDidFailLoadWithError(error);
}

void MPBoxLoginViewController::connectionDidFailWithError(const platform::Error& error)
{
    if (!handleLostConnection(error))
        platform::box::AuthorizationViewController::connectionDidFailWithError(error);
}

bool MPBoxLoginViewController::verifyNoInternetConnectionError(const platform::Error& error)
{
    // Domain and code must both match. A timeout in the URL domain, for example, returns false and
    // shows no alert here.
    if (error.domain() != platform::kURLErrorDomain
        || (error.code() != platform::kURLErrorNotConnectedToInternet && error.code() != platform::kURLErrorNetworkConnectionLost))
        return false;
    // A second failure replaces the alert, and the old one is detached so that its button can no
    // longer cancel the sign-in.
    if (m_internetConnectionAlert)
        m_internetConnectionAlert->setDelegate({});
    m_internetConnectionAlert = std::make_shared<platform::AlertView>(platform::localized("cNoInternetConnection"),
        platform::localized("cTryAgainAfterYouHaveAn_Message"),
        std::weak_ptr<platform::AlertViewDelegate>(std::static_pointer_cast<MPBoxLoginViewController>(selfRef())),
        platform::localized("cOk"));
    m_internetConnectionAlert->show();
    return true;
}

void MPBoxLoginViewController::clickedButtonAtIndex(platform::AlertView& alert, int)
{
    if (&alert != m_internetConnectionAlert.get())
        return;
    // Moved to a local so that the member is already empty when cancel() runs, while the alert
    // passed in by reference stays alive until the method returns. cancel() comes last because it
    // may let go of the screen.
    auto kept = std::move(m_internetConnectionAlert);
    kept->setDelegate({});
    cancel();
}
