/*
 * Checks the canvas together with a real selection view: the arithmetic of the scan area, the
 * frames and colours after layout, a rendered snapshot, the swap of selection views, and a drag
 * sent through a window. Frames are read only after layoutIfNeeded, because the setters merely
 * request a layout. The fractions used are sums of powers of two, so the rectangles come out exact
 * and can be compared with equality.
 */
#include "scanning/views/MPScanCanvasView.h"

#include <gtest/gtest.h>

#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"

namespace scan_canvas_view_test {

using platform::Point;
using platform::Rect;
using platform::Size;

// One row of the table; the expected rectangle is in the canvas's own coordinates.
struct AreaCase {
    Size bounds;
    Size leftTop;
    Size rightBottom;
    Rect expected;
};

TEST(MPScanCanvasView, ScanAreaLiesBetweenTheMargins)
{
    const AreaCase cases[] = {
        { { 200, 100 }, { 0, 0 }, { 0, 0 }, { 0, 0, 200, 100 } },
        { { 200, 100 }, { 0.25, 0.5 }, { 0, 0 }, { 50, 50, 150, 50 } },
        { { 200, 100 }, { 0, 0 }, { 0.25, 0.5 }, { 0, 0, 150, 50 } },
        { { 400, 800 }, { 0.125, 0.25 }, { 0.375, 0.5 }, { 50, 200, 200, 200 } },
    };
    for (const auto& c : cases) {
        // The canvas sits at (10, 10), so a result in the parent's coordinates would fail. In the
        // second row 200 * 0.25 and 100 * 0.5 both give 50, which leaves 150 by 50.
        auto canvas = platform::makeView<MPScanCanvasView>(Rect { { 10, 10 }, c.bounds });
        canvas->setLeftTopMargin(c.leftTop);
        canvas->setRightBottomMargin(c.rightBottom);
        EXPECT_EQ(canvas->scanAreaRect(), c.expected);
    }
}

TEST(MPScanCanvasView, LayoutDimsWhatLiesOutsideTheScanArea)
{
    auto canvas = platform::makeView<MPScanCanvasView>(Rect { 0, 0, 400, 800 });
    // A picture is needed for the half-alpha white checked below; without one the strips are grey.
    canvas->setImage(platform::Image::blank(40, 80));
    auto selection = platform::makeView<MPScanSelectionView>();
    canvas->setScanSelectionView(selection);
    canvas->setLeftTopMargin({ 0.125, 0.25 });
    canvas->setRightBottomMargin({ 0.375, 0.5 });
    canvas->layoutIfNeeded();
    // Scan area (50, 200, 200, 200).
    EXPECT_EQ(selection->selectionBorderRect(), (Rect { 50, 200, 200, 200 }));
    // The area ends at x 250 and y 400, so the bottom strip keeps 800 - 400 = 400 in height and
    // the right one 400 - 250 = 150 in width.
    EXPECT_EQ(canvas->dimTopView()->frame(), (Rect { 0, 0, 400, 200 }));
    EXPECT_EQ(canvas->dimBottomView()->frame(), (Rect { 0, 400, 400, 400 }));
    EXPECT_EQ(canvas->dimLeftView()->frame(), (Rect { 0, 200, 50, 200 }));
    EXPECT_EQ(canvas->dimRightView()->frame(), (Rect { 250, 200, 150, 200 }));
    EXPECT_EQ(canvas->borderView()->frame(), (Rect { -1, -1, 402, 802 }));
    EXPECT_EQ(canvas->borderView()->borderWidth(), 1.0);
    EXPECT_EQ(canvas->borderView()->borderColor(), platform::Color::lightGray());
    EXPECT_EQ(canvas->dimTopView()->backgroundColor(), platform::Color::white(1, 0.5));
    // The selection frame is in front; the dimming and the border behind.
    EXPECT_EQ(canvas->subviews().back(), selection);
    EXPECT_EQ(canvas->indexOfSubview(selection.get()), canvas->subviews().size() - 1);
}

TEST(MPScanCanvasView, WithoutAPictureWhatIsNotScannedLooksApartFromThePaper)
{
    // A white canvas as the scan layout makes it, before any preview: a
    // letter area at the top of a taller bed.
    auto canvas = platform::makeView<MPScanCanvasView>(Rect { 0, 0, 200, 300 });
    canvas->setBackgroundColor(platform::Color::whiteColor());
    // A quarter of 300 is 75, so the area ends at y 225: the sample at y 100 is paper, the one at
    // y 260 glass.
    canvas->setRightBottomMargin({ 0, 0.25 });
    canvas->layoutIfNeeded();
    auto image = platform::snapshotView(*canvas, 1);
    ASSERT_TRUE(image.ok());
    // One channel is enough, as both places are painted in shades of grey.
    const auto grey = [&](int x, int y) { return int(image.value()->pixel(x, y) & 0xff); };
    const int paper = grey(100, 100), glass = grey(100, 260);
    // White at 0.88 is about 224 of 255, some 31 below the paper, so the limit of 16 leaves room
    // for rounding.
    EXPECT_GE(paper - glass, 16) << "the bed below the letter area looks like the paper (" << paper << " and " << glass << ")";

    // Over a picture the rest is dimmed, not hidden.
    canvas->setImage(platform::Image::blank(20, 30));
    canvas->setNeedsLayout(); // as the scan layout does with a new picture
    canvas->layoutIfNeeded();
    EXPECT_EQ(canvas->dimBottomView()->backgroundColor(), platform::Color::white(1, 0.5));
}

TEST(MPScanCanvasView, ANewSelectionViewReplacesTheOld)
{
    auto canvas = platform::makeView<MPScanCanvasView>(Rect { 0, 0, 100, 100 });
    auto first = platform::makeView<MPScanSelectionView>();
    auto second = platform::makeView<MPScanSelectionView>();
    canvas->setScanSelectionView(first);
    canvas->setScanSelectionView(second);
    // The old view must have left the canvas, not merely lie behind the new one.
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(second->superview(), canvas.get());
    EXPECT_EQ(canvas->scanSelectionView(), second);
}

// A delegate that allows the whole 200 by 200 canvas, asks for at least 20 by 20, and keeps the
// last rectangle reported.
class EdgeOwner : public MPScanSelectionViewDelegate {
public:
    Rect selectionViewRequiredCanvasRect() override { return { 0, 0, 200, 200 }; }
    Size selectionViewRequiredSelectionMinSize() override { return { 20, 20 }; }
    void selectionBorderDidChange(Rect rect, bool) override { last = rect; }
    Rect last;
};

TEST(MPScanCanvasView, KnobsHangingOverTheEdgeStillTakeTouches)
{
    // The window is larger than the canvas, so a point beside the canvas is still inside the
    // window and can be hit.
    auto window = platform::makeView<platform::Window>(Rect { 0, 0, 400, 400 });
    auto canvas = platform::makeView<MPScanCanvasView>(Rect { 100, 100, 200, 200 });
    auto selection = platform::makeView<MPScanSelectionView>();
    auto owner = std::make_shared<EdgeOwner>();
    window->addSubview(canvas);
    canvas->setScanSelectionView(selection);
    selection->setDelegate(owner);
    window->layoutIfNeeded();
    ASSERT_EQ(selection->selectionBorderRect(), (Rect { 0, 0, 200, 200 }));

    // The left knob's centre lies left of the canvas.
    const auto& knob = selection->leftKnob();
    // The view starts 2 points plus half a knob left of the selection and the knob sits 1 point
    // inside it, so the centre is at -1 in the canvas, 99 in the window.
    const Point at = knob->convertPointTo(knob->bounds().center(), window.get());
    ASSERT_LT(at.x, 100);
    EXPECT_EQ(window->hitTest(at, nullptr), knob);

    window->touchDown(at, 1.0);
    // Lets time pass with the finger still, so that the long press begins before the first move.
    window->tick(1.05);
    window->touchMove({ at.x + 30, at.y }, 1.1);
    window->touchUp({ at.x + 30, at.y }, 1.15);
    // Only the left edge follows: x goes from 0 to 30 and the width from 200 to 170.
    EXPECT_EQ(owner->last, (Rect { 30, 0, 170, 200 }));

    // The same point must now miss the knob, though the selection view itself was not hidden.
    canvas->setHidden(true);
    EXPECT_NE(window->hitTest(at, nullptr), knob);
}

} // namespace scan_canvas_view_test
