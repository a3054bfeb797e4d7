/*
 * Turns margins given as fractions into a scan rectangle and builds the canvas around it: the
 * layout pass hands the rectangle to the selection frame and fits four strips against its sides.
 * The margin setters only store and ask for layout, so frames are current after the next pass.
 * Border and strips are made on first access, at the latest by that pass. Hit testing is widened
 * so that the selection frame is also asked about points the canvas itself would turn down.
 */
#include "scanning/views/MPScanCanvasView.h"

PLATFORM_DEFINE_CLASS(MPScanCanvasView);

namespace scan_canvas_detail {

constexpr double kBorderWidth = 1.0;
constexpr double kDimAlpha = 0.5;
// Before there is a picture the canvas stands for the bare glass: what
// will not be scanned is drawn as the glass, grey, so that the area in the
// frame reads as the paper. (White at half alpha over a white canvas would
// show nothing.)
constexpr double kBareGlassWhite = 0.88;

platform::Color dimColor(bool hasImage)
{
    return hasImage ? platform::Color::white(1, kDimAlpha) : platform::Color::white(kBareGlassWhite);
}

} // namespace scan_canvas_detail

MPScanCanvasView::MPScanCanvasView()
{
    init();
}

MPScanCanvasView::MPScanCanvasView(platform::Rect frame)
    : platform::ImageView(frame)
{
    init();
}

void MPScanCanvasView::init()
{
    // An image view takes no touches by default; the selection frame needs them.
    setUserInteractionEnabled(true);
}

// A 400 by 800 canvas with margins (0.125, 0.25) and (0.375, 0.5) gives x 50, y 200, width 400 *
// 0.5 = 200 and height 800 * 0.25 = 200. Opposite margins must add up to at most 1, or the size
// turns negative.
platform::Rect MPScanCanvasView::scanAreaRect() const
{
    const double W = bounds().width();
    const double H = bounds().height();
    return { W * m_leftTopMargin.width, H * m_leftTopMargin.height,
        W * (1.0 - m_leftTopMargin.width - m_rightBottomMargin.width),
        H * (1.0 - m_leftTopMargin.height - m_rightBottomMargin.height) };
}

void MPScanCanvasView::setLeftTopMargin(platform::Size margin)
{
    m_leftTopMargin = margin;
    setNeedsLayout();
}

void MPScanCanvasView::setRightBottomMargin(platform::Size margin)
{
    m_rightBottomMargin = margin;
    setNeedsLayout();
}

void MPScanCanvasView::setScanSelectionView(const MPScanSelectionViewRef& view)
{
    if (view == m_scanSelectionView)
        return;
    // The old view may have been given another parent since; it is taken out only if it is still a
    // child of this canvas.
    if (m_scanSelectionView && m_scanSelectionView->superview() == this)
        m_scanSelectionView->removeFromSuperview();
    m_scanSelectionView = view;
    if (view) {
        addSubview(view);
        bringSubviewToFront(view.get());
    }
    setNeedsLayout();
}

const platform::ViewRef& MPScanCanvasView::borderView()
{
    if (!m_borderView) {
        m_borderView = platform::makeView<platform::View>();
        m_borderView->setBackgroundColor(platform::Color::clear());
        m_borderView->setBorderWidth(scan_canvas_detail::kBorderWidth);
        m_borderView->setBorderColor(platform::Color::lightGray());
        m_borderView->setUserInteractionEnabled(false);
        addSubview(m_borderView);
        // A new subview lands on top; without this a border first asked for late would cover the
        // selection frame.
        sendSubviewToBack(m_borderView.get());
    }
    return m_borderView;
}

void MPScanCanvasView::setupDimView(platform::View& view)
{
    view.setBackgroundColor(scan_canvas_detail::dimColor(image() != nullptr));
    view.setUserInteractionEnabled(false);
    auto ref = view.self();
    addSubview(ref);
    sendSubviewToBack(ref.get());
}

// The slot is one of the strip members, so the returned reference stays tied to that member.
const platform::ViewRef& MPScanCanvasView::dimView(platform::ViewRef& slot)
{
    if (!slot) {
        slot = platform::makeView<platform::View>();
        setupDimView(*slot);
    }
    return slot;
}

const platform::ViewRef& MPScanCanvasView::dimTopView() { return dimView(m_dimTopView); }
const platform::ViewRef& MPScanCanvasView::dimBottomView() { return dimView(m_dimBottomView); }
const platform::ViewRef& MPScanCanvasView::dimLeftView() { return dimView(m_dimLeftView); }
const platform::ViewRef& MPScanCanvasView::dimRightView() { return dimView(m_dimRightView); }

void MPScanCanvasView::layoutSubviews()
{
    platform::ImageView::layoutSubviews();
    const double W = bounds().width();
    const double H = bounds().height();
    // Lies one point outside the canvas on each side, so the 1-point line does not cover the page.
    borderView()->setFrame(bounds().insetBy(-1, -1));
    const auto area = scanAreaRect();
    // Each pass puts the selection back to the margins, so a dragged selection lasts through a
    // layout only if the margins were updated to match. The delegate is not told about this
    // change.
    if (m_scanSelectionView)
        m_scanSelectionView->setSelectionBorderRect(area);
    // Top and bottom take the full width, left and right only the height of the area. The strips
    // therefore never overlap, which would show as darker or lighter corners at half alpha.
    dimTopView()->setFrame({ 0, 0, W, area.minY() });
    dimBottomView()->setFrame({ 0, area.maxY(), W, H - area.maxY() });
    dimLeftView()->setFrame({ 0, area.minY(), area.minX(), area.height() });
    dimRightView()->setFrame({ area.maxX(), area.minY(), W - area.maxX(), area.height() });
    // Coloured again on each pass, since a picture may have come or gone after the strips were
    // made. The members are set here because the accessors above have just run.
    const auto dim = scan_canvas_detail::dimColor(image() != nullptr);
    for (const auto& view : { m_dimTopView, m_dimBottomView, m_dimLeftView, m_dimRightView })
        view->setBackgroundColor(dim);
}

platform::ViewRef MPScanCanvasView::hitTest(platform::Point point, const platform::Event* event)
{
    auto hit = platform::ImageView::hitTest(point, event);
    // Goes on only when the hit is the canvas itself or nothing, as for a point outside the
    // bounds. A hidden or disabled canvas must not pass touches on to its selection.
    if ((hit && hit.get() != this) || isHidden() || !isUserInteractionEnabled())
        return hit;
    if (m_scanSelectionView && m_scanSelectionView->superview() == this) {
        const auto inSelection = m_scanSelectionView->convertPointFrom(point, this);
        if (auto selected = m_scanSelectionView->hitTest(inSelection, event))
            return selected;
    }
    return hit;
}
