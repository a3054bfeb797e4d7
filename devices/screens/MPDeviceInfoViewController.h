#pragma once
// The home screen's printer panel: follows the devices manager's current
// device and shows one of three children: the no-printers panel without a
// current device, the e-mail printing panel for a printer known only
// through the cloud e-mail printing service, and the basic information
// panel for a printer on the network. Lives on the main thread.

#include <functional>
#include <memory>

#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "devices/screens/MPBasicInfoViewController.h"
#include "devices/screens/MPBriefInfoController.h"
#include "devices/screens/MPNoDevicesViewController.h"
#include "platform/ui/ViewController.h"

class MPDeviceInfoViewController : public platform::ViewController, public MPDevicesManagerDelegate, public MPDeviceDelegate {
    PLATFORM_CLASS(MPDeviceInfoViewController, platform::ViewController)
public:
    // A child panel: a screen that describes one printer.
    using ChildFactory = std::function<std::shared_ptr<platform::ViewController>()>;

    // Follows `manager` (the default devices manager when null).
    static std::shared_ptr<MPDeviceInfoViewController> create(std::shared_ptr<MPDevicesManager> manager = nullptr);
    MPDeviceInfoViewController() = default;
    ~MPDeviceInfoViewController() override;

    // The e-mail printing panel belongs to the cloud printing screens; they
    // install its factory. Until then the panel shows the printer's icon,
    // name and status light (a basic information panel in view mode 2, the
    // part the e-mail printing panel embeds). The factory's screens must
    // also be MPBriefInfoController.
    static void setEmailPrintingPanelFactory(ChildFactory factory);
    // What a tap on the printer's panel or on the no-printers panel's
    // search button does (the home screen opens the printer list).
    void setPrinterListAction(std::function<void()> action);

    const std::shared_ptr<MPNoDevicesViewController>& noDevicesController();
    const std::shared_ptr<platform::ViewController>& eDeviceInfoController();
    const std::shared_ptr<MPBasicInfoViewController>& localDeviceInfoController();
    std::shared_ptr<platform::ViewController> infoController() const { return m_infoController.lock(); }
    const std::shared_ptr<MPDevice>& device() const { return m_device; }
    void setDevice(const std::shared_ptr<MPDevice>& device);
    // The inset of the shown child: 10 for the local child, 5 for the others.
    double childInset() const { return m_childInset; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void updateScreen();
    void installDeviceScreen();
    void setInfoController(const std::shared_ptr<platform::ViewController>& child);

    void devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager) override;
    void deviceStateDidChange(MPDevice& device) override { updateScreen(); }

private:
    std::shared_ptr<MPDevicesManager> m_manager;
    std::shared_ptr<MPNoDevicesViewController> m_noDevicesController;
    std::shared_ptr<platform::ViewController> m_eDeviceInfoController;
    std::shared_ptr<MPBasicInfoViewController> m_localDeviceInfoController;
    std::weak_ptr<platform::ViewController> m_infoController;
    std::shared_ptr<MPDevice> m_device;
    double m_childInset { 0 };
    std::function<void()> m_printerListAction;
};
