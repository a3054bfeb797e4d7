#pragma once
// Stands in the device information panel's place until the device model's
// panel is linked: the shown device's name and model on a plain panel, or
// a line saying that no printer is chosen. Main thread only.

#include <memory>

#include "app/home/MPHomeScreenSeams.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class MPDevicePanelPlaceholderViewController : public platform::ViewController, public IMPDevicePanel {
    PLATFORM_CLASS(MPDevicePanelPlaceholderViewController, platform::ViewController)
public:
    void loadView() override;
    void updateWithDevice(const std::shared_ptr<MPDevice>& device) override;
    [[nodiscard]] const std::shared_ptr<platform::Label>& nameLabel() const { return m_nameLabel; }

private:
    std::shared_ptr<platform::Label> m_nameLabel;
    std::shared_ptr<platform::Label> m_modelLabel;
    std::shared_ptr<MPDevice> m_device;
};
