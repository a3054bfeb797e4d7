// Tour pictures moving with the page position: ranges, the order in which
// operations decide, the transform they set, fading, visibility.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/tour/MPParallaxItem.h"
#include "platform/graphics/Image.h"

namespace parallax_test {

using platform::AffineTransform;
using platform::Rect;
using platform::Value;

// A holder whose region the tests change at will, to play a resized page or, with an empty
// rectangle, one that is not laid out yet.
class PageRegion : public MPParallaxItemsHolderBase {
public:
    Rect region;
    Rect parallaxSceneRegion() const override { return region; }
};

// A page 320 × 400 holding one item 0.25 × 0.1 of it at (0.5, 0.2).
struct Scene {
    Scene()
    {
        page->region = Rect { 0, 0, 320, 400 };
        pageView = platform::makeView<platform::View>(page->region);
        item = MPParallaxItem::itemWithContentView(platform::makeView<platform::View>());
        // The holder has to be set before addToPageView, which lays the item out at once and asks
        // the holder for the region.
        item->setItemHolder(page);
        item->setInitialFrame(Rect { 0.5, 0.2, 0.25, 0.1 });
        item->addToPageView(*pageView);
    }
    // Leaves the sizes and angles at zero, so the operation only moves the view unless a test sets
    // more on the returned pointer.
    std::shared_ptr<MPParallaxLinearTransformOperation> linear(float from, float to, platform::Point start,
        platform::Point end)
    {
        auto operation = std::make_shared<MPParallaxLinearTransformOperation>();
        operation->setOperationActivationBoundaries({ from, to });
        operation->startPoint = start;
        operation->endPoint = end;
        item->addParallaxOperation(operation);
        return operation;
    }
    // The item refers to its holder weakly, so the scene must own the page for the region to stay
    // available.
    std::shared_ptr<PageRegion> page = std::make_shared<PageRegion>();
    std::shared_ptr<platform::View> pageView;
    std::shared_ptr<MPParallaxItem> item;
};

// The translation gets a looser tolerance than the matrix entries, because it is in points and
// multiplies the float progress by the page size.
void expectTransform(const AffineTransform& actual, const AffineTransform& expected, const char* what)
{
    EXPECT_NEAR(actual.a, expected.a, 1e-5) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-5) << what;
    EXPECT_NEAR(actual.c, expected.c, 1e-5) << what;
    EXPECT_NEAR(actual.d, expected.d, 1e-5) << what;
    EXPECT_NEAR(actual.tx, expected.tx, 1e-3) << what;
    EXPECT_NEAR(actual.ty, expected.ty, 1e-3) << what;
}

TEST(MPParallaxItem, PlacesItsViewInSceneUnitsOfThePage)
{
    Scene scene;
    // 0.5 × 320 = 160, 0.2 × 400 = 80, 0.25 × 320 = 80 and 0.1 × 400 = 40.
    EXPECT_EQ(scene.item->contentView()->frame(), (Rect { 160, 80, 80, 40 }));
    // The region's origin shifts the position but not the size: 10 + 0.5 × 200 = 110 and 20 + 0.5
    // × 100 = 70. The next check takes the same numbers back.
    EXPECT_EQ(MPParallaxItem::convertItemRect({ 0.5, 0.5, 0.5, 0.25 }, { 10, 20, 200, 100 }), (Rect { 110, 70, 100, 25 }));
    EXPECT_EQ(MPParallaxItem::convertRectToItemRect({ 110, 70, 100, 25 }, { 10, 20, 200, 100 }), (Rect { 0.5, 0.5, 0.5, 0.25 }));
    // A layout keeps the animation's transform and places the untransformed frame.
    scene.item->contentView()->setTransform(AffineTransform::translation(30, 0));
    // Doubling only the page's width should double the item's x and width and leave its y and
    // height alone.
    scene.page->region = Rect { 0, 0, 640, 400 };
    scene.item->layoutItem();
    EXPECT_EQ(scene.item->contentView()->transform(), AffineTransform::translation(30, 0));
    // The transform comes off before the frame is read, since the frame of a shifted view would
    // include the 30 points.
    scene.item->contentView()->setTransform(AffineTransform::identity());
    EXPECT_EQ(scene.item->contentView()->frame(), (Rect { 320, 80, 160, 40 }));
}

TEST(MPParallaxItem, TheActiveOperationNearestItsEndDecides)
{
    // The tour title's pair: in from 0.3 page widths right, out 0.15 left.
    Scene scene;
    // This range and the next meet at 0 with the same point, so the picture does not jump there
    // whichever operation decides.
    scene.linear(-1, 0, { 0.8, 0.2 }, { 0.5, 0.2 });
    scene.linear(0, 1, { 0.5, 0.2 }, { 0.35, 0.2 });
    struct Case {
        float offset;
        double tx;
    };
    // tx = 320 × (X − 0.5).
    const Case cases[] = {
        { -1.0f, 96 },     // first active at its start
        { -0.5f, 48 },     // first active, half way
        { 0.0f, 0 },       // both active: both give the meeting point
        { 0.5f, -24 },     // first clamped to its end, second half way
        { 1.0f, -48 },     // second at its end
        { 2.0f, -48 },     // both inactive and clamped: the nearer end decides
        { -3.0f, 96 },
    };
    // One item goes through the cases in turn, so they also show that each update replaces the
    // previous transform instead of adding to it.
    for (const Case& c : cases) {
        scene.item->updateWithOffset(c.offset);
        expectTransform(scene.item->contentView()->transform(), AffineTransform::translation(c.tx, 0), "offset");
        // Checks the translation once more so that a failure names the offset.
        EXPECT_NEAR(scene.item->contentView()->transform().tx, c.tx, 1e-3) << c.offset;
    }
    // The item's own list keeps its order.
    EXPECT_EQ(scene.item->parallaxOperations()[0]->operationActivationBoundaries().fromValue, -1);
}

TEST(MPParallaxLinearTransformOperation, ScaleAndTurnTogetherKeepTheScale)
{
    Scene scene;
    // Both points equal the item's initial point, so the translation is zero and only scale and
    // rotation are tested.
    auto operation = scene.linear(0, 1, { 0.5, 0.2 }, { 0.5, 0.2 });
    operation->startSize = { 1, 1 };
    operation->endSize = { 2, 3 };
    operation->startAngle = 0;
    operation->endAngle = 90;
    scene.item->updateWithOffset(0.5f);
    // Half way through: 1 + 0.5 × (2 - 1) = 1.5, 1 + 0.5 × (3 - 1) = 2, and 45 of the 90 degrees.
    const double sx = 1.5, sy = 2.0, angle = 45 * std::numbers::pi / 180;
    expectTransform(scene.item->contentView()->transform(),
        { sx * std::cos(angle), sx * std::sin(angle), -sy * std::sin(angle), sy * std::cos(angle), 0, 0 }, "scaled turn");

    // A start size of zero means no scaling; the end size is ignored.
    operation->startSize = { 0, 0 };
    // At the end of the range the turn is 90 degrees, with cosine 0 and sine 1, and both scales
    // are 1.
    scene.item->updateWithOffset(1.0f);
    expectTransform(scene.item->contentView()->transform(), { 0, 1, -1, 0, 0, 0 }, "quarter turn");
}

TEST(MPParallaxItemOperation, RangesIncludeBothEndsAndNeedALaidOutPage)
{
    // The range check needs no data source, so a bare base operation is enough.
    auto operation = std::make_shared<MPParallaxItemOperation>();
    operation->setOperationActivationBoundaries({ -1, 0 });
    EXPECT_TRUE(operation->isActiveAtOffset(-1));
    EXPECT_TRUE(operation->isActiveAtOffset(0));
    EXPECT_FALSE(operation->isActiveAtOffset(0.001f));
    EXPECT_FALSE(operation->isActiveAtOffset(std::nanf("")));

    Scene scene;
    auto linear = scene.linear(0, 1, { 0.5, 0.2 }, { 0.0, 0.2 });
    scene.page->region = Rect {};
    scene.item->updateWithOffset(0.5f);
    // Still the initial 0, because setCurrentOffset returned before storing the offset.
    EXPECT_EQ(linear->currentOffset(), 0);
    EXPECT_TRUE(scene.item->contentView()->transform().isIdentity());
    // A view without a size gets no transform, though the offset is stored.
    scene.page->region = Rect { 0, 0, 320, 400 };
    scene.item->contentView()->setFrame(Rect { 0, 0, 0, 0 });
    scene.item->updateWithOffset(0.5f);
    EXPECT_EQ(linear->currentOffset(), 0.5f);
    EXPECT_TRUE(scene.item->contentView()->transform().isIdentity());
}

TEST(MPParallaxItem, VisibilityFollowsTheActiveRange)
{
    struct Case {
        Value record;
        float offset;
        bool hidden;
    };
    const Case cases[] = {
        { Value::dictionary({ { "itemActiveRangeFromValue", -0.5 }, { "itemActiveRangeToValue", 0.5 } }), 0.6f, true },
        { Value::dictionary({ { "itemActiveRangeFromValue", -0.5 }, { "itemActiveRangeToValue", 0.5 } }), 0.5f, false },
        { Value::dictionary({ { "itemActiveRangeFromValue", -0.5 }, { "itemActiveRangeToValue", 0.5 } }), -0.7f, true },
        // Only one end given: always visible.
        { Value::dictionary({ { "itemActiveRangeFromValue", -0.5 } }), 5.0f, false },
        { Value::dictionary({}), -1e30f, false },
    };
    for (const Case& c : cases) {
        Value record = c.record;
        // The image name gives the item a view to hide; the assertion below shows that a view is
        // made even when the name finds no image. The record is a copy because the case is const.
        record.set("imageName", "no-such-image");
        auto item = MPParallaxItem::itemWithDictionary(record);
        ASSERT_TRUE(item->contentView());
        // These items have no operations, so the update comes down to the visibility check.
        item->updateWithOffset(c.offset);
        EXPECT_EQ(item->contentView()->isHidden(), c.hidden) << c.offset;
    }
    // Equal ends never change the visibility.
    Scene scene;
    scene.item->setItemActiveBoundaries({ 0.25f, 0.25f });
    // Hidden beforehand, because the offset equals both ends and an ordinary range check would
    // show the view again.
    scene.item->contentView()->setHidden(true);
    scene.item->updateWithOffset(0.25f);
    EXPECT_TRUE(scene.item->contentView()->isHidden());
}

TEST(MPParallaxItem, ReadsItsRecord)
{
    // One operation of each kind, the last with a type that no factory knows, and no image name
    // for the item itself.
    const Value record = Value::dictionary({
        { "initialFrame", "{{0.1, 0.2}, {0.3, 0.4}}" },
        { "parallaxItemOperations",
            Value::array({
                Value::dictionary({ { "parallaxItemOperationType", "MPParallaxItemLinearTransformOperation" },
                    { "startXOffset", -1 }, { "endXOffset", 0 }, { "startPoint", "{0.4, 0.2}" },
                    { "endPoint", "{0.1, 0.2}" }, { "startSize", "{1, 1}" }, { "endSize", "{2, 2}" },
                    { "startAngle", 10 }, { "endAngle", 20 } }),
                Value::dictionary({ { "parallaxItemOperationType", "MPParallaxItemFadeoutOperation" },
                    { "startXOffset", 0 }, { "endXOffset", 1 }, { "fadeoutImageName", "no-such-image" } }),
                Value::dictionary({ { "parallaxItemOperationType", "Unknown" } }),
            }) },
    });
    const auto item = MPParallaxItem::itemWithDictionary(record);
    EXPECT_EQ(item->initialFrame(), (Rect { 0.1, 0.2, 0.3, 0.4 }));
    // No image name was given, so the item has no view, yet its operations are read all the same.
    EXPECT_FALSE(item->contentView());
    ASSERT_EQ(item->parallaxOperations().size(), 3u);
    const auto* linear = dynamic_cast<MPParallaxLinearTransformOperation*>(item->parallaxOperations()[0].get());
    ASSERT_TRUE(linear);
    EXPECT_EQ(linear->operationActivationBoundaries().fromValue, -1);
    EXPECT_EQ(linear->startPoint, (platform::Point { 0.4, 0.2 }));
    EXPECT_EQ(linear->endSize, (platform::Size { 2, 2 }));
    EXPECT_EQ(linear->endAngle, 20);
    EXPECT_TRUE(dynamic_cast<MPParallaxFadeoutOperation*>(item->parallaxOperations()[1].get()));
    // The unknown type is kept as an entry of its own, but not as a linear transform.
    EXPECT_FALSE(dynamic_cast<MPParallaxLinearTransformOperation*>(item->parallaxOperations()[2].get()));
    // Even the operation of unknown type went through addParallaxOperation, which makes the item
    // its data source.
    EXPECT_EQ(item->parallaxOperations()[2]->dataSource().get(), item.get());
}

TEST(MPParallaxFadeoutOperation, CoversThePictureAsThePageMoves)
{
    Scene scene;
    auto fade = std::make_shared<MPParallaxFadeoutOperation>();
    fade->setOperationActivationBoundaries({ 0, 1 });
    scene.item->addParallaxOperation(fade);
    // Without an image: no effect.
    scene.item->updateWithOffset(0.5f);
    // update returned before making the overlay, so the item's view gained no child.
    EXPECT_FALSE(fade->fadeoutLayer());
    EXPECT_TRUE(scene.item->contentView()->subviews().empty());

    fade->fadeOutImage = platform::Image::blank(4, 4);
    // An empty frame leaves the view's bounds without a size, so update still returns early
    // although the image is now there.
    scene.item->contentView()->setFrame(Rect {});
    scene.item->updateWithOffset(0.5f);
    EXPECT_FALSE(fade->fadeoutLayer());
    // Made once the view has a size, over its bounds; opacity is the progress.
    scene.item->contentView()->setFrame(Rect { 160, 80, 80, 40 });
    scene.item->updateWithOffset(0.25f);
    ASSERT_TRUE(fade->fadeoutLayer());
    // Starts at the origin because it comes from the view's bounds; the 160 and 80 of the frame
    // belong to the page's coordinates.
    EXPECT_EQ(fade->fadeoutLayer()->frame(), (Rect { 0, 0, 80, 40 }));
    // A float holds 0.25 exactly, so the strict comparison works here.
    EXPECT_DOUBLE_EQ(fade->fadeoutLayer()->alpha(), 0.25);
    // Past the range, 3 is clamped to 1 and the progress is 1.
    scene.item->updateWithOffset(3.0f);
    EXPECT_DOUBLE_EQ(fade->fadeoutLayer()->alpha(), 1.0);
    // Still one child after two effective updates: the overlay was reused, not added again.
    EXPECT_EQ(scene.item->contentView()->subviews().size(), 1u);
}

} // namespace parallax_test
