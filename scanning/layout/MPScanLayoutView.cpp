/*
 * Shows the scanner bed as a canvas in a scroll view, with a selection frame on it and a paper
 * size picker above it. The selected area is held in m_knobs as edge fractions, so it survives any
 * change of the canvas size. reset() loads the fractions from the delegate and
 * updateSelectionBorder() turns them into frames; a change of the selection frame comes back
 * through selectionBorderDidChange(), which updates the fractions and reports the area in scanner
 * units. Instances must come from create(), because other methods use the canvas and selection
 * that build() makes without checking them.
 */
#include "scanning/layout/MPScanLayoutView.h"

#include <cmath>
#include <map>

#include "platform/graphics/Color.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Screen.h"

PLATFORM_DEFINE_CLASS(MPScanLayoutView);

namespace scan_layout_view_detail {

constexpr double kPickerOffset = 15.0;

bool sameRect(const platform::Rect& a, const platform::Rect& b)
{
    return a.origin == b.origin && a.size == b.size;
}

} // namespace scan_layout_view_detail

MPScanLayoutView::~MPScanLayoutView()
{
    // Tests the member directly, since paperSizePicker() would create a picker during destruction.
    // Clearing the delegate keeps a picker that outlives this view from calling back into it.
    if (m_picker)
        m_picker->setDelegate({});
}

std::shared_ptr<MPScanLayoutView> MPScanLayoutView::create(platform::Rect frame)
{
    // Two steps, because build() passes self() on as a shared pointer and so needs a view that is
    // already owned.
    auto view = platform::makeView<MPScanLayoutView>(frame);
    view->build();
    return view;
}

void MPScanLayoutView::build()
{
    using namespace platform;
    auto& scroll = canvasScrollView();
    // The view is placed by the constraints below; constraints derived from its autoresizing mask
    // would conflict with them.
    scroll.setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(m_scrollView);
    // The key must match the name used in the two format strings, which pin the scroll view to all
    // four edges.
    const std::map<std::string, ViewRef> views { { "_canvasScrollView", m_scrollView } };
    addConstraints(LayoutConstraint::withVisualFormat("H:|[_canvasScrollView]|", 0, {}, views));
    addConstraints(LayoutConstraint::withVisualFormat("V:|[_canvasScrollView]|", 0, {}, views));

    m_canvas = makeView<MPScanCanvasView>(Rect {});
    m_canvas->setBackgroundColor(Color::whiteColor());
    scroll.addSubview(m_canvas);
    m_selection = makeView<MPScanSelectionView>(Rect {});
    m_selection->setDelegate(std::static_pointer_cast<MPScanLayoutView>(self()));
    m_canvas->setScanSelectionView(m_selection);
    const double inset = MPScanLayoutGeometry::kCanvasInset;
    scroll.setContentInset({ inset, inset, inset, inset });
    // With a content inset, the resting position at the top is a negative offset; an offset of 0
    // would hide the top margin.
    scroll.setContentOffset({ 0, -inset });

    // Also creates the picker on first use, and adds it after the canvas so that it lies on top.
    setShouldShowPaperSizePicker(true);
    setBackgroundColor(Color::white(0.96, 1));
}

platform::ScrollView& MPScanLayoutView::canvasScrollView()
{
    if (!m_scrollView)
        m_scrollView = platform::makeView<platform::ScrollView>(bounds());
    return *m_scrollView;
}

MPFlatPickerView& MPScanLayoutView::paperSizePicker()
{
    // Made on first use, so titles and the selected option can be set or read whether or not the
    // picker is shown.
    if (!m_picker) {
        m_picker = MPFlatPickerView::create(platform::Rect {});
        m_picker->setDelegate(std::static_pointer_cast<MPScanLayoutView>(self()));
    }
    return *m_picker;
}

void MPScanLayoutView::setCentersSelectedArea(bool centers)
{
    if (m_centersSelectedArea == centers)
        return;
    m_centersSelectedArea = centers;
    m_selection->setCentersSelectedArea(centers);
}

void MPScanLayoutView::setForbidManualScanAreaSelection(bool forbid)
{
    m_forbidManualSelection = forbid;
    // The full update is used and not just updateSelectionVisibility(), so that with a zero bed
    // the selection stays hidden even when the ban is lifted.
    updateSelectionBorder();
}

void MPScanLayoutView::setShouldShowPaperSizePicker(bool show)
{
    m_showsPicker = show;
    auto& picker = paperSizePicker();
    if (show) {
        canvasScrollView().addSubview(m_picker);
        picker.sizeToFit();
    } else {
        // m_picker still owns the picker, so it can be filled while off screen and added again
        // later.
        picker.removeFromSuperview();
    }
}

void MPScanLayoutView::setMaximumSupportedPaperSizeHeight(double height)
{
    m_maximumPaperHeight = height;
    // The height affects the canvas size only on a tablet. The layout pass compares the frames and
    // rebuilds only if the size really changed.
    setNeedsLayout();
}

const std::vector<std::string>& MPScanLayoutView::paperTitles()
{
    return paperSizePicker().rowTitles();
}

void MPScanLayoutView::setPaperTitles(std::vector<std::string> titles)
{
    auto& picker = paperSizePicker();
    picker.setRowTitles(std::make_shared<const std::vector<std::string>>(std::move(titles)));
    // A picker that is not shown gets its size when setShouldShowPaperSizePicker(true) adds it.
    if (m_showsPicker)
        picker.sizeToFit();
}

long MPScanLayoutView::selectedPaperOption()
{
    return paperSizePicker().selectedOption();
}

void MPScanLayoutView::setSelectedPaperOption(long option)
{
    paperSizePicker().setSelectedOption(option);
}

void MPScanLayoutView::setImage(std::shared_ptr<platform::Image> image)
{
    m_canvas->setImage(std::move(image));
    m_canvas->setNeedsLayout();
}

platform::Rect MPScanLayoutView::selectedFrame() const
{
    // Scales canvas points by the factor from the last updateSelectionBorder(): at 8 units per
    // point, 100 points become 800. Unlike the area reported to the delegate, the result is
    // neither rounded nor limited to the bed here.
    const auto area = m_canvas->scanAreaRect();
    return { { area.origin.x * m_scaleFactor.x, area.origin.y * m_scaleFactor.y },
        { area.size.width * m_scaleFactor.x, area.size.height * m_scaleFactor.y } };
}

platform::Size MPScanLayoutView::delegateMaxSize() const
{
    // Asked anew on each call, so a changed bed is noticed. Without a delegate the size is zero,
    // which makes updateSelectionBorder() hide the canvas. The cast is needed because the delegate
    // takes a non-const view.
    auto owner = delegate();
    return owner ? owner->scanLayoutViewConstrainMaxSize(const_cast<MPScanLayoutView&>(*this)) : platform::Size {};
}

void MPScanLayoutView::reset()
{
    auto owner = delegate();
    if (owner) {
        const auto maxSize = owner->scanLayoutViewConstrainMaxSize(*this);
        const auto start = owner->scanLayoutViewRequiredStartPoint(*this);
        const auto size = owner->scanLayoutViewRequiredScannedAreaSize(*this);
        // A bed with a zero dimension gives no value, and the previous fractions stay in place
        // until a usable bed is known.
        if (auto knobs = MPScanLayoutGeometry::knobPositionsForArea(start, size, maxSize))
            m_knobs = *knobs;
    } else {
        m_knobs = {};
    }
    // The fractions must be settled by now, as both calls read m_knobs.
    updateSelectionBorder();
    applyMarginsToCanvas();
}

platform::Rect MPScanLayoutView::canvasFrame() const
{
    // Computed from the current frame and bed and not stored, so layoutSubviews() can compare it
    // with the frame last given to the canvas.
    return MPScanLayoutGeometry::canvasFrame(frame(), delegateMaxSize(), m_maximumPaperHeight, platform::isPadIdiom());
}

void MPScanLayoutView::updateSelectionBorder()
{
    const auto maxSize = delegateMaxSize();
    // Returns before any frame or scale is touched, so the last usable scale factor is kept.
    if (maxSize.width == 0 || maxSize.height == 0) {
        m_canvas->setHidden(true);
        if (m_picker)
            m_picker->setHidden(true);
        m_selection->setHidden(true);
        return;
    }
    const auto frame = canvasFrame();
    m_canvas->setFrame(frame);
    auto& scroll = canvasScrollView();
    const double inset = MPScanLayoutGeometry::kCanvasInset;
    // Half of the width left over: (320 - 288) / 2 = 16 on a narrow view, but (768 - 345) / 2 =
    // 211.5 where the height limits the canvas.
    const double side = (bounds().size.width - frame.width()) / 2;
    scroll.setContentSize(frame.size);
    scroll.setContentInset({ inset, side, inset, side });
    // The bed is never wider than the view: it stays in the middle.
    scroll.setContentOffset({ -side, -inset }, true);
    // Set before the selection rectangle, so that a request for the smallest selection from then
    // on is answered with the new scale.
    m_scaleFactor = MPScanLayoutGeometry::scaleFactor(maxSize, frame);
    m_selection->setSelectionBorderRect(MPScanLayoutGeometry::selectionForKnobPositions(m_knobs, frame));
    // Undoes the hiding done for a zero bed, unless the caller has asked for a hidden canvas.
    m_canvas->setHidden(m_canvasHidden);
    updateSelectionVisibility();
    if (m_showsPicker && m_picker) {
        m_picker->setHidden(m_canvasHidden);
        const auto pickerFrame = m_picker->frame();
        m_picker->setFrame({ { frame.minX() + scan_layout_view_detail::kPickerOffset, frame.minY() + scan_layout_view_detail::kPickerOffset },
            pickerFrame.size });
        scroll.bringSubviewToFront(m_picker.get());
    }
}

void MPScanLayoutView::updateSelectionVisibility()
{
    // Two separate reasons to hide: lifting one must not show the selection while the other still
    // holds.
    m_selection->setHidden(m_selectionHiddenByCaller || m_forbidManualSelection);
}

void MPScanLayoutView::hideCanvas(bool hide)
{
    // Remembered because updateSelectionBorder() sets the visibility again on each run.
    m_canvasHidden = hide;
    m_canvas->setHidden(hide);
    if (m_picker)
        m_picker->setHidden(hide);
    m_selectionHiddenByCaller = hide;
    updateSelectionVisibility();
}

void MPScanLayoutView::setTouchesEnabled(bool enabled)
{
    setUserInteractionEnabled(enabled);
    m_selection->hideKnobs(!enabled);
}

void MPScanLayoutView::layoutSubviews()
{
    View::layoutSubviews();
    // A wider or narrower view moves the bed to its new middle even where
    // the bed keeps its size (on a tablet its height decides it).
    const double side = (bounds().size.width - canvasFrame().width()) / 2;
    // Updating on every pass would also reset the content offset and lose the user's scroll
    // position, so it runs only when the canvas frame differs or the side inset is off by more
    // than half a point.
    if (!scan_layout_view_detail::sameRect(m_canvas->frame(), canvasFrame()) || std::abs(canvasScrollView().contentInset().left - side) > 0.5)
        updateSelectionBorder();
}

void MPScanLayoutView::applyMarginsToCanvas()
{
    m_canvas->setLeftTopMargin({ m_knobs.left, m_knobs.top });
    m_canvas->setRightBottomMargin({ m_knobs.right, m_knobs.bottom });
    m_canvas->setNeedsLayout();
}

void MPScanLayoutView::selectionBorderDidChange(platform::Rect rect, bool expandingDown)
{
    const auto frame = canvasFrame();
    // For an empty canvas the conversion would return all zeros, and the stored selection would
    // turn into the whole bed.
    if (frame.size.width == 0 || frame.size.height == 0)
        return;
    // updateSelectionBorder() is not called here: the frame already has this rectangle, and the
    // call would set the scroll offset back.
    m_knobs = MPScanLayoutGeometry::knobPositionsForSelection(rect, frame);
    applyMarginsToCanvas();
    if (m_picker)
        m_picker->reduce();
    auto owner = delegate();
    // The callback is optional, so the delegate is asked first. It receives whole scanner units
    // that end on the bed.
    if (owner && owner->implementsDidChangeScanArea())
        owner->scanLayoutViewDidChangeScanArea(*this, MPScanLayoutGeometry::areaForKnobPositions(m_knobs, delegateMaxSize()));
    auto& scroll = canvasScrollView();
    // Brings the lower edge to the bottom of the view: with a height of 400 and no offset, an edge
    // at 500 scrolls to 100. An edge already in view causes no scrolling.
    if (expandingDown && rect.maxY() > scroll.contentOffset().y + bounds().size.height)
        scroll.setContentOffset({ scroll.contentOffset().x, rect.maxY() - bounds().size.height }, true);
}

platform::Size MPScanLayoutView::selectionViewRequiredSelectionMinSize()
{
    auto owner = delegate();
    // Without a delegate the scanner's minimum is zero, and the fixed minimum on screen applies
    // alone.
    const auto minSize = owner ? owner->scanLayoutViewConstrainMinSize(*this) : platform::Size {};
    return MPScanLayoutGeometry::selectionMinSize(minSize, m_scaleFactor);
}

void MPScanLayoutView::pickerViewDidSelectOption(MPFlatPickerView&, long option)
{
    // Only passes the choice on. m_knobs stays as it is, and an area that the delegate picks for
    // this paper takes effect when reset() reads it.
    if (auto owner = delegate())
        owner->scanLayoutViewDidSelectPaperOption(*this, option);
}
