#pragma once
// Makes the printer named by an incoming URL's "bonjour_name" current before
// the URL is handled: shows the "searching" progress, asks the devices
// manager to find that printer and make it current, and on failure offers
// the printer connection screen (not found) or the unsupported-printer
// screen. Never shown itself; it only holds the flow. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "devices/MPDevicesManager.h"
#include "platform/foundation/URL.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ViewController.h"
#include "ui/MPDecoratedProgressViewController.h"

class MPCurrentDeviceSetupController;

class MPCurrentDeviceSetupControllerDelegate {
public:
    virtual ~MPCurrentDeviceSetupControllerDelegate() = default;
    // The flow ended with this device current, or with none (null).
    virtual void currentDeviceSetupControllerDidFinishSetupDevice(MPCurrentDeviceSetupController& controller,
        const std::shared_ptr<MPDevice>& device) = 0;
};

// What the flow asks of the devices manager (the application's by default;
// tests give their own).
class MPCurrentDeviceSetupDevices {
public:
    virtual ~MPCurrentDeviceSetupDevices() = default;
    [[nodiscard]] virtual std::shared_ptr<MPDevice> currentDevice() const = 0;
    [[nodiscard]] virtual std::vector<std::shared_ptr<MPDevice>> devices() const = 0;
    virtual void setCurrentDevice(const std::shared_ptr<MPDevice>& device) = 0;
    // Starts discovery, adds the delegate and asks for the named printer to become current.
    virtual void startCurrentDeviceSetup(const std::string& name, const std::shared_ptr<MPDevicesManagerDelegate>& delegate) = 0;
    virtual void cancelStartedCurrentDeviceSetup() = 0;
    virtual void removeDelegate(const MPDevicesManagerDelegate* delegate) = 0;
    [[nodiscard]] static std::shared_ptr<MPCurrentDeviceSetupDevices> applicationDevices();
};

class MPCurrentDeviceSetupController : public platform::ViewController, public MPDevicesManagerDelegate {
    PLATFORM_CLASS(MPCurrentDeviceSetupController, platform::ViewController)
public:
    // The printer connection screen (the printer list with its set-up
    // link); `dismiss` is what its dismissal request calls.
    using ConnectScreenFactory = std::function<platform::ViewControllerRef(std::function<void()> dismiss)>;
    // The unsupported-printer screen for a printer name, with the done button to show.
    using UnsupportedScreenFactory = std::function<platform::ViewControllerRef(const std::string& name,
        const std::shared_ptr<platform::BarButtonItem>& doneButton)>;
    // The printer screens' builders install theirs; until then plain screens stand in.
    static void setConnectScreenFactory(ConnectScreenFactory factory);
    static void setUnsupportedScreenFactory(UnsupportedScreenFactory factory);

    MPCurrentDeviceSetupController();
    explicit MPCurrentDeviceSetupController(std::shared_ptr<MPCurrentDeviceSetupDevices> devices);
    ~MPCurrentDeviceSetupController() override;

    // An application URL whose "bonjour_name" is not blank.
    [[nodiscard]] static bool isValidDeviceSetupURL(const platform::URL& url);
    // "bonjour_name" percent-decoded (as UTF-8) and trimmed; empty when
    // missing, not valid UTF-8, holding a NUL or longer than a service name may be.
    [[nodiscard]] static std::string bonjourNameForURL(const platform::URL& url);

    // Yes when a search for another printer started; no when the URL names
    // no printer or the named one is current already.
    bool startSetupOfCurrentDeviceWithURL(const platform::URL& url);
    void stopSetupOfCurrentDevice();

    // MPDevicesManagerDelegate.
    void devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager) override;
    void devicesManagerDidFailToChangeCurrentDeviceWithDescriptor(MPDevicesManager& manager,
        const std::shared_ptr<MPDeviceDescriptor>& descriptor, const platform::Error& error) override;
    // The same, for callers without the manager itself (tests, the adapter).
    void currentDeviceDidChange();
    void currentDeviceSetupDidFail(const std::optional<std::string>& name, const platform::Error& error);

    void showLoadingProgress();
    void hideLoadingProgress();
    [[nodiscard]] const std::shared_ptr<MPDecoratedProgressViewController>& progressController() const { return m_progressController; }
    std::shared_ptr<platform::BarButtonItem> doneButton();
    platform::ViewControllerRef unsupportedViewControllerForDeviceName(const std::string& name);
    platform::ViewControllerRef deviceSetupViewController();
    void connectDeviceControllerShouldDismiss();
    void doneButtonTapped();

    [[nodiscard]] const std::optional<platform::URL>& requestedURL() const { return m_requestedURL; }
    [[nodiscard]] const std::shared_ptr<MPDevice>& currentDevice() const { return m_currentDevice; }
    [[nodiscard]] std::shared_ptr<MPCurrentDeviceSetupControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MPCurrentDeviceSetupControllerDelegate>& delegate) { m_delegate = delegate; }

private:
    void finish(const std::shared_ptr<MPDevice>& device);

    std::shared_ptr<MPCurrentDeviceSetupDevices> m_devices;
    std::optional<platform::URL> m_requestedURL;
    std::shared_ptr<MPDevice> m_currentDevice;
    std::weak_ptr<MPCurrentDeviceSetupControllerDelegate> m_delegate;
    std::shared_ptr<MPDecoratedProgressViewController> m_progressController;
    std::shared_ptr<platform::BarButtonItem> m_doneButton;
    bool m_isManagersDelegate { false };
};
