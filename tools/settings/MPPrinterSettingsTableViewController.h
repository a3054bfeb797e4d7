#pragma once
// The printer settings menu: the current printer's areas as rows in
// sections (supplies on a phone, printer information, printer reports,
// printer tools), each a device information holder that knows its title
// and opens its screen. The menu follows the current device, hands the rows
// its basic information while it is available, and shows a chosen row's
// screen through its delegate. MPiPhonzAdadeerSettingsViewController
// (phone) and MPiPadPrinterSettingsViewController (tablet, inside
// MPiPadSettingsMasterViewController) are its two forms.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/MPDevicesManager.h"
#include "devices/screens/MPDeviceInfoHolder.h"
#include "platform/foundation/URL.h"
#include "platform/ui/TableViewController.h"
#include "tools/ews/MPAdvanczAdadeerSettingsViewController.h"
#include "ui/shell/MPURLHandler.h"

class MPDecoratedProgressViewController;
class MPEWSDeviceInfoHolder;
class MPFeaturesAvailabilityManager;
class MPPrinterSettingsTableViewController;

class IMPPrinterSettingsTableViewControllerDelegate {
public:
    virtual ~IMPPrinterSettingsTableViewControllerDelegate() = default;
    virtual void printerSettingsControllerWantsToShowController(MPPrinterSettingsTableViewController& menu,
        const platform::ViewControllerRef& controller, bool animated) = 0;
};

class MPPrinterSettingsTableViewController : public platform::TableViewController,
                                             public MPDevicesManagerDelegate,
                                             public MPDeviceInfoHolderDelegate,
                                             public MPDeviceDelegate,
                                             public MPURLHandler {
    PLATFORM_CLASS(MPPrinterSettingsTableViewController, platform::TableViewController)
public:
    struct Section {
        std::string titleKey;
        std::vector<std::shared_ptr<MPDeviceInfoHolder>> rows;
    };

    explicit MPPrinterSettingsTableViewController(platform::TableViewStyle style);
    ~MPPrinterSettingsTableViewController() override;

    void setDelegate(std::weak_ptr<IMPPrinterSettingsTableViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<IMPPrinterSettingsTableViewControllerDelegate> delegate() const { return m_delegate.lock(); }

    // Built on first use; dropped when the device changes.
    std::vector<Section>& deviceInfoHolders();
    const std::shared_ptr<MPDevice>& device() const { return m_device; }
    void updateWithDevice(const std::shared_ptr<MPDevice>& device);
    std::shared_ptr<MPDeviceInfoHolder> holderAtIndexPath(const platform::IndexPath& path);
    // The advanced settings row: made on first use, dropped when the device changes.
    const std::shared_ptr<MPEWSDeviceInfoHolder>& EWSDeviceInfoHolder();
    bool isEWSAvailable() const { return m_EWSAvailable; }
    bool isAdvancedSettingsAvailable();
    // How long an application address waits for the advanced settings
    // row under the touch-blocking progress dialog (30 s).
    static void setURLWaitLimitForTesting(double seconds);
    const std::optional<platform::URL>& handledURL() const { return m_handledURL; }

    // MPURLHandler: "wexmoor://EWS/..." opens a page of the advanced settings.
    [[nodiscard]] bool canHandleURL(const platform::URL& url) override;
    bool handleURL(const platform::URL& url) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Table.
    int numberOfSections(platform::TableView& table) override;
    int numberOfRows(platform::TableView& table, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::optional<std::string> titleForHeader(platform::TableView& table, int section) override;
    double heightForRow(platform::TableView& table, const platform::IndexPath& path) override;
    double heightForHeader(platform::TableView& table, int section) override;
    double heightForFooter(platform::TableView& table, int section) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

    void devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager) override;
    void deviceInfoHolderDidUpdate(MPDeviceInfoHolder& holder) override;
    void deviceStateDidChange(MPDevice& device) override;

protected:
    static bool isPhone();
    // Selects the first row as a tap would (tablet).
    void selectFirstRow();

private:
    // Asks the printer whether its administrator allows e-mail printing;
    // the web services section follows the answer.
    void updateFeaturesAvailability();
    // Adds or removes the advanced settings section; settles a waiting address.
    void updateEWSDeviceInfoHolder();
    void handleURLByDeviceInfoHolder(const platform::URL& url, const std::shared_ptr<MPDeviceInfoHolder>& holder);
    void dropHandledURL();

    std::weak_ptr<IMPPrinterSettingsTableViewControllerDelegate> m_delegate;
    std::shared_ptr<MPFeaturesAvailabilityManager> m_availabilityManager;
    std::optional<std::vector<Section>> m_deviceInfoHolders;
    std::shared_ptr<MPDevice> m_device;
    std::shared_ptr<MPEWSDeviceInfoHolder> m_EWSDeviceInfoHolder;
    bool m_EWSAvailable { false };
    std::optional<platform::URL> m_handledURL;
    std::shared_ptr<MPDecoratedProgressViewController> m_progressController;
    int m_handledURLToken { 0 };
};

// The phone's menu: a plain table that pushes a chosen row's screen above itself.
class MPiPhonzAdadeerSettingsViewController : public MPPrinterSettingsTableViewController,
                                             public IMPPrinterSettingsTableViewControllerDelegate,
                                             public IMPCompositeContentViewControllerDelegate {
    PLATFORM_CLASS(MPiPhonzAdadeerSettingsViewController, MPPrinterSettingsTableViewController)
public:
    MPiPhonzAdadeerSettingsViewController();
    void viewDidLoad() override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;
    void printerSettingsControllerWantsToShowController(MPPrinterSettingsTableViewController& menu,
        const platform::ViewControllerRef& controller, bool animated) override;
    void compositeControllerWantsToShowController(platform::ViewController& composite, const platform::ViewControllerRef& controller,
        bool animated) override;
    void compositeControllerWantsToPushController(platform::ViewController& composite, const platform::ViewControllerRef& controller,
        bool animated) override;
};

// The tablet's menu: a grouped table inside the settings master; the first
// row's screen shows in the right pane whenever the menu comes on screen.
class MPiPadPrinterSettingsViewController : public MPPrinterSettingsTableViewController {
    PLATFORM_CLASS(MPiPadPrinterSettingsViewController, MPPrinterSettingsTableViewController)
public:
    MPiPadPrinterSettingsViewController();
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};
