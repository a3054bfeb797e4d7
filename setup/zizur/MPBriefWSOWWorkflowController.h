#pragma once
// A short form of the wireless set-up: the instructions for putting the
// printer on the network from its own control panel, then the printer
// selection flow; it reports the printer that flow made current (none when
// there is no current printer) or the flow's failure. Main thread only.

#include <memory>

#include "app/agreements/IMPMOOBEContentViewController.h"
#include "platform/foundation/ThreadAffinity.h"
#include "discovery/screens/MPConnectDeviceViewController.h"
#include "setup/wireless/MPWSOWWorkflowController.h"
#include "setup/zizur/MPMOOBEConnectViewController.h"

class MPBriefWSOWWorkflowController : public MPWSOWWorkflowController,
                                      public MPConnectDeviceViewControllerDelegate,
                                      public IMPMOOBEContentViewControllerDelegate,
                                      public std::enable_shared_from_this<MPBriefWSOWWorkflowController> {
public:
    MPBriefWSOWWorkflowController() = default;
    ~MPBriefWSOWWorkflowController() override;

    void start() override;
    void startSetupDeviceWorkflow();
    const std::shared_ptr<MPMOOBEConnectViewController>& connectViewController() const { return m_connectViewController; }
    const std::shared_ptr<MPConnectDeviceViewController>& connectDeviceViewController() const { return m_connectDeviceViewController; }

    void connectDeviceControllerShouldDismiss(MPConnectDeviceViewController& flow) override;
    void connectDeviceControllerDidFail(MPConnectDeviceViewController& flow) override;

    void ZIZURContentViewControllerDidFinish(platform::ViewController& page) override;
    void ZIZURContentViewControllerWantsDismiss(platform::ViewController&, bool) override { }
    platform::BarButtonItemRef leftBarButtonItemForZIZURContentViewController(platform::ViewController& page) override;
    platform::BarButtonItemRef rightBarButtonItemForZIZURContentViewController(platform::ViewController&) override { return nullptr; }

private:
    platform::ThreadAffinity m_thread;
    std::shared_ptr<MPMOOBEConnectViewController> m_connectViewController;
    std::shared_ptr<MPConnectDeviceViewController> m_connectDeviceViewController;
};
