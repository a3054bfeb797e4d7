/*
 * Shows one printer alert and reports what the user does to a weakly held delegate. loadView
 * builds the views without data, viewDidLoad fills them from the alert and the offered actions,
 * and layoutParts stacks them by frame, first at load and again after layout passes. setupButtons
 * sorts the offered {type, index} entries into three fixed button slots and stores the alert's
 * action index as the button's tag, which tapButton hands back to the delegate. The offered
 * actions are read once, during loading, so a later setActions changes nothing on the screen.
 */
#include "supplies/notifications/MPNotificationDetailsViewController.h"

#include <algorithm>
#include <cmath>

#include "app/analytics/MPGANEnvironment.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "tova/resources/MPTOVAAlertDetails.h"
#include "tova/resources/MPTOVAMarkerColor.h"
#include "tova/resources/MPTOVAUserAction.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPNotificationDetailsViewController);

namespace notification_details_detail {

// Entries of this type go to the first button; setupButtons sorts the remaining types into the
// second and third.
constexpr int kCustomActionType = 7;
constexpr double kMargin = 20;
constexpr double kIconSize = 32;
constexpr double kButtonHeight = 44;
constexpr double kSpace = 8;
constexpr double kCartridgeSize = 40;
// The area's and the buttons' artwork has rounded corners of this radius:
// they stay whole however wide or tall the picture is drawn.
constexpr double kArtworkCorner = 8;

// A picture that cannot be found is passed on as null instead of being asked for a resizable copy.
std::shared_ptr<platform::Image> stretched(const std::string& name)
{
    auto image = platform::Image::named(name);
    constexpr platform::EdgeInsets caps { kArtworkCorner, kArtworkCorner, kArtworkCorner, kArtworkCorner };
    return image ? image->resizable(caps, platform::ImageResizingMode::Stretch) : nullptr;
}

// The height limit of 10000 leaves the text free to wrap at the given width. Rounding up, say from
// 40.3 to 41, keeps the last line from being cut.
double fittingHeight(const platform::Label& label, double width)
{
    return std::ceil(label.sizeThatFits({ width, 10000 }).height);
}

// The image name of the last marker colour in an alert's details.
std::optional<std::string> lastMarkerImageName(const IMPDeviceAlertInfo& alert)
{
    // A later colour overwrites an earlier one, so Black followed by Cyan yields Cyan's image
    // name. Details that are no dictionary, or hold no array under the key, leave the result
    // empty.
    std::optional<std::string> name;
    const platform::Value& details = alert.details();
    if (const auto* colours = details.isDictionary() ? details[kMPTOVAAlertDetailsMarkerColor].asArray() : nullptr)
        for (const auto& item : *colours)
            if (auto colour = item.as<MPTOVAMarkerColor>())
                name = colour->imageName();
    return name;
}

} // namespace notification_details_detail

// The cast yields null for a null record as well as for one that is no alert, so both end in a
// null result and not in a controller without an alert.
std::shared_ptr<MPNotificationDetailsViewController> MPNotificationDetailsViewController::initWithAlertInfo(
    const std::shared_ptr<MPDeviceStateInfo>& info)
{
    auto alert = std::dynamic_pointer_cast<IMPDeviceAlertInfo>(info);
    return alert ? std::make_shared<MPNotificationDetailsViewController>(std::move(alert)) : nullptr;
}

// The alert must not be null: viewDidLoad and the title lookup dereference it without a check.
MPNotificationDetailsViewController::MPNotificationDetailsViewController(std::shared_ptr<IMPDeviceAlertInfo> alert)
    : m_alert(std::move(alert))
{
    setTitle(platform::localized("cNotification"));
}

std::vector<std::optional<std::string>> MPNotificationDetailsViewController::cartridgeImageNames() const
{
    std::vector<std::optional<std::string>> names { notification_details_detail::lastMarkerImageName(*m_alert) };
    // A null member still adds an empty entry, so the result has one entry more than the group has
    // members and positions match the group's order.
    for (const auto& member : m_alert->consolidated())
        names.push_back(member ? notification_details_detail::lastMarkerImageName(*member) : std::nullopt);
    return names;
}

// Creates the view tree only. The 320 by 480 frame is a starting size; layoutParts works from
// whatever bounds the view has when it runs.
void MPNotificationDetailsViewController::loadView()
{
    namespace detail = notification_details_detail;
    auto root = platform::makeView<platform::View>(platform::Rect { 0, 0, 320, 480 });
    root->setBackgroundColor(platform::Color::whiteColor());
    m_background = platform::makeView<platform::ImageView>();
    m_background->setImage(detail::stretched("notification-area"));
    m_severity = platform::makeView<platform::ImageView>();
    m_title = platform::makeView<platform::Label>();
    // Zero sets no limit on the number of lines, so a long title wraps and fittingHeight measures
    // its full height.
    m_title->setNumberOfLines(0);
    m_title->setFont(platform::Font::boldSystemFont(17));
    m_description = platform::makeView<platform::Label>();
    m_description->setNumberOfLines(0);
    m_cartridgesTitle = platform::makeView<platform::Label>();
    // The card is added first so that the picture, title and message lie on top of it.
    for (const auto& part : { platform::ViewRef(m_background), platform::ViewRef(m_severity), platform::ViewRef(m_title),
             platform::ViewRef(m_description), platform::ViewRef(m_cartridgesTitle) })
        root->addSubview(part);

    // The controller owns the buttons and they keep these handlers, so a strong pointer in a
    // handler would form a cycle and nothing would be freed. weak_from_this yields a usable
    // pointer only if a shared_ptr already owns the controller.
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    for (auto& button : m_buttons) {
        button = platform::Button::withType(platform::ButtonType::Custom);
        button->setBackgroundImage(detail::stretched("notification-button"), platform::ControlStateNormal);
        button->setTitleColor(platform::Color::whiteColor(), platform::ControlStateNormal);
        button->setExclusiveTouch(true);
        // Stays hidden until setupButtons finds a titled action for the slot.
        button->setHidden(true);
        // The handler reads the tag at the moment of the tap, so it can be attached here, before
        // setupButtons has given the button its action index.
        button->addAction(
            [weakSelf](platform::Control& sender) {
                if (auto self = std::static_pointer_cast<MPNotificationDetailsViewController>(weakSelf.lock()))
                    self->tapButton(sender.tag());
            },
            platform::ControlEventTouchUpInside, "tapButton:");
        root->addSubview(button);
    }
    m_moreHelp = platform::Button::withType(platform::ButtonType::System);
    m_moreHelp->addAction(
        [weakSelf](platform::Control&) {
            if (auto self = std::static_pointer_cast<MPNotificationDetailsViewController>(weakSelf.lock()))
                self->tapMoreHelp();
        },
        platform::ControlEventTouchUpInside, "tapMoreHelp:");
    root->addSubview(m_moreHelp);
    setView(root);
}

// Cartridge cells and button visibility have to be settled before the closing layoutParts call,
// because it reserves room according to both.
void MPNotificationDetailsViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(
        platform::localized("cClose"), platform::BarButtonItemStyle::Plain, [weakSelf](platform::BarButtonItem&) {
            if (auto self = std::static_pointer_cast<MPNotificationDetailsViewController>(weakSelf.lock()))
                self->dismiss();
        }));

    m_title->setText(m_alert->humanReadableName());
    m_description->setText(m_alert->humanReadableDetails().value_or(""));
    m_severity->setImage(platform::Image::named(m_alert->severityIconName()));

    // A group whose alerts name no marker colour (a paper mismatch) has no
    // cartridges to show.
    const auto cartridges = m_alert->consolidatedGroup() != 0 ? cartridgeImageNames() : std::vector<std::optional<std::string>> {};
    // One named picture is enough to show the row, and then the entries without a name get a cell
    // too. Cyan, Yellow and none make three cells, the last without a picture; none and none make
    // no cells.
    if (std::any_of(cartridges.begin(), cartridges.end(), [](const auto& name) { return name.has_value(); })) {
        m_cartridgesTitle->setText(platform::localized("cCartridges"));
        for (const auto& name : cartridges) {
            auto cell = platform::makeView<platform::ImageView>();
            cell->setContentMode(platform::ContentMode::ScaleAspectFit);
            if (name)
                cell->setImage(platform::Image::named(*name));
            view()->addSubview(cell);
            m_cartridges.push_back(cell);
        }
    }
    m_cartridgesTitle->setHidden(m_cartridges.empty());
    if (m_actions.count() > 0)
        setupButtons();
    m_moreHelp->setHidden(!m_alert->isOnlineHelpAvailable());
    m_moreHelp->setTitle(platform::localized("cGetMoreHelp"), platform::ControlStateNormal);
    // Gives the parts frames for the present bounds; viewDidLayoutSubviews replaces them once the
    // view has its final size.
    layoutParts();
}

void MPNotificationDetailsViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The themed back button, only when the screen was pushed onto a stack;
    // as the root of its own stack it themes that stack's bar (pushed onto
    // the notifications sheet, the sheet keeps its bar's look).
    UIViewController_UIAdditions::setupBackButtonItem(*this);
    if (auto* navigation = navigationController(); navigation && !navigation->viewControllers().empty()
        && navigation->viewControllers().front().get() == this)
        if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
            builder->setupNavigationBar(navigation->navigationBar());
    // Tracked on appearing and not on loading, so coming back to this screen counts as another
    // view.
    if (platform::UserDefaults::standardUserDefaults()->boolForKey("MPGANEnable"))
        MPGANEnvironment::environment().trackScreenView(std::string("/printer-status"));
}

// The alert's own actions win over the accepted answers in its details, and the two lists are not
// mixed: with a single own action, index 1 has no title even if the details hold a second answer.
std::optional<std::string> MPNotificationDetailsViewController::titleForActionIndex(long index) const
{
    // Keeps kNotFound out of the unsigned casts below, where -1 would turn into a huge position.
    if (index < 0)
        return std::nullopt;
    const platform::Value& actions = m_alert->actions();
    if (actions.isArray() && actions.count() > 0) {
        const auto* title = std::size_t(index) < actions.count() ? actions.at(std::size_t(index))["title"].asString() : nullptr;
        return title ? std::optional(platform::localized(*title)) : std::nullopt;
    }
    const platform::Value& details = m_alert->details();
    const auto* answers = details.isDictionary() ? details[kMPTOVAAlertDetailsUserAction].asArray() : nullptr;
    if (!answers || std::size_t(index) >= answers->size())
        return std::nullopt;
    auto action = (*answers)[std::size_t(index)].as<MPUserAction>();
    auto title = action ? action->title() : std::nullopt;
    return title && !title->empty() ? std::optional(platform::localized(*title)) : std::nullopt;
}

// Entries are handled in order and a later one for the same slot replaces title, tag and index: {
// 4, 1 } followed by { 5, 2 } leaves the second button with index 2.
void MPNotificationDetailsViewController::setupButtons()
{
    for (std::size_t i = 0; i < m_actions.count(); ++i) {
        const int type = int(m_actions.at(i)["type"].integerValue(0));
        // An entry without an index gets kNotFound, which has no title, so it is skipped below.
        const long index = long(m_actions.at(i)["index"].integerValue(kNotFound));
        // An entry that names no titled action of the alert (an index past
        // its lists, a power cycle) would be a blank button.
        const auto title = titleForActionIndex(index);
        if (!title)
            continue;
        std::size_t slot = 1;
        if (type == notification_details_detail::kCustomActionType) {
            slot = 0;
            m_actionButtonIndex = index;
        } else if (type == MPTOVAUserActionTypeCancel || type == MPTOVAUserActionTypeNo) {
            slot = 2;
            m_cancelButtonIndex = index;
        } else {
            m_confirmationButtonIndex = index;
        }
        auto& button = m_buttons[slot];
        // The tag has to be the position in the alert's list, not the entry's position in
        // m_actions, since the delegate receives it unchanged.
        button->setTag(int(index));
        button->setTitle(*title, platform::ControlStateNormal);
        button->setHidden(false);
    }
}

void MPNotificationDetailsViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    layoutParts();
}

// Works downwards with y as the next free edge. At a width of 320, inner is 280, titleX is 64 and
// titleWidth is 236. A one-line title takes the icon's 32, so the message starts at 64; if that is
// 40 high, the card ends at 124 and the next part starts at 132.
void MPNotificationDetailsViewController::layoutParts()
{
    namespace detail = notification_details_detail;
    // Asking for view() would load the view, so the test has to come first.
    if (!isViewLoaded())
        return;
    const double width = view()->bounds().size.width;
    // Clamped at zero so that a very narrow view gives no negative width.
    const double inner = std::max(0.0, width - 2 * detail::kMargin);
    const double titleX = detail::kMargin + detail::kIconSize + 12;
    const double titleWidth = std::max(0.0, width - titleX - detail::kMargin);
    m_severity->setFrame({ detail::kMargin, detail::kMargin, detail::kIconSize, detail::kIconSize });
    const double titleHeight = std::max(detail::kIconSize, detail::fittingHeight(*m_title, titleWidth));
    m_title->setFrame({ titleX, detail::kMargin, titleWidth, titleHeight });
    double y = detail::kMargin + titleHeight + 12;
    const double descriptionHeight = detail::fittingHeight(*m_description, inner);
    m_description->setFrame({ detail::kMargin, y, inner, descriptionHeight });
    y += descriptionHeight + detail::kMargin;
    // The card can be sized only now, when title and message have been measured.
    m_background->setFrame({ 0, 0, width, y });
    y += detail::kSpace;
    // The heading and row add 22 + 8 + 40 + 20 = 90, with cells at x 20, 68, 116 and so on.
    // Without cells y stays as it is, so the buttons move up.
    if (!m_cartridges.empty()) {
        m_cartridgesTitle->setFrame({ detail::kMargin, y, inner, 22 });
        y += 22 + detail::kSpace;
        double x = detail::kMargin;
        for (const auto& cell : m_cartridges) {
            cell->setFrame({ x, y, detail::kCartridgeSize, detail::kCartridgeSize });
            x += detail::kCartridgeSize + detail::kSpace;
        }
        y += detail::kCartridgeSize + detail::kMargin;
    }
    // Hidden slots are skipped without moving y, so the visible buttons close up, 52 from one top
    // to the next.
    for (const auto& button : m_buttons) {
        if (button->isHidden())
            continue;
        button->setFrame({ detail::kMargin, y, inner, detail::kButtonHeight });
        y += detail::kButtonHeight + detail::kSpace;
    }
    m_moreHelp->setFrame({ detail::kMargin, y + detail::kSpace, inner, detail::kButtonHeight });
}

// A screen also disappears when another one covers it; only leaving the parent is reported as a
// dismissal.
void MPNotificationDetailsViewController::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    // Back took the screen off its stack.
    if (isMovingFromParentViewController())
        if (auto delegate = m_delegate.lock())
            delegate->notificationDetailsControllerDidDismiss(*this);
}

void MPNotificationDetailsViewController::tapButton(long tag)
{
    if (auto delegate = m_delegate.lock())
        delegate->notificationDetailsControllerDidTapButtonAtIndex(*this, tag);
}

// An alert without a name asks for help with an empty string.
void MPNotificationDetailsViewController::tapMoreHelp()
{
    if (auto delegate = m_delegate.lock())
        delegate->notificationDetailsControllerMoreHelpItem(*this, m_alert->name().value_or(""));
}

// Only passes the wish on: the screen stays until the delegate takes it down.
void MPNotificationDetailsViewController::dismiss()
{
    if (auto delegate = m_delegate.lock())
        delegate->notificationDetailsControllerWantsToClose(*this);
}
