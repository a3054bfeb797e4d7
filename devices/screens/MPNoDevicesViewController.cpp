/*
 * Shows three centred texts above a search button and chooses the texts in update(), which reads
 * the Wi-Fi reachability and the manager's current device afresh on each call. Build the panel
 * with create(): it sets the manager that update() reads and registers for the reachability
 * notices that call update(). Each appearance disables the button and starts a one-shot timer
 * whose firing enables it again, and a disappearance stops that timer. The timer and the button
 * actions hold the panel weakly, so none of them keeps it alive.
 */
#include "devices/screens/MPNoDevicesViewController.h"

#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/LayoutConstraint.h"
#include "ui/MPCellTheme.h"
#include "ui/UIColor+KELColors.h"

PLATFORM_DEFINE_CLASS(MPNoDevicesViewController);

namespace no_devices_panel_detail {

std::string localized(const char* key)
{
    return platform::Bundle::mainBundle()->localizedString(key, key);
}

// The first "%@" of a localised format replaced by `argument`.
std::string formatted(std::string format, const std::string& argument)
{
    // A format without the placeholder comes back unchanged. For "On your %@" and "iPad" the
    // search gives 8, so characters 8 and 9 are replaced and the result is "On your iPad".
    if (auto at = format.find("%@"); at != std::string::npos)
        format.replace(at, 2, argument);
    return format;
}

constexpr double kMargin = 15;
constexpr double kSearchButtonHeight = 44;

} // namespace no_devices_panel_detail

std::shared_ptr<MPNoDevicesViewController> MPNoDevicesViewController::create(std::shared_ptr<MPDevicesManager> manager)
{
    auto panel = std::make_shared<MPNoDevicesViewController>();
    panel->m_manager = manager ? std::move(manager) : MPDevicesManager::defaultManager();
    // Registering needs a shared pointer to the panel, which does not exist yet while the
    // constructor runs, so it is done here.
    MPReachability::sharedReachabilityForLocalWiFiConnection()->addDelegate(panel);
    return panel;
}

MPNoDevicesViewController::MPNoDevicesViewController()
{
    setNibName("NoDevicesViewController");
}

MPNoDevicesViewController::~MPNoDevicesViewController()
{
    // Removal goes by raw pointer, because a destructor can no longer get a shared pointer to its
    // own object.
    MPReachability::sharedReachabilityForLocalWiFiConnection()->removeDelegate(this);
    if (m_searchTimer)
        m_searchTimer->invalidate();
}

void MPNoDevicesViewController::loadView()
{
    using namespace no_devices_panel_detail;
    auto root = platform::makeView<platform::View>();
    root->setBackgroundColor(platform::Color::whiteColor());
    m_titleLabel = platform::makeView<platform::Label>();
    m_titleLabel->setFont(MPCellTheme::regularCustomFontWithSize(17));
    m_messageLabel = platform::makeView<platform::Label>();
    m_messageLabel->setFont(MPCellTheme::lightCustomFontWithSize(14));
    m_linkLabel = platform::makeView<MPLinkLabel>();
    m_linkLabel->setFont(MPCellTheme::lightCustomFontWithSize(14));
    // The element type is spelled out because the link label's pointer type differs from the other
    // two, and a plain braced list could not deduce a common one.
    for (const auto& label : std::initializer_list<std::shared_ptr<platform::Label>> { m_titleLabel, m_messageLabel, m_linkLabel }) {
        label->setNumberOfLines(0);
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(label);
    }
    m_searchButton = platform::makeView<platform::Button>(platform::ButtonType::Custom);
    m_searchButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_searchLabel = platform::makeView<platform::Label>();
    m_searchLabel->setTextAlignment(platform::TextAlignment::Center);
    m_searchLabel->setFont(MPCellTheme::regularCustomFontWithSize(17));
    m_searchLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The caption is a sibling added above the button and overlaps it, so it must let touches
    // through to the button.
    m_searchLabel->setUserInteractionEnabled(false);
    root->addSubview(m_searchButton);
    root->addSubview(m_searchLabel);
    const std::map<std::string, platform::ViewRef> views { { "title", m_titleLabel }, { "message", m_messageLabel }, { "link", m_linkLabel },
        { "button", m_searchButton }, { "caption", m_searchLabel } };
    const std::map<std::string, double> metrics { { "margin", kMargin }, { "buttonHeight", kSearchButtonHeight } };
    // The last format runs from top to bottom, and its flexible gap before the button takes up the
    // spare height. In a view 300 high the button spans 241 (300 - 15 - 44) to 285.
    for (const char* format : { "H:|-margin-[title]-margin-|", "H:|-margin-[message]-margin-|", "H:|-margin-[link]-margin-|",
             "H:|-margin-[button]-margin-|", "H:|-margin-[caption]-margin-|",
             "V:|-margin-[title]-8-[message]-8-[link]-(>=8)-[button(buttonHeight)]-margin-|" })
        root->addConstraints(platform::LayoutConstraint::withVisualFormat(format, 0, metrics, views));
    using platform::LayoutAttribute;
    using platform::LayoutRelation;
    // The caption has only a horizontal format above, so this is what fixes its vertical place.
    root->addConstraint(platform::LayoutConstraint::make(m_searchLabel, LayoutAttribute::CenterY, LayoutRelation::Equal, m_searchButton, LayoutAttribute::CenterY));
    setView(root);
}

void MPNoDevicesViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    setupLinkLabel();
    m_searchLabel->setText(no_devices_panel_detail::localized("cSearchForPrinter"));
    std::weak_ptr<MPNoDevicesViewController> weak = std::static_pointer_cast<MPNoDevicesViewController>(shared_from_this());
    // The toolkit's controls have no observable "highlighted" key: every
    // touch phase that can change it reports here instead.
    m_searchButton->addAction([weak](platform::Control&) { if (auto s = weak.lock()) s->searchButtonStateDidChange(); },
        platform::ControlEventTouchDown | platform::ControlEventTouchDragEnter | platform::ControlEventTouchDragExit
            | platform::ControlEventTouchUpInside | platform::ControlEventTouchUpOutside | platform::ControlEventTouchCancel);
    // The action is looked up at the tap, so setSearchAction() may be called after the view has
    // loaded. Without an action the tap does nothing.
    m_searchButton->addAction([weak](platform::Control&) {
        if (auto s = weak.lock(); s && s->m_searchAction)
            s->m_searchAction();
    }, platform::ControlEventTouchUpInside);
    m_linkLabel->setDelegate(std::static_pointer_cast<IMPLinkLabelDelegate>(weak.lock()));
}

void MPNoDevicesViewController::setupLinkLabel()
{
    // The parsed address is dereferenced at once, so kInformationPageURL must remain parsable. The
    // label hands the address back to linkLabel() when the link is followed.
    m_linkLabel->setupLinkLabelWithTaggedString(no_devices_panel_detail::localized("cForMoreInformationSeeA_Message"),
        { *platform::URL::parse(kInformationPageURL) });
}

void MPNoDevicesViewController::viewWillAppear(bool animated)
{
    platform::ViewController::viewWillAppear(animated);
    m_searchButton->setEnabled(false);
    // Enabling or disabling is not a touch event, so the actions set in viewDidLoad() do not
    // report it and the caption's colour is refreshed by hand.
    searchButtonStateDidChange();
    // A timer left from an earlier appearance would enable the button too early for this one.
    if (m_searchTimer)
        m_searchTimer->invalidate();
    std::weak_ptr<MPNoDevicesViewController> weak = std::static_pointer_cast<MPNoDevicesViewController>(shared_from_this());
    m_searchTimer = platform::Timer::create(kSearchDelay, false, [weak](platform::Timer&) {
        if (auto panel = weak.lock())
            panel->didFinishToAutoSearch();
    });
    // In the common modes the timer also fires while the run loop is tracking touches, not only in
    // the default mode.
    platform::RunLoop::current()->addTimer(m_searchTimer, platform::kRunLoopCommonModes);
    update();
}

void MPNoDevicesViewController::didFinishToAutoSearch()
{
    m_searchButton->setEnabled(true);
    searchButtonStateDidChange();
}

void MPNoDevicesViewController::viewWillDisappear(bool animated)
{
    // Stops the wait, so the button is not enabled on a panel that has left the screen.
    if (m_searchTimer)
        m_searchTimer->invalidate();
    platform::ViewController::viewWillDisappear(animated);
}

void MPNoDevicesViewController::searchButtonStateDidChange()
{
    m_searchLabel->setTextColor(UIColor_KELColors::controlBlueColorForState(m_searchButton->state()));
}

// The Wi-Fi test comes first, so off Wi-Fi the panel asks for Wi-Fi even when there is a current
// device. The link shows only on Wi-Fi without a current device.
void MPNoDevicesViewController::update()
{
    using namespace no_devices_panel_detail;
    // A notice can arrive before the panel is shown, and the labels are null until view() has
    // loaded them.
    if (!isViewLoaded())
        view();
    const bool onWiFi = MPReachability::sharedReachabilityForLocalWiFiConnection()->isReachableViaWiFi();
    if (!onWiFi) {
        m_titleLabel->setText(localized("cUnableToSearchForPrinters"));
        m_messageLabel->setText(formatted(localized("cTurnOnWiFiOnYour%@_Message"), platform::Device::currentDevice()->localizedModel()));
        m_linkLabel->setHidden(true);
    } else if (m_manager->currentDevice()) {
        m_titleLabel->setText(localized("cPrinterIsNotAvailable"));
        m_messageLabel->setText(localized("cMakeSureThzAdadeerIs_Message"));
        m_linkLabel->setHidden(true);
    } else {
        m_titleLabel->setText(localized("cNoPrinterFound"));
        m_messageLabel->setText(localized("cMakeSureThzAdadeerIs_Message74"));
        m_linkLabel->setHidden(false);
    }
    view()->layoutIfNeeded();
}

void MPNoDevicesViewController::viewDidLayoutSubviews()
{
    // A wrapping label needs a width to work out its height in lines. In a view 320 wide the
    // margins leave 320 - 2 * 15 = 290.
    for (const auto& label : std::initializer_list<std::shared_ptr<platform::Label>> { m_titleLabel, m_messageLabel, m_linkLabel })
        label->setPreferredMaxLayoutWidth(label->frame().size.width);
}

void MPNoDevicesViewController::linkLabel(MPLinkLabel&, const platform::URL& url)
{
    platform::Application::sharedApplication()->openURL(url.absoluteString());
}
