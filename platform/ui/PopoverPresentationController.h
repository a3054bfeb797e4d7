#pragma once
// Shows a controller in a panel with an arrow that points at an anchor (a
// rectangle in a view, or a bar button item). A tap outside dismisses it
// when the delegate agrees. The background view, which draws the panel
// and the arrow, can be replaced.
// Lives on the main thread with the views it serves.

#include <functional>
#include <memory>

#include "platform/ui/View.h"

namespace platform {

class BarButtonItem;
class PopoverPresentationController;
class ViewController;

enum PopoverArrowDirection : unsigned {
    PopoverArrowDirectionUp = 1,
    PopoverArrowDirectionDown = 2,
    PopoverArrowDirectionLeft = 4,
    PopoverArrowDirectionRight = 8,
    PopoverArrowDirectionAny = 15,
    PopoverArrowDirectionUnknown = ~0u,
};

// Draws the panel and its arrow; subclasses lay their images out.
class PopoverBackgroundView : public View {
    PLATFORM_CLASS(PopoverBackgroundView, View)

public:
    using View::View;
    double arrowOffset() const { return m_arrowOffset; }
    virtual void setArrowOffset(double offset);
    PopoverArrowDirection arrowDirection() const { return m_arrowDirection; }
    virtual void setArrowDirection(PopoverArrowDirection direction);
    // The class operations of the platform, as virtual members.
    virtual double arrowBase() const { return 32; }
    virtual double arrowHeight() const { return 13; }
    virtual EdgeInsets contentViewInsets() const { return { 8, 8, 8, 8 }; }
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    double m_arrowOffset { 0 };
    PopoverArrowDirection m_arrowDirection { PopoverArrowDirectionUp };
};

class PopoverPresentationControllerDelegate {
public:
    virtual ~PopoverPresentationControllerDelegate() = default;
    virtual bool shouldDismissPopover(PopoverPresentationController&) { return true; }
    virtual void didDismissPopover(PopoverPresentationController&) { }
    virtual void prepareForPopoverPresentation(PopoverPresentationController&) { }
};

class PopoverPresentationController : public Object {
    PLATFORM_CLASS(PopoverPresentationController, Object)

public:
    PopoverPresentationController() = default;
    explicit PopoverPresentationController(ViewController* presented) : m_presented(presented) { }

    ViewController* presentedViewController() const { return m_presented; }
    std::shared_ptr<View> sourceView() const { return m_sourceView.lock(); }
    void setSourceView(const std::shared_ptr<View>& v) { m_sourceView = v; }
    Rect sourceRect() const { return m_sourceRect; }
    void setSourceRect(Rect r) { m_sourceRect = r; }
    std::shared_ptr<BarButtonItem> barButtonItem() const { return m_barButtonItem.lock(); }
    void setBarButtonItem(const std::shared_ptr<BarButtonItem>& item) { m_barButtonItem = item; }
    unsigned permittedArrowDirections() const { return m_permitted; }
    void setPermittedArrowDirections(unsigned d) { m_permitted = d; }
    // The direction chosen when presented.
    PopoverArrowDirection arrowDirection() const { return m_arrowDirection; }
    std::vector<std::shared_ptr<View>> passthroughViews() const;
    void setPassthroughViews(const std::vector<std::shared_ptr<View>>& views);
    std::optional<Color> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<Color> c) { m_backgroundColor = c; }
    using BackgroundFactory = std::function<std::shared_ptr<PopoverBackgroundView>()>;
    void setBackgroundViewFactory(BackgroundFactory factory) { m_backgroundFactory = std::move(factory); }
    void setDelegate(std::weak_ptr<PopoverPresentationControllerDelegate> d) { m_delegate = std::move(d); }
    std::shared_ptr<PopoverPresentationControllerDelegate> delegate() const { return m_delegate.lock(); }

    // Builds the panel for the presented controller inside `container`
    // (the full-window view that catches outside taps).
    std::shared_ptr<View> makeContainer(Window& window, const std::shared_ptr<View>& content, Size contentSize);
    // The presented controller's preferred size changed while shown: the
    // panel takes the new size (animated when asked). No size (zero,
    // negative or not a number) means the standard 320 x 480; a size
    // larger than the window is held inside it.
    void preferredContentSizeDidChange(bool animated);
    // The size a panel is given for a preferred size.
    static Size usableContentSize(Size preferred);
    // An outside tap: asks the delegate, then dismisses.
    void outsideTapped();
    std::shared_ptr<PopoverBackgroundView> backgroundView() const { return m_background; }
    // The panel's frame for a content size, arrow side and anchor in window coordinates.
    static Rect panelFrame(Rect anchor, Size content, Rect bounds, PopoverArrowDirection& direction, unsigned permitted,
        double arrowHeight, double& arrowOffset);

private:
    Rect anchorIn(Window& window) const;
    static Rect contentFrame(Rect panelBounds, PopoverArrowDirection direction, double arrowHeight);

    ViewController* m_presented { nullptr };
    std::weak_ptr<View> m_panel;
    std::weak_ptr<View> m_content;
    std::weak_ptr<View> m_window;
    std::weak_ptr<View> m_sourceView;
    Rect m_sourceRect;
    std::weak_ptr<BarButtonItem> m_barButtonItem;
    unsigned m_permitted { PopoverArrowDirectionAny };
    PopoverArrowDirection m_arrowDirection { PopoverArrowDirectionUnknown };
    std::vector<std::weak_ptr<View>> m_passthrough;
    std::optional<Color> m_backgroundColor;
    BackgroundFactory m_backgroundFactory;
    std::weak_ptr<PopoverPresentationControllerDelegate> m_delegate;
    std::shared_ptr<PopoverBackgroundView> m_background;
};

} // namespace platform
