#pragma once
// The current printer's connection screens. The phone's is
// MPiPhonzAdadeerConnectionsViewController; the tablet's is
// MPConnectionDetailedViewController: the picture of how this device
// reaches the printer above two panes, the network link (left) and the
// printer's wireless direct access point (right), each in its own
// navigation stack. It retrieves the printer's adapters under a progress
// dialog, then asks the printer whether its administrator locked the Wi-Fi
// adapter (type 6) and the access point (type 5): a locked name is shown
// read-only; a failed question counts as allowed. While a pane edits a
// name the other is covered (dimView). While the keyboard is up the screen
// is shifted up by the picture's height. No local Wi-Fi (other than on the demo
// printer), an unavailable printer, a failed retrieval or the wireless
// direct editor's request to look the printer up again show the error
// view. Child screens get their appearance calls from the toolkit's
// containment. Made with `new` (std::make_shared). Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "devices/MPDeviceNetworkInfo.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ViewController.h"
#include "tools/connections/MPiPadConnectionSchemeViewController.h"
#include "tools/connections/MPiPadNetworkInfoViewController.h"
#include "tools/connections/MPiPhonzAdadeerConnectionsViewController.h"

class MPDecoratedProgressViewController;
class MPDisabledWorkflowViewController;
class MPFeaturesAvailabilityManager;
class MPNavigationController;

class MPConnectionDetailedViewController final : public platform::ViewController,
                                                 public MPInfoDelegate,
                                                 public MPNetworkInfoViewControllerDelegate {
    PLATFORM_CLASS(MPConnectionDetailedViewController, platform::ViewController)
public:
    // Up by the picture's height, so the editing pane's bar (its Save)
    // stays below the screen's own bar.
    static constexpr double kYTransitionWhenKeyboardShown = -MPiPadConnectionSchemeViewController::kHeight;
    // The feature types of the administrator's questions.
    static constexpr unsigned kWiFiAdapterFeature = 6;
    static constexpr unsigned kAccessPointFeature = 5;

    MPConnectionDetailedViewController();
    ~MPConnectionDetailedViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    bool shouldAutorotate() const override { return true; }
    unsigned supportedInterfaceOrientations() const override;

    void updateWithNetworkInfoList(std::optional<MPNetworkSchemeDataProvider::NetworkInfoList> list);
    // The record's Bonjour name (SSID) made read-only, same value, type and length.
    static void setReadOnlyAccessForBonjour(MPNetworkInfo& info);
    static void setReadOnlyAccessForSSID(MPNetworkInfo& info);

    [[nodiscard]] const std::shared_ptr<MPiPadConnectionSchemeViewController>& connectionSchemeViewController() const { return m_scheme; }
    [[nodiscard]] const std::shared_ptr<MPiPadWirelessNetworkViewController>& wirelessNetworkViewController() const { return m_network; }
    [[nodiscard]] const std::shared_ptr<MPiPadWirelessDirectViewController>& wirelessDirectViewController() const { return m_direct; }
    [[nodiscard]] const std::shared_ptr<MPNavigationController>& networkNavigation() const { return m_networkNavigation; }
    [[nodiscard]] const std::shared_ptr<MPNavigationController>& directNavigation() const { return m_directNavigation; }
    [[nodiscard]] const std::shared_ptr<platform::View>& dimView() const { return m_dimView; }
    [[nodiscard]] const std::shared_ptr<platform::View>& wirelessNetworkView() const { return m_wirelessNetworkView; }
    [[nodiscard]] const std::shared_ptr<platform::View>& wirelessDirectView() const { return m_wirelessDirectView; }
    [[nodiscard]] bool showsProgress() const { return m_progressController != nullptr; }
    [[nodiscard]] bool showsError() const { return m_errorController != nullptr; }
    [[nodiscard]] bool keyboardShown() const { return m_keyboardShown; }

    void infoDidRetrieveAttribute(MPInfo& info, const platform::Value& value, const std::optional<std::string>& name) override;
    void infoDidFailWithError(MPInfo& info, const std::optional<platform::Error>& error, const std::optional<std::string>& name) override;
    void networkInfoViewControllerWillStartEditing(MPiPadNetworkInfoViewController& pane) override;
    void networkInfoViewControllerDidEndEditing(MPiPadNetworkInfoViewController& pane) override;
    void controllerWantsToUpdatePrinterConnectionInformation(MPiPadNetworkInfoViewController& pane) override;

private:
    void onAppear();
    void onDisappear();
    void checkWirelessDirectAccess();
    void installProgressController();
    void uninstallProgressController();
    void installErrorController();
    void uninstallErrorController();
    void resetDeviceNetworkInfo();
    void registerForKeyboardNotifications();
    void unregisterFromKeyboardNotifications();
    void keyboardDidShow();
    void keyboardWillHide();
    void moveViewYPosition(double offset);
    void embed(const platform::ViewControllerRef& child, const std::shared_ptr<platform::View>& container);

    std::shared_ptr<platform::View> m_schemeView, m_wirelessNetworkView, m_wirelessDirectView, m_dimView;
    std::shared_ptr<MPiPadConnectionSchemeViewController> m_scheme;
    std::shared_ptr<MPiPadWirelessNetworkViewController> m_network;
    std::shared_ptr<MPiPadWirelessDirectViewController> m_direct;
    std::shared_ptr<MPNavigationController> m_networkNavigation, m_directNavigation;
    MPNetworkSchemeDataProvider m_schemeDataProvider;
    std::shared_ptr<MPDeviceNetworkInfo> m_deviceNetworkInfo;
    std::shared_ptr<MPFeaturesAvailabilityManager> m_availabilityManager;
    std::shared_ptr<MPDecoratedProgressViewController> m_progressController;
    std::shared_ptr<MPDisabledWorkflowViewController> m_errorController;
    std::vector<platform::NotificationCenter::ObserverToken> m_keyboardObservations;
    bool m_keyboardShown { false };
};
