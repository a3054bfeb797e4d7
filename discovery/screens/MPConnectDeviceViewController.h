#pragma once
// The printer selection flow: lets discovery run for a detection period of
// 4 seconds, then shows the page that fits what was found (one printer to
// confirm, several to choose from, an unsupported printer, or none, with
// the ways to connect: on a Wi-Fi network, by wireless direct, or by the
// printer's address). The chosen printer becomes the devices manager's
// current device; the container never closes itself but tells its
// delegate. Pages live in an inner navigation controller.
//
// Two modes: first-launch set-up (the default: starts on an empty page and
// detects once on screen) and not-listed (opens on the no-printers page and
// detects only when a checklist asks to try again).
//
// The detection period ends through a delayed perform on the main run
// loop; it is cancelled when the flow ends (skip, done, failure) or the
// container goes, so a period started just before a skip never pushes a
// page onto a dismissed container. Lives on the main thread.

#include <memory>
#include <optional>

#include "devices/MPDevice.h"
#include "discovery/screens/MPConnectBaseViewController.h"
#include "discovery/screens/MPConnectChecklists.h"
#include "discovery/screens/MPConnectWithIPAddressViewController.h"
#include "discovery/screens/MPMultiplzAdadeersFoundViewController.h"
#include "discovery/screens/MPNoPrintersFoundViewController.h"
#include "discovery/screens/MPOnzAdadeerFoundViewController.h"
#include "discovery/screens/MPUnsupportedPrinterViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "ui/MPDecoratedProgressViewController.h"
#include "ui/MPNavigationController.h"

class MPConnectDeviceViewController;

class MPConnectDeviceViewControllerDelegate {
public:
    virtual ~MPConnectDeviceViewControllerDelegate() = default;
    virtual void connectDeviceControllerShouldDismiss(MPConnectDeviceViewController&) = 0;
    virtual void connectDeviceControllerDidFail(MPConnectDeviceViewController&) { }
};

class MPConnectDeviceViewController : public platform::ViewController,
                                      public MPNoPrintersFoundViewControllerDelegate,
                                      public MPOnzAdadeerFoundViewControllerDelegate,
                                      public MPMultiplzAdadeersFoundViewControllerDelegate,
                                      public MPConnectViewControllerDelegate,
                                      public MPConnectWithIPAddressControllerDelegate,
                                      public platform::NavigationControllerDelegate,
                                      public MPSetupDeviceContentViewControllerDelegate,
                                      public platform::AlertViewDelegate {
    PLATFORM_CLASS(MPConnectDeviceViewController, platform::ViewController)
public:
    static constexpr double kDetectionPeriod = 4.0;
    // Tests shorten the period; 0 goes back to the standard one.
    static void setDetectionPeriodForTesting(double seconds);

    // init: first-launch mode; starts discovery.
    MPConnectDeviceViewController();
    ~MPConnectDeviceViewController() override;

    std::shared_ptr<MPConnectDeviceViewControllerDelegate> connectDelegate() const { return m_connectDelegate.lock(); }
    void setConnectDelegate(std::weak_ptr<MPConnectDeviceViewControllerDelegate> d) { m_connectDelegate = std::move(d); }
    bool isFirstLaunchSetupWorkflow() const { return m_firstLaunchSetupWorkflow; }
    void setFirstLaunchSetupWorkflow(bool value) { m_firstLaunchSetupWorkflow = value; }
    bool isZIZURWorkflow() const { return m_ZIZURWorkflow; }
    void setZIZURWorkflow(bool value) { m_ZIZURWorkflow = value; }
    bool isDetectingDevices() const { return m_detectingDevices; }
    const std::shared_ptr<MPNavigationController>& contentNavigationController() const { return m_contentNavigationController; }
    const std::shared_ptr<MPDevice>& previousCurrentDevice() const { return m_previousCurrentDevice; }
    const std::shared_ptr<platform::AlertView>& turnOnWiFiView() const { return m_turnOnWiFiView; }

    // Pages, made on first use and kept.
    const std::shared_ptr<MPNoPrintersFoundViewController>& noPrintersController();
    const std::shared_ptr<MPOnzAdadeerFoundViewController>& onzAdadeerFoundController();
    const std::shared_ptr<MPMultiplzAdadeersFoundViewController>& multiplzAdadeersController();
    const std::shared_ptr<MPUnsupportedPrinterViewController>& unsupportedPrinterController();
    const std::shared_ptr<MPDecoratedProgressViewController>& progressController();
    // A new skip item on every call.
    [[nodiscard]] std::shared_ptr<platform::BarButtonItem> skipButton();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override;

    virtual platform::ViewControllerRef rootContentViewController();
    void setupContentController();
    void startDetectingDevices();
    void stopDetectingDevices();
    virtual void showProgressController();
    virtual void dismissProgressController();
    // Pops back to a page already on the inner stack, else pushes it.
    void presentPage(const platform::ViewControllerRef& page);
    void hideContentNavigationForZIZUR();
    void setupNavigationWithBackButtonForZIZUR();
    void showTurnOnWiFiAlert();
    void skipSetup();
    void applicationDidEnterBackground();
    // For the out-of-box subclass.
    void startAdvancedConnection();
    void startConnectionWithUnsupportedDevice(const std::shared_ptr<MPDevice>& device);
    virtual void notifyDelegateShouldDismiss();
    virtual void notifyDelegateDidFail();

    // Page delegates.
    void noPrintersViewControllerWantsToConnectViaNetwork(MPNoPrintersFoundViewController&) override;
    void noPrintersViewControllerWantsToConnectWirelessly(MPNoPrintersFoundViewController&) override;
    void noPrintersViewControllerWantsToAddDeviceByIP(MPNoPrintersFoundViewController&) override;
    void noPrintersViewControllerWillAppear(MPNoPrintersFoundViewController&) override;
    void onzAdadeerViewControllerDidConfirmDevice(MPOnzAdadeerFoundViewController& page) override;
    void onzAdadeerViewControllerDidRejectDevice(MPOnzAdadeerFoundViewController&) override;
    void multiplzAdadeersViewControllerDidChooseDevice(MPMultiplzAdadeersFoundViewController&, const std::shared_ptr<MPDevice>&) override;
    void multiplzAdadeersViewControllerDidChooseUnsupportedDevice(MPMultiplzAdadeersFoundViewController&,
        const std::shared_ptr<MPDevice>& device) override;
    void multiplzAdadeersViewControllerDidRejectDevice(MPMultiplzAdadeersFoundViewController&) override;
    void multiplzAdadeersViewControllerWillAppear(MPMultiplzAdadeersFoundViewController&) override;
    void connectViewControllerShouldConnectAgain(MPConnectViewController&) override;
    void connectWithIPAddressControllerDidFinishSetup(MPConnectWithIPAddressViewController&) override;
    void connectWithIPAddressControllerWillAppear(MPConnectWithIPAddressViewController& page) override;
    void connectWithIPAddressControllerWillDisapear(MPConnectWithIPAddressViewController&) override;
    void willShowViewController(platform::NavigationController&, platform::ViewController& page, bool animated) override;
    void setupDeviceContentViewControllerDidFinish(MPSetupDeviceContentViewController&) override { }
    void didDismissWithButtonIndex(platform::AlertView& alert, int index) override;

private:
    // Ends a running detection period without showing its result.
    void cancelDetection();
    [[nodiscard]] const char* selectionCategory() const;
    std::weak_ptr<MPConnectDeviceViewControllerDelegate> m_connectDelegate;
    bool m_firstLaunchSetupWorkflow { true };
    bool m_ZIZURWorkflow { false };
    bool m_detectingDevices { false };
    std::shared_ptr<MPNavigationController> m_contentNavigationController;
    std::shared_ptr<MPDevice> m_previousCurrentDevice;
    std::shared_ptr<platform::AlertView> m_turnOnWiFiView;
    std::shared_ptr<platform::BarButtonItem> m_rightBarButton;
    std::shared_ptr<MPNoPrintersFoundViewController> m_noPrintersController;
    std::shared_ptr<MPOnzAdadeerFoundViewController> m_onzAdadeerFoundController;
    std::shared_ptr<MPMultiplzAdadeersFoundViewController> m_multiplzAdadeersController;
    std::shared_ptr<MPUnsupportedPrinterViewController> m_unsupportedPrinterController;
    std::shared_ptr<MPDecoratedProgressViewController> m_progressController;
    std::optional<platform::NotificationCenter::ObserverToken> m_backgroundObservation;
};
