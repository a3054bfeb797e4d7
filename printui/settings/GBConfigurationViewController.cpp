/*
 * Builds the print settings stack around a settings table and links that table to a print screen,
 * which is held weakly. Creation has two steps: the object is made first, then setUp() builds the
 * table, puts it on the stack and registers the print screen. Setting changes come back through
 * the table's delegate, which is the stack itself. The tablet variant passes them to the print
 * screen as they happen, while the phone variant tells it when Done is pressed. The tablet variant
 * also limits the popover's size to the room in the main view.
 */
#include "printui/settings/GBConfigurationViewController.h"

#include <algorithm>

#include "app/analytics/MPGANEnvironment.h"
#include "app/shell/MPUIManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "ui/MPBarItemButton.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(GBConfigurationViewController);
PLATFORM_DEFINE_CLASS(MPIPhoneConfigurationViewController);
PLATFORM_DEFINE_CLASS(MPIPadConfigurationViewController);

namespace configuration_stack_detail {

constexpr double kPopoverWidth = 320;
constexpr double kMainViewMargin = 80;

bool isTablet()
{
    return platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

} // namespace configuration_stack_detail

std::shared_ptr<GBConfigurationViewController> GBConfigurationViewController::create(const std::shared_ptr<GBPrinting>& controller)
{
    auto stack = std::make_shared<GBConfigurationViewController>();
    // setUp() can't run inside the constructor: it reaches shared_from_this(), which needs a
    // shared_ptr that already owns the object.
    stack->setUp(controller);
    return stack;
}

std::shared_ptr<GBConfigurationViewController> GBConfigurationViewController::configurationViewControllerForController(
    const std::shared_ptr<GBPrinting>& controller)
{
    if (configuration_stack_detail::isTablet())
        return MPIPadConfigurationViewController::create(controller);
    return MPIPhoneConfigurationViewController::create(controller);
}

GBConfigurationViewController::~GBConfigurationViewController()
{
    // The table is shared and can outlive the stack, so it is detached from the print screen and
    // from this delegate first.
    if (m_content) {
        m_content->setController({});
        m_content->setDelegate({});
    }
}

void GBConfigurationViewController::setUp(const std::shared_ptr<GBPrinting>& controller)
{
    auto table = std::make_shared<GBConfigurationTableViewController>(controller, platform::TableViewStyle::Grouped);
    // The content is set before setController() below, which hands the print screen to m_content
    // and would find no table otherwise.
    setConfigurationContentController(table);
    setViewControllers({ table }, false);
    if (!configuration_stack_detail::isTablet())
        if (auto manager = MPUIManager::sharedManager())
            if (auto builder = manager->UIBuilderForClass(&table->objectClass()))
                builder->setupNavigationBar(navigationBar());
    setController(controller);
}

void GBConfigurationViewController::setController(const std::shared_ptr<GBPrinting>& controller)
{
    // Setting the same print screen again stops here. So does null while none is held, which means
    // that setUp() with a null print screen keeps the table it has just built.
    if (controller == m_controller.lock() && (controller || m_controller.expired()))
        return;
    m_controller = controller;
    if (controller) {
        if (m_content)
            m_content->setController(controller);
    } else {
        setConfigurationContentController(nullptr);
    }
}

void GBConfigurationViewController::setInitialPrintInfo(const std::shared_ptr<GBPrintInfo>& info)
{
    // The copy is what makes the later comparison work: with a shared object, edits would change
    // both sides and finishConfiguration() would see no difference.
    m_initialPrintInfo = info ? info->copyPrintInfo() : nullptr;
}

// Moves the delegate link from the old table to the new one; null just detaches the old one. It
// doesn't touch the stack's view controllers, which setUp() fills separately.
void GBConfigurationViewController::setConfigurationContentController(std::shared_ptr<GBConfigurationTableViewController> content)
{
    if (content == m_content)
        return;
    if (m_content) {
        m_content->setController({});
        m_content->setDelegate({});
    }
    m_content = std::move(content);
    // The cast goes from the shared object to its delegate base, so this must be called while a
    // shared_ptr owns the stack.
    if (m_content)
        m_content->setDelegate(std::dynamic_pointer_cast<MPSettingsChangeNotifierDelegate>(shared_from_this()));
}

void GBConfigurationViewController::updateConfigurationSettings()
{
    if (m_content)
        m_content->reloadPageRangeCell();
}

void GBConfigurationViewController::finishConfiguration()
{
    auto screen = controller();
    auto info = screen ? screen->printInfo() : nullptr;
    // With both infos present they are compared by value. Otherwise the pointers are compared: two
    // nulls count as unchanged, and one null against a real info counts as changed, which sends
    // "YES".
    const bool unchanged = info && m_initialPrintInfo ? info->isEqualToObject(*m_initialPrintInfo) : info == m_initialPrintInfo;
    MPGANEnvironment::environment().trackEvent(std::string("Printing"), std::string("Settings applied"),
        std::string(unchanged ? "NO" : "YES"), 0);
}

// Phone

std::shared_ptr<MPIPhoneConfigurationViewController> MPIPhoneConfigurationViewController::create(const std::shared_ptr<GBPrinting>& controller)
{
    auto stack = std::make_shared<MPIPhoneConfigurationViewController>();
    stack->setUp(controller);
    // The button ends up inside the stack's own table, so a strong capture would form a cycle and
    // the stack would never be freed.
    std::weak_ptr<MPIPhoneConfigurationViewController> weak = stack;
    auto done = MPBarItemButton::create(1, platform::localized("cDone"), [weak] {
        if (auto strong = weak.lock())
            strong->finishConfiguration();
    });
    if (auto* top = stack->topViewController())
        top->navigationItem().setLeftBarButtonItem(std::make_shared<platform::BarButtonItem>(done));
    return stack;
}

void MPIPhoneConfigurationViewController::finishConfiguration()
{
    // The base method compares the settings and sends the event before the print screen is told
    // and can react.
    GBConfigurationViewController::finishConfiguration();
    if (auto screen = controller()) {
        screen->onFinishPrintingConfiguration();
        screen->onChangzAdadeInfo();
    }
}

// Tablet

std::shared_ptr<MPIPadConfigurationViewController> MPIPadConfigurationViewController::create(const std::shared_ptr<GBPrinting>& controller)
{
    auto stack = std::make_shared<MPIPadConfigurationViewController>();
    stack->setUp(controller);
    stack->setModalInPopover(false);
    return stack;
}

void MPIPadConfigurationViewController::settingsChangeNotifierDidChangeSetting(MPSettingsChangeNotifier&, const std::string&,
    const platform::Value&, const platform::Value&)
{
    if (auto screen = controller())
        screen->onChangzAdadeInfo();
}

double MPIPadConfigurationViewController::maxPreferredContentHeight() const
{
    double mainHeight = platform::Screen::main().bounds().height();
    if (auto main = UIViewController_UIAdditions::mainToolbarControllerAsViewController())
        mainHeight = main->view()->bounds().size.height;
    // The outer bar is subtracted just when another stack holds this one. For example, a main view
    // 1024 high with an outer bar of 44 leaves 1024 - 80 - 44 = 900.
    auto* outer = navigationController();
    double outerBar = outer && outer != this ? outer->navigationBar().frame().size.height : 0;
    return mainHeight - configuration_stack_detail::kMainViewMargin - outerBar;
}

platform::Size MPIPadConfigurationViewController::popoverContentSize() const
{
    double height = 0;
    if (auto* top = topViewController()) {
        // Settings screens work out their own popover height, so they are asked for it; another
        // screen gives its plain preferred height. With an empty stack the height stays 0.
        if (auto* settings = dynamic_cast<MPChangeableSettingsTableViewController*>(top))
            height = settings->preferredPopoverContentSize().height;
        else
            height = top->preferredContentSize().height;
    }
    return { configuration_stack_detail::kPopoverWidth, std::min(maxPreferredContentHeight(), height) };
}

void MPIPadConfigurationViewController::setPreferredContentSize(platform::Size size)
{
    // Screens on the stack pass their wishes through here. With a maximum of 900, a request for
    // 500 by 1200 becomes 320 by 900.
    GBConfigurationViewController::setPreferredContentSize(
        { configuration_stack_detail::kPopoverWidth, std::min(size.height, maxPreferredContentHeight()) });
}
