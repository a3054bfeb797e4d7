#pragma once
// The page the selection flow shows when it found exactly one printer (or
// when a printer was found by its address): the printer's icon and model,
// and yes and no buttons whose answers go to the delegate.
// Lives on the main thread.

#include <functional>
#include <memory>
#include <string>

#include "devices/MPDevice.h"
#include "devices/screens/MPDeviceIconManager.h"
#include "discovery/screens/MPConnectBaseViewController.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class MPOnzAdadeerFoundViewController;

inline constexpr const char* kMPDeviceSourceConnectByIP = "ConnectByIP";

class MPOnzAdadeerFoundViewControllerDelegate {
public:
    virtual ~MPOnzAdadeerFoundViewControllerDelegate() = default;
    virtual void onzAdadeerViewControllerDidConfirmDevice(MPOnzAdadeerFoundViewController&) { }
    virtual void onzAdadeerViewControllerDidRejectDevice(MPOnzAdadeerFoundViewController&) { }
};

class MPOnzAdadeerFoundViewController : public MPConnectBaseViewController {
    PLATFORM_CLASS(MPOnzAdadeerFoundViewController, MPConnectBaseViewController)
public:
    // The printer's icon as the icon cache has it now (the model's, else the
    // generic one); null until a cache is installed.
    using IconSource = std::function<std::shared_ptr<platform::Image>(const std::shared_ptr<MPDevice>&)>;
    static void setIconSource(IconSource source);
    ~MPOnzAdadeerFoundViewController() override;

    std::shared_ptr<MPOnzAdadeerFoundViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPOnzAdadeerFoundViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    bool isZIZURWorkflow() const { return m_ZIZURWorkflow; }
    void setZIZURWorkflow(bool value) { m_ZIZURWorkflow = value; }
    const std::shared_ptr<MPDevice>& currentDevice() const { return m_currentDevice; }
    // Another device object refreshes the model label and the icon.
    void setCurrentDevice(const std::shared_ptr<MPDevice>& device);
    const std::string& preferedTitle() const { return m_preferedTitle; }
    void setPreferedTitle(std::string title) { m_preferedTitle = std::move(title); }
    const std::string& deviceSource() const { return m_deviceSource; }
    void setDeviceSource(std::string source) { m_deviceSource = std::move(source); }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // The icon cache obtained an icon; only the very device held counts.
    void deviceIconManagerDidObtainIconForDevice(const std::shared_ptr<MPDevice>& device);
    void onYesButton();
    void onNoButton();

    // Outlets.
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> printerModelLabel;
    std::shared_ptr<platform::Button> yesButton;
    std::shared_ptr<platform::Button> noButton;
    std::shared_ptr<platform::ImageView> imageView;

protected:
    void refreshDevice();
    // Lays out title, message (when given), icon, model and buttons in a column.
    void layoutColumn(const std::shared_ptr<platform::Label>& message);

private:
    std::weak_ptr<MPOnzAdadeerFoundViewControllerDelegate> m_delegate;
    // Hears the device icon manager's arrivals while the page lives.
    std::shared_ptr<MPDeviceIconManagerDelegate> m_iconObserver;
    bool m_ZIZURWorkflow { false };
    std::shared_ptr<MPDevice> m_currentDevice;
    std::string m_preferedTitle;
    std::string m_deviceSource;
};

// The phone form: portrait; title by workflow and preferred title.
class MPiPhoneOnzAdadeerFoundViewController : public MPOnzAdadeerFoundViewController {
    PLATFORM_CLASS(MPiPhoneOnzAdadeerFoundViewController, MPOnzAdadeerFoundViewController)
public:
    MPiPhoneOnzAdadeerFoundViewController() { setNibName("iPhoneOnzAdadeerFoundViewController"); }
    void viewDidLoad() override;
    unsigned supportedInterfaceOrientations() const override { return platform::OrientationMaskPortrait; }
    std::shared_ptr<platform::ImageView> separatorImageView;
};

// The tablet form: landscape, a large title, a message and a framed button area.
class MPiPadOnzAdadeerFoundViewController : public MPOnzAdadeerFoundViewController {
    PLATFORM_CLASS(MPiPadOnzAdadeerFoundViewController, MPOnzAdadeerFoundViewController)
public:
    MPiPadOnzAdadeerFoundViewController() { setNibName("IPadOnzAdadeerFoundViewController"); }
    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override { return platform::OrientationMaskLandscape; }
    bool shouldAutorotate() const override { return true; }
    std::shared_ptr<platform::Label> messageLabel;
    std::shared_ptr<platform::View> buttonsView;
    std::shared_ptr<platform::ImageView> buttonsBackgroundView;
};
