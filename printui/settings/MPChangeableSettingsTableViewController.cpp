/*
 * Gives settings tables their shared popover size, orientation, header and back button behaviour.
 * Much of it depends on two questions answered here: whether the device is a tablet, and whether
 * this controller is at the bottom of its navigation stack.
 */
#include "printui/settings/MPChangeableSettingsTableViewController.h"

#include "platform/foundation/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPChangeableSettingsTableViewController);

MPChangeableSettingsTableViewController::MPChangeableSettingsTableViewController(platform::TableViewStyle style)
    : TableViewController(style)
{
}

std::shared_ptr<MPUIScreenBuilder> MPChangeableSettingsTableViewController::interfaceBuilder()
{
    if (!m_interfaceBuilder)
        m_interfaceBuilder = std::make_shared<MPiPhoneTaskSettingsBuilder>();
    return m_interfaceBuilder;
}

bool MPChangeableSettingsTableViewController::isTablet()
{
    return platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

bool MPChangeableSettingsTableViewController::isNavigationRoot() const
{
    // Without a navigation controller, or with an empty stack, the table counts as its own root. A
    // false result therefore guarantees a first controller to ask.
    auto* navigation = navigationController();
    return !navigation || navigation->viewControllers().empty() || navigation->viewControllers().front().get() == this;
}

platform::Size MPChangeableSettingsTableViewController::preferredPopoverContentSize()
{
    auto* navigation = navigationController();
    if (isNavigationRoot() || !navigation)
        return { 320, 280 };
    // The call goes to the root's own override, if it has one. The root answers for itself, so the
    // question is passed on just once; a root of another kind gives its general preferred size
    // instead.
    auto* root = dynamic_cast<MPChangeableSettingsTableViewController*>(navigation->viewControllers().front().get());
    return root ? root->preferredPopoverContentSize() : navigation->viewControllers().front()->preferredContentSize();
}

void MPChangeableSettingsTableViewController::viewWillAppear(bool animated)
{
    UIViewController_UIAdditions::setupBackButtonItem(*this);
    TableViewController::viewWillAppear(animated);
}

unsigned MPChangeableSettingsTableViewController::supportedInterfaceOrientations() const
{
    return isTablet() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

double MPChangeableSettingsTableViewController::heightForHeader(platform::TableView&, int section)
{
    return section == 0 && isTablet() ? 10 : 0;
}
