#pragma once
// The available-printers screen the home screen opens when the user taps
// the current printer: the devices list, a button that shows the current
// printer's connection details and one for a printer that is not listed.
// While the devices manager knows no printer at all, the device search
// problem view covers the list. It reports the user's choices to its
// delegate, the home screen. The layout of its interface file is built
// here in code. Lives on the main thread.

#include <functional>
#include <memory>

#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "devices/screens/MPDevicesListViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewController.h"

class MPPrinterConnectionViewController;

class IMPPrinterConnectionViewControllerDelegate {
public:
    virtual ~IMPPrinterConnectionViewControllerDelegate() = default;
    // The user's printer is not listed: open the connect-a-printer flow.
    virtual void printerConnectionControllerRequestsToConnectDevice(MPPrinterConnectionViewController& screen) = 0;
    virtual void printerConnectionControllerWantsToShowConnection(MPPrinterConnectionViewController& screen) = 0;
    virtual void printerConnectionControllerWantsNewPrinterSetup(MPPrinterConnectionViewController& screen) = 0;
    // The user picked a printer: close the screen.
    virtual void printerConnectionControllerDidFinish(MPPrinterConnectionViewController& screen) = 0;
};

// The device search problem screen as this screen uses it; the selection
// screens provide it (setSearchProblemControllerFactory).
class IMPDeviceSearchProblemController {
public:
    virtual ~IMPDeviceSearchProblemController() = default;
    // Shows its search view in `container` with `frame`.
    virtual void showInView(platform::View& container, platform::Rect frame) = 0;
    virtual void update() = 0;
    virtual void dismissSearchView() = 0;
};

class MPPrinterConnectionViewController : public platform::ViewController,
                                          public MPDevicesManagerDelegate,
                                          public IMPDevicesListViewControllerDelegate,
                                          public MPDeviceDelegate {
    PLATFORM_CLASS(MPPrinterConnectionViewController, platform::ViewController)
public:
    inline static constexpr double kToolsShift = 30;
    using SearchProblemFactory = std::function<std::shared_ptr<IMPDeviceSearchProblemController>()>;

    // Follows `manager` (the default devices manager when null).
    static std::shared_ptr<MPPrinterConnectionViewController> create(std::shared_ptr<MPDevicesManager> manager = nullptr);
    MPPrinterConnectionViewController() = default;
    ~MPPrinterConnectionViewController() override;

    // Installed by the selection screens; without it an empty white view
    // covers the list.
    static void setSearchProblemControllerFactory(SearchProblemFactory factory);

    bool isVisible() const { return m_visible; }
    std::shared_ptr<IMPPrinterConnectionViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<IMPPrinterConnectionViewControllerDelegate>& delegate) { m_delegate = delegate; }
    const std::shared_ptr<MPDevicesListViewController>& devicesListViewController() const { return m_devicesListViewController; }
    const std::shared_ptr<platform::View>& tableViewContainer() const { return m_tableViewContainer; }
    const std::shared_ptr<platform::View>& backgroundView() const { return m_backgroundView; }
    const std::shared_ptr<platform::Button>& showPrinterConnectionButton() const { return m_showPrinterConnectionButton; }
    const std::shared_ptr<platform::Button>& printerNotListedButton() const { return m_printerNotListedButton; }
    const std::shared_ptr<platform::LayoutConstraint>& toolsContainerHeightConstraint() const { return m_toolsContainerHeightConstraint; }
    const std::shared_ptr<platform::LayoutConstraint>& showConnectionLabelBottomConstraint() const { return m_showConnectionLabelBottomConstraint; }
    const std::shared_ptr<IMPDeviceSearchProblemController>& searchProblemController() const { return m_searchProblemController; }
    const std::shared_ptr<MPDevice>& currentDevice() const { return m_currentDevice; }
    void setCurrentDevice(const std::shared_ptr<MPDevice>& device);

    std::string title() const;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void onPrinterNotListedButton();
    void onShowPrinterConnectionButton();
    bool isDevicesListAvailable() const;
    void installSearchingViewIfNeeded();
    void uninstallSearchingViewIfNeeded();

    void devicesListViewControllerToFinish(MPDevicesListViewController& list) override;
    void devicesListViewControllerRequestsToSetupAPrinter(MPDevicesListViewController& list) override;
    void devicesListViewControllerWillShowSearchBar(MPDevicesListViewController& list) override;
    void devicesListViewControllerWillHideSearchBar(MPDevicesListViewController& list) override;
    void devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager) override;
    void devicesManagerDidFindDevice(MPDevicesManager& manager, const std::shared_ptr<MPDevice>& device) override;
    void devicesManagerDidRemoveDevice(MPDevicesManager& manager, const std::shared_ptr<MPDevice>& device) override;
    void deviceStateDidChange(MPDevice& device) override;

private:
    bool isConstraintInstalled() const;

    std::shared_ptr<MPDevicesManager> m_manager;
    bool m_visible { false };
    std::weak_ptr<IMPPrinterConnectionViewControllerDelegate> m_delegate;
    std::shared_ptr<MPDevicesListViewController> m_devicesListViewController;
    std::shared_ptr<platform::View> m_tableViewContainer;
    std::shared_ptr<platform::View> m_backgroundView;
    std::shared_ptr<platform::View> m_toolsContainer;
    std::shared_ptr<platform::Button> m_showPrinterConnectionButton;
    std::shared_ptr<platform::Button> m_printerNotListedButton;
    std::shared_ptr<platform::LayoutConstraint> m_deviceNotListedButtonBottomConstraint;
    std::shared_ptr<platform::LayoutConstraint> m_showConnectionLabelBottomConstraint;
    std::shared_ptr<platform::LayoutConstraint> m_toolsContainerHeightConstraint;
    std::shared_ptr<IMPDeviceSearchProblemController> m_searchProblemController;
    std::shared_ptr<MPDevice> m_currentDevice;
};
