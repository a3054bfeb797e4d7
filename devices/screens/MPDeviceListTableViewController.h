#pragma once
// The table of printers from which the user picks the current printer: one
// row (an MPDeviceHolder) per device of the devices manager, in the order
// they became known, the current printer's row marked, and a live search
// over names, model names and addresses shown in a results table over the
// list. Lives on the main thread; the matching step of a search runs on a
// serial queue over texts taken on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/MPDevicesManager.h"
#include "devices/screens/MPDeviceHolder.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "ui/MPPullToRefreshTableViewController.h"
#include "ui/MPSearchDisplayController.h"

class MPDeviceListTableViewController;

class MPDeviceListTableViewControllerDelegate : public IMPPullToRefreshTableViewControllerDelegate {
public:
    // The user picked a printer. Optional.
    virtual void deviceListTableViewControllerDidFinish(MPDeviceListTableViewController& list) { }
};

class MPDeviceListTableViewController : public MPPullToRefreshTableViewController,
                                        public MPDevicesManagerDelegate,
                                        public MPDeviceHolderDelegate,
                                        public IMPSearchDisplayControllerDelegate,
                                        public MPSearchBarDelegate {
    PLATFORM_CLASS(MPDeviceListTableViewController, MPPullToRefreshTableViewController)
public:
    // Follows `manager` (the default devices manager when null).
    static std::shared_ptr<MPDeviceListTableViewController> create(std::shared_ptr<MPDevicesManager> manager = nullptr);
    MPDeviceListTableViewController();
    ~MPDeviceListTableViewController() override;

    const std::shared_ptr<MPDevicesManager>& devicesManager() const { return m_manager; }
    bool searchMode() const { return m_searchMode; }
    // The rows of the main list; kept while the search results show.
    unsigned numberOfRows() const { return m_numberOfRows; }
    // Told (old, new) when numberOfRows changes.
    void setNumberOfRowsObserver(std::function<void(unsigned, unsigned)> observer) { m_numberOfRowsObserver = std::move(observer); }
    const std::vector<std::shared_ptr<MPDeviceHolder>>& deviceHolders() const { return m_deviceHolders; }
    const std::optional<std::vector<std::shared_ptr<MPDeviceHolder>>>& filteredDeviceHolders() const { return m_filteredDeviceHolders; }
    const std::shared_ptr<MPDeviceHolder>& currentHolder() const { return m_currentHolder; }
    const std::shared_ptr<MPSearchDisplayController>& searchController() const { return m_searchController; }

    double rowHeight();
    bool isBackgroundMode() const;
    std::shared_ptr<MPDeviceHolder> deviceHolderForDevice(const std::shared_ptr<MPDevice>& device) const;
    void insertDeviceHolder(const std::shared_ptr<MPDeviceHolder>& holder);
    void deleteDeviceHolder(const std::shared_ptr<MPDeviceHolder>& holder);
    void setCurrentHolder(const std::shared_ptr<MPDeviceHolder>& holder);
    void refreshCellForHolder(const MPDeviceHolder& holder);
    void updateScrollPosition();
    platform::TableViewRowAnimation rowAnimationForIndexPath(const platform::IndexPath& path);
    void filterDevicesBySearchString(const std::string& text);
    static std::shared_ptr<platform::DispatchQueue> searchProcessingQueue();
    void notifyDidFinish();

    // View life.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void onAppear();

    // Both tables.
    int numberOfRows(platform::TableView& table, int section) override;
    double heightForRow(platform::TableView& table, const platform::IndexPath& path) override;
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

    // Devices manager.
    void devicesManagerDidFindDevice(MPDevicesManager& manager, const std::shared_ptr<MPDevice>& device) override;
    void devicesManagerDidRemoveDevice(MPDevicesManager& manager, const std::shared_ptr<MPDevice>& device) override;
    void devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager) override;
    // Rows.
    void deviceHolderDidUpdate(MPDeviceHolder& holder) override;
    // Search bar.
    void searchBarTextDidChange(MPSearchBar& bar, const std::string& text) override;
    void searchBarSearchButtonClicked(MPSearchBar& bar) override;
    void searchBarCancelButtonClicked(MPSearchBar& bar) override;
    // Search display.
    void searchDisplayControllerWantsScrollEnabled(MPSearchDisplayController& controller, bool enabled) override;
    void searchDisplayControllerWantsToShowView(MPSearchDisplayController& controller, platform::View& view) override;
    void searchDisplayControllerWantsToRemoveView(MPSearchDisplayController& controller, platform::View& view) override;

private:
    std::shared_ptr<MPDeviceListTableViewController> sharedSelf();
    std::shared_ptr<MPDeviceHolder> makeHolder(const std::shared_ptr<MPDevice>& device);
    bool isResultsTable(const platform::TableView& table) const;
    std::shared_ptr<MPDeviceHolder> holderAt(const platform::TableView& table, int row) const;
    void addKnownDevices();
    void setNumberOfRows(unsigned count);
    std::string searchFieldText();

    std::shared_ptr<MPDevicesManager> m_manager;
    bool m_searchMode { false };
    unsigned m_numberOfRows { 0 };
    std::function<void(unsigned, unsigned)> m_numberOfRowsObserver;
    std::vector<std::shared_ptr<MPDeviceHolder>> m_deviceHolders;
    std::optional<std::vector<std::shared_ptr<MPDeviceHolder>>> m_filteredDeviceHolders;
    std::shared_ptr<MPDeviceHolder> m_currentHolder;
    std::shared_ptr<MPSearchDisplayController> m_searchController;
    // Identities of the serial-number strings announced while this table lived.
    std::vector<std::shared_ptr<MPDevice>> m_announcedDevices;
    platform::NotificationCenter::ObserverToken m_foregroundObserver {};
    platform::ThreadAffinity m_threadAffinity;
};
