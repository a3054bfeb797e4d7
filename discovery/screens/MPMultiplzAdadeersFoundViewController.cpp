/*
 * Supplies the several-items page with a list of printers and passes what happens there on to a
 * weakly held delegate. The list is built on first request with the page as its own delegate, so
 * its callbacks arrive here and leave as calls that carry the page. A finished choice goes out
 * with a null device, an unsupported one with the device itself. With no delegate alive, each
 * report is dropped.
 */
#include "discovery/screens/MPMultiplzAdadeersFoundViewController.h"

#include "discovery/screens/MPSelectionScreensSupport.h"

PLATFORM_DEFINE_CLASS(MPMultiplzAdadeersFoundViewController);

MPMultiplzAdadeersFoundViewController::~MPMultiplzAdadeersFoundViewController()
{
    // Tests the member instead of calling the accessor, which would build a list and call
    // shared_from_this() on a page that no longer has an owner.
    if (m_printersTableViewController)
        m_printersTableViewController->setDelegate({});
}

const std::shared_ptr<MPSetupDeviczAdadeersListTableViewController>& MPMultiplzAdadeersFoundViewController::printersTableViewController()
{
    if (!m_printersTableViewController) {
        m_printersTableViewController = MPSetupDeviczAdadeersListTableViewController::create();
        // shared_from_this() needs a page already held by a shared_ptr, so the first request must
        // not come from a constructor.
        m_printersTableViewController->setDelegate(
            std::dynamic_pointer_cast<MPSetupDeviczAdadeersListTableViewControllerDelegate>(shared_from_this()));
    }
    return m_printersTableViewController;
}

void MPMultiplzAdadeersFoundViewController::viewDidLoad()
{
    MPMultipleItemsFoundViewController::viewDidLoad();
    using selection_screens::localized;
    setTitleLabelText(localized("cChooseYourPrinter"));
    setButtonTitle(localized(selection_screens::isPadIdiom() ? "cMyPrinterIsNotListed" : "cPrinterIsNotListed"));
    setMessageLabelText(localized(m_ZIZURWorkflow ? "cSelectThzAdadeerYouAreSettingUp" : "cThereAreMultiplzAdadeers_Message"));
}

void MPMultiplzAdadeersFoundViewController::viewWillAppear(bool animated)
{
    MPMultipleItemsFoundViewController::viewWillAppear(animated);
    if (auto d = delegate())
        d->multiplzAdadeersViewControllerWillAppear(*this);
}

void MPMultiplzAdadeersFoundViewController::onItemNotListedButton()
{
    if (auto d = delegate())
        d->multiplzAdadeersViewControllerDidRejectDevice(*this);
}

void MPMultiplzAdadeersFoundViewController::printersListTableViewControllerDidFinish(MPSetupDeviczAdadeersListTableViewController&)
{
    if (auto d = delegate())
        d->multiplzAdadeersViewControllerDidChooseDevice(*this, nullptr);
}

void MPMultiplzAdadeersFoundViewController::printersListTableViewControllerDidChooseUnsupportedDevice(
    MPSetupDeviczAdadeersListTableViewController&, const std::shared_ptr<MPDevice>& device)
{
    if (auto d = delegate())
        d->multiplzAdadeersViewControllerDidChooseUnsupportedDevice(*this, device);
}
