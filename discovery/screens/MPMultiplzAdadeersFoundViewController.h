#pragma once
// The page the selection flow shows when it found several printers: the
// live set-up printers list (with the unsupported printers) and a
// not-listed button. It reports the choice to its delegate; a supported
// printer chosen is already the devices manager's current device.
// Lives on the main thread.

#include <memory>

#include "discovery/screens/MPMultipleItemsFoundViewController.h"
#include "discovery/screens/MPSetupDeviczAdadeersListTableViewController.h"

class MPMultiplzAdadeersFoundViewController;

class MPMultiplzAdadeersFoundViewControllerDelegate {
public:
    virtual ~MPMultiplzAdadeersFoundViewControllerDelegate() = default;
    // No device: the receiver takes the choice from the devices manager.
    virtual void multiplzAdadeersViewControllerDidChooseDevice(MPMultiplzAdadeersFoundViewController&, const std::shared_ptr<MPDevice>&) { }
    virtual void multiplzAdadeersViewControllerDidChooseUnsupportedDevice(MPMultiplzAdadeersFoundViewController&,
        const std::shared_ptr<MPDevice>&) { }
    virtual void multiplzAdadeersViewControllerDidRejectDevice(MPMultiplzAdadeersFoundViewController&) { }
    virtual void multiplzAdadeersViewControllerWillAppear(MPMultiplzAdadeersFoundViewController&) { }
};

class MPMultiplzAdadeersFoundViewController : public MPMultipleItemsFoundViewController,
                                              public MPSetupDeviczAdadeersListTableViewControllerDelegate {
    PLATFORM_CLASS(MPMultiplzAdadeersFoundViewController, MPMultipleItemsFoundViewController)
public:
    ~MPMultiplzAdadeersFoundViewController() override;

    bool isZIZURWorkflow() const { return m_ZIZURWorkflow; }
    void setZIZURWorkflow(bool value) { m_ZIZURWorkflow = value; }
    std::shared_ptr<MPMultiplzAdadeersFoundViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPMultiplzAdadeersFoundViewControllerDelegate> d) { m_delegate = std::move(d); }

    // Made on first use; kept for the page's life.
    const std::shared_ptr<MPSetupDeviczAdadeersListTableViewController>& printersTableViewController();
    std::shared_ptr<platform::TableViewController> tableViewController() override { return printersTableViewController(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void onItemNotListedButton() override;

    void printersListTableViewControllerDidFinish(MPSetupDeviczAdadeersListTableViewController& list) override;
    void printersListTableViewControllerDidChooseUnsupportedDevice(MPSetupDeviczAdadeersListTableViewController& list,
        const std::shared_ptr<MPDevice>& device) override;

private:
    bool m_ZIZURWorkflow { false };
    std::weak_ptr<MPMultiplzAdadeersFoundViewControllerDelegate> m_delegate;
    std::shared_ptr<MPSetupDeviczAdadeersListTableViewController> m_printersTableViewController;
};
