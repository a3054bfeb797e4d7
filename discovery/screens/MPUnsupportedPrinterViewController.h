#pragma once
// The page for a printer the program finds but cannot serve: it names the
// printer, says it is not supported and offers the maker's Wendra app
// instead (open it when installed, else its store page). The button's
// title follows an installation made while the program was in the
// background. Lives on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "devices/MPDevice.h"
#include "discovery/screens/MPConnectBaseViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

// The Wendra app answers its own scheme, whose host repeats the scheme name.
inline constexpr const char* kMPWendraAppURL = "vqwendra://vqwendra";
inline constexpr const char* kMPWendraAppStoreURL = "itms-apps://apps.example.com/app/vq-wendra";

class MPUnsupportedPrinterViewController : public MPConnectBaseViewController {
    PLATFORM_CLASS(MPUnsupportedPrinterViewController, MPConnectBaseViewController)
public:
    // Whether the system can open a URL (an installed program answers its
    // scheme). No other program is installed here unless a host says so.
    using URLAvailability = std::function<bool(const std::string& url)>;
    static void setURLAvailability(URLAvailability availability);
    [[nodiscard]] static bool canOpenURL(const std::string& url);

    // init; observes the application's return to the foreground.
    [[nodiscard]] static std::shared_ptr<MPUnsupportedPrinterViewController> create();
    ~MPUnsupportedPrinterViewController() override;

    const std::shared_ptr<MPDevice>& device() const { return m_device; }
    // Another device object replaces the name shown.
    void setDevice(const std::shared_ptr<MPDevice>& device);
    const std::optional<std::string>& deviceName() const { return m_deviceName; }
    void setDeviceName(std::optional<std::string> name) { m_deviceName = std::move(name); }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    virtual void setupTitleLabel();
    virtual void setupMessageLabel();
    virtual void setupModelNameLabel();
    virtual void setupInformationLabel();
    virtual void setupDownloadButton();
    void updateDownloadButtonTitle();
    void applicationWillEnterForeground();
    void onDownloadButton();
    [[nodiscard]] static std::string WendraAppURL() { return kMPWendraAppURL; }
    // The back button: a screen view, then the inherited pop.
    void back();

    // Outlets.
    std::shared_ptr<platform::Button> downloadButton;
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> messageLabel;
    std::shared_ptr<platform::Label> modelNameLabel;
    std::shared_ptr<platform::Label> informationLabel;
    std::shared_ptr<platform::ImageView> imageView;

protected:
    // Places the parts top to bottom: title, message, name, picture, text, button.
    void layoutColumn();
    template <class Page>
    static std::shared_ptr<Page> make(const std::shared_ptr<Page>& page)
    {
        page->observeForeground();
        return page;
    }

private:
    void observeForeground();
    std::shared_ptr<MPDevice> m_device;
    std::optional<std::string> m_deviceName;
    std::optional<platform::NotificationCenter::ObserverToken> m_foregroundObservation;
};

class MPiPhoneUnsupportedPrinterViewController : public MPUnsupportedPrinterViewController {
    PLATFORM_CLASS(MPiPhoneUnsupportedPrinterViewController, MPUnsupportedPrinterViewController)
public:
    [[nodiscard]] static std::shared_ptr<MPiPhoneUnsupportedPrinterViewController> create();
    MPiPhoneUnsupportedPrinterViewController() { setNibName("iPhoneUnsupportedPrinterViewController"); }
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override { return platform::OrientationMaskPortrait; }
};

class MPiPadUnsupportedPrinterViewController : public MPUnsupportedPrinterViewController {
    PLATFORM_CLASS(MPiPadUnsupportedPrinterViewController, MPUnsupportedPrinterViewController)
public:
    [[nodiscard]] static std::shared_ptr<MPiPadUnsupportedPrinterViewController> create();
    MPiPadUnsupportedPrinterViewController() { setNibName("IPadUnsupportedPrinterViewController"); }
    void setupInformationLabel() override;
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override { return platform::OrientationMaskLandscape; }
    bool shouldAutorotate() const override { return true; }
};
