/*
 * Presents an index-based alert by building an AlertController from its stored texts, buttons and
 * style. show() makes one action per button, each calling clicked() with its index, and presents
 * the controller over the key window's top view controller. Taps and dismissals from code both end
 * in clicked(), which tells the delegate and drops the reference that shown() held.
 */
#include "platform/ui/AlertView.h"

#include <set>

#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/Window.h"

namespace platform {

PLATFORM_DEFINE_CLASS(AlertView);

namespace {
// Alerts on screen stay alive until dismissed, whoever holds them.
std::set<std::shared_ptr<AlertView>>& shown()
{
    static std::set<std::shared_ptr<AlertView>> set;
    return set;
}
} // namespace

AlertView::AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
    std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : m_title(std::move(title))
    , m_message(std::move(message))
    , m_delegate(std::move(delegate))
{
    // The cancel button comes first and takes index 0. "No" with others "A" and "B" gives 0, 1 and
    // 2; an empty cancel title leaves the cancel index at -1 and the others start at 0.
    if (!cancelButtonTitle.empty())
        m_cancelIndex = addButtonWithTitle(cancelButtonTitle);
    for (auto& t : otherButtonTitles)
        addButtonWithTitle(t);
}

int AlertView::addButtonWithTitle(const std::string& title)
{
    m_buttons.push_back(title);
    return static_cast<int>(m_buttons.size()) - 1;
}

std::string AlertView::buttonTitleAtIndex(int index) const
{
    return index >= 0 && index < numberOfButtons() ? m_buttons[index] : std::string {};
}

// The lowest index that is not the cancel button, or -1 if there is none.
int AlertView::firstOtherButtonIndex() const
{
    for (int i = 0; i < numberOfButtons(); ++i)
        if (i != m_cancelIndex)
            return i;
    return -1;
}

TextField* AlertView::textFieldAtIndex(int index) const
{
    return index >= 0 && index < static_cast<int>(m_fields.size()) ? m_fields[index].get() : nullptr;
}

void AlertView::show()
{
    if (m_visible)
        return;
    // Needs the alert to be owned by a shared_ptr already.
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    m_controller = AlertController::make(m_title, m_message, AlertControllerStyle::Alert);
    m_fields.clear();
    if (m_style == AlertViewStyle::PlainTextInput || m_style == AlertViewStyle::LoginAndPasswordInput)
        m_controller->addTextField([](TextField& f) { f.setPlaceholder(""); });
    if (m_style == AlertViewStyle::SecureTextInput || m_style == AlertViewStyle::LoginAndPasswordInput)
        m_controller->addTextField([](TextField& f) { f.setSecureTextEntry(true); });
    // With both fields, index 0 is the plain one and index 1 the secure one.
    m_fields = m_controller->textFields();
    // The alert owns the controller, which owns these actions, so a strong capture would form a
    // cycle.
    std::weak_ptr<AlertView> weak = self;
    for (int i = 0; i < numberOfButtons(); ++i) {
        auto style = i == m_cancelIndex ? AlertActionStyle::Cancel : AlertActionStyle::Default;
        m_controller->addAction(AlertAction::make(m_buttons[i], style, [weak, i](AlertAction&) {
            if (auto a = weak.lock())
                a->clicked(i, true);
        }));
    }
    // The fields exist by now, so the delegate can look at them before it answers.
    if (auto d = delegate(); d && firstOtherButtonIndex() >= 0 && m_style != AlertViewStyle::Default)
        if (!d->shouldEnableFirstOtherButton(*this))
            for (auto& a : m_controller->actions())
                if (a->title() == m_buttons[firstOtherButtonIndex()])
                    a->setEnabled(false);
    auto window = ApplicationWindows::shared().keyWindow();
    ViewController* top = window ? window->topViewController() : nullptr;
    // With nothing to present over, the alert stays invisible and the delegate hears nothing about
    // presentation.
    if (!top)
        return;
    shown().insert(self);
    m_visible = true;
    if (auto d = delegate())
        d->willPresentAlertView(*this);
    top->presentViewController(m_controller, true, [weak] {
        if (auto a = weak.lock())
            if (auto d = a->delegate())
                d->didPresentAlertView(*a);
    });
}

void AlertView::clicked(int index, bool fromUser)
{
    // Keeps the alert alive to the end of this method, since the erase below may drop the last
    // other reference. Holding d likewise gives all the calls to one delegate.
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    auto d = delegate();
    if (fromUser && d)
        d->clickedButtonAtIndex(*this, index);
    if (d)
        d->willDismissWithButtonIndex(*this, index);
    // Cleared first, so isVisible() is already false inside didDismissWithButtonIndex().
    m_visible = false;
    if (d)
        d->didDismissWithButtonIndex(*this, index);
    shown().erase(self);
}

void AlertView::dismissWithClickedButtonIndex(int index, bool animated)
{
    if (!m_visible || !m_controller)
        return;
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    // Passing false skips clickedButtonAtIndex(), which is kept for real taps; the two dismissal
    // calls still arrive. The index is handed on unchecked.
    m_controller->dismissViewController(animated, [self, index] { self->clicked(index, false); });
}

} // namespace platform
