#pragma once
// The printer discovery step of the out-of-box set-up: the printer
// selection flow with the choose-your-printer page at the root of its own
// pages, every ending of the flow turned into a message to the workflow,
// which then reads `selectedDevice`. Main thread only.

#include <memory>

#include "app/agreements/IMPMOOBEContentViewController.h"
#include "discovery/screens/MPConnectDeviceViewController.h"
#include "setup/zizur/MPMOOBEDiscoverDevicesViewController.h"

class MPMOOBEConnectDeviceViewController : public MPConnectDeviceViewController,
                                           public IMPMOOBEDiscoverDevicesViewControllerDelegate,
                                           public IMPMOOBEContentViewController {
    PLATFORM_CLASS(MPMOOBEConnectDeviceViewController, MPConnectDeviceViewController)
public:
    MPMOOBEConnectDeviceViewController() = default;
    ~MPMOOBEConnectDeviceViewController() override;

    std::shared_ptr<IMPMOOBEContentViewControllerDelegate> delegate() const override { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPMOOBEContentViewControllerDelegate> delegate) override { m_delegate = std::move(delegate); }
    // The printer the user picked: the current device at that moment.
    const std::shared_ptr<MPDevice>& selectedDevice() const { return m_selectedDevice; }
    const std::shared_ptr<MPMOOBEDiscoverDevicesViewController>& discoveryViewController();

    void viewDidLoad() override;
    platform::ViewControllerRef rootContentViewController() override;
    void showProgressController() override;
    void dismissProgressController() override;
    void notifyDelegateShouldDismiss() override;
    void notifyDelegateDidFail() override;
    // The back item: the workflow hears it on the discovery page; a page
    // pushed over it is popped.
    void back();

    void discoveryViewControllerDidSelectDevice(MPMOOBEDiscoverDevicesViewController& page) override;
    void discoveryViewControllerWantsAddDevice(MPMOOBEDiscoverDevicesViewController& page) override;
    void discoveryViewControllerWantsAdvancedSearch(MPMOOBEDiscoverDevicesViewController& page) override;
    void discoveryViewControllerDidSelectUnsupportedDevice(MPMOOBEDiscoverDevicesViewController& page,
        const std::shared_ptr<MPDevice>& device) override;
    void discoveryViewControllerWillAppear(MPMOOBEDiscoverDevicesViewController& page) override;

private:
    std::weak_ptr<IMPMOOBEContentViewControllerDelegate> m_delegate;
    std::shared_ptr<MPMOOBEDiscoverDevicesViewController> m_discoveryViewController;
    std::shared_ptr<MPDevice> m_selectedDevice;
};
