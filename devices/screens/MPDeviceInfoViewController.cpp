/*
 * Keeps exactly one child screen in the home panel, chosen by the current device. A change
 * reported by the devices manager goes through `setDevice`, which moves the delegate registration
 * to the new device, and then `updateScreen`, which installs the fitting child and hands it the
 * device. State changes of the device itself enter at `updateScreen`, so they too can swap the
 * child. The children are made on first use and kept by the panel, while the installed one is only
 * referred to weakly. The e-mail panel's factory is shared by all panels and guarded by a lock.
 */
#include "devices/screens/MPDeviceInfoViewController.h"

#include <mutex>
#include "platform/ui/LayoutConstraint.h"

PLATFORM_DEFINE_CLASS(MPDeviceInfoViewController);

namespace home_device_panel_detail {

// Vertical insets in points; the horizontal ones are half of these.
constexpr double kLocalInset = 10, kOtherInset = 5;

// A static inside a function is built on the first call, so the lock is ready even for a caller
// that runs during static initialisation.
std::mutex& factoryLock()
{
    static std::mutex lock;
    return lock;
}

// Read and assigned only while `factoryLock` is held. Empty until a factory is installed.
MPDeviceInfoViewController::ChildFactory& emailPanelFactory()
{
    static MPDeviceInfoViewController::ChildFactory factory;
    return factory;
}

} // namespace home_device_panel_detail

// Affects only e-mail panels not yet made: `eDeviceInfoController` keeps its first result, so the
// factory should be installed before a cloud-only printer is shown.
void MPDeviceInfoViewController::setEmailPrintingPanelFactory(ChildFactory factory)
{
    std::lock_guard lock(home_device_panel_detail::factoryLock());
    home_device_panel_detail::emailPanelFactory() = std::move(factory);
}

// Registration needs a shared pointer to the finished panel, which a constructor cannot supply. A
// panel made directly has no manager, and `viewDidLoad` would dereference null.
std::shared_ptr<MPDeviceInfoViewController> MPDeviceInfoViewController::create(std::shared_ptr<MPDevicesManager> manager)
{
    auto panel = std::make_shared<MPDeviceInfoViewController>();
    panel->m_manager = manager ? std::move(manager) : MPDevicesManager::defaultManager();
    panel->m_manager->addDelegate(panel);
    return panel;
}

// Deregisters by raw pointer, since no shared pointer to the panel can be had any more in its
// destructor. Both members may be null: there may be no current device, and a panel not made by
// `create` has no manager.
MPDeviceInfoViewController::~MPDeviceInfoViewController()
{
    if (m_device)
        m_device->removeDelegate(this);
    if (m_manager)
        m_manager->removeDelegate(this);
}

const std::shared_ptr<MPNoDevicesViewController>& MPDeviceInfoViewController::noDevicesController()
{
    if (!m_noDevicesController) {
        m_noDevicesController = MPNoDevicesViewController::create(m_manager);
        m_noDevicesController->setSearchAction(m_printerListAction);
    }
    return m_noDevicesController;
}

const std::shared_ptr<platform::ViewController>& MPDeviceInfoViewController::eDeviceInfoController()
{
    if (!m_eDeviceInfoController) {
        ChildFactory factory;
        {
            // The factory is copied under the lock and called after its release. The mutex is not
            // recursive, so a factory that installed another one would otherwise block itself.
            std::lock_guard lock(home_device_panel_detail::factoryLock());
            factory = home_device_panel_detail::emailPanelFactory();
        }
        if (factory)
            m_eDeviceInfoController = factory();
        // Covers both a missing factory and one that returned null, so the result is not left
        // empty in either case.
        if (!m_eDeviceInfoController)
            m_eDeviceInfoController = MPBasicInfoViewController::initWithViewMode(2, m_manager);
    }
    return m_eDeviceInfoController;
}

const std::shared_ptr<MPBasicInfoViewController>& MPDeviceInfoViewController::localDeviceInfoController()
{
    if (!m_localDeviceInfoController) {
        m_localDeviceInfoController = MPBasicInfoViewController::initWithViewMode(0, m_manager);
        m_localDeviceInfoController->setButtonAction(m_printerListAction);
    }
    return m_localDeviceInfoController;
}

// Children already made get the new action here; those made later pick it up from
// `m_printerListAction` on creation. The e-mail panel does not receive it.
void MPDeviceInfoViewController::setPrinterListAction(std::function<void()> action)
{
    m_printerListAction = std::move(action);
    if (m_noDevicesController)
        m_noDevicesController->setSearchAction(m_printerListAction);
    if (m_localDeviceInfoController)
        m_localDeviceInfoController->setButtonAction(m_printerListAction);
}

void MPDeviceInfoViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    view()->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
    view()->setBackgroundColor(platform::Color::whiteColor());
    // The manager reports changes only, so the device that was current before the view loaded has
    // to be fetched here.
    setDevice(m_manager->currentDevice());
}

void MPDeviceInfoViewController::viewWillAppear(bool animated)
{
    platform::ViewController::viewWillAppear(animated);
    updateScreen();
}

void MPDeviceInfoViewController::devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager)
{
    setDevice(manager.currentDevice());
    updateScreen();
}

// Returning early for the same device avoids registering twice. The old device is left before the
// pointer is replaced; otherwise its state changes would go on refreshing the panel. The panel
// must be owned by a shared pointer when a device is set.
void MPDeviceInfoViewController::setDevice(const std::shared_ptr<MPDevice>& device)
{
    if (device == m_device)
        return;
    if (m_device)
        m_device->removeDelegate(this);
    m_device = device;
    if (m_device)
        m_device->addDelegate(std::static_pointer_cast<MPDeviceInfoViewController>(shared_from_this()));
}

// The child is installed first, so that the device goes to the screen now showing. A child that is
// not an `MPBriefInfoController` is shown but gets no device.
void MPDeviceInfoViewController::updateScreen()
{
    installDeviceScreen();
    if (auto child = std::dynamic_pointer_cast<MPBriefInfoController>(infoController()))
        child->updateWithDevice(m_device);
}

// The null check must come first, as the second condition dereferences the device.
void MPDeviceInfoViewController::installDeviceScreen()
{
    if (!m_device)
        setInfoController(noDevicesController());
    else if (m_device->isOnlyWendraActivated())
        setInfoController(eDeviceInfoController());
    else
        setInfoController(localDeviceInfoController());
}

// Asking for the child already shown changes nothing, so frequent state changes do not rebuild the
// layout. Null only removes the present child.
void MPDeviceInfoViewController::setInfoController(const std::shared_ptr<platform::ViewController>& child)
{
    auto old = m_infoController.lock();
    if (child == old)
        return;
    if (old) {
        old->willMoveToParentViewController(nullptr);
        // Asks only for a view that exists, so that a child is not made to load its view just to
        // have it removed.
        if (auto oldView = old->viewIfLoaded())
            oldView->removeFromSuperview();
        old->removeFromParentViewController();
    }
    m_infoController = child;
    if (!child)
        return;
    auto childView = child->view();
    // Without this the autoresizing mask would yield constraints of its own that conflict with
    // those added below.
    childView->setTranslatesAutoresizingMaskIntoConstraints(false);
    addChildViewController(child);
    auto root = view();
    root->addSubview(childView);
    child->didMoveToParentViewController(this);

    // Compares with the member and not with `localDeviceInfoController()`, which would create the
    // local panel merely to answer the question.
    const bool local = child == m_localDeviceInfoController;
    m_childInset = local ? home_device_panel_detail::kLocalInset : home_device_panel_detail::kOtherInset;
    const auto installed = root->constraints();
    // Clears every constraint held by the root view, so other constraints placed on it would not
    // survive a swap. The list is copied first.
    root->removeConstraints(installed);
    const std::map<std::string, platform::ViewRef> views { { "view", childView } };
    // The local child gets 10 points above and below and 5 at the sides; the others get 5 and 2.5.
    const std::map<std::string, double> metrics { { "inset", m_childInset }, { "hInset", m_childInset / 2 } };
    for (const char* format : { "V:|-inset-[view]-inset-|", "|-hInset-[view]-hInset-|" })
        root->addConstraints(platform::LayoutConstraint::withVisualFormat(format, 0, metrics, views));
}
