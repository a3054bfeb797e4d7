#pragma once
// The screen that holds the printer table with a tool area below it: a
// show-more button that lets the list grow to full height, and a button to
// set up and add a new printer. It sizes the list to whole rows and
// animates the tool area. The layout the design keeps in the interface
// file "MPDevicesListViewController" is built here in code. Lives on the
// main thread.

#include <memory>

#include "devices/screens/MPDeviceListTableViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewController.h"

class MPDevicesListViewController;

class IMPDevicesListViewControllerDelegate {
public:
    virtual ~IMPDevicesListViewControllerDelegate() = default;
    // The user picked a printer.
    virtual void devicesListViewControllerToFinish(MPDevicesListViewController& list) = 0;
    // The user asked to set up a new printer.
    virtual void devicesListViewControllerRequestsToSetupAPrinter(MPDevicesListViewController& list) = 0;
    // Optional.
    virtual void devicesListViewControllerWillShowSearchBar(MPDevicesListViewController& list) { }
    virtual void devicesListViewControllerWillHideSearchBar(MPDevicesListViewController& list) { }
};

class MPDevicesListViewController : public platform::ViewController, public MPDeviceListTableViewControllerDelegate {
    PLATFORM_CLASS(MPDevicesListViewController, platform::ViewController)
public:
    inline static constexpr double kShowMoreButtonHeight = 30;
    inline static constexpr double kMinimumToolViewHeight = 35;
    inline static constexpr double kCompactToolViewHeight = 65;

    // The list follows `manager` (the default devices manager when null).
    static std::shared_ptr<MPDevicesListViewController> create(std::shared_ptr<MPDevicesManager> manager = nullptr);
    MPDevicesListViewController();
    ~MPDevicesListViewController() override;

    bool fullMode() const { return m_fullMode; }
    std::shared_ptr<IMPDevicesListViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<IMPDevicesListViewControllerDelegate>& delegate) { m_delegate = delegate; }
    const std::shared_ptr<MPDeviceListTableViewController>& tableViewController() const { return m_tableViewController; }
    const std::shared_ptr<platform::View>& devicesListView() const { return m_devicesListView; }
    const std::shared_ptr<platform::View>& toolView() const { return m_toolView; }
    const std::shared_ptr<platform::Button>& showMoreButton() const { return m_showMoreButton; }
    const std::shared_ptr<platform::Button>& addNewButton() const { return m_addNewButton; }
    const std::shared_ptr<platform::LayoutConstraint>& heightOfToolView() const { return m_heightOfToolView; }
    const std::shared_ptr<platform::LayoutConstraint>& heightOfShowMoreButton() const { return m_heightOfShowMoreButton; }
    double searchBarHeight() const { return m_searchBarHeight; }

    void loadView() override;
    void viewDidLoad() override;

    void tapShowMoreButton();
    void tapAddNewButton();
    double calculateToolViewHeight();
    void updateShowMoreButtonStateWithNumberOfRows(unsigned rows);
    void hideShowMoreButton(bool hide);
    void recalculateLayout();
    // The screen's view took a new height: the list is sized to whole rows
    // again, without animation (the layout under way places it).
    void viewHeightDidChange();

    void deviceListTableViewControllerDidFinish(MPDeviceListTableViewController& list) override;
    void pullToRefreshControllerWillShowSearchBar(MPPullToRefreshTableViewController& list) override;
    void pullToRefreshControllerWillHideSearchBar(MPPullToRefreshTableViewController& list) override;

private:
    std::shared_ptr<MPDevicesManager> m_manager;
    bool m_fullMode { false };
    std::weak_ptr<IMPDevicesListViewControllerDelegate> m_delegate;
    std::shared_ptr<MPDeviceListTableViewController> m_tableViewController;
    std::shared_ptr<platform::View> m_devicesListView;
    std::shared_ptr<platform::View> m_toolView;
    std::shared_ptr<platform::Button> m_showMoreButton;
    std::shared_ptr<platform::Button> m_addNewButton;
    std::shared_ptr<platform::LayoutConstraint> m_heightOfToolView;
    std::shared_ptr<platform::LayoutConstraint> m_heightOfShowMoreButton;
    double m_searchBarHeight { 0 };
    bool m_resizing { false };
};
