/*
 * Hosts the devices list above a strip with two buttons, and covers the list while the manager has
 * neither a found device nor a current one. The manager's notices put the cover up and take it
 * down, the current device's state notices enable or disable the first button, and the list's
 * search bar notices shorten or restore the strip. Taps and the list's requests are passed on to a
 * weakly held delegate. Build the screen with create(), which sets the manager and registers with
 * it. The manager can report before the view exists, so its handlers test for that first.
 */
#include "devices/screens/MPPrinterConnectionViewController.h"

#include <algorithm>
#include <mutex>

#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "ui/MPCellTheme.h"

PLATFORM_DEFINE_CLASS(MPPrinterConnectionViewController);

namespace printer_connection_detail {

constexpr double kToolsHeight = 110;
constexpr double kButtonHeight = 44;
constexpr double kAnimationDuration = 0.25;
const platform::Color kPhoneBackground = platform::Color::white(245 / 255.0);
const platform::Color kButtonBlue = platform::Color::fromRGB255(0, 122, 255);

std::string localized(const char* key)
{
    return platform::Bundle::mainBundle()->localizedString(key, key);
}

// A static local is built on first use and its construction is thread-safe, so the lock is ready
// even for a caller that runs during static initialisation.
std::mutex& factoryLock()
{
    static std::mutex lock;
    return lock;
}

// Read or write the returned factory only while holding factoryLock().
MPPrinterConnectionViewController::SearchProblemFactory& searchProblemFactory()
{
    static MPPrinterConnectionViewController::SearchProblemFactory factory;
    return factory;
}

// Covers the list while no search problem screen is installed.
class EmptySearchProblemCover : public IMPDeviceSearchProblemController {
public:
    // Call it once per cover: m_view remembers only the latest view, so dismissSearchView() could
    // not remove an earlier one. installSearchingViewIfNeeded() makes a new cover each time one is
    // needed.
    void showInView(platform::View& container, platform::Rect frame) override
    {
        m_view = platform::makeView<platform::View>();
        m_view->setBackgroundColor(platform::Color::whiteColor());
        m_view->setFrame(frame);
        m_view->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
        container.addSubview(m_view);
    }
    void update() override { }
    void dismissSearchView() override
    {
        if (m_view)
            m_view->removeFromSuperview();
    }

private:
    std::shared_ptr<platform::View> m_view;
};

} // namespace printer_connection_detail

// Takes effect from the next cover on; one already on screen stays as it is.
void MPPrinterConnectionViewController::setSearchProblemControllerFactory(SearchProblemFactory factory)
{
    std::lock_guard lock(printer_connection_detail::factoryLock());
    printer_connection_detail::searchProblemFactory() = std::move(factory);
}

std::shared_ptr<MPPrinterConnectionViewController> MPPrinterConnectionViewController::create(std::shared_ptr<MPDevicesManager> manager)
{
    auto screen = std::make_shared<MPPrinterConnectionViewController>();
    screen->m_manager = manager ? std::move(manager) : MPDevicesManager::defaultManager();
    // Registering needs a shared pointer to the screen, so it waits until make_shared has
    // returned.
    screen->m_manager->addDelegate(screen);
    screen->setTitle(screen->title());
    return screen;
}

MPPrinterConnectionViewController::~MPPrinterConnectionViewController()
{
    if (m_manager)
        m_manager->removeDelegate(this);
    if (m_currentDevice)
        m_currentDevice->removeDelegate(this);
    // The list can outlive this screen if something else holds it, so its link back is cut here.
    if (m_devicesListViewController)
        m_devicesListViewController->setDelegate(nullptr);
}

std::string MPPrinterConnectionViewController::title() const
{
    return printer_connection_detail::localized("cAvailablzAdadeers");
}

void MPPrinterConnectionViewController::loadView()
{
    using namespace printer_connection_detail;
    using platform::LayoutAttribute;
    using platform::LayoutConstraint;
    using platform::LayoutRelation;
    auto root = platform::makeView<platform::View>();
    m_backgroundView = platform::makeView<platform::View>();
    m_backgroundView->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    // Added first, so it lies behind the list and the tools.
    root->addSubview(m_backgroundView);
    m_tableViewContainer = platform::makeView<platform::View>();
    m_toolsContainer = platform::makeView<platform::View>();
    m_showPrinterConnectionButton = platform::makeView<platform::Button>(platform::ButtonType::Custom);
    m_printerNotListedButton = platform::makeView<platform::Button>(platform::ButtonType::Custom);
    for (const auto& button : { m_showPrinterConnectionButton, m_printerNotListedButton }) {
        button->setTitleColor(kButtonBlue, platform::ControlStateNormal);
        button->setTitleColor(platform::Color::lightGray(), platform::ControlStateHighlighted);
        button->setTitleColor(platform::Color::lightGray(), platform::ControlStateDisabled);
        button->setTranslatesAutoresizingMaskIntoConstraints(false);
        m_toolsContainer->addSubview(button);
    }
    for (const auto& view : { m_tableViewContainer, m_toolsContainer }) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }
    const std::map<std::string, platform::ViewRef> views { { "list", m_tableViewContainer }, { "tools", m_toolsContainer },
        { "show", m_showPrinterConnectionButton }, { "notListed", m_printerNotListedButton } };
    const std::map<std::string, double> metrics { { "buttonHeight", kButtonHeight } };
    // The tools have a fixed height, set below, so the list gets all the height that remains above
    // them.
    for (const char* format : { "H:|[list]|", "H:|[tools]|", "V:|[list][tools]|" })
        root->addConstraints(LayoutConstraint::withVisualFormat(format, 0, metrics, views));
    for (const char* format : { "H:|-15-[show]-15-|", "H:|-15-[notListed]-15-|", "V:|-8-[show]", "V:[notListed(buttonHeight)]" })
        m_toolsContainer->addConstraints(LayoutConstraint::withVisualFormat(format, 0, metrics, views));
    // Where the second button goes once both constraints below are gone.
    auto fallbackTop = LayoutConstraint::make(m_printerNotListedButton, LayoutAttribute::Top, LayoutRelation::Equal, m_toolsContainer, LayoutAttribute::Top, 1, 8);
    // The low priority makes this give way while either of the constraints below is in place. It
    // asks for the second button's top at 8, where the first button's top already is.
    fallbackTop->setPriority(250);
    m_toolsContainer->addConstraint(fallbackTop);
    // Keeps the second button 8 below the first. Its presence also records that the list's search
    // bar is hidden: isConstraintInstalled() looks for it, so add or remove it only together with
    // the change of the tools' height.
    m_showConnectionLabelBottomConstraint = LayoutConstraint::make(m_showPrinterConnectionButton, LayoutAttribute::Bottom, LayoutRelation::Equal,
        m_printerNotListedButton, LayoutAttribute::Top, 1, -8);
    m_toolsContainer->addConstraint(m_showConnectionLabelBottomConstraint);
    m_deviceNotListedButtonBottomConstraint = LayoutConstraint::make(m_printerNotListedButton, LayoutAttribute::Bottom, LayoutRelation::Equal,
        m_toolsContainer, LayoutAttribute::Bottom, 1, -10);
    // Below the required level, so this pin to the bottom gives way if the first button needs more
    // height than the strip leaves, rather than clashing with the required constraints.
    m_deviceNotListedButtonBottomConstraint->setPriority(750);
    m_toolsContainer->addConstraint(m_deviceNotListedButtonBottomConstraint);
    // With both constraints above in force, 110 leaves the second button from 56 (110 - 10 - 44)
    // to 100 and the first from 8 to 48, which makes it 40 high.
    m_toolsContainerHeightConstraint = LayoutConstraint::make(m_toolsContainer, LayoutAttribute::Height, LayoutRelation::Equal, kToolsHeight);
    m_toolsContainer->addConstraint(m_toolsContainerHeightConstraint);
    setView(root);
}

void MPPrinterConnectionViewController::viewDidLoad()
{
    using namespace printer_connection_detail;
    platform::ViewController::viewDidLoad();
    // Must come before the button is enabled below, which reads m_currentDevice.
    setCurrentDevice(m_manager->currentDevice());
    m_showPrinterConnectionButton->setTitle(localized("cShowPrinterConnection"), platform::ControlStateNormal);
    m_showPrinterConnectionButton->setEnabled(m_currentDevice && m_currentDevice->isAvailable());
    m_printerNotListedButton->setTitle(localized("cMyPrinterIsNotListed"), platform::ControlStateNormal);
    for (auto state : { platform::ControlStateNormal, platform::ControlStateHighlighted }) {
        // A state without a background image is skipped. The insets keep a border of 10
        // unstretched, so the corners hold their shape at any button width.
        if (auto image = m_printerNotListedButton->backgroundImageForState(state))
            m_printerNotListedButton->setBackgroundImage(image->resizable({ 10, 10, 10, 10 }), state);
    }
    m_printerNotListedButton->setExclusiveTouch(true);
    // The screen owns the buttons and the buttons own their actions, so a strong pointer here
    // would keep the screen alive for good.
    std::weak_ptr<MPPrinterConnectionViewController> weak = std::static_pointer_cast<MPPrinterConnectionViewController>(shared_from_this());
    m_printerNotListedButton->addAction([weak](platform::Control&) { if (auto s = weak.lock()) s->onPrinterNotListedButton(); },
        platform::ControlEventTouchUpInside);
    m_showPrinterConnectionButton->addAction([weak](platform::Control&) { if (auto s = weak.lock()) s->onShowPrinterConnectionButton(); },
        platform::ControlEventTouchUpInside);

    m_devicesListViewController = MPDevicesListViewController::create(m_manager);
    m_devicesListViewController->setDelegate(weak.lock());
    // The order matters for a child controller: add it to the parent first, then add its view,
    // then tell it that the move is done.
    addChildViewController(m_devicesListViewController);
    auto listView = m_devicesListViewController->view();
    listView->setFrame(m_tableViewContainer->bounds());
    // The container gets its real size in a later layout pass, and the flexible width and height
    // make the list follow it.
    listView->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    m_tableViewContainer->addSubview(listView);
    m_devicesListViewController->didMoveToParentViewController(this);
    m_tableViewContainer->setExclusiveTouch(true);

    if (MPCellTheme::isPad()) {
        // On the pad the second button follows the first instead of the strip's bottom. When the
        // search bar removes the other constraint too, the fallback puts it 8 from the top.
        m_toolsContainer->removeConstraint(m_deviceNotListedButtonBottomConstraint);
        m_backgroundView->setBackgroundColor(platform::Color::whiteColor());
    } else {
        m_backgroundView->setBackgroundColor(kPhoneBackground);
    }
    // Keeps the preferred width and asks for a height of 44 + 400 = 444.
    setPreferredContentSize({ preferredContentSize().width, kButtonHeight + 400 });
}

void MPPrinterConnectionViewController::viewWillAppear(bool animated)
{
    platform::ViewController::viewWillAppear(animated);
    // Covers the list if the screen opens with nothing to show. Taking the cover down is left to
    // the manager's notices.
    if (!isDevicesListAvailable())
        installSearchingViewIfNeeded();
}

void MPPrinterConnectionViewController::viewDidAppear(bool animated)
{
    platform::ViewController::viewDidAppear(animated);
    m_visible = true;
}

void MPPrinterConnectionViewController::onPrinterNotListedButton()
{
    if (auto delegate = m_delegate.lock())
        delegate->printerConnectionControllerRequestsToConnectDevice(*this);
}

void MPPrinterConnectionViewController::onShowPrinterConnectionButton()
{
    if (auto delegate = m_delegate.lock())
        delegate->printerConnectionControllerWantsToShowConnection(*this);
}

bool MPPrinterConnectionViewController::isDevicesListAvailable() const
{
    // A current device counts even when the manager has found none, so the list stays uncovered
    // for it.
    return !m_manager->devices().empty() || m_manager->currentDevice();
}

void MPPrinterConnectionViewController::setCurrentDevice(const std::shared_ptr<MPDevice>& device)
{
    // Without this return, setting the same device again would take the screen off its delegates
    // and register it anew for nothing.
    if (device == m_currentDevice)
        return;
    // The old device must be left before the pointer is replaced, or it would go on reporting to
    // this screen.
    if (m_currentDevice)
        m_currentDevice->removeDelegate(this);
    m_currentDevice = device;
    if (m_currentDevice)
        m_currentDevice->addDelegate(std::static_pointer_cast<MPPrinterConnectionViewController>(shared_from_this()));
}

// May be called again while the cover is up: the cover is made only once, and the first button is
// simply hidden again.
void MPPrinterConnectionViewController::installSearchingViewIfNeeded()
{
    if (!m_searchProblemController) {
        SearchProblemFactory factory;
        {
            // The factory is copied under the lock and called after its release. Called under the
            // lock, a factory that itself set a new one would block on a mutex that is not
            // recursive.
            std::lock_guard lock(printer_connection_detail::factoryLock());
            factory = printer_connection_detail::searchProblemFactory();
        }
        // Calling an empty function object would throw, so no factory counts as null, and the
        // plain cover steps in for that as for a factory that returns null.
        m_searchProblemController = factory ? factory() : nullptr;
        if (!m_searchProblemController)
            m_searchProblemController = std::make_shared<printer_connection_detail::EmptySearchProblemCover>();
        m_searchProblemController->showInView(*m_tableViewContainer, m_tableViewContainer->bounds());
        m_searchProblemController->update();
        m_backgroundView->setBackgroundColor(platform::Color::whiteColor());
    }
    // A hidden view still takes part in the layout, so the button must also be allowed to shrink.
    // On the pad the fallback at 250 then outweighs this 50 and can squeeze it to nothing, which
    // brings the second button up to 8 + 0 + 8 = 16.
    m_showPrinterConnectionButton->setContentCompressionResistancePriority(50, platform::LayoutAxis::Vertical);
    m_showPrinterConnectionButton->setHidden(true);
}

void MPPrinterConnectionViewController::uninstallSearchingViewIfNeeded()
{
    // The first button is shown again only if a cover was really up. The manager calls this for
    // each device found, and without the test a button hidden for the search bar would reappear.
    if (m_searchProblemController) {
        m_searchProblemController->dismissSearchView();
        m_searchProblemController.reset();
        m_backgroundView->setBackgroundColor(MPCellTheme::isPad() ? platform::Color::whiteColor() : printer_connection_detail::kPhoneBackground);
        m_showPrinterConnectionButton->setHidden(false);
    }
    // At 1000 the button keeps its full height again, ahead of the bottom pin at 750 and the
    // fallback at 250.
    m_showPrinterConnectionButton->setContentCompressionResistancePriority(1000, platform::LayoutAxis::Vertical);
}

void MPPrinterConnectionViewController::devicesListViewControllerToFinish(MPDevicesListViewController&)
{
    if (auto delegate = m_delegate.lock())
        delegate->printerConnectionControllerDidFinish(*this);
}

void MPPrinterConnectionViewController::devicesListViewControllerRequestsToSetupAPrinter(MPDevicesListViewController&)
{
    if (auto delegate = m_delegate.lock())
        delegate->printerConnectionControllerWantsNewPrinterSetup(*this);
}

// Tells whether the strip has its full layout, by looking for the very constraint object among
// those of the buttons' container. The search bar handlers use the answer in place of a separate
// flag.
bool MPPrinterConnectionViewController::isConstraintInstalled() const
{
    auto* host = m_showPrinterConnectionButton->superview();
    if (!host)
        return false;
    const auto& installed = host->constraints();
    return std::find(installed.begin(), installed.end(), m_showConnectionLabelBottomConstraint) != installed.end();
}

void MPPrinterConnectionViewController::devicesListViewControllerWillShowSearchBar(MPDevicesListViewController&)
{
    // A repeated notice must not shorten the strip twice.
    if (!isConstraintInstalled())
        return;
    m_showPrinterConnectionButton->superview()->removeConstraint(m_showConnectionLabelBottomConstraint);
    m_toolsContainerHeightConstraint->setConstant(m_toolsContainerHeightConstraint->constant() - kToolsShift);
    // The new constants take effect only when layoutIfNeeded() runs inside the animation, which is
    // what makes the change move. The block holds the view and the button, not the screen.
    auto root = view();
    auto button = m_showPrinterConnectionButton;
    platform::View::animate(printer_connection_detail::kAnimationDuration, [root, button] {
        button->setHidden(true);
        root->layoutIfNeeded();
    });
}

void MPPrinterConnectionViewController::devicesListViewControllerWillHideSearchBar(MPDevicesListViewController&)
{
    // Mirrors the test made when the bar shows: the height grows back only if it was reduced, so
    // each subtraction of kToolsShift is matched by one addition and the strip returns to 110.
    if (isConstraintInstalled())
        return;
    m_toolsContainerHeightConstraint->setConstant(m_toolsContainerHeightConstraint->constant() + kToolsShift);
    m_toolsContainer->addConstraint(m_showConnectionLabelBottomConstraint);
    auto root = view();
    auto button = m_showPrinterConnectionButton;
    platform::View::animate(printer_connection_detail::kAnimationDuration, [root, button] {
        button->setHidden(false);
        root->layoutIfNeeded();
    });
}

void MPPrinterConnectionViewController::devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager)
{
    // Before the view is loaded there is no cover or button to change, so only the device is taken
    // over. viewDidLoad() and viewWillAppear() set up the rest from the manager.
    if (!isViewLoaded()) {
        setCurrentDevice(manager.currentDevice());
        return;
    }
    if (isDevicesListAvailable())
        uninstallSearchingViewIfNeeded();
    else
        installSearchingViewIfNeeded();
    // Switches to the new device first, so the button reflects that device and not the previous
    // one.
    setCurrentDevice(manager.currentDevice());
    m_showPrinterConnectionButton->setEnabled(m_currentDevice && m_currentDevice->isAvailable());
}

void MPPrinterConnectionViewController::devicesManagerDidFindDevice(MPDevicesManager&, const std::shared_ptr<MPDevice>&)
{
    // A device has just been found, so the cover can go without asking isDevicesListAvailable().
    if (isViewLoaded())
        uninstallSearchingViewIfNeeded();
}

void MPPrinterConnectionViewController::devicesManagerDidRemoveDevice(MPDevicesManager&, const std::shared_ptr<MPDevice>&)
{
    // The cover returns only when no found device is left and there is no current one. With one of
    // two devices removed, the list stays in view.
    if (isViewLoaded() && !isDevicesListAvailable())
        installSearchingViewIfNeeded();
}

void MPPrinterConnectionViewController::deviceStateDidChange(MPDevice&)
{
    // A device can be watched before the view is loaded, when the button is still null. The
    // reporting device is not needed as an argument, since the screen listens only to
    // m_currentDevice.
    if (m_showPrinterConnectionButton)
        m_showPrinterConnectionButton->setEnabled(m_currentDevice && m_currentDevice->isAvailable());
}
