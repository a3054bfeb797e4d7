#pragma once
// The older popover interface: a controller that shows a content
// controller in a popover from a rectangle in a view or from a bar button
// item, with its own delegate and visibility. Each presentation goes
// through the popover presentation of the content controller.
// Lives on the main thread with the views it serves.

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/ViewController.h"

namespace platform {

class PopoverController;

class PopoverControllerDelegate {
public:
    virtual ~PopoverControllerDelegate() = default;
    virtual bool popoverControllerShouldDismissPopover(PopoverController&) { return true; }
    virtual void popoverControllerDidDismissPopover(PopoverController&) { }
};

class PopoverController : public Object {
    PLATFORM_CLASS(PopoverController, Object)

public:
    PopoverController() = default;
    explicit PopoverController(ViewControllerRef content) : m_content(std::move(content)) { }

    const ViewControllerRef& contentViewController() const { return m_content; }
    void setContentViewController(ViewControllerRef content) { m_content = std::move(content); }
    Size popoverContentSize() const { return m_contentSize; }
    // While shown, the popover follows (animated when asked).
    void setPopoverContentSize(Size size, bool animated = false);
    bool isPopoverVisible() const { return m_visible; }
    PopoverArrowDirection popoverArrowDirection() const { return m_direction; }
    void setPassthroughViews(std::vector<std::shared_ptr<View>> views) { m_passthrough = std::move(views); }
    void setBackgroundViewFactory(PopoverPresentationController::BackgroundFactory f) { m_backgroundFactory = std::move(f); }
    void setDelegate(std::weak_ptr<PopoverControllerDelegate> d) { m_delegate = std::move(d); }
    std::shared_ptr<PopoverControllerDelegate> delegate() const { return m_delegate.lock(); }

    void presentFromRect(const Rect& rect, const std::shared_ptr<View>& view, unsigned arrowDirections, bool animated);
    void presentFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, unsigned arrowDirections, bool animated);
    // Dismissal by code: the delegate is not told.
    void dismissPopover(bool animated, std::function<void()> completion = {});

private:
    class Bridge;
    void present(const std::function<void(PopoverPresentationController&)>& anchor, unsigned arrows, bool animated);

    ViewControllerRef m_content;
    Size m_contentSize;
    bool m_visible { false };
    PopoverArrowDirection m_direction { PopoverArrowDirectionUnknown };
    std::vector<std::shared_ptr<View>> m_passthrough;
    PopoverPresentationController::BackgroundFactory m_backgroundFactory;
    std::weak_ptr<PopoverControllerDelegate> m_delegate;
    std::shared_ptr<Bridge> m_bridge;
};

} // namespace platform
