/*
 * Ties the discovery page to the printer selection flow. The flow's progress hooks start and stop
 * the page's searching state, while the page's messages either open another branch of the flow or
 * go on to the delegate. The delegate is held weakly and looked up for each message, so once it is
 * gone the messages are dropped.
 */
#include "setup/zizur/MPMOOBEConnectDeviceViewController.h"

#include "devices/MPDevicesManager.h"
#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/ui/NavigationItem.h"
#include "setup/zizur/MPZIZURPageSupport.h"

PLATFORM_DEFINE_CLASS(MPMOOBEConnectDeviceViewController);

MPMOOBEConnectDeviceViewController::~MPMOOBEConnectDeviceViewController()
{
    if (m_discoveryViewController)
        m_discoveryViewController->setDelegate({});
}

const std::shared_ptr<MPMOOBEDiscoverDevicesViewController>& MPMOOBEConnectDeviceViewController::discoveryViewController()
{
    // Made on first use and then kept, so the flow's root page and the page that shows progress
    // are the same object whichever is asked for first.
    if (!m_discoveryViewController) {
        m_discoveryViewController = std::make_shared<MPMOOBEDiscoverDevicesViewController>();
        m_discoveryViewController->setDelegate(std::dynamic_pointer_cast<IMPMOOBEDiscoverDevicesViewControllerDelegate>(selfRef()));
    }
    return m_discoveryViewController;
}

void MPMOOBEConnectDeviceViewController::viewDidLoad()
{
    MPConnectDeviceViewController::viewDidLoad();
    auto owner = delegate();
    // The back item needs a delegate that both implements the question and answers yes. Any other
    // delegate supplies its own left item.
    if (owner && owner->implementsCanContentViewControllerNavigateBack() && owner->canContentViewControllerNavigateBack(*this)) {
        // The action holds this controller weakly, because a strong reference stored in its own
        // navigation item would keep it alive for good.
        std::weak_ptr<MPMOOBEConnectDeviceViewController> weak = std::static_pointer_cast<MPMOOBEConnectDeviceViewController>(selfRef());
        zizur_pages::setupBackButtonItem(*this, [weak] {
            if (auto self = weak.lock())
                self->back();
        });
    } else if (owner) {
        navigationItem().setLeftBarButtonItem(owner->leftBarButtonItemForZIZURContentViewController(*this));
    }
    if (owner)
        navigationItem().setRightBarButtonItem(owner->rightBarButtonItemForZIZURContentViewController(*this));
}

platform::ViewControllerRef MPMOOBEConnectDeviceViewController::rootContentViewController()
{
    return discoveryViewController();
}

void MPMOOBEConnectDeviceViewController::showProgressController()
{
    // Pushed pages are popped first, so that the search is seen on the discovery page and not
    // hidden beneath them.
    if (const auto& content = contentNavigationController())
        (void)content->popToRootViewController(true);
    discoveryViewController()->startDiscovering();
}

void MPMOOBEConnectDeviceViewController::dismissProgressController()
{
    // Tests the field instead of calling the getter, which would create a page just to stop it.
    if (m_discoveryViewController)
        m_discoveryViewController->stopDiscovering();
}

void MPMOOBEConnectDeviceViewController::notifyDelegateShouldDismiss()
{
    if (auto owner = delegate())
        owner->ZIZURContentViewControllerWantsDismiss(*this, true);
}

void MPMOOBEConnectDeviceViewController::notifyDelegateDidFail()
{
    if (auto owner = delegate())
        owner->ZIZURContentViewControllerWantsDismiss(*this, true);
}

void MPMOOBEConnectDeviceViewController::back()
{
    const auto& content = contentNavigationController();
    // Having no inner navigation counts as being on the discovery page, so the request goes to the
    // delegate there too, provided it implements it.
    if (!content || content->topViewController() == m_discoveryViewController.get()) {
        auto owner = delegate();
        if (owner && owner->implementsZIZURContentViewControllerWantsNavigateBack())
            owner->ZIZURContentViewControllerWantsNavigateBack(*this);
        return;
    }
    (void)content->popViewController(true);
}

void MPMOOBEConnectDeviceViewController::discoveryViewControllerDidSelectDevice(MPMOOBEDiscoverDevicesViewController&)
{
    // Stored before the delegate is called, since it may read selectedDevice() while handling the
    // message.
    m_selectedDevice = selection_screens::devicesManager()->currentDevice();
    if (auto owner = delegate())
        owner->ZIZURContentViewControllerWantsDismiss(*this, true);
}

void MPMOOBEConnectDeviceViewController::discoveryViewControllerWantsAddDevice(MPMOOBEDiscoverDevicesViewController&)
{
    // Adding a printer is reported as a finish, whereas a pick or a failure asks for dismissal;
    // this is how the delegate can tell them apart.
    if (auto owner = delegate())
        owner->ZIZURContentViewControllerDidFinish(*this);
}

void MPMOOBEConnectDeviceViewController::discoveryViewControllerWantsAdvancedSearch(MPMOOBEDiscoverDevicesViewController&)
{
    startAdvancedConnection();
}

void MPMOOBEConnectDeviceViewController::discoveryViewControllerDidSelectUnsupportedDevice(MPMOOBEDiscoverDevicesViewController&,
    const std::shared_ptr<MPDevice>& device)
{
    startConnectionWithUnsupportedDevice(device);
}

void MPMOOBEConnectDeviceViewController::discoveryViewControllerWillAppear(MPMOOBEDiscoverDevicesViewController&)
{
    navigationItem().setRightBarButtonItem(nullptr);
}
