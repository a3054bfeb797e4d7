/*
 * Declares a page that stands between several sources of callbacks and one owner. The devices
 * manager, the printers list and the link labels report to it through the delegate interfaces it
 * inherits, and it reports to its owner through a separate interface whose calls pass the page
 * itself. The page shares ownership of its child controllers and outlets but refers to the owner
 * weakly, so it does not keep the owner alive.
 */
#pragma once
// The choose-your-printer page of the out-of-box set-up: while the step
// searches, a progress indicator; then the live list of the printers on
// the network (with their status lights) or a view saying none was found;
// below, the button for a printer that is not listed and a link to the
// advanced connection pages. It follows the devices manager while it is
// visible. Main thread only.

#include <memory>

#include "devices/MPDevicesManager.h"
#include "discovery/screens/MPSetupDeviczAdadeersListTableViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "ui/MPLinkLabel.h"
#include "ui/MPProgressView.h"

// Needed because the delegate interface takes references to the page before the class is defined.
class MPMOOBEDiscoverDevicesViewController;

// An owner must implement the four pure calls. The selection call passes only the page, so the
// owner has to get the chosen device from elsewhere, while the unsupported-device call hands the
// device over.
class IMPMOOBEDiscoverDevicesViewControllerDelegate {
public:
    virtual ~IMPMOOBEDiscoverDevicesViewControllerDelegate() = default;
    virtual void discoveryViewControllerDidSelectDevice(MPMOOBEDiscoverDevicesViewController& page) = 0;
    virtual void discoveryViewControllerWantsAddDevice(MPMOOBEDiscoverDevicesViewController& page) = 0;
    virtual void discoveryViewControllerWantsAdvancedSearch(MPMOOBEDiscoverDevicesViewController& page) = 0;
    virtual void discoveryViewControllerDidSelectUnsupportedDevice(MPMOOBEDiscoverDevicesViewController& page,
        const std::shared_ptr<MPDevice>& device) = 0;
    // Optional.
    virtual void discoveryViewControllerWillAppear(MPMOOBEDiscoverDevicesViewController&) { }
};

class MPMOOBEDiscoverDevicesViewController : public platform::ViewController,
                                             public MPDevicesManagerDelegate,
                                             public MPSetupDeviczAdadeersListTableViewControllerDelegate,
                                             public IMPLinkLabelDelegate {
    PLATFORM_CLASS(MPMOOBEDiscoverDevicesViewController, platform::ViewController)
public:
    MPMOOBEDiscoverDevicesViewController() = default;
    ~MPMOOBEDiscoverDevicesViewController() override;

    // Null when no owner was set or the owner is gone, so test the result before use. The returned
    // pointer keeps the owner alive while it is held.
    std::shared_ptr<IMPMOOBEDiscoverDevicesViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPMOOBEDiscoverDevicesViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    // Made on first use.
    const std::shared_ptr<MPSetupDeviczAdadeersListTableViewController>& printersTableViewController();
    // The result is a reference to a shared pointer; copy the pointer if the controller has to
    // outlive the page.
    const std::shared_ptr<MPProgressViewController>& progressViewController();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void startDiscovering();
    void stopDiscovering();
    void showProgressWithTitle(const std::string& title);
    void presentDevicesList();
    void dismissDevicesList();
    void presentInformationView();
    // Both queries are const, so they cannot call the non-const accessors above and create a
    // controller as a side effect.
    [[nodiscard]] bool isDevicesListAvailable() const;
    [[nodiscard]] bool isDevicesListShown() const;
    void addPrinter();

    // The page has two link labels among its outlets, and the label argument lets this one handler
    // tell them apart.
    void linkLabel(MPLinkLabel& label, const platform::URL& url) override;
    void devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager) override;
    void devicesManagerDidFindDevice(MPDevicesManager& manager, const std::shared_ptr<MPDevice>& device) override;
    void devicesManagerDidRemoveDevice(MPDevicesManager& manager, const std::shared_ptr<MPDevice>& device) override;
    void devicesManagerDidStop(MPDevicesManager& manager) override;
    void printersListTableViewControllerDidFinish(MPSetupDeviczAdadeersListTableViewController& list) override;
    // Carries the device that the owner's unsupported-device call needs, whereas the plain finish
    // callback names none.
    void printersListTableViewControllerDidChooseUnsupportedDevice(MPSetupDeviczAdadeersListTableViewController& list,
        const std::shared_ptr<MPDevice>& device) override;

    // Outlets.
    std::shared_ptr<platform::Label> chooseYourPrinterTitleLabel;
    // Like the other outlets, this is null in a new page, so it must be assigned before anything
    // dereferences it.
    std::shared_ptr<platform::View> placeholderView;
    std::shared_ptr<platform::ImageView> backgroundImageView;
    std::shared_ptr<MPLinkLabel> printerNotFoundLinkLabel;
    std::shared_ptr<platform::View> noPrintersFoundView;
    std::shared_ptr<platform::Label> noPrintersFoundTitleLabel;
    std::shared_ptr<MPLinkLabel> noPrintersFoundMessageLabel;
    std::shared_ptr<platform::Label> noPrintersFoundDetailedMessageLabel;
    std::shared_ptr<platform::Button> setupNewPrinterButton;

private:
    void sendPrintersCount(const char* action);
    std::weak_ptr<IMPMOOBEDiscoverDevicesViewControllerDelegate> m_delegate;
    std::shared_ptr<MPSetupDeviczAdadeersListTableViewController> m_printersTableViewController;
    std::shared_ptr<MPProgressViewController> m_progressViewController;
    bool m_observing { false };
};
