/*
 * Draws a popover's panel, its arrow and, for style 0, a dimming layer over the whole window.
 * Changes of arrow offset or direction are stored and take effect in layoutSubviews(), which picks
 * the arrow image, places it along its edge and gives the panel the rest of the frame. The
 * implementor is the platform's popover background class; it wraps one style 0 view and forwards
 * offset, direction and layout to it.
 */
#include "ui/MPPopoverBackgroundView.h"

#include <cmath>

#include "platform/graphics/Image.h"
#include "platform/ui/Window.h"
#include "ui/UIColor+KELColors.h"

PLATFORM_DEFINE_CLASS(MPPopoverBackgroundView);
PLATFORM_DEFINE_CLASS(MPPopoverBackgroundViewImplementor);

namespace popover_background_detail {
// Arrow sizes as seen pointing up or down; for left and right the layout swaps them, making the
// arrow 13 wide and 32 high.
constexpr double kArrowBase = 32;
constexpr double kArrowHeight = 13;
// Least distance between the arrow and either end of its edge.
constexpr double kArrowMargin = 10;
constexpr double kStandInCornerRadius = 6;
} // namespace popover_background_detail

std::shared_ptr<MPPopoverBackgroundView> MPPopoverBackgroundView::create(platform::Rect frame, unsigned style)
{
    auto view = platform::makeView<MPPopoverBackgroundView>(frame);
    view->setup(style);
    return view;
}

void MPPopoverBackgroundView::setup(unsigned style)
{
    m_style = style;
    m_arrowImageName = "Popover_arrow_up";
    m_arrowView = platform::makeView<platform::ImageView>(platform::Image::named(m_arrowImageName));
    m_arrowView->setClipsToBounds(true);
    m_backgroundView = platform::makeView<platform::ImageView>();
    // Added before the panel and the arrow so that it lies behind them. Other styles leave the
    // pointer null, which layoutSubviews() checks.
    if (style == 0) {
        m_dimmingView = platform::makeView<platform::View>();
        m_dimmingView->setBackgroundColor(UIColor_KELColors::dimmingViewColor());
        addSubview(m_dimmingView);
    }
    addSubview(m_backgroundView);
    addSubview(m_arrowView);
}

void MPPopoverBackgroundView::setArrowOffset(double offset)
{
    m_arrowOffset = offset;
    setNeedsLayout();
}

void MPPopoverBackgroundView::setArrowDirection(unsigned direction)
{
    m_arrowDirection = direction;
    setNeedsLayout();
}

void MPPopoverBackgroundView::layoutSubviews()
{
    using namespace popover_background_detail;
    View::layoutSubviews();
    const double w = frame().size.width;
    const double h = frame().size.height;
    const unsigned d = m_arrowDirection;
    // One bit per direction: 1 up, 2 down, 4 left, 8 right. With zero or a combination of bits the
    // arrow gets an empty frame and the panel the full one.
    const bool known = d == 1 || d == 2 || d == 4 || d == 8;
    platform::Rect background { 0, 0, w, h };
    platform::Rect arrow;
    if (arrowHeight() > 0 && arrowBase() > 0 && known) {
        // The arrow slides along the width when it points up or down, and along the height
        // otherwise.
        const double length = (d == 1 || d == 2) ? w : h;
        // Centred, then shifted by the offset. In a length of 320, offset 0 gives 144; offset 200
        // gives 344, which is pulled back to 320 - 10 - 32 = 278.
        double a = std::round((length - kArrowBase) / 2 + m_arrowOffset);
        if (a + kArrowBase > length - kArrowMargin)
            a = length - kArrowMargin - kArrowBase;
        // Checked last, so the near margin wins when the edge is too short for both: a length of
        // 40 first yields -2, then 10.
        if (a < kArrowMargin)
            a = kArrowMargin;
        const char* image = nullptr;
        switch (d) {
        case 1:
            image = "Popover_arrow_up";
            arrow = { a, 0, kArrowBase, kArrowHeight };
            // The panel starts at 12 under an arrow 13 high, so the two overlap by one point and
            // no gap shows between them.
            background = { 0, 12, w, h - 13 };
            break;
        case 2:
            image = "Popover_arrow_bottom";
            arrow = { a, h - kArrowHeight, kArrowBase, kArrowHeight };
            background = { 0, 0, w, h - 12 };
            break;
        case 4:
            image = "Popover_arrow_Left";
            arrow = { 0, a, kArrowHeight, kArrowBase };
            background = { 12, 0, w - 11, h };
            break;
        default:
            image = "Popover_arrow_right";
            arrow = { w - kArrowHeight, a, kArrowHeight, kArrowBase };
            background = { 0, 0, w - 12, h };
            break;
        }
        // Loads an image only when the direction calls for a different one, not on each layout.
        if (image != m_arrowImageName) {
            m_arrowImageName = image;
            m_arrowView->setImage(platform::Image::named(image));
        }
    }
    layoutBackgroundViewWithFrame(background);
    m_arrowView->setFrame(arrow);
    if (m_dimmingView) {
        // The layer must cover the window although it is a child of this smaller view, so it takes
        // the window's size and the window's centre converted to this view's coordinates. Outside
        // a window there is nothing to measure.
        if (auto* window = this->window()) {
            const auto bounds = window->bounds();
            m_dimmingView->setBounds({ 0, 0, bounds.size.width, bounds.size.height });
            m_dimmingView->setCenter(convertPointFrom(bounds.center(), window));
        }
    }
}

void MPPopoverBackgroundView::didMoveToWindow()
{
    View::didMoveToWindow();
    // A layout done before the view had a window skipped the dimming layer, so another is
    // requested now.
    setNeedsLayout();
}

void MPPopoverBackgroundView::layoutBackgroundViewWithFrame(const platform::Rect& frame)
{
    // The style never changes, so neither does the panel's artwork.
    if (!m_backgroundImageLoaded) {
        // Set before loading, so a missing image is not looked up again in each layout.
        m_backgroundImageLoaded = true;
        auto image = m_style == 0 ? platform::Image::named("Popover_Background_resizable")
                                  : platform::Image::named("ActionSheet_bottom_Resizeble");
        // Edges that keep their size while the middle is tiled to fill the panel.
        const platform::EdgeInsets caps = m_style == 0 ? platform::EdgeInsets { 11, 10, 10, 10 } : platform::EdgeInsets { 1, 0, 1, 0 };
        m_backgroundView->setImage(image ? image->resizable(caps, platform::ImageResizingMode::Tile) : nullptr);
        // A stand-in panel where the image is missing: white with a grey edge.
        m_backgroundView->setBackgroundColor(image ? platform::Color::clear() : platform::Color::whiteColor());
        m_backgroundView->setCornerRadius(image ? 0 : popover_background_detail::kStandInCornerRadius);
        m_backgroundView->setBorderWidth(image ? 0 : 1);
        m_backgroundView->setBorderColor(platform::Color::white(0.7));
    }
    // Set once: a frame set twice in each layout changes its size twice.
    m_backgroundView->setFrame({ frame.x() - 5, frame.y() - 5, frame.size.width + 10, frame.size.height + 10 });
}

std::shared_ptr<MPPopoverBackgroundViewImplementor> MPPopoverBackgroundViewImplementor::create(platform::Rect frame)
{
    auto view = platform::makeView<MPPopoverBackgroundViewImplementor>(frame);
    // Style 0 brings the dimming layer and the popover artwork.
    view->m_backgroundView = MPPopoverBackgroundView::create(view->bounds(), 0);
    view->m_backgroundView->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    view->addSubview(view->m_backgroundView);
    return view;
}

void MPPopoverBackgroundViewImplementor::setArrowOffset(double offset)
{
    // Both copies of the value must agree: the base class keeps its own, and the inner view draws
    // from the other.
    PopoverBackgroundView::setArrowOffset(offset);
    m_backgroundView->setArrowOffset(offset);
    setNeedsLayout();
}

void MPPopoverBackgroundViewImplementor::setArrowDirection(platform::PopoverArrowDirection direction)
{
    PopoverBackgroundView::setArrowDirection(direction);
    // Passed on as a plain number, so the platform's direction values must match the 1, 2, 4 and 8
    // tested in the inner layout.
    m_backgroundView->setArrowDirection(direction);
    setNeedsLayout();
}

void MPPopoverBackgroundViewImplementor::layoutSubviews()
{
    PopoverBackgroundView::layoutSubviews();
    // Called directly so that the inner view is laid out within this pass rather than waiting for
    // its own.
    m_backgroundView->layoutSubviews();
}
