#pragma once
// A cell that shows a printer as the brief device information does, in its
// detailed form (name and status details): the cleaning screen's header on
// a phone. The brief view fills the content view's height, 10 points in
// from the left. Main thread only.

#include <memory>
#include <string>

#include "devices/screens/MPBriefDeviceInfoViewController.h"
#include "ui/MPTableViewCell.h"

class MPDevice;

class MPDeviceInfoTableViewCell final : public MPTableViewCell {
    PLATFORM_CLASS(MPDeviceInfoTableViewCell, MPTableViewCell)
public:
    explicit MPDeviceInfoTableViewCell(std::string reuseIdentifier = {});

    [[nodiscard]] const std::shared_ptr<MPBriefDeviceInfoViewController>& deviceInfoController() const { return m_deviceInfoController; }
    void updateWithDevice(const std::shared_ptr<MPDevice>& device);
    void layoutSubviews() override;

private:
    void setupDeviceInfoController();

    std::shared_ptr<MPBriefDeviceInfoViewController> m_deviceInfoController;
};
