/*
 * Shows the first-launch privacy settings table as a child of a set-up page and passes its events
 * outward. The table's finish goes to the set-up owner through a weakly held delegate, while a
 * page the table wants to open goes up as a full-screen modal from the main toolbar controller.
 * View loading and layout both reach the table through its lazy accessor, so whichever asks first
 * creates it. The back item is read when the view loads, so the owner has to set it before then.
 */
#include "setup/zizur/MPSetupDeviceDiagnosticAndUsageViewController.h"

#include <algorithm>

#include "platform/foundation/Bundle.h"
#include "platform/ui/NavigationItem.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"
#include "ui/MPNavigationController.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPSetupDeviceDiagnosticAndUsageViewController);

MPSetupDeviceDiagnosticAndUsageViewController::~MPSetupDeviceDiagnosticAndUsageViewController()
{
    // Tests the member directly, because the accessor would create a table in the middle of
    // destruction.
    if (m_tableViewController)
        m_tableViewController->setDelegate({});
}

const std::shared_ptr<MPFLPrivacySettingsTableViewController>& MPSetupDeviceDiagnosticAndUsageViewController::tableViewController()
{
    if (!m_tableViewController) {
        m_tableViewController = std::make_shared<MPFLPrivacySettingsTableViewController>();
        m_tableViewController->setDelegate(std::dynamic_pointer_cast<IMPFLPrivacySettingsTableViewControllerDelegate>(selfRef()));
    }
    return m_tableViewController;
}

void MPSetupDeviceDiagnosticAndUsageViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(platform::Color::whiteColor());
    const auto& table = tableViewController();
    // Containment order matters: the child is registered before its view goes in, and told about
    // its parent once the view is in place.
    addChildViewController(table);
    view()->addSubview(table->view());
    table->didMoveToParentViewController(this);
    if (auto* navigation = navigationController())
        wsow_screens::setupNavigationBar(navigation->navigationBar());
    navigationItem().setTitle(platform::localized("cPrivacySettings"));
    // The setter just stores the item, so one given after this point does not reach the bar.
    if (m_backButton) {
        navigationItem().setHidesBackButton(false);
        navigationItem().setLeftBarButtonItem(m_backButton);
    } else {
        navigationItem().setHidesBackButton(true);
    }
}

// The table fills the page on a phone; on a tablet it is a column of 540
// points in the middle, as high as the page.
void MPSetupDeviceDiagnosticAndUsageViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    const platform::Rect bounds = view()->bounds();
    if (!wsow_screens::isPadIdiom()) {
        tableViewController()->view()->setFrame(bounds);
        return;
    }
    // A page 1024 points wide gives a 540-point column starting at x = 242; one 500 points wide
    // gives the full 500 at x = 0.
    const double width = std::min(kPadColumnWidth, bounds.size.width);
    tableViewController()->view()->setFrame({ { (bounds.size.width - width) / 2, 0 }, { width, bounds.size.height } });
}

unsigned MPSetupDeviceDiagnosticAndUsageViewController::supportedInterfaceOrientations() const
{
    return wsow_screens::isPadIdiom() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

void MPSetupDeviceDiagnosticAndUsageViewController::privacySettingsTableViewControllerDidFinish(MPFLPrivacySettingsTableViewController&)
{
    if (auto owner = setupDeviceContentDelegate())
        owner->setupDeviceContentViewControllerDidFinish(*this);
}

void MPSetupDeviceDiagnosticAndUsageViewController::privacySettingsTableViewController(MPFLPrivacySettingsTableViewController&,
    const platform::ViewControllerRef& page)
{
    // The page gets a navigation controller of its own, separate from the set-up stack. Without a
    // main toolbar controller nothing is presented.
    auto navigation = std::make_shared<MPNavigationController>(page);
    navigation->setModalPresentationStyle(platform::ModalPresentationStyle::FullScreen);
    if (auto toolbar = UIViewController_UIAdditions::mainToolbarController())
        toolbar->showModalController(navigation, true, {});
}
