/*
 * Dresses the library's web sign-in screen by overriding its hooks, and each hook lets the library
 * do its part first. Loading the view creates the spinner and the Cancel button, appearing centres
 * and starts the spinner, and the end of a page load, good or bad, takes it out again. The modal
 * container has to be set before the view loads, because the bar that gets the button is chosen
 * once, at that moment.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxConnectController.h"

#include <cmath>

#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WebView.h"
#include "ui/MPActivityIndicatorView.h"
#include "ui/MPBarItemButton.h"

PLATFORM_DEFINE_CLASS(MPDropboxConnectController);

unsigned MPDropboxScreenOrientations()
{
    auto device = platform::Device::currentDevice();
    const bool pad = device && device->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
    return pad ? (platform::OrientationMaskLandscapeLeft | platform::OrientationMaskLandscapeRight) : platform::OrientationMaskPortrait;
}

MPDropboxConnectController::MPDropboxConnectController(std::shared_ptr<platform::dropbox::DropboxSession> session)
    : platform::dropbox::DropboxConnectController(std::move(session))
{
}

// While a container is alive its answer is final, even a null one: there is no falling back to
// this screen's own navigation controller.
platform::NavigationController* MPDropboxConnectController::effectiveNavigationController() const
{
    if (auto container = m_presentedModalViewController.lock())
        return container->navigationController();
    return navigationController();
}

platform::NavigationItem& MPDropboxConnectController::cancelNavigationItem()
{
    // A container without a navigation controller, or whose bar has no top item, falls through to
    // this screen's own item. The caller gets a bare reference that keeps nothing alive, so use it
    // at once and don't store it.
    if (m_presentedModalViewController.lock()) {
        if (auto* navigation = effectiveNavigationController())
            if (auto top = navigation->navigationBar().topItem())
                return *top;
    }
    return navigationItem();
}

void MPDropboxConnectController::viewDidLoad()
{
    platform::dropbox::DropboxConnectController::viewDidLoad();
    m_activityIndicator = MPActivityIndicatorView::create(0);
    view()->addSubview(m_activityIndicator);
    // Moved behind its siblings, so the spinner covers none of the library's views.
    view()->sendSubviewToBack(m_activityIndicator.get());
    m_activityIndicator->setAutoresizingMask(platform::AutoresizingFlexibleLeftMargin | platform::AutoresizingFlexibleRightMargin
        | platform::AutoresizingFlexibleTopMargin | platform::AutoresizingFlexibleBottomMargin);
    // The button ends up in a navigation item that this screen may own, so a strong capture would
    // form a cycle and keep the screen alive.
    std::weak_ptr<MPDropboxConnectController> weak = std::static_pointer_cast<MPDropboxConnectController>(shared_from_this());
    auto button = MPBarItemButton::create(1, platform::localized("cCancel"), [weak] {
        if (auto self = weak.lock())
            self->cancel();
    });
    auto& item = cancelNavigationItem();
    item.setLeftBarButtonItem(std::make_shared<platform::BarButtonItem>(button));
    item.setRightBarButtonItem(nullptr);
}

void MPDropboxConnectController::viewWillAppear(bool animated)
{
    platform::dropbox::DropboxConnectController::viewWillAppear(animated);
    if (!m_activityIndicator)
        return;
    const auto bounds = view()->bounds();
    auto frame = m_activityIndicator->frame();
    // Rounded down to whole points: a width of 320 with a spinner of 37 gives 141.5, so x is 141.
    // Vertically it sits 20 points above the centre.
    frame.origin.x = std::floor(bounds.size.width / 2 - frame.size.width / 2);
    frame.origin.y = std::floor(bounds.size.height / 2 - frame.size.height / 2) - 20;
    m_activityIndicator->setFrame(frame);
    m_activityIndicator->startAnimating();
}

unsigned MPDropboxConnectController::supportedInterfaceOrientations() const
{
    return MPDropboxScreenOrientations();
}

void MPDropboxConnectController::removeActivityIndicator()
{
    if (!m_activityIndicator)
        return;
    m_activityIndicator->removeFromSuperview();
    m_activityIndicator->stopAnimating();
}

void MPDropboxConnectController::finishedLoading()
{
    platform::dropbox::DropboxConnectController::finishedLoading();
    removeActivityIndicator();
}

void MPDropboxConnectController::failedToLoad(const platform::Error& error)
{
    platform::dropbox::DropboxConnectController::failedToLoad(error);
    MPDocumentsStorageAnalytics::sendEvent("Fail to create account", std::string("Dropbox"));
    removeActivityIndicator();
}
