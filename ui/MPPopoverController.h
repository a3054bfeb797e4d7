/*
 * Joins one content controller to the toolkit object that shows it, and answers three callback
 * interfaces: one toolkit delegate for each presentation path, and the modal activity task. The
 * two toolkit delegates ask and report the same things, so their calls end in one shared pair of
 * private methods, which consult the weakly held delegate. The modal activity calls go the other
 * way and close the popover from outside.
 */
#pragma once
// The one way screens show popovers: through the root controller with the
// popover presentation style on systems that have it (8 and later), else
// with the older popover controller. A popover is registered as a modal
// activity while it is up, so an incoming URL or file can close it.
// Main thread only.

#include <functional>
#include <memory>

#include "platform/ui/PopoverController.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/ViewController.h"
#include "ui/shell/MPModalActivityTask.h"

// Declared early because the delegate's methods take the controller by reference.
class MPPopoverController;

// Both optional.
class MPPopoverControllerDelegate {
public:
    virtual ~MPPopoverControllerDelegate() = default;
    virtual void popoverControllerDidDismissPopover(MPPopoverController&) { }
    // A delegate must return true here as well as override the method below, or its answer is not
    // asked for.
    [[nodiscard]] virtual bool implementsShouldDismissPopover() const { return false; }
    [[nodiscard]] virtual bool popoverControllerShouldDismissPopover(MPPopoverController&) { return true; }
};

// Present only on an instance owned by a shared_ptr, as create() returns: presenting hands out
// shared and weak references to the object itself.
class MPPopoverController : public platform::Object,
                            public platform::PopoverPresentationControllerDelegate,
                            public platform::PopoverControllerDelegate,
                            public MPModalActivityTask {
    PLATFORM_CLASS(MPPopoverController, platform::Object)
public:
    // Public because std::make_shared in create() has to reach it; an object made this way has no
    // content and presents nothing.
    MPPopoverController() = default;
    ~MPPopoverController() override;
    // initWithContentViewController:
    [[nodiscard]] static std::shared_ptr<MPPopoverController> create(platform::ViewControllerRef content);

    [[nodiscard]] static bool isSimplePopoverPresentationAvailable();

    const platform::ViewControllerRef& contentViewController() const { return m_content; }
    // Only stores the controller; a popover already up keeps its old content until the next
    // present call.
    void setContentViewController(platform::ViewControllerRef content) { m_content = std::move(content); }
    // Null once the delegate has been destroyed, so callers test the result.
    std::shared_ptr<MPPopoverControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPPopoverControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    void presentPopoverFromRect(const platform::Rect& rect, const std::shared_ptr<platform::View>& view,
        unsigned arrowDirections, bool animated, std::function<void()> completion);
    // By code: the delegate is not told.
    void dismissPopoverAnimated(bool animated, std::function<void()> completion);
    // With the presentation style this turns true when the show completion runs, not when the
    // present call returns.
    [[nodiscard]] bool isPopoverVisible() const;
    // Zero with the presentation style.
    [[nodiscard]] platform::Size popoverContentSize() const;
    void setPopoverContentSize(platform::Size size, bool animated = false);
    // Null until the older path has presented, and kept after dismissal, so a non-null value does
    // not mean the popover is up.
    const std::shared_ptr<platform::PopoverController>& popover() const { return m_popover; }
    const std::shared_ptr<platform::PopoverPresentationController>& popoverPresentationController() const { return m_presentation; }

    // Registration alone does not count as activity: a popover still on its way in answers false
    // with the presentation style.
    bool hasModalActivity() const override { return isPopoverVisible(); }
    bool implementsCanInterruptModalActivity() const override { return true; }
    bool canInterruptModalActivity() const override { return true; }
    bool implementsInterruptModalActivity() const override { return true; }
    // Closes at once, without animation, and by the route that leaves the delegate untold.
    void interruptModalActivity() override { dismissPopoverAnimated(false, {}); }

    // The toolkit's delegate calls.
    bool shouldDismissPopover(platform::PopoverPresentationController&) override { return shouldDismissPopover(); }
    void didDismissPopover(platform::PopoverPresentationController&) override;
    bool popoverControllerShouldDismissPopover(platform::PopoverController&) override { return shouldDismissPopover(); }
    // Leaves m_popoverVisible alone, since on this path visibility is read from the popover
    // itself.
    void popoverControllerDidDismissPopover(platform::PopoverController&) override { onPopoverDismiss(); }

private:
    bool shouldDismissPopover();
    void onPopoverDismiss();
    std::weak_ptr<MPPopoverController> weakSelf() { return std::static_pointer_cast<MPPopoverController>(shared_from_this()); }

    platform::ViewControllerRef m_content;
    // Weak, so the controller does not keep its delegate alive.
    std::weak_ptr<MPPopoverControllerDelegate> m_delegate;
    bool m_popoverVisible { false };
    std::shared_ptr<platform::PopoverController> m_popover;
    std::shared_ptr<platform::PopoverPresentationController> m_presentation;
};
