/*
 * Builds the panel of an alert or action sheet from a title, a message, text fields and actions,
 * and runs the chosen action. Setters store their data and, once the view is loaded, call build(),
 * which throws the old panel away and lays out a new one from top to bottom. The root view is an
 * AlertContainer, which positions the panel whenever it is laid out. A tap goes through choose(),
 * which dismisses the controller and runs the action when the dismissal completes.
 */
#include "platform/ui/AlertController.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace platform {

PLATFORM_DEFINE_CLASS(AlertAction);
PLATFORM_DEFINE_CLASS(AlertController);

namespace {
constexpr double kAlertWidth = 270;
constexpr double kButtonHeight = 44;
const Color kPanel = Color(0.97, 0.97, 0.97, 1);
const Color kLine = Color::fromRGB255(219, 219, 223);
const Color kDestructive = Color::fromRGB255(255, 59, 48);

// Re-centres the panel when the screen turns.
class AlertContainer : public View {
public:
    using View::View;
    // Weak, since the view tree and the controller own the panel; build() points it at the newest
    // one.
    std::weak_ptr<View> panel;
    bool sheet { false };
    void layoutSubviews() override
    {
        auto p = panel.lock();
        // Nothing to place before the first build, or when the panel has been moved out of this
        // container.
        if (!p || p->superview() != this)
            return;
        Rect b = bounds();
        Size s = p->bounds().size;
        // A sheet is centred sideways and sits 8 above the bottom edge. In a container 375 wide
        // the panel is 359 wide, so x is 8.
        if (sheet)
            p->setFrame({ std::round((b.width() - s.width) / 2), b.height() - s.height - 8, s.width, s.height });
        else
            p->setFrame(rectFromCenter({ std::round(b.midX()), std::round(b.midY()) }, s));
    }
};
} // namespace

void AlertAction::setEnabled(bool e)
{
    m_enabled = e;
    // build() installs onChange to pass the new state on to the action's current button.
    if (onChange)
        onChange();
}

AlertController::AlertController(std::string title, std::string message, AlertControllerStyle style)
    : m_message(std::move(message))
    , m_style(style)
{
    ViewController::setTitle(title);
    // Only a sheet on a pad becomes a popover. build() and loadView() read this presentation style
    // back to choose width, backdrop and placement.
    bool sheetOnPad = style == AlertControllerStyle::ActionSheet && isPadIdiom();
    setModalPresentationStyle(sheetOnPad ? ModalPresentationStyle::Popover : ModalPresentationStyle::OverFullScreen);
    setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
}

void AlertController::setMessage(std::string m)
{
    m_message = std::move(m);
    // Before loading, storing the text is enough, because loadView() builds from it.
    if (isViewLoaded())
        build();
}

void AlertController::addAction(const AlertActionRef& action)
{
    if (!action)
        return;
    // One cancel action at most; the platform refuses a second.
    if (action->style() == AlertActionStyle::Cancel
        && std::any_of(m_actions.begin(), m_actions.end(), [](auto& a) { return a->style() == AlertActionStyle::Cancel; }))
        return;
    m_actions.push_back(action);
    if (isViewLoaded())
        build();
}

void AlertController::addTextField(const std::function<void(TextField&)>& configure)
{
    if (m_style != AlertControllerStyle::Alert)
        return;
    auto field = makeView<TextField>(Rect { 0, 0, kAlertWidth - 32, 25 });
    field->setBorderStyle(TextBorderStyle::Line);
    field->setFont(Font::systemFont(13));
    field->setBackgroundColor(Color::whiteColor());
    // Runs after the defaults above, so the caller can override them, and before the field joins a
    // panel.
    if (configure)
        configure(*field);
    m_textFields.push_back(field);
    if (isViewLoaded())
        build();
}

// Looks through the buttons of the latest build; null if the action has none. A rebuild makes new
// views, so an earlier result goes out of date.
std::shared_ptr<View> AlertController::buttonForAction(const AlertAction* action) const
{
    for (auto& [a, v] : m_buttons)
        if (a == action)
            return v;
    return nullptr;
}

// Only the first choice of an enabled action counts: m_chosen then blocks further taps, such as a
// second one during the dismissal.
void AlertController::choose(const AlertActionRef& action)
{
    if (m_chosen || !action || !action->isEnabled())
        return;
    m_chosen = true;
    // Holds the controller until the completion has run, even if the presenter lets go of it
    // first.
    auto keep = selfRef();
    dismissViewController(true, [action, keep] { action->run(); });
}

void AlertController::loadView()
{
    auto container = makeView<AlertContainer>(Screen::main().bounds());
    container->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // Everything but a popover dims the screen behind it.
    if (modalPresentationStyle() != ModalPresentationStyle::Popover)
        container->setBackgroundColor(Color(0, 0, 0, 0.4));
    // Must come before build(), which fetches view() and casts it to AlertContainer.
    setView(container);
    build();
}

void AlertController::viewDidAppear(bool)
{
    if (!m_textFields.empty())
        m_textFields.front()->becomeFirstResponder();
}

void AlertController::build()
{
    ViewRef root = view();
    auto* container = static_cast<AlertContainer*>(root.get());
    if (m_panel)
        m_panel->removeFromSuperview();
    m_buttons.clear();
    const bool sheet = m_style == AlertControllerStyle::ActionSheet;
    const bool popover = modalPresentationStyle() == ModalPresentationStyle::Popover;
    // Sheets keep 8 free on each side up to a width of 400: a root 375 wide gives 359, one 500
    // wide gives 400.
    const double width = sheet ? (popover ? 300 : std::min(root->bounds().width() - 16, 400.0)) : kAlertWidth;
    auto panel = makeView<View>(Rect { 0, 0, width, 0 });
    panel->setBackgroundColor(kPanel);
    panel->setCornerRadius(sheet ? 13 : 12);
    panel->setClipsToBounds(true);

    // y is the running top edge of the next item. With no title or message it starts at 0, so a
    // panel of buttons alone has no gap above them.
    double y = title().empty() && m_message.empty() ? 0 : 19;
    auto addText = [&](const std::string& text, const Font& font, const Color& color) {
        if (text.empty())
            return;
        auto label = makeView<Label>();
        label->setText(text);
        label->setFont(font);
        label->setTextColor(color);
        label->setNumberOfLines(0);
        label->setTextAlignment(TextAlignment::Center);
        // Height depends on how the text wraps within the panel less 16 on each side, 238 for an
        // alert 270 wide.
        Size s = label->sizeThatFits({ width - 32, 0 });
        label->setFrame({ 16, y, width - 32, s.height });
        panel->addSubview(label);
        y += s.height + 4;
    };
    addText(title(), sheet ? Font::boldSystemFont(13) : Font::boldSystemFont(17), sheet ? Color::white(0.45) : Color::black());
    addText(m_message, Font::systemFont(13), sheet ? Color::white(0.45) : Color::black());
    for (auto& field : m_textFields) {
        y += 8;
        field->setFrame({ 16, y, width - 32, 25 });
        // The same field objects go into each new panel, so what the user typed outlives a
        // rebuild.
        panel->addSubview(field);
        y += 25;
    }
    if (y > 0)
        y += 15;

    // Buttons: two side by side in an alert, otherwise stacked with cancel last.
    std::vector<AlertActionRef> ordered = m_actions;
    // Stable, so the other actions keep the order in which they were added.
    std::stable_partition(ordered.begin(), ordered.end(), [](auto& a) { return a->style() != AlertActionStyle::Cancel; });
    bool sideBySide = !sheet && ordered.size() == 2 && m_textFields.size() <= 2;
    // In a pair the cancel action goes on the left, so the partition's cancel-last order is
    // reversed.
    if (sideBySide && ordered[1]->style() == AlertActionStyle::Cancel)
        std::swap(ordered[0], ordered[1]);
    // The controller owns the panel, which owns the buttons; a strong reference in their closures
    // would close a cycle.
    std::weak_ptr<ViewController> weak = selfRef();
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const AlertActionRef& action = ordered[i];
        auto button = Button::withType(ButtonType::System);
        button->setTitle(action->title(), ControlStateNormal);
        bool bold = action->style() == AlertActionStyle::Cancel || action == m_preferred;
        button->titleLabel().setFont(bold ? Font::boldSystemFont(17) : Font::systemFont(17));
        if (action->style() == AlertActionStyle::Destructive)
            button->setTitleColor(kDestructive, ControlStateNormal);
        button->setEnabled(action->isEnabled());
        std::weak_ptr<AlertAction> weakAction = action;
        std::weak_ptr<Button> weakButton = button;
        // Both captures are weak. The button's tap closure holds the action, so an action holding
        // its button would keep both alive. Each build overwrites onChange, which moves it to the
        // new button.
        action->onChange = [weakAction, weakButton] {
            if (auto a = weakAction.lock())
                if (auto b = weakButton.lock())
                    b->setEnabled(a->isEnabled());
        };
        button->addAction([weak, action](Control&) {
            if (auto self = std::static_pointer_cast<AlertController>(weak.lock()))
                self->choose(action);
        },
            ControlEventTouchUpInside);
        // In a pair 270 wide the frames start at x 0 and 135, each 135 wide.
        Rect frame = sideBySide ? Rect { i * width / 2, y, width / 2, kButtonHeight } : Rect { 0, y, width, kButtonHeight };
        button->setFrame(frame);
        auto line = makeView<View>(Rect { frame.x(), frame.y(), frame.width(), 0.5 });
        line->setBackgroundColor(kLine);
        panel->addSubview(line);
        if (sideBySide && i == 1) {
            auto divider = makeView<View>(Rect { frame.x(), frame.y(), 0.5, kButtonHeight });
            divider->setBackgroundColor(kLine);
            panel->addSubview(divider);
        }
        panel->addSubview(button);
        m_buttons.emplace_back(action.get(), button);
        // A pair shares one row, so y advances once, after its second button; stacked buttons
        // advance it each time.
        if (!sideBySide || i == 1)
            y += kButtonHeight;
    }
    // The height is known only now; 44 is the least, reached when there is nothing to show.
    panel->setFrame({ 0, 0, width, std::max(y, 44.0) });
    m_panel = panel;
    // A popover is sized by its content: the panel fills the root and stretches with it.
    // container->panel is not set on this path, so the container does not place the panel itself.
    if (popover) {
        setPreferredContentSize(panel->bounds().size);
        panel->setCornerRadius(0);
        panel->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        root->setFrame(panel->bounds());
        root->addSubview(panel);
        return;
    }
    container->panel = panel;
    container->sheet = sheet;
    root->addSubview(panel);
    // The panel still sits at the origin; the layout pass moves it into place.
    root->setNeedsLayout();
}

} // namespace platform
