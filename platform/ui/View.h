#pragma once
// A rectangle on screen and the root of every visible thing: a tree of
// views with geometry, appearance, layout (autoresizing and constraints),
// drawing, hit testing and gesture recognisers.
//
// Lives on the thread that made it (the main thread in the application);
// Debug builds check that at the entry points.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Responder.h"

namespace platform {

class GestureRecognizer;
class GraphicsContext;
class Image;
class LayoutConstraint;
class LayoutEngine;
class ViewController;
class Window;

class View;
using ViewRef = std::shared_ptr<View>;

// Which margins and sizes follow the superview's size when it changes.
enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    AutoresizingFlexibleLeftMargin = 1 << 0,
    AutoresizingFlexibleWidth = 1 << 1,
    AutoresizingFlexibleRightMargin = 1 << 2,
    AutoresizingFlexibleTopMargin = 1 << 3,
    AutoresizingFlexibleHeight = 1 << 4,
    AutoresizingFlexibleBottomMargin = 1 << 5,
};

enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Redraw, Center, Top, Bottom, Left, Right, TopLeft, TopRight, BottomLeft, BottomRight };
enum class LayoutAxis { Horizontal, Vertical };

// An intrinsic size component that the view does not have.
inline constexpr double kNoIntrinsicMetric = -1;

// Layout priorities.
namespace priority {
inline constexpr double required = 1000;
inline constexpr double defaultHigh = 750;
inline constexpr double defaultLow = 250;
inline constexpr double fittingSizeLevel = 50;
} // namespace priority

class View : public Responder {
    PLATFORM_CLASS(View, Responder)

public:
    View();
    explicit View(Rect frame);
    ~View() override;

    // Geometry. The frame is in the superview's coordinates; the bounds in
    // the view's own; the centre is the frame's centre.
    Rect frame() const;
    virtual void setFrame(const Rect& frame);
    const Rect& bounds() const { return m_bounds; }
    virtual void setBounds(const Rect& bounds);
    Point center() const { return m_center; }
    void setCenter(Point center);
    const AffineTransform& transform() const { return m_transform; }
    void setTransform(const AffineTransform& transform);

    // Appearance.
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha);
    bool isHidden() const { return m_hidden; }
    virtual void setHidden(bool hidden);
    const std::optional<Color>& backgroundColor() const { return m_backgroundColor; }
    virtual void setBackgroundColor(const std::optional<Color>& color);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    const Color& borderColor() const { return m_borderColor; }
    void setBorderColor(const Color& color);
    bool clipsToBounds() const { return m_clipsToBounds; }
    void setClipsToBounds(bool clips);
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    // The shadow the view's shape casts (drawn when the view has a
    // background colour): `color` at `opacity`, moved by `offset`, blurred
    // by `radius` (a Gaussian of standard deviation radius / 2). The
    // platform's defaults: black, opacity 0 (none), offset (0, -3), radius 3.
    void setShadow(const Color& color, double opacity, Size offset, double radius);
    double shadowOpacity() const { return m_shadowOpacity; }
    void setShadowOpacity(double opacity);
    const Color& shadowColor() const { return m_shadowColor; }
    void setShadowColor(const Color& color);
    Size shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(Size offset);
    double shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(double radius);
    // The tint; inherited from the superview when not set.
    Color tintColor() const;
    void setTintColor(const std::optional<Color>& color);
    virtual void tintColorDidChange() { }
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    bool isMultipleTouchEnabled() const { return m_multipleTouchEnabled; }
    void setMultipleTouchEnabled(bool enabled) { m_multipleTouchEnabled = enabled; }
    bool isExclusiveTouch() const { return m_exclusiveTouch; }
    void setExclusiveTouch(bool exclusive) { m_exclusiveTouch = exclusive; }
    const std::string& accessibilityIdentifier() const { return m_accessibilityIdentifier; }
    void setAccessibilityIdentifier(std::string id) { m_accessibilityIdentifier = std::move(id); }

    // The tree.
    View* superview() const { return m_superview; }
    ViewRef superviewRef() const;
    const std::vector<ViewRef>& subviews() const { return m_subviews; }
    Window* window() const;
    void addSubview(const ViewRef& view);
    void insertSubview(const ViewRef& view, std::size_t index);
    void insertSubviewBelow(const ViewRef& view, const View* sibling);
    void insertSubviewAbove(const ViewRef& view, const View* sibling);
    void removeFromSuperview();
    // For a subview a view keeps in a member (a background, a header): takes
    // the one held in `slot` out of the tree, holds `view` there instead and
    // adds it at `index` among the subviews (last when none is given).
    void replaceHeldSubview(ViewRef& slot, ViewRef view, std::optional<std::size_t> index = std::nullopt);
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    void exchangeSubviews(std::size_t first, std::size_t second);
    bool isDescendantOf(const View* view) const;
    // This view or the first descendant with the tag, depth first.
    ViewRef viewWithTag(int tag);
    std::optional<std::size_t> indexOfSubview(const View* view) const;
    ViewRef self() { return std::static_pointer_cast<View>(shared_from_this()); }

    virtual void willMoveToSuperview(View* newSuperview) { }
    virtual void didMoveToSuperview() { }
    virtual void willMoveToWindow(Window* newWindow) { }
    virtual void didMoveToWindow() { }
    virtual void didAddSubview(View* subview) { }
    virtual void willRemoveSubview(View* subview) { }

    // Layout.
    virtual void layoutSubviews();
    void setNeedsLayout();
    bool needsLayout() const { return m_needsLayout; }
    void layoutIfNeeded();
    // The size the view would like within `size`; the current size by default.
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();
    virtual Size intrinsicContentSize() const { return { kNoIntrinsicMetric, kNoIntrinsicMetric }; }
    void invalidateIntrinsicContentSize();
    unsigned autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(unsigned mask) { m_autoresizingMask = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool flag) { m_autoresizesSubviews = flag; }

    // Constraints.
    bool translatesAutoresizingMaskIntoConstraints() const { return m_translatesAutoresizing; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool flag);
    const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return m_constraints; }
    void addConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
    void addConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
    void removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
    void removeConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
    // Constraints of this view's subtree that name this view.
    std::vector<std::shared_ptr<LayoutConstraint>> constraintsAffecting(LayoutAxis axis) const;
    virtual void updateConstraints() { }
    void setNeedsUpdateConstraints();
    void updateConstraintsIfNeeded();
    double contentHuggingPriority(LayoutAxis axis) const { return m_hugging[axis == LayoutAxis::Vertical]; }
    void setContentHuggingPriority(double priority, LayoutAxis axis);
    double contentCompressionResistancePriority(LayoutAxis axis) const { return m_compression[axis == LayoutAxis::Vertical]; }
    void setContentCompressionResistancePriority(double priority, LayoutAxis axis);
    virtual EdgeInsets alignmentRectInsets() const { return {}; }
    const EdgeInsets& layoutMargins() const { return m_layoutMargins; }
    void setLayoutMargins(const EdgeInsets& margins);
    // Distance from the top of the view to its first baseline (labels,
    // buttons, fields); kNoIntrinsicMetric for views without text, whose
    // baseline is their bottom edge.
    virtual double firstBaselineOffsetFromTop() const { return kNoIntrinsicMetric; }
    // The smallest size the view's constraints allow, or `target` where the
    // constraints leave the size free (fitting the content of a cell).
    Size systemLayoutSizeFitting(Size target, double horizontalPriority = priority::fittingSizeLevel,
        double verticalPriority = priority::fittingSizeLevel);
    // A solver runs per island: the window, and each table or collection
    // cell, so that scrolling and reusing cells never touch the window's.
    virtual bool isLayoutIsland() const { return false; }

    // Drawing.
    // Draws the view's own content in its bounds; subviews draw themselves.
    virtual void draw(GraphicsContext& context, const Rect& rect) { }
    // Drawn over the subviews (scroll indicators).
    virtual void drawOverlay(GraphicsContext& context) { }
    void setNeedsDisplay();

    // Coordinates.
    Point convertPointTo(Point point, const View* view) const;
    Point convertPointFrom(Point point, const View* view) const;
    Rect convertRectTo(const Rect& rect, const View* view) const;
    Rect convertRectFrom(const Rect& rect, const View* view) const;

    // Hit testing: the deepest visible, interactive view under `point`
    // (in this view's coordinates), or null.
    virtual ViewRef hitTest(Point point, const Event* event);
    virtual bool pointInside(Point point, const Event* event) const;

    // A control answers true: taps on it are its own, not its ancestors' tap recognisers'.
    virtual bool keepsTapsFromAncestorRecognizers() const { return false; }

    // Gesture recognisers see touches before the view.
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return m_gestureRecognizers; }

    // The controller whose view this is, if any (the next responder).
    ViewController* viewController() const { return m_viewController; }
    void setViewController(ViewController* controller) { m_viewController = controller; }
    Responder* nextResponder() const override;

    // Animations. Changes made in `animations` take effect; `completion`
    // runs after `duration` on the main run loop, or at once while the
    // application has no window host (tests).
    static void animate(double duration, const std::function<void()>& animations, std::function<void(bool)> completion = {});
    static void animate(double duration, double delay, const std::function<void()>& animations,
        std::function<void(bool)> completion = {});
    static void performWithoutAnimation(const std::function<void()>& changes) { changes(); }
    // A cross-fade of the view's content (transition with a fade).
    static void transition(View* view, double duration, const std::function<void()>& animations,
        std::function<void(bool)> completion = {});
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);
    // How completions are deferred: the window host installs a scheduler
    // that runs `call` after `delay` seconds on the main run loop. Without
    // one, completions run at once.
    using DeferredCallScheduler = std::function<void(double delay, std::function<void()> call)>;
    static void setDeferredCallScheduler(DeferredCallScheduler scheduler);
    static void performAfterDelay(double delay, std::function<void()> call);
    static bool hasDeferredCallScheduler();

    // Everything the window must redraw: set when anything visible changed.
    static bool takeDisplayDirty();
    static void markDisplayDirty();

    std::string description() const override;

    // Layout machinery; not for screens.
    LayoutEngine* layoutEngine() const { return m_layoutEngine.get(); }
    void constraintsChanged();
    void setFrameFromLayout(const Rect& frame);

protected:
    void setWindowCache(Window* window) { m_windowCache = window; }
    // Called when the bounds size changed: lays subviews out by their masks.
    virtual void resizeSubviews(Size oldSize);
    void frameDidChange(const Rect& oldFrame);

private:
    void layoutSubtree();
    View* layoutIslandRoot();
    LayoutEngine& ensureLayoutEngine();
    void attachSubview(const ViewRef& view, std::size_t index);
    void detachFromSuperview();
    void moveToWindow(Window* oldWindow, Window* newWindow);
    void applyAutoresizing(Size oldSuperSize, Size newSuperSize);
    Window* findWindow() const;

    View* m_superview { nullptr };
    std::vector<ViewRef> m_subviews;
    Rect m_bounds;
    Point m_center;
    AffineTransform m_transform;
    double m_alpha { 1 };
    bool m_hidden { false };
    std::optional<Color> m_backgroundColor;
    double m_cornerRadius { 0 };
    double m_borderWidth { 0 };
    Color m_borderColor { Color::black() };
    bool m_clipsToBounds { false };
    bool m_opaque { true };
    Color m_shadowColor { Color::black() };
    double m_shadowOpacity { 0 };
    Size m_shadowOffset { 0, -3 };
    double m_shadowRadius { 3 };
    std::optional<Color> m_tintColor;
    ContentMode m_contentMode { ContentMode::ScaleToFill };
    int m_tag { 0 };
    bool m_userInteractionEnabled { true };
    bool m_multipleTouchEnabled { false };
    bool m_exclusiveTouch { false };
    std::string m_accessibilityIdentifier;

    bool m_needsLayout { true };
    bool m_needsUpdateConstraints { true };
    unsigned m_autoresizingMask { AutoresizingNone };
    bool m_autoresizesSubviews { true };
    bool m_translatesAutoresizing { true };
    double m_hugging[2] { priority::defaultLow, priority::defaultLow };
    double m_compression[2] { priority::defaultHigh, priority::defaultHigh };
    EdgeInsets m_layoutMargins { 8, 8, 8, 8 };
    std::vector<std::shared_ptr<LayoutConstraint>> m_constraints;
    std::unique_ptr<LayoutEngine> m_layoutEngine;
    bool m_applyingLayout { false };

    std::vector<std::shared_ptr<GestureRecognizer>> m_gestureRecognizers;
    ViewController* m_viewController { nullptr };
    Window* m_windowCache { nullptr };
};

// Makes a view of type T held by a shared pointer, as every view must be.
template <class T = View, class... Args>
std::shared_ptr<T> makeView(Args&&... args)
{
    return std::make_shared<T>(std::forward<Args>(args)...);
}

} // namespace platform
