/*
 * Adapts a controller-style popover interface to the popover presentation of the content
 * controller. Both present calls go through one routine, which takes a callback that sets the
 * anchor, copies the stored settings onto the presentation and presents from the key window's top
 * controller. The visible flag ties the calls together: it is set just before presenting, cleared
 * by a dismissal from code or by the bridge after an outside tap, and decides whether a new size
 * is passed on at once.
 */
#include "platform/ui/PopoverController.h"

#include <iostream>

#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/Window.h"

namespace platform {

PLATFORM_DEFINE_CLASS(PopoverController);

// Turns the presentation's delegate calls into this controller's.
class PopoverController::Bridge : public PopoverPresentationControllerDelegate {
public:
    // A plain back pointer: the owner holds the bridge strongly and the presentation only weakly,
    // so the bridge normally goes away with its owner.
    PopoverController* owner { nullptr };
    bool shouldDismissPopover(PopoverPresentationController&) override
    {
        auto d = owner ? owner->delegate() : nullptr;
        return !d || d->popoverControllerShouldDismissPopover(*owner);
    }
    void didDismissPopover(PopoverPresentationController&) override
    {
        if (!owner)
            return;
        // Cleared before the delegate is told, so a delegate that presents again from this call
        // does not set off another dismissal.
        owner->m_visible = false;
        if (auto d = owner->delegate())
            d->popoverControllerDidDismissPopover(*owner);
    }
};

void PopoverController::present(const std::function<void(PopoverPresentationController&)>& anchor, unsigned arrows, bool animated)
{
    if (!m_content)
        return;
    auto window = ApplicationWindows::shared().keyWindow();
    ViewController* top = window ? window->topViewController() : nullptr;
    if (!top) {
        std::cerr << "A popover needs a key window with a root view controller\n";
        return;
    }
    if (m_visible)
        dismissPopover(false);
    m_content->setModalPresentationStyle(ModalPresentationStyle::Popover);
    if (!m_contentSize.isEmpty())
        m_content->setPreferredContentSize(m_contentSize);
    auto popover = m_content->popoverPresentationControllerRef();
    anchor(*popover);
    popover->setPermittedArrowDirections(arrows);
    popover->setPassthroughViews(m_passthrough);
    popover->setBackgroundViewFactory(m_backgroundFactory);
    // Made once and reused; m_bridge has to hold it because the presentation keeps only a weak
    // reference to its delegate.
    if (!m_bridge) {
        m_bridge = std::make_shared<Bridge>();
        m_bridge->owner = this;
    }
    popover->setDelegate(m_bridge);
    m_visible = true;
    top->presentViewController(m_content, animated);
    // The side is picked when the panel is built, so it can be read only after presenting.
    m_direction = popover->arrowDirection();
}

void PopoverController::setPopoverContentSize(Size size, bool animated)
{
    // Stored even while hidden, so the next present() applies it.
    m_contentSize = size;
    if (!m_visible || !m_content)
        return;
    if (animated)
        m_content->setPreferredContentSize(size);
    else
        View::performWithoutAnimation([&] { m_content->setPreferredContentSize(size); });
}

void PopoverController::presentFromRect(const Rect& rect, const std::shared_ptr<View>& view, unsigned arrows, bool animated)
{
    present([&](PopoverPresentationController& p) {
        p.setSourceView(view);
        p.setSourceRect(rect);
    },
        arrows, animated);
}

void PopoverController::presentFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, unsigned arrows, bool animated)
{
    present([&](PopoverPresentationController& p) { p.setBarButtonItem(item); }, arrows, animated);
}

void PopoverController::dismissPopover(bool animated, std::function<void()> completion)
{
    // With nothing shown the completion still runs, at once, so a caller can chain work on it
    // without checking visibility.
    if (!m_visible || !m_content) {
        if (completion)
            completion();
        return;
    }
    // The bridge clears this flag only when outsideTapped() reports a dismissal, so this path has
    // to clear it itself.
    m_visible = false;
    m_content->dismissViewController(animated, std::move(completion));
}

} // namespace platform
