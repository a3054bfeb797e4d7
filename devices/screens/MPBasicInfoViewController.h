#pragma once
// The home screen's description of a printer on the network: its icon,
// name, address and status light. View mode 0 shows all of it, 1 the name
// only in large type (no address, no status light, no status polling), 2
// icon, name and status light without the address. The layout the design
// keeps in the interface file "BasicInfoViewController" is built here in
// code. Lives on the main thread.

#include <functional>
#include <memory>
#include <string>

#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "devices/MPStatusObserver.h"
#include "devices/screens/MPBriefInfoController.h"
#include "devices/screens/MPDeviceIconManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class MPBasicInfoViewController : public platform::ViewController,
                                  public MPDeviceDelegate,
                                  public MPDeviceIconManagerDelegate,
                                  public MPStatusObserverDelegate,
                                  public MPBriefInfoController {
    PLATFORM_CLASS(MPBasicInfoViewController, platform::ViewController)
public:
    // Status observers come from `manager` (the default devices manager when null).
    static std::shared_ptr<MPBasicInfoViewController> initWithViewMode(unsigned mode, std::shared_ptr<MPDevicesManager> manager = nullptr);
    MPBasicInfoViewController();
    ~MPBasicInfoViewController() override;

    unsigned viewMode() const { return m_viewMode; }
    const std::shared_ptr<platform::ImageView>& deviceIcon() const { return m_deviceIcon; }
    const std::shared_ptr<platform::Label>& modelName() const { return m_modelName; }
    const std::shared_ptr<platform::Label>& IPAddress() const { return m_IPAddress; }
    const std::shared_ptr<platform::ImageView>& state() const { return m_state; }
    const std::shared_ptr<platform::Button>& basicInfoViewButton() const { return m_basicInfoViewButton; }
    const std::shared_ptr<MPDevice>& device() const { return m_device; }
    // What a tap on the panel does (the home screen opens the printer list).
    void setButtonAction(std::function<void()> action) { m_buttonAction = std::move(action); }
    const std::shared_ptr<MPStatusObserver>& statusObserver() const { return m_statusObserver; }
    // The status light's image name last chosen.
    const std::string& stateImageName() const { return m_stateImageName; }

    void loadView() override;
    void viewDidLoad() override;
    void updateWithDevice(const std::shared_ptr<MPDevice>& device) override;
    void updateStatusInfo();

    void deviceStateDidChange(MPDevice& device) override;
    void deviceIconManagerDidObtainIconForDevice(MPDeviceIconManager& manager, const std::shared_ptr<MPDevice>& device) override;
    void statusObserverDidChangeAttribute(MPStatusObserver& observer, const std::string& attribute) override;

private:
    std::shared_ptr<MPDevicesManager> m_manager;
    unsigned m_viewMode { 0 };
    std::function<void()> m_buttonAction;
    std::shared_ptr<platform::ImageView> m_deviceIcon;
    std::shared_ptr<platform::Label> m_modelName;
    std::shared_ptr<platform::Label> m_IPAddress;
    std::shared_ptr<platform::ImageView> m_state;
    std::shared_ptr<platform::Button> m_basicInfoViewButton;
    std::shared_ptr<MPDevice> m_device;
    std::shared_ptr<MPStatusObserver> m_statusObserver;
    std::string m_stateImageName;
    bool m_listensToIcons { false };
};
