/*
 * Shows a content controller's view in a bubble or a sheet, on a full-screen layer added to the
 * top controller's view. presentHintFromRect takes down an earlier showing, converts the anchor,
 * picks the side with room and has setupVerticalDirectionFromRect compute the frames before it
 * animates. The hint view is made anew for each showing, while the content and the background are
 * kept. The hint content size must be set beforehand, as the measurements start from it.
 */
#include "ui/MPHintController.h"

#include <algorithm>
#include <cmath>

#include "core/system/UIDevice+MPExtension.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/ScrollView.h"
#include "ui/MPHintBackgroundView.h"
#include "ui/UIApplication+Additions.h"
#include "ui/UIColor+KELColors.h"

PLATFORM_DEFINE_CLASS(MPHintController);

MPHintController::~MPHintController()
{
    // gestureRecognizer() hands out shared ownership, so the recognizer may outlive this
    // controller and must not go on naming it as its delegate.
    if (m_recognizer)
        m_recognizer->setDelegate({});
}

std::shared_ptr<MPHintController> MPHintController::create(platform::ViewControllerRef content, unsigned style)
{
    if (!content)
        return nullptr;
    auto controller = std::make_shared<MPHintController>();
    controller->setupHint(std::move(content), style);
    return controller;
}

void MPHintController::setupHint(platform::ViewControllerRef content, unsigned style)
{
    m_style = style;
    // Styles 0 and 1 are placed beside their anchor. With the flag off, as for the sheet,
    // setupVerticalDirectionFromRect leaves the hint at the layer's bottom edge.
    m_autoPosition = style == MPHintPresentationStylePopover || style == MPHintPresentationStyleHint;
    m_content = std::move(content);
    m_layoutMargin = UIDevice_MPExtension::iPadInterface() ? 10.0 : 5.0;
}

std::shared_ptr<MPPopoverBackgroundView> MPHintController::backgroundView()
{
    // A style outside the three known ones yields null, so the callers here fall back to zero
    // insets and no arrow.
    if (!m_backgroundView) {
        if (m_style == MPHintPresentationStylePopover) {
            m_backgroundView = MPPopoverBackgroundView::create({});
            // A hint is a bubble beside its control: the popover chrome's
            // dimming layer would grey out the whole screen under it.
            if (auto dimming = m_backgroundView->dimmingView())
                dimming->setHidden(true);
        }
        else if (m_style == MPHintPresentationStyleHint || m_style == MPHintPresentationStyleSheet)
            m_backgroundView = MPHintBackgroundView::create();
    }
    return m_backgroundView;
}

void MPHintController::setPresentationStyle(unsigned style)
{
    if (style == m_style)
        return;
    // The shadow is decided when the hint view is made, so another style needs a new one.
    m_hintView.reset();
    m_style = style;
    m_autoPosition = style == MPHintPresentationStylePopover || style == MPHintPresentationStyleHint;
}

std::shared_ptr<platform::View> MPHintController::hintView()
{
    if (!m_hintView) {
        m_hintView = platform::makeView<platform::View>();
        if (m_style == MPHintPresentationStyleHint)
            m_hintView->setShadow(platform::Color::black(), 0.4, { 0, 0 }, 3.5);
    }
    return m_hintView;
}

void MPHintController::viewDidLoad()
{
    const auto screen = platform::Screen::main().bounds().size;
    const auto orientation = platform::ApplicationWindows::shared().statusBarOrientation();
    const bool portrait = orientation == platform::InterfaceOrientation::Portrait
        || orientation == platform::InterfaceOrientation::PortraitUpsideDown;
    // Sorting the sides makes the result independent of whether the screen reports turned bounds:
    // in landscape both 320 x 568 and 568 x 320 give a layer 568 wide.
    const double shorter = std::min(screen.width, screen.height);
    const double longer = std::max(screen.width, screen.height);
    view()->setFrame(portrait ? platform::Rect { 0, 0, shorter, longer } : platform::Rect { 0, 0, longer, shorter });
    // The full-screen layer only catches taps: the screen shows through it.
    view()->setBackgroundColor(platform::Color::clear());
    ViewController::viewDidLoad();
}

// A dismissed hint keeps its loaded view and only loses the superview, so both are tested. Asking
// isViewLoaded first keeps a mere query from loading the view.
bool MPHintController::isVisible() const { return isViewLoaded() && viewIfLoaded()->superview(); }

void MPHintController::handleTap() { dismissHintAnimated(true); }

double MPHintController::neededHeight()
{
    auto background = backgroundView();
    const auto insets = background ? background->contentViewInsets() : platform::EdgeInsets {};
    const double arrow = background ? background->arrowHeight() : 0;
    // Content 80 high with insets of 10 and 10, an arrow of 7 and a margin of 5 needs 112.
    return m_hintContentSize.height + insets.top + insets.bottom + arrow + m_layoutMargin;
}

bool MPHintController::isUpArrowDirectionFromRect(const platform::Rect& rect)
{
    // Measures the room below the anchor: with a need of 112 in a layer 568 high, an anchor ending
    // at 400 leaves 168 and the bubble goes below it, while one ending at 480 leaves 88 and it
    // goes above.
    return neededHeight() < std::fabs(view()->frame().size.height - rect.maxY());
}

bool MPHintController::isDownArrowDirectionFromRect(const platform::Rect& rect) { return rect.y() > neededHeight(); }

void MPHintController::setupVerticalDirectionFromRect(const platform::Rect& r, bool isTop)
{
    auto background = backgroundView();
    const auto insets = background ? background->contentViewInsets() : platform::EdgeInsets {};
    const double arrowHeight = background ? background->arrowHeight() : 0;
    const double arrowBase = background ? background->arrowBase() : 0;
    const double m = m_layoutMargin;
    const double w = m_hintContentSize.width;
    const double h = m_hintContentSize.height;
    const auto v = view()->frame();
    if (background)
        background->setArrowDirection(isTop ? 1 : 2);
    const double bubbleWidth = w + insets.left + insets.right;
    const double bubbleHeight = h + insets.top + insets.bottom + arrowHeight;
    const double contentY = insets.top + (isTop ? arrowHeight : 0);
    double x = 0;
    // Start place without auto-positioning: at the left, just under the layer's bottom edge, from
    // where the final state of the presentation lifts a sheet into sight.
    double y = v.size.height;
    if (m_autoPosition) {
        y = isTop ? r.maxY() : r.y() - bubbleHeight;
        const double cx = r.x() + r.size.width / 2;
        double offset = 0;
        // Whatever the bubble is shifted to stay inside the margin goes to the arrow as its
        // offset. With cx = 60, a width of 200 and m = 5, x0 is -45: the bubble sits at 5, its
        // centre is 105, and the arrow offset of -45 points back to 60.
        const double x0 = std::round(cx - bubbleWidth / 2 - m);
        if (x0 < 0) {
            x = m;
            offset = x0;
        } else {
            const double overflow = std::round(cx + bubbleWidth / 2 + m) - v.size.width;
            if (overflow <= 0) {
                x = cx - std::round(bubbleWidth / 2);
            } else {
                // Too far right, the bubble is first tried in the middle of the layer, which
                // serves if the arrow can still reach the anchor. With a layer of 320, cx = 290, a
                // width of 200, an arrow base of 15 and m = 5, f is 130, not below 92.5, so x
                // becomes 115 and the overflow of 75 carries the arrow from the centre 215 to 290.
                x = (v.size.width - bubbleWidth) / 2;
                const double f = std::round(cx - (x + bubbleWidth / 2));
                if (f < (bubbleWidth - arrowBase) / 2) {
                    offset = f;
                } else {
                    x = v.size.width - bubbleWidth - m;
                    offset = overflow;
                }
            }
        }
        if (background)
            background->setArrowOffset(offset);
    }
    auto content = m_content->view();
    content->setFrame({ insets.left, contentY, w, h });
    auto hint = hintView();
    // Turns negative when a bubble above its anchor is higher than the room there: an anchor at 90
    // and a bubble of 107 give -17, which leads to the scrolling layout below.
    if (y >= 0) {
        hint->setFrame({ x, y, bubbleWidth, bubbleHeight });
        if (background) {
            background->setFrame({ 0, 0, bubbleWidth, bubbleHeight });
            hint->addSubview(background);
            hint->insertSubviewAbove(content, background.get());
        } else {
            hint->addSubview(content);
        }
        return;
    }
    // No room above: a bubble from the margin down to the anchor that scrolls its content.
    const double available = r.y() - m;
    hint->setFrame({ x, m, bubbleWidth, available });
    // The scroll view is shorter than the bubble by the arrow's height, so scrolled content stays
    // clear of an arrow on the lower edge.
    auto scroll = platform::makeView<platform::ScrollView>(platform::Rect { 0, 0, bubbleWidth, r.y() - arrowHeight - m });
    scroll->setContentSize({ w, contentY + h });
    scroll->addSubview(content);
    addChildViewController(m_content);
    m_content->didMoveToParentViewController(this);
    if (background) {
        background->setFrame({ 0, 0, bubbleWidth, available });
        hint->addSubview(background);
        hint->insertSubviewAbove(scroll, background.get());
    } else {
        hint->addSubview(scroll);
    }
}

void MPHintController::presentHintFromRect(const platform::Rect& rect, const std::shared_ptr<platform::View>& view,
    bool animated)
{
    hintView()->setHidden(false);
    // A hint still showing is taken down without animation first, so its content gets its
    // disappearing calls and the old recognizer leaves the layer before a new one is added.
    dismissHintAnimated(false);
    auto top = UIApplication_Additions::topViewController();
    if (!top)
        return;
    if (m_recognizer)
        m_recognizer->setDelegate({});
    auto self = std::static_pointer_cast<MPHintController>(selfRef());
    // This controller owns the recognizer, so a strong reference in its handler would form a cycle
    // and neither would be freed.
    std::weak_ptr<MPHintController> weak = self;
    m_recognizer = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto strong = weak.lock())
            strong->handleTap();
    });
    m_recognizer->setDelegate(std::static_pointer_cast<platform::GestureRecognizerDelegate>(self));
    this->view()->addGestureRecognizer(m_recognizer);
    // The layer is laid at the origin of the top view, so the anchor is needed in that view's
    // coordinates. Without a view it is an empty rectangle at the origin.
    const auto anchor = view ? view->convertRectTo(rect, top->view().get()) : platform::Rect {};
    // Loops over a copy, because each removal changes the layer's own list.
    for (auto subviews = this->view()->subviews(); const auto& subview : subviews)
        subview->removeFromSuperview();
    m_hintView.reset();
    top->view()->addSubview(this->view());
    this->view()->addSubview(hintView());
    setupVerticalDirectionFromRect(anchor, isUpArrowDirectionFromRect(anchor));
    m_content->viewWillAppear(animated);

    auto hint = hintView();
    const double arrow = backgroundView() ? backgroundView()->arrowHeight() : 0;
    const bool sheet = m_style == MPHintPresentationStyleSheet;
    auto finalState = [this, hint, sheet, arrow] {
        if (sheet) {
            this->view()->setBackgroundColor(UIColor_KELColors::dimmingViewColor());
            // Lifts the sheet by its height less the arrow: at 307 high with an arrow of 7 it
            // moves from y = 568 to 268, and its last 7 stay below the edge.
            auto f = hint->frame();
            hint->setFrame({ f.x(), f.y() - (f.size.height - arrow), f.size.width, f.size.height });
        } else {
            hint->setAlpha(1);
        }
    };
    if (!animated) {
        hint->setAlpha(1);
        finalState();
        m_content->viewDidAppear(false);
        return;
    }
    if (sheet)
        this->view()->setBackgroundColor(platform::Color(0, 0, 0, 0));
    else
        hint->setAlpha(0);
    auto content = m_content;
    platform::View::animate(kAnimationDuration, finalState, [content](bool) { content->viewDidAppear(true); });
}

void MPHintController::dismissHintAnimated(bool animated)
{
    if (!isVisible())
        return;
    // The recognizer goes before the animation starts, so a second tap during it cannot begin
    // another dismissal.
    if (m_recognizer) {
        view()->removeGestureRecognizer(m_recognizer.get());
        m_recognizer->setDelegate({});
        m_recognizer.reset();
    }
    m_content->viewWillDisappear(animated);
    if (!animated) {
        view()->removeFromSuperview();
        m_content->viewDidDisappear(false);
        return;
    }
    auto hint = hintView();
    const double arrow = backgroundView() ? backgroundView()->arrowHeight() : 0;
    const bool sheet = m_style == MPHintPresentationStyleSheet;
    if (sheet)
        view()->setBackgroundColor(UIColor_KELColors::dimmingViewColor());
    // The strong reference keeps the controller and its layer alive until the completion has
    // removed the layer, even if the caller lets go at once.
    auto self = selfRef();
    platform::View::animate(
        kAnimationDuration,
        [self, hint, sheet, arrow] {
            if (sheet) {
                self->view()->setBackgroundColor(platform::Color(0, 0, 0, 0));
                auto f = hint->frame();
                hint->setFrame({ f.x(), f.y() + (f.size.height - arrow), f.size.width, f.size.height });
            } else {
                hint->setAlpha(0);
            }
        },
        [self, content = m_content](bool) {
            self->view()->removeFromSuperview();
            content->viewDidDisappear(true);
        });
}

void MPHintController::willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration)
{
    ViewController::willRotateToInterfaceOrientation(orientation, duration);
    hintView()->setHidden(true);
}

void MPHintController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation from)
{
    ViewController::didRotateFromInterfaceOrientation(from);
    hintView()->setHidden(false);
}

bool MPHintController::gestureRecognizerShouldBegin(platform::GestureRecognizer& recognizer)
{
    // Refusing a tap inside the bubble is what keeps handleTap from dismissing it. Each location
    // is taken in the tested view's own coordinates, so passthrough views may sit anywhere in the
    // window.
    auto hint = hintView();
    if (hint->bounds().contains(recognizer.locationInView(hint.get())))
        return false;
    for (const auto& view : m_passthrough) {
        if (view && view->bounds().contains(recognizer.locationInView(view.get())))
            return false;
    }
    return true;
}
