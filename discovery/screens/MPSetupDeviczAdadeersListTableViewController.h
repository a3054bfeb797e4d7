/*
 * Ties three sources of events to one table: the controller is itself the delegate of the devices
 * manager, of the device holders and of the devices, and it answers the table's own callbacks as
 * well. The rows rest on shared state: m_holders for the available printers, m_unsupportedDevices
 * for the others, and m_sections for which kind of row sits at which section number. The table
 * takes its section count straight from m_sections, so a change to these containers and the
 * matching change to the table belong together.
 */
#pragma once
// The live table of printers to pick from while setting a printer up: the
// available printers the devices manager knows, each with a status light,
// then the unsupported ones. It follows the devices manager from its
// creation on; a tap on a printer makes it the current device and tells
// the delegate, a tap on an unsupported one only tells the delegate.
// Lives on the main thread, where the devices manager reports.

#include <memory>
#include <optional>
#include <vector>

#include "devices/MPDevicesManager.h"
#include "discovery/screens/MPSetupDeviceHolder.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TableViewController.h"

// Declared ahead because the delegate interface below names the controller before its class is
// defined.
class MPSetupDeviczAdadeersListTableViewController;

// Both optional.
class MPSetupDeviczAdadeersListTableViewControllerDelegate {
public:
    virtual ~MPSetupDeviczAdadeersListTableViewControllerDelegate() = default;
    virtual void printersListTableViewControllerDidFinish(MPSetupDeviczAdadeersListTableViewController&) { }
    virtual void printersListTableViewControllerDidChooseUnsupportedDevice(MPSetupDeviczAdadeersListTableViewController&,
        const std::shared_ptr<MPDevice>&) { }
};

// Each kind of row has its own reuse identifier, so a cell built for one kind is not handed back
// for the other.
inline constexpr const char* kPrintersTableViewPrinterCellIdentifier = "PrintersTableViewPrinterCellIdentifier";
inline constexpr const char* kPrintersTableViewUnsupportedPrinterCellIdentifier = "PrintersTableViewUnsupportedPrinterCellIdentifier";

class MPSetupDeviczAdadeersListTableViewController : public platform::TableViewController,
                                                     public MPDevicesManagerDelegate,
                                                     public MPDeviceHolderDelegate,
                                                     public MPDeviceDelegate {
    PLATFORM_CLASS(MPSetupDeviczAdadeersListTableViewController, platform::TableViewController)
public:
    // A kind of section, not its number in the table: the number is the position of the kind in
    // m_sections.
    enum class Section { Holders, Unsupported };

    // initWithShowUnsupportedDevicesMode:; the plain initialiser shows them.
    [[nodiscard]] static std::shared_ptr<MPSetupDeviczAdadeersListTableViewController> create(bool showUnsupportedDevices = true);
    MPSetupDeviczAdadeersListTableViewController();
    ~MPSetupDeviczAdadeersListTableViewController() override;

    // Null when no delegate was set or it has since gone, so test the result; holding it keeps the
    // delegate alive during the call.
    std::shared_ptr<MPSetupDeviczAdadeersListTableViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPSetupDeviczAdadeersListTableViewControllerDelegate> d) { m_delegate = std::move(d); }
    bool showUnsupportedDevices() const { return m_showUnsupportedDevices; }
    // A reference to the live list, not a snapshot. Copy it before a loop whose body may add or
    // remove printers, since that would invalidate the iterators.
    const std::vector<std::shared_ptr<MPSetupDeviceHolder>>& holders() const { return m_holders; }
    // No list at all is a different state from an empty list, so test for a value before reading
    // the contents.
    const std::optional<std::vector<std::shared_ptr<MPDevice>>>& unsupportedDevices() const { return m_unsupportedDevices; }
    const std::vector<Section>& sections() const { return m_sections; }
    const std::shared_ptr<MPSetupDeviceHolder>& currentDeviceHolder() const { return m_currentDeviceHolder; }
    void setCurrentDeviceHolder(const std::shared_ptr<MPSetupDeviceHolder>& holder);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void applicationWillEnterForeground();
    void onAppear();

    // MPDevicesManagerDelegate.
    void devicesManagerDidFindDevice(MPDevicesManager& manager, const std::shared_ptr<MPDevice>& device) override;
    void devicesManagerDidRemoveDevice(MPDevicesManager& manager, const std::shared_ptr<MPDevice>& device) override;
    void devicesManagerDidFindUnsupportedDevice(MPDevicesManager& manager, const std::shared_ptr<MPDevice>& device) override;
    void devicesManagerDidRemoveUnsupportedDevice(MPDevicesManager& manager, const std::shared_ptr<MPDevice>& device) override;
    // No device comes with this call, so the current one has to be read from the manager.
    void devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager) override;
    void deviceHolderDidUpdate(MPDeviceHolder& holder) override;

    // Table.
    int numberOfSections(platform::TableView&) override { return static_cast<int>(m_sections.size()); }
    int numberOfRows(platform::TableView&, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    double heightForRow(platform::TableView&, const platform::IndexPath&) override;
    double heightForHeader(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int section) override;
    void willDisplayCell(platform::TableView&, platform::TableViewCell& cell, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

    // Rows.
    [[nodiscard]] std::optional<std::size_t> indexOfHolderContainsDevice(const std::shared_ptr<MPDevice>& device) const;
    void insertDevice(const std::shared_ptr<MPDevice>& device);
    void deleteDevice(const std::shared_ptr<MPDevice>& device);
    // Receives the holder without a row number, and as its base type, so the row has to be found
    // from the holder's identity.
    void refreshCellForHolder(MPDeviceHolder& holder);
    void fillTableViewCell(platform::TableViewCell& cell, const platform::IndexPath& path, bool isSupported);
    [[nodiscard]] platform::TableViewRowAnimation rowAnimationForIndexPath(const platform::IndexPath& path);
    void notifyDidFinish();
    [[nodiscard]] static bool isInBackgroundMode();

private:
    std::shared_ptr<MPSetupDeviceHolder> makeHolder(const std::shared_ptr<MPDevice>& device);
    [[nodiscard]] std::optional<int> sectionIndex(Section section) const;
    std::shared_ptr<MPDevicesManager> m_manager;
    // Weak, so a delegate that owns this controller does not form a cycle with it.
    std::weak_ptr<MPSetupDeviczAdadeersListTableViewControllerDelegate> m_delegate;
    // The same default as the argument of create(); change the two together.
    bool m_showUnsupportedDevices { true };
    std::vector<std::shared_ptr<MPSetupDeviceHolder>> m_holders;
    std::optional<std::vector<std::shared_ptr<MPDevice>>> m_unsupportedDevices;
    // The order here is the order on screen. With just Unsupported in the list, that kind is
    // section 0, although its enum value is 1.
    std::vector<Section> m_sections;
    // Shares ownership, so the holder can outlive its entry in m_holders; a value here does not
    // prove that the printer still has a row.
    std::shared_ptr<MPSetupDeviceHolder> m_currentDeviceHolder;
    std::optional<platform::NotificationCenter::ObserverToken> m_foregroundObservation;
};
