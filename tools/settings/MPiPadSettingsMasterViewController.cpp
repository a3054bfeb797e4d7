/*
 * Embeds one printer settings menu as a child that fills the view, and relays its requests to show
 * or push a screen to the settings container. The menu is made on first demand, by loading the
 * view or by a URL question, and gets this object as its delegate at that moment. The container is
 * held weakly, so a request made when there is none is dropped.
 */
#include "tools/settings/MPiPadSettingsMasterViewController.h"

#include "platform/foundation/Bundle.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPiPadSettingsMasterViewController);

MPiPadSettingsMasterViewController::~MPiPadSettingsMasterViewController()
{
    // The menu is handed out as a shared pointer and may outlive this controller, so its delegate
    // is cleared here. The member is tested directly because the accessor could create a menu and
    // call shared_from_this() during destruction.
    if (m_contentViewController)
        m_contentViewController->setDelegate({});
}

const std::shared_ptr<MPiPadPrinterSettingsViewController>& MPiPadSettingsMasterViewController::contentViewController()
{
    if (!m_contentViewController) {
        m_contentViewController = std::make_shared<MPiPadPrinterSettingsViewController>();
        // shared_from_this() needs a shared pointer to own this controller already, so the
        // accessor can't be used from a constructor.
        m_contentViewController->setDelegate(
            std::dynamic_pointer_cast<IMPPrinterSettingsTableViewControllerDelegate>(shared_from_this()));
    }
    return m_contentViewController;
}

void MPiPadSettingsMasterViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    setTitle(platform::localized("cPrinterSettings"));
    auto menu = contentViewController();
    addChildViewController(menu);
    menu->view()->setFrame(view()->bounds());
    menu->view()->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    view()->addSubview(menu->view());
    menu->didMoveToParentViewController(this);
    menu->setClearsSelectionOnViewWillAppear(false);
}

void MPiPadSettingsMasterViewController::viewDidLayoutSubviews()
{
    platform::ViewController::viewDidLayoutSubviews();
    // Both checks keep a layout pass from creating the menu or loading its view early.
    if (m_contentViewController && m_contentViewController->isViewLoaded())
        m_contentViewController->view()->setFrame(view()->bounds());
}

void MPiPadSettingsMasterViewController::printerSettingsControllerWantsToShowController(MPPrinterSettingsTableViewController&,
    const platform::ViewControllerRef& controller, bool animated)
{
    if (auto listener = m_delegate.lock())
        listener->settingsMasterViewControllerWantsToShowControllerAnimated(*this, controller, animated);
}

void MPiPadSettingsMasterViewController::compositeControllerWantsToShowController(platform::ViewController&,
    const platform::ViewControllerRef& controller, bool animated)
{
    if (auto listener = m_delegate.lock())
        listener->settingsMasterViewControllerWantsToShowControllerAnimated(*this, controller, animated);
}

void MPiPadSettingsMasterViewController::compositeControllerWantsToPushController(platform::ViewController&,
    const platform::ViewControllerRef& controller, bool animated)
{
    if (auto listener = m_delegate.lock())
        listener->settingsMasterViewControllerWantsToPushControllerAnimated(*this, controller, animated);
}

bool MPiPadSettingsMasterViewController::canHandleURL(const platform::URL& url)
{
    // Going through the accessor lets a URL be answered before viewDidLoad(), which later embeds
    // the same menu.
    return contentViewController()->canHandleURL(url);
}

bool MPiPadSettingsMasterViewController::handleURL(const platform::URL& url)
{
    return contentViewController()->handleURL(url);
}
