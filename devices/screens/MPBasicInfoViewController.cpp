/*
 * Shows one device as an icon, a name, an address and a coloured state image, the whole covered by
 * a button. updateWithDevice is the entry point: it moves the delegate registrations to the new
 * device, makes sure the view is loaded, fills it in and, except in mode 1, subscribes to the
 * device's status. Later callbacks from the device, the icon manager and the status observer
 * refresh single parts of the view. The state image is always worked out in updateStatusInfo, from
 * the device and the observer as they are at that moment.
 */
#include "devices/screens/MPBasicInfoViewController.h"

#include "devices/MPDeviceStatusInfo.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "platform/ui/LayoutConstraint.h"
#include "ui/MPCellTheme.h"

PLATFORM_DEFINE_CLASS(MPBasicInfoViewController);

namespace basic_info_panel_detail {

constexpr double kIconSide = 60, kStateSide = 16;
constexpr double kNameFontSize = 17, kLargeNameFontSize = 26, kAddressFontSize = 14;

// The device's name serves as both the lookup key and the fallback, so a name without a
// translation is shown as it is. A device without a name gives an empty string.
std::string displayName(const MPDevice& device)
{
    const auto& name = device.name();
    return name ? platform::Bundle::mainBundle()->localizedString(*name, *name) : std::string();
}

} // namespace basic_info_panel_detail

// A null manager selects the default one. The icon manager is given a shared pointer to the panel,
// so registering waits until the object exists; m_listensToIcons tells the destructor that there
// is a registration to undo.
std::shared_ptr<MPBasicInfoViewController> MPBasicInfoViewController::initWithViewMode(unsigned mode, std::shared_ptr<MPDevicesManager> manager)
{
    auto panel = std::make_shared<MPBasicInfoViewController>();
    panel->m_viewMode = mode;
    panel->m_manager = manager ? std::move(manager) : MPDevicesManager::defaultManager();
    MPDeviceIconManager::sharedDeviceIconManager()->addDelegate(panel);
    panel->m_listensToIcons = true;
    return panel;
}

MPBasicInfoViewController::MPBasicInfoViewController()
{
    setNibName("BasicInfoViewController");
}

MPBasicInfoViewController::~MPBasicInfoViewController()
{
    if (m_listensToIcons)
        MPDeviceIconManager::sharedDeviceIconManager()->removeDelegate(this);
    if (m_statusObserver)
        m_statusObserver->unsubscribeDelegate(this);
    // Here m_device is the device last given to updateWithDevice; earlier ones were already let go
    // when they were replaced.
    if (m_device)
        m_device->removeDelegate(this);
}

void MPBasicInfoViewController::loadView()
{
    using namespace basic_info_panel_detail;
    auto root = platform::makeView<platform::View>();
    root->setBackgroundColor(platform::Color::clear());
    m_basicInfoViewButton = platform::makeView<platform::Button>(platform::ButtonType::Custom);
    m_deviceIcon = platform::makeView<platform::ImageView>();
    m_deviceIcon->setContentMode(platform::ContentMode::ScaleAspectFit);
    m_modelName = platform::makeView<platform::Label>();
    m_modelName->setFont(MPCellTheme::regularCustomFontWithSize(kNameFontSize));
    m_modelName->setLineBreakMode(platform::LineBreakMode::TruncateTail);
    m_IPAddress = platform::makeView<platform::Label>();
    m_IPAddress->setFont(MPCellTheme::lightCustomFontWithSize(kAddressFontSize));
    m_IPAddress->setTextColor(platform::Color::white(0.45));
    m_state = platform::makeView<platform::ImageView>();
    m_state->setContentMode(platform::ContentMode::ScaleAspectFit);
    for (const platform::ViewRef& view : std::initializer_list<platform::ViewRef> { m_basicInfoViewButton, m_deviceIcon, m_modelName, m_IPAddress, m_state }) {
        // Otherwise the constraints derived from each view's frame would conflict with the ones
        // added below.
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }
    using platform::LayoutAttribute;
    using platform::LayoutConstraint;
    using platform::LayoutRelation;
    // These keys are the names used in the format strings below, and the two must be kept in step.
    const std::map<std::string, platform::ViewRef> views { { "button", m_basicInfoViewButton }, { "icon", m_deviceIcon },
        { "name", m_modelName }, { "address", m_IPAddress }, { "state", m_state } };
    const std::map<std::string, double> metrics { { "iconSide", kIconSide }, { "stateSide", kStateSide } };
    // The fixed sides and gaps take 60 + 10 + 8 + 16 = 94 points across, so in a panel 300 wide
    // the name gets 206 and longer text is cut at its tail. The address keeps at least 8 points
    // from the state image.
    for (const char* format : { "H:|[button]|", "V:|[button]|", "H:|-0-[icon(iconSide)]-10-[name]-8-[state(stateSide)]-0-|",
             "H:[icon]-10-[address]-(>=8)-[state]", "V:[icon(iconSide)]", "V:[state(stateSide)]", "V:|-(>=0)-[name][address]-(>=0)-|" })
        root->addConstraints(LayoutConstraint::withVisualFormat(format, 0, metrics, views));
    root->addConstraint(LayoutConstraint::make(m_deviceIcon, LayoutAttribute::CenterY, LayoutRelation::Equal, root, LayoutAttribute::CenterY));
    root->addConstraint(LayoutConstraint::make(m_state, LayoutAttribute::CenterY, LayoutRelation::Equal, root, LayoutAttribute::CenterY));
    // The name sits above the middle, the address below; without the
    // address (modes 1 and 2) the name is pinned to the bottom instead.
    auto nameAboveMiddle = LayoutConstraint::make(m_modelName, LayoutAttribute::Bottom, LayoutRelation::Equal, root, LayoutAttribute::CenterY);
    // Below the required priority, so the bottom pin added in viewDidLoad for modes 1 and 2 can
    // win without making the layout unsatisfiable.
    nameAboveMiddle->setPriority(750);
    root->addConstraint(nameAboveMiddle);
    setView(root);
}

void MPBasicInfoViewController::viewDidLoad()
{
    using namespace basic_info_panel_detail;
    platform::ViewController::viewDidLoad();
    if (m_viewMode == 1 || m_viewMode == 2) {
        // Removing the label also removes the constraints that tie it to the root, including the
        // vertical chain through name and address. updateWithDevice still sets its text in these
        // modes, so the member has to stay valid.
        m_IPAddress->removeFromSuperview();
        auto root = view();
        root->addConstraint(platform::LayoutConstraint::make(m_modelName, platform::LayoutAttribute::Bottom, platform::LayoutRelation::Equal,
            root, platform::LayoutAttribute::Bottom, 1, 0));
    }
    // Mode 1 shows no state at all, so the image is hidden and updateWithDevice makes no
    // subscription. Mode 2 loses only the address and keeps the state image.
    if (m_viewMode == 1) {
        m_modelName->setFont(MPCellTheme::regularCustomFontWithSize(kLargeNameFontSize));
        m_state->setHidden(true);
    } else {
        updateStatusInfo();
    }
    m_basicInfoViewButton->setExclusiveTouch(true);
    // The panel holds the button and the button holds this action, so a strong capture would form
    // a cycle and the panel would never be destroyed.
    std::weak_ptr<MPBasicInfoViewController> weak = std::static_pointer_cast<MPBasicInfoViewController>(shared_from_this());
    m_basicInfoViewButton->addAction(
        [weak](platform::Control&) {
            // The action is read at the moment of the touch, so it may be set or replaced after
            // the view has loaded; without one, a touch does nothing.
            if (auto self = weak.lock(); self && self->m_buttonAction)
                self->m_buttonAction();
        },
        platform::ControlEventTouchUpInside);
}

// A null device is accepted: it empties both texts, drops the status observer and turns the state
// image red. Calling again with the same device keeps its delegate registration but refreshes
// everything else.
void MPBasicInfoViewController::updateWithDevice(const std::shared_ptr<MPDevice>& device)
{
    auto self = std::static_pointer_cast<MPBasicInfoViewController>(shared_from_this());
    if (device != m_device) {
        if (m_device)
            m_device->removeDelegate(this);
        m_device = device;
        if (m_device)
            m_device->addDelegate(self);
    }
    // Called for its side effect: the first access runs loadView and viewDidLoad, which create the
    // image views and labels written to below.
    view();
    m_deviceIcon->setImage(MPDeviceIconManager::sharedDeviceIconManager()->iconForDevice(m_device));
    m_modelName->setText(m_device ? basic_info_panel_detail::displayName(*m_device) : std::string());
    m_IPAddress->setText(m_device ? m_device->humanReadableAddressString().value_or("") : std::string());
    if (m_viewMode != 1) {
        // Done for the same device too, so an old subscription is ended before a new one is made.
        // The fresh subscription asks for both attributes again at once if the device has
        // addresses.
        if (m_statusObserver)
            m_statusObserver->unsubscribeDelegate(this);
        m_statusObserver = m_device ? m_manager->statusObserverWithDevice(m_device) : nullptr;
        if (m_statusObserver)
            m_statusObserver->subscribeDelegate(self, { kMPDeviceStatusInfoStatusKey, kMPDeviceStatusInfoAlertsKey });
        updateStatusInfo();
    }
}

// The order of the cases decides. A device that is neither available nor Wendra-available is red
// whatever its last known state. The general state counts only while the device has addresses and
// an observer, so a device that is only Wendra-available and has no addresses shows green even if
// its last state was an error.
void MPBasicInfoViewController::updateStatusInfo()
{
    if (!m_device || (!m_device->isAvailable() && !m_device->isWendraAvailable()))
        m_stateImageName = "icon-status-home-red";
    else if (!m_device->IPAddresses().empty() && m_statusObserver && m_statusObserver->generalState() == kMPDeviceGeneralStateWarning)
        m_stateImageName = "icon-status-home-yellow";
    else if (!m_device->IPAddresses().empty() && m_statusObserver && m_statusObserver->generalState() == kMPDeviceGeneralStateError)
        m_stateImageName = "icon-status-home-red";
    else
        m_stateImageName = "icon-status-home-green";
    // There is no image view before loadView; the chosen name is kept in m_stateImageName in
    // either case.
    if (m_state)
        m_state->setImage(platform::Image::named(m_stateImageName));
}

void MPBasicInfoViewController::deviceStateDidChange(MPDevice& device)
{
    // Compared by identity, so a notification about any device other than the one on show changes
    // nothing.
    if (&device != m_device.get())
        return;
    const auto name = basic_info_panel_detail::displayName(device);
    if (m_modelName && name != m_modelName->text())
        m_modelName->setText(name);
    if (m_viewMode != 1)
        updateStatusInfo();
}

// An icon can arrive after updateWithDevice has already set an image, so it is asked for again
// here. News for other devices, or before the view exists, is ignored.
void MPBasicInfoViewController::deviceIconManagerDidObtainIconForDevice(MPDeviceIconManager& manager, const std::shared_ptr<MPDevice>& device)
{
    if (device && device == m_device && m_deviceIcon)
        m_deviceIcon->setImage(manager.iconForDevice(device));
}

void MPBasicInfoViewController::statusObserverDidChangeAttribute(MPStatusObserver&, const std::string&)
{
    // Which attribute changed does not matter, since the image is worked out anew from the
    // observer's general state.
    updateStatusInfo();
}
