#pragma once
// The connect-by-address page: the user types a printer's IP address
// (checked as typed), the devices manager is asked to make the printer at
// that address the current device while a connecting indicator turns, and
// the page either hands over to its delegate (the selection flow shows the
// found printer) or explains that the printer cannot be reached. A search
// cut off by the background starts again on return.
// Lives on the main thread, where the devices manager reports.

#include <memory>
#include <optional>
#include <string>

#include "devices/MPDevicesManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "ui/MPActivityView.h"
#include "ui/MPBarItemButton.h"

class MPConnectWithIPAddressViewController;

class MPConnectWithIPAddressControllerDelegate {
public:
    virtual ~MPConnectWithIPAddressControllerDelegate() = default;
    // The printer was found and is now the current device.
    virtual void connectWithIPAddressControllerDidFinishSetup(MPConnectWithIPAddressViewController&) = 0;
    virtual void connectWithIPAddressControllerWillAppear(MPConnectWithIPAddressViewController&) { }
    virtual void connectWithIPAddressControllerWillDisapear(MPConnectWithIPAddressViewController&) { }
};

class MPConnectWithIPAddressViewController : public platform::ViewController,
                                             public MPDevicesManagerDelegate,
                                             public platform::TextFieldDelegate {
    PLATFORM_CLASS(MPConnectWithIPAddressViewController, platform::ViewController)
public:
    static constexpr std::size_t kMaximumAddressLength = 39;
    static constexpr unsigned kPrintPort = 9100;
    // Tests whose printer answers elsewhere than the print port; 0 goes back to it.
    static void setPrintPortForTesting(unsigned port);

    ~MPConnectWithIPAddressViewController() override;

    std::shared_ptr<MPConnectWithIPAddressControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPConnectWithIPAddressControllerDelegate> d) { m_delegate = std::move(d); }
    bool isSearching() const { return m_searching; }
    const std::shared_ptr<MPDeviceDescriptor>& searchingDeviceDescriptor() const { return m_searchingDeviceDescriptor; }
    bool shouldStartSearchingOnEnterForeground() const { return m_shouldStartSearchingOnEnterForeground; }
    // The connect button (the right bar item's custom view).
    const std::shared_ptr<MPBarItemButton>& connectButton() const { return m_connectButton; }
    // The last not-found alert shown.
    const std::shared_ptr<platform::AlertView>& notFoundAlert() const { return m_notFoundAlert; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void configureNavigationBar();
    void setupIPAddressEditView(platform::View& view);
    // The input filter: only [0-9.:a-fA-F], 39 characters at most.
    bool shouldChangeCharacters(platform::TextField& field, std::size_t start, std::size_t length, const std::string& replacement) override;
    bool shouldReturn(platform::TextField& field) override;
    void IPAddressTextFieldTextChanched();
    [[nodiscard]] bool validateConnectButton() const;
    void connectButtonPressed();
    void findDeviceWithIPAddress(const std::string& text);
    void cancelSearching();
    void handleDeviceWasFound();
    void handleDeviceNotFound();
    void installActivityIndicator();
    void uninstalActivityIndicator();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

    void devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager) override;
    void devicesManagerDidFailToChangeCurrentDeviceWithDescriptor(MPDevicesManager& manager,
        const std::shared_ptr<MPDeviceDescriptor>& descriptor, const platform::Error& error) override;

    // Outlets.
    std::shared_ptr<platform::TextField> IPAddressTextField;
    std::shared_ptr<platform::Label> printerIPAddressTamplateLabel;
    std::shared_ptr<platform::View> editIPAddressView;
    std::shared_ptr<MPActivityView> activityView;

protected:
    // The edit area's top; the tablet form leaves room for its title.
    virtual double editAreaTop() const { return 30; }

private:
    void updateConnectButton();
    void stopObservingNotifications();
    std::weak_ptr<MPConnectWithIPAddressControllerDelegate> m_delegate;
    std::shared_ptr<MPDevicesManager> m_manager;
    std::shared_ptr<MPBarItemButton> m_connectButton;
    std::shared_ptr<MPDeviceDescriptor> m_searchingDeviceDescriptor;
    std::shared_ptr<platform::AlertView> m_notFoundAlert;
    bool m_searching { false };
    bool m_shouldStartSearchingOnEnterForeground { false };
    std::vector<platform::NotificationCenter::ObserverToken> m_observations;
};

class MPiPadConnectWithIPAddressViewController : public MPConnectWithIPAddressViewController {
    PLATFORM_CLASS(MPiPadConnectWithIPAddressViewController, MPConnectWithIPAddressViewController)
public:
    MPiPadConnectWithIPAddressViewController() { setNibName("iPadSetupDeviceWithIPAddressViewController"); }
    void loadView() override;
    void viewDidLoad() override;
    unsigned supportedInterfaceOrientations() const override { return platform::OrientationMaskLandscape; }
    bool shouldAutorotate() const override { return true; }
    std::shared_ptr<platform::Label> titleLabel;

protected:
    double editAreaTop() const override { return 120; }
};

class MPiPhoneConnectWithIPAddressViewController : public MPConnectWithIPAddressViewController {
    PLATFORM_CLASS(MPiPhoneConnectWithIPAddressViewController, MPConnectWithIPAddressViewController)
public:
    MPiPhoneConnectWithIPAddressViewController();
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override { return platform::OrientationMaskPortrait; }
    bool shouldAutorotate() const override { return true; }
};
