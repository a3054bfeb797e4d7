/*
 * Shows one page in a web view with a spinner over it and turns load results into what the screen
 * displays. viewDidLoad builds the views and bar buttons; each appearance makes the controller the
 * web view's delegate and calls reload, and each disappearance takes the delegate away and stops
 * the load. In between, didFinishLoad picks the left bar button and didFailLoad raises an alert,
 * whose answer returns through clickedButtonAtIndex to closeView or reload.
 */
#include "ui/MPWebViewController.h"

#include "core/system/UIDevice+MPExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/net/URLError.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "ui/MPBarItemButton.h"
#include "ui/UIView+MPExtension.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPWebViewController);

MPWebViewController::MPWebViewController()
    : m_webView(platform::makeView<platform::WebView>())
    , m_activityIndicator(MPActivityIndicatorView::create(MPActivityIndicatorView::Medium))
{
}

MPWebViewController::~MPWebViewController()
{
    // The web view and the alert are shared and may outlive the controller, so both lose their
    // link to it here. The alert is null until a load has failed.
    m_webView->setDelegate({});
    if (m_alert)
        m_alert->setDelegate({});
}

std::shared_ptr<MPWebViewController> MPWebViewController::create(const std::string& url) { return create(url, false); }

std::shared_ptr<MPWebViewController> MPWebViewController::create(const std::string& url, bool trackWebNavigation)
{
    // Only stores the address: loading starts in viewWillAppear, so setters called before then
    // still take effect.
    auto controller = std::make_shared<MPWebViewController>();
    controller->m_url = url;
    controller->m_track = trackWebNavigation;
    return controller;
}

std::shared_ptr<platform::BarButtonItem> MPWebViewController::backBarButtonItem()
{
    // The item is kept because didFinishLoad compares items by pointer. A missing builder is not
    // remembered, so a later call tries again.
    if (!m_backBarButtonItem) {
        auto builder = UIViewController_UIAdditions::UIBuilder(*this);
        if (!builder)
            return nullptr;
        std::weak_ptr<platform::WebView> web = m_webView;
        m_backBarButtonItem = builder->backNavigationBarButtonItemWithTarget([web] {
            if (auto strong = web.lock())
                strong->goBack();
        });
    }
    return m_backBarButtonItem;
}

void MPWebViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(platform::Color::whiteColor());
    m_webView->setScalesPageToFit(true);
    // Turned off so that the constraints added after addSubview alone decide the frame; the
    // spinner is added second to lie above the page.
    m_webView->setTranslatesAutoresizingMaskIntoConstraints(false);
    view()->addSubview(m_webView);
    UIView_MPExtension::fillInSuperview(*m_webView);
    m_activityIndicator->setTranslatesAutoresizingMaskIntoConstraints(false);
    view()->addSubview(m_activityIndicator);
    UIView_MPExtension::centerInSuperview(*m_activityIndicator);

    auto builder = UIViewController_UIAdditions::UIBuilder(*this);
    if (builder && navigationController())
        builder->setupNavigationBar(navigationController()->navigationBar());

    // The controller owns its navigation item and so this button; a strong reference in the action
    // would keep the controller alive for ever.
    std::weak_ptr<platform::ViewController> weak = selfRef();
    auto close = MPBarItemButton::create(1, platform::localized("cClose"), [weak] {
        if (auto strong = std::static_pointer_cast<MPWebViewController>(weak.lock()))
            strong->closeView();
    });
    navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(close));
    // Kept so that didFinishLoad can put it back once the page has no history; it may be null,
    // which leaves the left side empty.
    m_leftBarButtonItem = navigationItem().leftBarButtonItem();
}

void MPWebViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Delegate and spinner come before reload because a load may end inside the call; its report
    // would otherwise be lost or the spinner left turning.
    m_webView->setDelegate(std::static_pointer_cast<MPWebViewController>(selfRef()));
    m_activityIndicator->startAnimating();
    reload();
}

void MPWebViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // Cleared before the stop, so that a cancellation reported by it does not reach a screen that
    // is leaving.
    m_webView->setDelegate({});
    m_webView->stopLoading();
    if (m_alert)
        m_alert->dismissWithClickedButtonIndex(m_alert->cancelButtonIndex(), true);
}

unsigned MPWebViewController::supportedInterfaceOrientations() const
{
    return UIDevice_MPExtension::iPadInterface() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

void MPWebViewController::closeView()
{
    m_webView->stopLoading();
    dismissViewController(true);
}

void MPWebViewController::reload() { m_webView->loadRequest(platform::WebRequest(m_url)); }

void MPWebViewController::showAlert()
{
    std::weak_ptr<platform::AlertViewDelegate> delegate = std::static_pointer_cast<MPWebViewController>(selfRef());
    m_alert = std::make_shared<platform::AlertView>(platform::localized("cConnectionError"), platform::localized("cRepead_Message"),
        delegate, platform::localized("cCancel"), std::vector<std::string> { platform::localized("cOk") });
    m_alert->show();
}

void MPWebViewController::didFinishLoad(platform::WebView& webView)
{
    // With tracking on, page a gives the original item, following a link to b gives the back item,
    // and going back to a restores the original. The item is set only when it differs.
    auto wanted = m_track && webView.canGoBack() ? backBarButtonItem() : m_leftBarButtonItem;
    if (navigationItem().leftBarButtonItem() != wanted)
        navigationItem().setLeftBarButtonItem(wanted);
    m_activityIndicator->stopAnimating();
}

void MPWebViewController::didFailLoad(platform::WebView&, const platform::Error& error)
{
    m_activityIndicator->stopAnimating();
    // A cancelled load is no connection error, so it ends without an alert; the spinner has
    // already been stopped for both cases.
    if (error.domain() == platform::kURLErrorDomain && error.code() == platform::kURLErrorCancelled)
        return;
    showAlert();
}

void MPWebViewController::clickedButtonAtIndex(platform::AlertView& alertView, int index)
{
    if (index == alertView.cancelButtonIndex()) {
        closeView();
        return;
    }
    m_activityIndicator->startAnimating();
    reload();
}
