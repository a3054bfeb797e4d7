#pragma once
// The printer's e-mail printing screen, opened by the printer settings'
// web services row (made by class name): a grouped table with the
// printer's e-mail address, whose row puts the address into the address
// book as a contact named after the printer. It follows the current
// printer. Below it, the switch that registers the printer for e-mail
// printing and its search (MPWendraInfoTableViewSection). Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloudprint/screens/MPWendraInfoTableViewSection.h"
#include "cloudprint/screens/MPWendraMailTableViewSection.h"
#include "devices/MPDevicesManager.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/UnknownPersonViewController.h"
#include "ui/MPTableViewSection.h"

class MPWendraDetailsViewController : public platform::TableViewController,
                                      public MPTableViewSectionDelegate,
                                      public MPDevicesManagerDelegate,
                                      public MPDeviceDelegate,
                                      public platform::UnknownPersonViewControllerDelegate,
                                      public IMPWendraStatusListener {
    PLATFORM_CLASS(MPWendraDetailsViewController, platform::TableViewController)

public:
    MPWendraDetailsViewController();
    ~MPWendraDetailsViewController() override;

    [[nodiscard]] const std::shared_ptr<MPDevice>& device() const { return m_device; }
    void setDevice(std::shared_ptr<MPDevice> device);
    // Made on first use for the printer current then.
    const std::shared_ptr<MPWendraMailTableViewSection>& WendraMailSection();
    // Made on first use; none for a printer without e-mail printing.
    const std::shared_ptr<MPWendraInfoTableViewSection>& WendraInfoSection();
    // The sections with rows, built on first use.
    const std::vector<std::shared_ptr<MPTableViewSection>>& sections();
    void reloadData();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    double heightForRow(platform::TableView& table, const platform::IndexPath& path) override;
    double heightForHeader(platform::TableView&, int section) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

    // MPTableViewSectionDelegate.
    void tableViewSectionNeedsReload(MPTableViewSection& section) override;
    void tableViewSectionDidReloadRowsAtIndexes(MPTableViewSection& section, const std::vector<std::size_t>& rows) override;
    void tableViewSectionDidInsertRowsAtIndexes(MPTableViewSection& section, const std::vector<std::size_t>& rows) override;
    void tableViewSectionDidDeleteRowsAtIndexes(MPTableViewSection& section, const std::vector<std::size_t>& rows) override;
    void tableViewSectionNeedsRevealRowAtIndex(MPTableViewSection& section, long row) override;
    bool implementsDidReloadRows() const override { return true; }
    bool implementsNeedsRevealRow() const override { return true; }
    bool implementsDidInsertRows() const override { return true; }
    bool implementsDidDeleteRows() const override { return true; }
    bool implementsNeedsReload() const override { return true; }

    // MPDevicesManagerDelegate, MPDeviceDelegate.
    void devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager) override;
    void deviceStateDidChange(MPDevice&) override { }

    // IMPWendraStatusListener: the mail section reads the address again.
    void WendraActivationStatusDidChange() override;

    // The address book: a contact named after the current printer with the
    // address; nothing without a name or an address.
    void addToAddressBookEmail(const std::optional<std::string>& email);
    [[nodiscard]] static std::optional<platform::Person> newAddressBookRecordForDevice(const MPDevice* device,
        const std::optional<std::string>& email);
    const std::shared_ptr<platform::UnknownPersonViewController>& unknownPersonViewController();
    void dismissAddressBookController();
    void didResolveToPerson(platform::UnknownPersonViewController&, const std::optional<platform::Person>&) override { }

private:
    [[nodiscard]] std::shared_ptr<MPWendraDetailsViewController> self();
    [[nodiscard]] int indexOfSection(const MPTableViewSection& section);
    [[nodiscard]] static std::vector<platform::IndexPath> paths(int section, const std::vector<std::size_t>& rows);
    void subscribe();

    bool m_subscribed { false };
    std::shared_ptr<MPDevice> m_device;
    std::shared_ptr<MPWendraMailTableViewSection> m_mailSection;
    std::shared_ptr<MPWendraInfoTableViewSection> m_infoSection;
    bool m_infoSectionMade { false };
    std::vector<std::shared_ptr<MPTableViewSection>> m_sections;
    bool m_sectionsBuilt { false };
    std::shared_ptr<platform::UnknownPersonViewController> m_unknownPersonViewController;
};
