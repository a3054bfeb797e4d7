/*
 * Wraps the scan settings table in a navigation stack and links it to the scan screen that owns
 * it. The stack is the table's delegate, so changes climb from the table to the stack, and the
 * tablet variant passes them on to the owner. The phone variant instead tells the owner when Done
 * is pressed. Each create makes the object first and then calls setUp, which needs a shared
 * pointer to exist already.
 */
#include "scanning/settings/MPScannerConfigurationController.h"

#include "app/shell/MPUIManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "ui/MPBarItemButton.h"

PLATFORM_DEFINE_CLASS(MPScannerConfigurationController);
PLATFORM_DEFINE_CLASS(MPIPhoneScannerConfigurationController);
PLATFORM_DEFINE_CLASS(MPIPadScannerConfigurationController);

std::shared_ptr<MPScannerConfigurationController> MPScannerConfigurationController::create(const std::shared_ptr<MPScanInfo>& scanInfo,
    std::weak_ptr<MPScanning> owner, std::int32_t options)
{
    auto stack = std::make_shared<MPScannerConfigurationController>();
    stack->setUp(scanInfo, std::move(owner), options);
    return stack;
}

MPScannerConfigurationController::~MPScannerConfigurationController()
{
    // Somebody else may still hold the table, so it is told to forget this stack before the stack
    // is gone.
    if (m_rootController)
        m_rootController->setDelegate({});
}

void MPScannerConfigurationController::setUp(const std::shared_ptr<MPScanInfo>& scanInfo, std::weak_ptr<MPScanning> owner,
    std::int32_t options)
{
    m_rootController = std::make_shared<MPScannerConfigurationTableViewController>(scanInfo, options);
    setViewControllers({ m_rootController }, false);
    m_owner = std::move(owner);
    // shared_from_this works only once a shared_ptr owns the object, which is why this is in setUp
    // and not in a constructor.
    m_rootController->setDelegate(std::dynamic_pointer_cast<MPSettingsChangeNotifierDelegate>(shared_from_this()));
}

void MPScannerConfigurationController::updateWithScanInfo(const std::shared_ptr<MPScanInfo>& scanInfo)
{
    if (m_rootController)
        m_rootController->updateWithScanInfo(scanInfo);
}

// Phone

std::shared_ptr<MPIPhoneScannerConfigurationController> MPIPhoneScannerConfigurationController::create(
    const std::shared_ptr<MPScanInfo>& scanInfo, std::weak_ptr<MPScanning> owner, std::int32_t options)
{
    auto stack = std::make_shared<MPIPhoneScannerConfigurationController>();
    stack->setUp(scanInfo, std::move(owner), options);
    // With no manager or no builder the navigation bar simply keeps its default look.
    if (auto manager = MPUIManager::sharedManager())
        if (auto builder = manager->defaultUIBuilder())
            builder->setupNavigationBar(stack->navigationBar());
    // The button sits on the root table's navigation item, as setUp has just made that table the
    // only screen on the stack.
    if (auto* top = stack->topViewController())
        top->navigationItem().setLeftBarButtonItem(stack->doneButton());
    return stack;
}

const std::shared_ptr<platform::BarButtonItem>& MPIPhoneScannerConfigurationController::doneButton()
{
    if (!m_doneButton) {
        // The stack owns the button and the button owns this action, so a strong pointer here
        // would form a cycle and the stack would never be freed.
        std::weak_ptr<MPIPhoneScannerConfigurationController> weak
            = std::static_pointer_cast<MPIPhoneScannerConfigurationController>(shared_from_this());
        auto button = MPBarItemButton::create(1, platform::localized("cDone"), [weak] {
            if (auto strong = weak.lock())
                strong->finishConfiguration();
        });
        m_doneButton = std::make_shared<platform::BarButtonItem>(button);
    }
    return m_doneButton;
}

void MPIPhoneScannerConfigurationController::finishConfiguration()
{
    // The owner is held weakly; if the scan screen is gone, Done does nothing.
    if (auto screen = owner())
        screen->finishConfiguration();
}

// Tablet

std::shared_ptr<MPIPadScannerConfigurationController> MPIPadScannerConfigurationController::create(
    const std::shared_ptr<MPScanInfo>& scanInfo, std::weak_ptr<MPScanning> owner, std::int32_t options)
{
    auto stack = std::make_shared<MPIPadScannerConfigurationController>();
    stack->setUp(scanInfo, std::move(owner), options);
    stack->setModalInPopover(false);
    stack->setPreferredContentSize(kPopoverSize);
    return stack;
}

void MPIPadScannerConfigurationController::settingsChangeNotifierDidChangeSetting(MPSettingsChangeNotifier&, const std::string&,
    const platform::Value&, const platform::Value&)
{
    // The arguments are not needed: the table writes the new value into the shared scan info
    // before it notifies, so the owner finds the change already there.
    if (auto screen = owner())
        screen->changeScanInfo();
}

void MPIPadScannerConfigurationController::setPreferredContentSize(platform::Size)
{
    // The requested size is dropped on purpose of a fixed popover, so a request for 320 by 600
    // still ends as 320 by 360. The qualified call reaches the base instead of this override
    // again.
    MPScannerConfigurationController::setPreferredContentSize(kPopoverSize);
}
