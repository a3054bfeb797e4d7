#pragma once
// One printer row: status light, e-mail-print badge, printer name, model
// name, address, the device's icon and the check mark of the current
// printer. The layout the design keeps in the interface file
// "MPDeviceListCell" is built here in code. Lives on the main thread.

#include <memory>
#include <string>

#include "devices/MPDeviceStatusInfo.h"
#include "devices/MPDevicesManager.h"
#include "devices/screens/MPDeviceIconManager.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class MPDeviceListCell : public platform::TableViewCell, public MPDeviceIconManagerDelegate {
    PLATFORM_CLASS(MPDeviceListCell, platform::TableViewCell)
public:
    static std::shared_ptr<MPDeviceListCell> initWithReuseIdentifier(const std::string& identifier);
    MPDeviceListCell() = default;
    ~MPDeviceListCell() override;

    const std::shared_ptr<platform::View>& cellContentsView() const { return m_cellContentsView; }
    const std::shared_ptr<platform::ImageView>& statusImageView() const { return m_statusImageView; }
    const std::shared_ptr<platform::ImageView>& WendraStatusImageView() const { return m_WendraStatusImageView; }
    const std::shared_ptr<platform::Label>& printerNameLabel() const { return m_printerNameLabel; }
    const std::shared_ptr<platform::Label>& modelNameLabel() const { return m_modelNameLabel; }
    const std::shared_ptr<platform::Label>& IPAddressLabel() const { return m_IPAddressLabel; }
    const std::shared_ptr<platform::ImageView>& deviceIconImageView() const { return m_deviceIconImageView; }
    // The check mark of the current printer (the cell's check mark accessory).
    bool isCheckmarkShown() const { return accessoryType() == platform::TableViewCellAccessoryType::Checkmark; }
    // The status image's name last chosen ("Status_Green", "Status_Yellow", "Status_Red").
    const std::string& statusImageName() const { return m_statusImageName; }
    const std::shared_ptr<MPDeviceStatusInfo>& deviceInfo() const { return m_deviceInfo; }

    void updateWithDeviceInfo(const std::shared_ptr<MPDeviceStatusInfo>& deviceInfo);
    // Whose current device gets the check mark: the default devices manager
    // unless the list that shows the cell follows another.
    void setDevicesManager(const std::shared_ptr<MPDevicesManager>& manager) { m_devicesManager = manager; }
    void setHighlighted(bool highlighted, bool animated = false) override;
    void layoutSubviews() override;

    void deviceIconManagerDidObtainIconForDevice(MPDeviceIconManager& manager, const std::shared_ptr<MPDevice>& device) override;

private:
    void setUp();
    void updateStatus();
    void updateWendraStatus();
    void updateLabels();

    std::shared_ptr<platform::View> m_cellContentsView;
    std::shared_ptr<platform::ImageView> m_statusImageView;
    std::shared_ptr<platform::ImageView> m_WendraStatusImageView;
    std::shared_ptr<platform::Label> m_printerNameLabel;
    std::shared_ptr<platform::Label> m_modelNameLabel;
    std::shared_ptr<platform::Label> m_IPAddressLabel;
    std::shared_ptr<platform::ImageView> m_deviceIconImageView;
    std::shared_ptr<MPDeviceStatusInfo> m_deviceInfo;
    std::string m_statusImageName;
    bool m_listensToIcons { false };
    std::weak_ptr<MPDevicesManager> m_devicesManager;
};
