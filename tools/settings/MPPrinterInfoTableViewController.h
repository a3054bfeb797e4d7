#pragma once
// The printer information screen: the current printer's identity (name,
// status, model, product and serial numbers, service identifier, firmware
// version) and its preferences (language, country or region, which open
// the picker when the printer lets them be chosen). Every row is a device
// information holder bound to one attribute of the printer's basic
// information; the screen arranges them, follows the current printer and
// reloads the table 0.5 s after the last of a burst of updates.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/MPDevicesManager.h"
#include "devices/screens/MPDeviceInfoHolder.h"
#include "platform/ui/TableViewController.h"

class MPPrinterInfoTableViewController : public platform::TableViewController,
                                         public MPDevicesManagerDelegate,
                                         public MPDeviceInfoHolderDelegate,
                                         public MPDeviceDelegate {
    PLATFORM_CLASS(MPPrinterInfoTableViewController, platform::TableViewController)
public:
    static constexpr double kRefreshDelay = 0.5;

    struct Section {
        std::string titleKey;
        std::vector<std::shared_ptr<MPDeviceInfoHolder>> rows;
    };

    MPPrinterInfoTableViewController();
    ~MPPrinterInfoTableViewController() override;

    std::vector<Section>& deviceInfoHolders();
    void updateWithDevice(const std::shared_ptr<MPDevice>& device);
    const std::shared_ptr<MPDevice>& device() const { return m_device; }
    // How often the table reloaded for holder updates.
    int refreshCount() const { return m_refreshCount; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    int numberOfSections(platform::TableView& table) override;
    int numberOfRows(platform::TableView& table, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::optional<std::string> titleForHeader(platform::TableView& table, int section) override;
    double heightForHeader(platform::TableView& table, int section) override;
    double heightForRow(platform::TableView& table, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

    void devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager) override;
    void deviceInfoHolderDidUpdate(MPDeviceInfoHolder& holder) override;
    void deviceStateDidChange(MPDevice& device) override;

private:
    void setDelegateForDeviceHolders(bool attached);
    std::shared_ptr<MPDeviceInfoHolder> holderAt(const platform::IndexPath& path);

    std::optional<std::vector<Section>> m_deviceInfoHolders;
    std::shared_ptr<MPDevice> m_device;
    int m_refreshCount { 0 };
    bool m_registered { false };
    char m_refreshToken { 0 };
};
