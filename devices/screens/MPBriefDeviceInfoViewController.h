#pragma once
// The brief printer header: a status light and the printer's name, used on
// the tablet home screen as a button that opens the printers list and
// inside the device information cell. `MPBriefInterfaceInfoViewController`
// is the same header for screens that need one capability: it shows the
// printer as available only while one of its interfaces is, and redraws
// when the device's printer or scanner (for "print" and "scan") comes or
// goes. Lives on the main thread.

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "PrintKit/PrintService/Printer/GBPrinter.h"
#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "devices/MPStatusObserver.h"
#include "devices/screens/MPBriefDeviceInfoView.h"
#include "devices/screens/MPBriefInfoController.h"
#include "scanning/MPScannersManager.h"
#include "platform/ui/ViewController.h"

class MPBriefDeviceInfoViewController : public platform::ViewController,
                                        public MPDeviceDelegate,
                                        public MPStatusObserverDelegate,
                                        public MPBriefInfoController {
    PLATFORM_CLASS(MPBriefDeviceInfoViewController, platform::ViewController)
public:
    // The plain form. Status observers come from `manager` (the default
    // devices manager when null).
    static std::shared_ptr<MPBriefDeviceInfoViewController> create(std::shared_ptr<MPDevicesManager> manager = nullptr);
    // The button form: `action` runs on a tap.
    static std::shared_ptr<MPBriefDeviceInfoViewController> createWithAction(MPBriefDeviceInfoButtonView::Action action,
        std::shared_ptr<MPDevicesManager> manager = nullptr);
    MPBriefDeviceInfoViewController() = default;
    ~MPBriefDeviceInfoViewController() override;

    bool isViewButton() const { return m_isViewButton; }
    IMPBriefDeviceInfoView& deviceInfoView() const { return *m_deviceInfoViewInterface; }
    const std::shared_ptr<platform::View>& deviceInfoViewRef() const { return m_deviceInfoView; }
    unsigned currentState() const { return m_currentState; }
    const std::shared_ptr<MPStatusObserver>& statusObserver() const { return m_statusObserver; }
    const std::shared_ptr<MPDevice>& device() const { return m_device; }
    bool detailedDeviceInfoMode() const { return m_deviceInfoViewInterface->isDetailedDeviceInfoMode(); }
    void setDetailedDeviceInfoMode(bool detailed) { m_deviceInfoViewInterface->setDetailedDeviceInfoMode(detailed); }
    // How many times the header was redrawn (for tests of needless layout passes).
    unsigned updateCount() const { return m_updateCount; }

    void viewDidLoad() override;
    void updateWithDevice(const std::shared_ptr<MPDevice>& device) override;
    void updateView();
    virtual platform::Color textColor() const;
    virtual unsigned deviceInfoViewState() const;

    void statusObserverDidChangeAttribute(MPStatusObserver& observer, const std::string& attribute) override;
    void deviceStateDidChange(MPDevice& device) override;

protected:
    void setUpView(std::shared_ptr<MPDevicesManager> manager);
    virtual void afterDeviceChange() { }

private:
    std::shared_ptr<MPDevicesManager> m_manager;
    bool m_isViewButton { false };
    std::shared_ptr<platform::View> m_deviceInfoView;
    IMPBriefDeviceInfoView* m_deviceInfoViewInterface { nullptr };
    unsigned m_currentState { 0 };
    std::shared_ptr<MPStatusObserver> m_statusObserver;
    std::shared_ptr<MPDevice> m_device;
    unsigned m_updateCount { 0 };
};

class MPBriefInterfaceInfoViewController : public MPBriefDeviceInfoViewController,
                                           public GBPrinterDelegate,
                                           public MPScannersManagerDelegate {
    PLATFORM_CLASS(MPBriefInterfaceInfoViewController, MPBriefDeviceInfoViewController)
public:
    static std::shared_ptr<MPBriefInterfaceInfoViewController> initWithInterfaceIdentifiers(std::set<std::string> identifiers,
        std::shared_ptr<MPDevicesManager> manager = nullptr);
    MPBriefInterfaceInfoViewController() = default;
    ~MPBriefInterfaceInfoViewController() override;

    const std::set<std::string>& interfaceIdentifiers() const { return m_interfaceIdentifiers; }
    // The device's printer and scanner while the set names "print" and "scan".
    const std::shared_ptr<GBPrinter>& printer() const { return m_printer; }
    const std::shared_ptr<MPScanner>& scanner() const { return m_scanner; }
    void viewDidLoad() override;
    void updateWithDevice(const std::shared_ptr<MPDevice>& device) override;
    void updateInterfaces();
    platform::Color textColor() const override;
    unsigned deviceInfoViewState() const override;

    void printerDidBecomeAvailable(GBPrinter& printer, bool available) override;
    void scannersManagerScannerIsAvailable(MPScannersManager& manager, const std::shared_ptr<MPScanner>& scanner, bool available) override;

private:
    void setPrinter(std::shared_ptr<GBPrinter> printer);
    std::set<std::string> m_interfaceIdentifiers;
    std::shared_ptr<GBPrinter> m_printer;
    std::shared_ptr<MPScanner> m_scanner;
    std::shared_ptr<MPScannersManager> m_scannersManager;
};
