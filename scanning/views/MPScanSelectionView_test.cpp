/*
 * Sends simulated touches through a window to the scan selection frame and checks where the frame
 * lands and what its owner is told. SelectionScene sets up the window, the canvas, the frame and a
 * recording owner, and its drag() turns a list of steps into a press, a hold, moves and a lift.
 * Time is a number passed along with the touches, so nothing here waits. The last test has no
 * window and calls the press handlers itself.
 */
#include "scanning/views/MPScanSelectionView.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/ui/Window.h"
#include "scanning/views/MPScanCanvasView.h"

namespace scan_selection_view_test {

using platform::Point;
using platform::Rect;
using platform::Size;

// One report to the owner, kept whole so that a test can check the count, the order and the flag.
struct Change {
    Rect rect;
    bool expandingDown;
};

// Answers the frame's questions from fields a test can set. Reports are appended and not merged,
// so an unwanted repeat shows up as a larger count.
class SelectionOwner : public MPScanSelectionViewDelegate {
public:
    Rect selectionViewRequiredCanvasRect() override { return canvasRect; }
    Size selectionViewRequiredSelectionMinSize() override { return minSize; }
    void selectionBorderDidChange(Rect rect, bool rectExpandingDown) override { changes.push_back({ rect, rectExpandingDown }); }
    void scanSelectionViewDidEndSelection(MPScanSelectionView&) override { ++ends; }

    Rect canvasRect;
    Size minSize;
    std::vector<Change> changes;
    int ends { 0 };
};

// A 300 x 400 canvas at (50, 50) in a window, its scan area inset by the
// margins; the owner keeps the selection inside the canvas, at least 40 x 30.
struct SelectionScene {
    // The margins are fractions of the canvas size: 0.1 of 300 x 400 takes 30 points off the left
    // and right and 40 off the top and bottom, which leaves the selection (30, 40, 240, 320).
    explicit SelectionScene(Size leftTop = { 0.1, 0.1 }, Size rightBottom = { 0.1, 0.1 })
    {
        window->addSubview(canvas);
        canvas->setScanSelectionView(selection);
        canvas->setLeftTopMargin(leftTop);
        canvas->setRightBottomMargin(rightBottom);
        // The limits are in the superview's coordinates, so the canvas starts at (0, 0) although
        // its view sits at (50, 50) in the window.
        owner->canvasRect = { 0, 0, 300, 400 };
        owner->minSize = { 40, 30 };
        selection->setDelegate(owner);
        // The tests read frames and touch centres at once, so the layout is run here and not left
        // for later.
        window->layoutIfNeeded();
    }

    Point centreOf(const platform::View& view) const { return view.convertPointTo(view.bounds().center(), window.get()); }

    // A long press of `hold` seconds on `view`, then one move by `delta`
    // per entry, then the finger lifts.
    void drag(const platform::View& view, double hold, const std::vector<Point>& deltas)
    {
        // The centre is read once, before the press. The deltas then add to the finger's last
        // place and not to the view's, so the finger can run ahead of a frame that is held back.
        Point at = centreOf(view);
        window->touchDown(at, clock);
        clock += hold;
        // Lets the press reach its minimum duration while the finger rests; the moves after it
        // then count as a drag.
        window->tick(clock);
        for (const auto& d : deltas) {
            at = { at.x + d.x, at.y + d.y };
            clock += 0.05;
            window->touchMove(at, clock);
        }
        clock += 0.05;
        window->touchUp(at, clock);
        clock += 1;
    }

    std::shared_ptr<platform::Window> window = platform::makeView<platform::Window>(Rect { 0, 0, 400, 600 });
    MPScanCanvasViewRef canvas = platform::makeView<MPScanCanvasView>(Rect { 50, 50, 300, 400 });
    MPScanSelectionViewRef selection = platform::makeView<MPScanSelectionView>();
    // The selection holds its delegate weakly, so the scene has to own it for as long as the test
    // runs.
    std::shared_ptr<SelectionOwner> owner = std::make_shared<SelectionOwner>();
    double clock { 10 };
};

TEST(MPScanSelectionView, PlacesBorderAndKnobsAroundTheSelection)
{
    SelectionScene scene;
    const Rect inner { 30, 40, 240, 320 };
    EXPECT_EQ(scene.selection->selectionBorderRect(), inner);
    const Size k = scene.selection->knobSize();
    EXPECT_GT(k.width, 0);
    EXPECT_EQ(k, scene.selection->leftKnob()->frame().size);
    // Frame = inner grown by 2, then by half a knob.
    EXPECT_EQ(scene.selection->frame(), (Rect { 28 - k.width / 2, 38 - k.height / 2, 244 + k.width, 324 + k.height }));
    // Seen from inside the view, the half-knob margin is the image's origin, and its size is the
    // selection plus 2 points on each side: 240 + 4 by 320 + 4.
    EXPECT_EQ(scene.selection->selectionBorder()->frame(), (Rect { k.width / 2, k.height / 2, 244, 324 }));
    // Every knob sits 1 point inside the selection view's edges.
    const Rect bounds = scene.selection->bounds();
    EXPECT_EQ(scene.selection->leftKnob()->frame().minX(), 1);
    EXPECT_EQ(scene.selection->rightKnob()->frame().maxX(), bounds.width() - 1);
    EXPECT_EQ(scene.selection->topKnob()->frame().minY(), 1);
    EXPECT_EQ(scene.selection->bottomKnob()->frame().maxY(), bounds.height() - 1);
    EXPECT_EQ(scene.selection->leftKnob()->frame().midY(), bounds.height() / 2);
    EXPECT_EQ(scene.selection->topKnob()->frame().midX(), bounds.width() / 2);
    EXPECT_EQ(scene.selection->bottomRightKnob()->frame().maxX(), bounds.width() - 1);
    EXPECT_EQ(scene.selection->bottomRightKnob()->frame().maxY(), bounds.height() - 1);
    EXPECT_EQ(scene.selection->topLeftKnob()->frame().origin, (Point { 1, 1 }));

    for (std::int32_t type = 0; type < 8; ++type) {
        // Looking the knobs up by number catches one stored under another type's index.
        const auto& knob = scene.selection->knob(static_cast<MPKnobType>(type));
        EXPECT_EQ(knob->type(), type);
        EXPECT_TRUE(knob->isUserInteractionEnabled());
    }
    scene.selection->hideKnobs(true);
    EXPECT_TRUE(scene.selection->topRightKnob()->isHidden());
    scene.selection->hideKnobs(false);
    EXPECT_FALSE(scene.selection->topRightKnob()->isHidden());
}

// One knob drag and its result. Many deltas set both axes, so a side knob that followed the wrong
// one would show: the left knob moved by (10, 6) must add 10 to x, take 10 off the width and leave
// y alone.
struct KnobCase {
    MPKnobType knob;
    bool centred;
    Point delta;
    Rect expected;
    // Expected true for the three bottom knobs whichever way they go: (-10, -6) on the bottom
    // right knob shortens the frame and still gives true.
    bool expandingDown;
};

// From the selection (30, 40, 240, 320), inside a canvas of 300 x 400.
const KnobCase kKnobCases[] = {
    { MPKnobTypeLeft, false, { 10, 6 }, { 40, 40, 230, 320 }, false },
    { MPKnobTypeTop, false, { 10, 6 }, { 30, 46, 240, 314 }, false },
    { MPKnobTypeRight, false, { 10, 6 }, { 30, 40, 250, 320 }, false },
    { MPKnobTypeBottom, false, { 10, 6 }, { 30, 40, 240, 326 }, true },
    { MPKnobTypeTopLeft, false, { 10, 6 }, { 40, 46, 230, 314 }, false },
    { MPKnobTypeTopRight, false, { 10, 6 }, { 30, 46, 250, 314 }, false },
    { MPKnobTypeBottomRight, false, { 10, 6 }, { 30, 40, 250, 326 }, true },
    { MPKnobTypeBottomLeft, false, { 10, 6 }, { 40, 40, 230, 326 }, true },
    { MPKnobTypeLeft, false, { -10, -6 }, { 20, 40, 250, 320 }, false },
    { MPKnobTypeTopLeft, false, { -10, -6 }, { 20, 34, 250, 326 }, false },
    { MPKnobTypeBottomRight, false, { -10, -6 }, { 30, 40, 230, 314 }, true },
    // Centred: side changes are mirrored about the centre, vertical ones not.
    { MPKnobTypeLeft, true, { 10, 6 }, { 40, 40, 220, 320 }, false },
    { MPKnobTypeTop, true, { 10, 6 }, { 30, 46, 240, 314 }, false },
    { MPKnobTypeRight, true, { 10, 6 }, { 20, 40, 260, 320 }, false },
    { MPKnobTypeBottom, true, { 10, 6 }, { 30, 40, 240, 326 }, true },
    { MPKnobTypeTopLeft, true, { 10, 6 }, { 40, 46, 220, 314 }, false },
    { MPKnobTypeTopRight, true, { 10, 6 }, { 20, 46, 260, 314 }, false },
    { MPKnobTypeBottomRight, true, { 10, 6 }, { 20, 40, 260, 326 }, true },
    { MPKnobTypeBottomLeft, true, { 10, 6 }, { 40, 40, 220, 326 }, true },
    { MPKnobTypeLeft, true, { -10, 0 }, { 20, 40, 260, 320 }, false },
    // Held at the canvas edges (the canvas grown by 2 holds the border).
    { MPKnobTypeBottomRight, false, { 100, 100 }, { 30, 40, 270, 360 }, true },
    { MPKnobTypeTopLeft, false, { -100, -100 }, { 0, 0, 270, 360 }, false },
    { MPKnobTypeTop, false, { 0, -100 }, { 30, 0, 240, 360 }, false },
    { MPKnobTypeLeft, false, { -100, 0 }, { 0, 40, 270, 320 }, false },
    { MPKnobTypeRight, true, { 100, 0 }, { 0, 40, 300, 320 }, false },
    // Held at the minimum size (40 x 30).
    { MPKnobTypeLeft, false, { 300, 0 }, { 230, 40, 40, 320 }, false },
    { MPKnobTypeRight, false, { -300, 0 }, { 30, 40, 40, 320 }, false },
    { MPKnobTypeTop, false, { 0, 400 }, { 30, 330, 240, 30 }, false },
    { MPKnobTypeBottom, false, { 0, -400 }, { 30, 40, 240, 30 }, true },
    { MPKnobTypeBottomLeft, false, { 300, 400 }, { 230, 40, 40, 360 }, true },
};

// The held cases follow from the edge that stays put. With the right edge fixed at 270, the
// minimum width of 40 stops the left knob at x = 230; with the left edge fixed at 30, the canvas
// width of 300 stops the right knob at a width of 270.
TEST(MPScanSelectionView, KnobDragsResizeAsTheTableSays)
{
    for (const auto& c : kKnobCases) {
        SCOPED_TRACE(::testing::Message() << "knob " << c.knob << (c.centred ? " centred" : "") << " by "
                                          << c.delta.x << "," << c.delta.y);
        // A new scene for each case, so that it starts from the same selection and an empty list
        // of changes.
        SelectionScene scene;
        scene.selection->setCentersSelectedArea(c.centred);
        scene.drag(*scene.selection->knob(c.knob), 0.05, { c.delta });
        // Leaves the test on a wrong count, since the lines below read the first entry.
        ASSERT_EQ(scene.owner->changes.size(), 1u);
        EXPECT_EQ(scene.owner->changes[0].rect, c.expected);
        EXPECT_EQ(scene.owner->changes[0].expandingDown, c.expandingDown);
        EXPECT_EQ(scene.selection->selectionBorderRect(), c.expected);
        EXPECT_EQ(scene.owner->ends, 1);
    }
}

// Mirroring doubles the loss: 150 points inward would leave 240 - 2 * 150 = -60, below the minimum
// of 40. The step is refused whole and not cut to the minimum, unlike the uncentred cases of the
// table, yet the drag still ends once.
TEST(MPScanSelectionView, CentredSideKnobsStopWhereTheyWereAtTheMinimum)
{
    for (auto knob : { MPKnobTypeLeft, MPKnobTypeRight }) {
        SelectionScene scene;
        scene.selection->setCentersSelectedArea(true);
        const double inward = knob == MPKnobTypeLeft ? 150 : -150;
        scene.drag(*scene.selection->knob(knob), 0.05, { { inward, 0 } });
        EXPECT_TRUE(scene.owner->changes.empty());
        EXPECT_EQ(scene.selection->selectionBorderRect(), (Rect { 30, 40, 240, 320 }));
        EXPECT_EQ(scene.owner->ends, 1);
    }
}

TEST(MPScanSelectionView, CentredSideKnobKeepsTheMirroredEdgeInTheCanvas)
{
    // 30 points of room on the left, 18.75 on the right.
    SelectionScene scene({ 0.1, 0.1 }, { 0.0625, 0.1 });
    ASSERT_EQ(scene.selection->selectionBorderRect(), (Rect { 30, 40, 251.25, 320 }));
    scene.selection->setCentersSelectedArea(true);
    // The smaller room bounds both edges: x goes from 30 to 30 - 18.75 = 11.25 and the width from
    // 251.25 to 251.25 + 2 * 18.75 = 288.75, which puts the right edge exactly at 300.
    scene.drag(*scene.selection->leftKnob(), 0.05, { { -100, 0 } });
    ASSERT_EQ(scene.owner->changes.size(), 1u);
    EXPECT_EQ(scene.owner->changes[0].rect, (Rect { 11.25, 40, 288.75, 320 }));
}

// One move of the whole frame. The size stays 240 x 320, and the flag is true for a move down,
// false for one up or level.
struct BorderCase {
    Point delta;
    Rect expected;
    bool expandingDown;
};

// The origin can go as far as the canvas less the selection, 300 - 240 = 60 and 400 - 320 = 80, so
// a move by (100, 100) stops at (60, 80).
TEST(MPScanSelectionView, BorderDragMovesTheWholeFrameInsideTheCanvas)
{
    const BorderCase cases[] = {
        { { 10, 6 }, { 40, 46, 240, 320 }, true },
        { { -10, -6 }, { 20, 34, 240, 320 }, false },
        { { 10, 0 }, { 40, 40, 240, 320 }, false },
        { { -100, -100 }, { 0, 0, 240, 320 }, false },
        { { 100, 100 }, { 60, 80, 240, 320 }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "by " << c.delta.x << "," << c.delta.y);
        SelectionScene scene;
        // Press away from the knobs: a quarter into the border.
        auto border = scene.selection->selectionBorder();
        // The press lands on the centre of the border image, and its 0.15 s hold is over the 0.1 s
        // that the border asks for.
        scene.drag(*border, 0.15, { c.delta });
        ASSERT_EQ(scene.owner->changes.size(), 1u);
        EXPECT_EQ(scene.owner->changes[0].rect, c.expected);
        EXPECT_EQ(scene.owner->changes[0].expandingDown, c.expandingDown);
        EXPECT_EQ(scene.owner->ends, 1);
    }
}

// With centring on, even a press long enough to drag the border leaves the frame where it is and
// reports no change.
TEST(MPScanSelectionView, CentredBorderDoesNotMove)
{
    SelectionScene scene;
    scene.selection->setCentersSelectedArea(true);
    scene.drag(*scene.selection->selectionBorder(), 0.15, { { 20, 20 } });
    EXPECT_TRUE(scene.owner->changes.empty());
    EXPECT_EQ(scene.selection->selectionBorderRect(), (Rect { 30, 40, 240, 320 }));
}

// No drag begins when the finger lifts too early, so the end report must be missing as well as the
// change.
TEST(MPScanSelectionView, ShortPressesStartNoDrag)
{
    SelectionScene scene;
    // Knob: 0.02 s, border: 0.08 s, both moving within the press tolerance.
    const Point knobAt = scene.centreOf(*scene.selection->rightKnob());
    scene.window->touchDown(knobAt, 1.0);
    scene.window->touchUp({ knobAt.x + 5, knobAt.y }, 1.02);
    const Point borderAt = scene.centreOf(*scene.selection->selectionBorder());
    scene.window->touchDown(borderAt, 2.0);
    // At 0.05 s this move would already drag a knob (0.03 s), but not the border (0.1 s).
    scene.window->touchMove({ borderAt.x + 5, borderAt.y }, 2.05);
    scene.window->touchUp({ borderAt.x + 5, borderAt.y }, 2.08);
    EXPECT_TRUE(scene.owner->changes.empty());
    EXPECT_EQ(scene.owner->ends, 0);
    EXPECT_EQ(scene.selection->selectionBorderRect(), (Rect { 30, 40, 240, 320 }));
}

// After the first step the corner is at the canvas edge, (300, 400). The finger's later moves
// validate to that same place, so three moves give one report.
TEST(MPScanSelectionView, StepsValidatedToThePreviousPositionSendNothing)
{
    SelectionScene scene;
    // The first step reaches the canvas corner; the next ones go further out.
    scene.drag(*scene.selection->bottomRightKnob(), 0.05, { { 100, 100 }, { 20, 20 }, { 5, 0 } });
    ASSERT_EQ(scene.owner->changes.size(), 1u);
    EXPECT_EQ(scene.owner->changes[0].rect, (Rect { 30, 40, 270, 360 }));
    EXPECT_EQ(scene.owner->ends, 1);
}

// Each step starts from the frame the last one left: the top edge goes from 40 to 50, 60 and 55
// while the bottom edge stays at 360, so the heights are 310, 300 and 305.
TEST(MPScanSelectionView, StepsFollowTheFinger)
{
    SelectionScene scene;
    scene.drag(*scene.selection->topKnob(), 0.05, { { 0, 10 }, { 0, 10 }, { 0, -5 } });
    ASSERT_EQ(scene.owner->changes.size(), 3u);
    EXPECT_EQ(scene.owner->changes[0].rect, (Rect { 30, 50, 240, 310 }));
    EXPECT_EQ(scene.owner->changes[1].rect, (Rect { 30, 60, 240, 300 }));
    EXPECT_EQ(scene.owner->changes[2].rect, (Rect { 30, 55, 240, 305 }));
}

TEST(MPScanSelectionView, WithoutOwnerTheMinimumIsTheBorderAlone)
{
    auto selection = platform::makeView<MPScanSelectionView>();
    auto host = platform::makeView<platform::View>(Rect { 0, 0, 300, 300 });
    host->addSubview(selection);
    selection->setSelectionBorderRect({ 100, 100, 50, 50 });
    // No owner: the canvas is empty and the minimum is the 4 border points.
    selection->longPressDidBegan(selection->leftKnob().get(), { 100, 125 });
    EXPECT_EQ(selection->canvas(), Rect {});
    // The finger goes past the fixed right edge at 150. The border rectangle, 98 to 152, shrinks
    // to its 4 points, 148 to 152, and leaves an inner rectangle of no width at x = 150.
    selection->longPressChanged(selection->leftKnob().get(), { 200, 125 });
    EXPECT_EQ(selection->selectionBorderRect(), (Rect { 150, 100, 0, 50 }));
}

} // namespace scan_selection_view_test
