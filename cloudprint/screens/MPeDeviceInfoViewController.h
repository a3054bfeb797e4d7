#pragma once
// The home screen's panel for a printer known only through the e-mail
// printing service: the brief device view without the address line (icon,
// model name, status light) and below it "This printer can now be used from
// this device." with the printer's e-mail address, or "Web printing
// available" while none is known. The home device panel
// (MPDeviceInfoViewController) shows it in place of the ordinary brief view
// and hands it each device change; the address follows the printer's
// "WendraConfig.email" changes and is read again at each appearance. The
// layout the design keeps in the interface file "eDeviceInfoViewController"
// is built here in code.
//
// Lives on the main thread; printer events arrive there.

#include <memory>
#include <optional>
#include <string>

#include "PrintKit/PrintService/Printer/GBPrinter.h"
#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "devices/screens/MPBasicInfoViewController.h"
#include "devices/screens/MPBriefInfoController.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class MPeDeviceInfoViewController : public platform::ViewController, public GBPrinterDelegate, public MPBriefInfoController {
    PLATFORM_CLASS(MPeDeviceInfoViewController, platform::ViewController)
public:
    // Follows `manager` (the default devices manager when null).
    [[nodiscard]] static std::shared_ptr<MPeDeviceInfoViewController> create(std::shared_ptr<MPDevicesManager> manager = nullptr);
    MPeDeviceInfoViewController() = default;
    ~MPeDeviceInfoViewController() override;

    static constexpr const char* kNibName = "eDeviceInfoViewController";

    // The brief device view in mode 2, made on first use.
    const std::shared_ptr<MPBasicInfoViewController>& basicInfoViewController();
    const std::shared_ptr<platform::View>& deviceInfoHolderView() const { return m_deviceInfoHolderView; }
    const std::shared_ptr<platform::Label>& descriptionLabel() const { return m_descriptionLabel; }
    const std::shared_ptr<platform::Label>& emailOfDevice() const { return m_emailOfDevice; }
    const std::shared_ptr<GBPrinter>& printer() const { return m_printer; }
    // Leaves the old printer's delegates and joins the new one's.
    void setPrinter(const std::shared_ptr<GBPrinter>& printer);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void setupConstraints();
    // The brief device view only; the address is read again at the next
    // appearance or printer event.
    void updateWithDevice(const std::shared_ptr<MPDevice>& device) override;
    void updateWendraInfoWithDevice(const std::shared_ptr<MPDevice>& device);
    // The address, or "Web printing available" without one.
    void updateEmail(const std::optional<std::string>& email);

    // GBPrinterDelegate.
    void printerAttributesDidChange(GBPrinter& printer, const platform::Value& changes) override;

private:
    std::shared_ptr<MPDevicesManager> m_manager;
    std::shared_ptr<MPBasicInfoViewController> m_basicInfoViewController;
    std::shared_ptr<platform::View> m_deviceInfoHolderView;
    std::shared_ptr<platform::Label> m_descriptionLabel;
    std::shared_ptr<platform::Label> m_emailOfDevice;
    std::shared_ptr<GBPrinter> m_printer;
};
