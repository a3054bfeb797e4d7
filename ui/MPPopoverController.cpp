/*
 * Shows and closes a popover along one of two paths chosen by the system version: the content
 * presented through the root controller, or a platform popover controller kept by this object.
 * Either path registers the object as a modal activity before showing. Dismissal by code and
 * dismissal by the user both unregister it, but only the latter reaches the delegate. Visibility
 * is a flag on the first path, kept by completions and the toolkit's callback, and is asked of the
 * popover on the second.
 */
#include "ui/MPPopoverController.h"

#include "core/system/GBSystemVersion.h"
#include "ui/MPPopoverBackgroundView.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPPopoverController);

namespace mp_popover_controller_detail {

platform::PopoverPresentationController::BackgroundFactory backgroundFactory()
{
    return [] { return MPPopoverBackgroundViewImplementor::create(); };
}

void unregister(MPModalActivityTask* task)
{
    if (auto manager = MPModalActivityTaskManaging::defaultManager())
        manager->removeModalActivityTask(task);
}

} // namespace mp_popover_controller_detail

MPPopoverController::~MPPopoverController()
{
    // The task was registered as a raw pointer, so it must leave the manager before this object is
    // gone.
    mp_popover_controller_detail::unregister(this);
    if (m_presentation)
        m_presentation->setDelegate({});
    if (m_popover)
        m_popover->setDelegate({});
}

std::shared_ptr<MPPopoverController> MPPopoverController::create(platform::ViewControllerRef content)
{
    auto controller = std::make_shared<MPPopoverController>();
    controller->m_content = std::move(content);
    return controller;
}

// The version is compared as one integer, in which system 8 is 80000.
bool MPPopoverController::isSimplePopoverPresentationAvailable() { return GBSystemVersion::systemVersion() >= 80000; }

void MPPopoverController::presentPopoverFromRect(const platform::Rect& rect, const std::shared_ptr<platform::View>& view,
    unsigned arrowDirections, bool animated, std::function<void()> completion)
{
    // Without content nothing is registered and the completion is not called.
    if (!m_content)
        return;
    if (auto manager = MPModalActivityTaskManaging::defaultManager())
        manager->addModalActivityTask(this);
    if (isSimplePopoverPresentationAvailable()) {
        m_content->setModalPresentationStyle(platform::ModalPresentationStyle::Popover);
        m_presentation = m_content->popoverPresentationControllerRef();
        // Casts down to this class and then up to the delegate interface, since the two bases are
        // not related to each other. The object must already be owned by a shared_ptr.
        m_presentation->setDelegate(std::static_pointer_cast<platform::PopoverPresentationControllerDelegate>(
            std::static_pointer_cast<MPPopoverController>(shared_from_this())));
        m_presentation->setSourceView(view);
        m_presentation->setSourceRect(rect);
        m_presentation->setPermittedArrowDirections(arrowDirections);
        m_presentation->setBackgroundViewFactory(mp_popover_controller_detail::backgroundFactory());
        // A weak reference keeps the pending completion from prolonging this object's life; the
        // caller's completion runs even if the object has gone.
        auto weak = weakSelf();
        auto done = [weak, completion = std::move(completion)] {
            if (auto self = weak.lock())
                self->m_popoverVisible = true;
            if (completion)
                completion();
        };
        if (auto root = UIViewController_UIAdditions::mainToolbarController())
            root->showModalController(m_content, animated, std::move(done));
        return;
    }
    m_popover = std::make_shared<platform::PopoverController>(m_content);
    m_popover->setDelegate(std::static_pointer_cast<platform::PopoverControllerDelegate>(
        std::static_pointer_cast<MPPopoverController>(shared_from_this())));
    m_popover->setBackgroundViewFactory(mp_popover_controller_detail::backgroundFactory());
    m_popover->presentFromRect(rect, view, arrowDirections, animated);
    // On this path the completion runs as soon as the present call returns; it is not tied to the
    // animation.
    if (completion)
        completion();
}

void MPPopoverController::dismissPopoverAnimated(bool animated, std::function<void()> completion)
{
    mp_popover_controller_detail::unregister(this);
    if (isSimplePopoverPresentationAvailable()) {
        auto weak = weakSelf();
        auto done = [weak, completion = std::move(completion)] {
            // The flag drops only when the hide completes, so isPopoverVisible() stays true until
            // then.
            if (auto self = weak.lock())
                self->m_popoverVisible = false;
            if (completion)
                completion();
        };
        if (auto root = UIViewController_UIAdditions::mainToolbarController())
            root->hideModalViewControllerAnimated(animated, std::move(done));
        return;
    }
    if (m_popover)
        m_popover->dismissPopover(animated);
    if (completion)
        completion();
}

bool MPPopoverController::isPopoverVisible() const
{
    if (isSimplePopoverPresentationAvailable())
        return m_popoverVisible;
    return m_popover && m_popover->isPopoverVisible();
}

platform::Size MPPopoverController::popoverContentSize() const
{
    if (isSimplePopoverPresentationAvailable() || !m_popover)
        return { 0, 0 };
    return m_popover->popoverContentSize();
}

void MPPopoverController::setPopoverContentSize(platform::Size size, bool)
{
    // Both paths take the size through the content's preferred size; the animated argument is not
    // used.
    if (m_content)
        m_content->setPreferredContentSize(size);
}

void MPPopoverController::didDismissPopover(platform::PopoverPresentationController&)
{
    // Cleared before the delegate is told, so a delegate that asks isPopoverVisible() here gets
    // false.
    m_popoverVisible = false;
    onPopoverDismiss();
}

bool MPPopoverController::shouldDismissPopover()
{
    // With no delegate, or one that does not claim the method, dismissal is allowed.
    auto d = delegate();
    return d && d->implementsShouldDismissPopover() ? d->popoverControllerShouldDismissPopover(*this) : true;
}

void MPPopoverController::onPopoverDismiss()
{
    // Unregistering comes first: if the delegate presents again from its callback, the new
    // registration is not removed afterwards.
    mp_popover_controller_detail::unregister(this);
    if (auto d = delegate())
        d->popoverControllerDidDismissPopover(*this);
}
