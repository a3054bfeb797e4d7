/*
 * Turns a page position into a visual change on an item's view. A record's type string picks a
 * factory, which creates the operation and has setupWithDictionary read its fields, the base
 * class's range first. At run time setCurrentOffset clamps and stores the offset, then calls the
 * virtual update, where a subclass asks progress for its place in the range and writes a transform
 * or an overlay's opacity. The view and scene region come from a data source held weakly, so
 * setCurrentOffset does nothing once the item is gone.
 */
#include "app/tour/MPParallaxItemOperation.h"

#include <cmath>
#include <numbers>

#include "platform/graphics/GeometryStrings.h"

using namespace platform;

namespace parallax_operation_detail {

// A non-finite x also counts as empty, since the size alone would not reveal such a rectangle.
bool isEmptyRect(const Rect& rect) { return rect.width() == 0 || rect.height() == 0 || !std::isfinite(rect.x()); }

} // namespace parallax_operation_detail

MPParallaxItemOperation::Factory MPParallaxItemOperation::parallaxOperationClassForType(const std::string& type)
{
    if (type == "MPParallaxItemLinearTransformOperation")
        return [](const Value& record) { return std::shared_ptr<MPParallaxItemOperation>(MPParallaxLinearTransformOperation::operationWithDictionary(record)); };
    if (type == "MPParallaxItemFadeoutOperation")
        return [](const Value& record) { return std::shared_ptr<MPParallaxItemOperation>(MPParallaxFadeoutOperation::operationWithDictionary(record)); };
    // An unknown type still yields an operation whose update does nothing, so the item's list
    // keeps one entry for each record.
    return [](const Value& record) {
        auto operation = std::make_shared<MPParallaxItemOperation>();
        operation->setupWithDictionary(record);
        return operation;
    };
}

std::shared_ptr<MPParallaxItemOperation> MPParallaxItemOperation::operationWithDictionary(const Value& record)
{
    return parallaxOperationClassForType(record["parallaxItemOperationType"].stringValue())(record);
}

void MPParallaxItemOperation::setupWithDictionary(const Value& record)
{
    m_boundaries.fromValue = static_cast<float>(record["startXOffset"].realValue());
    m_boundaries.toValue = static_cast<float>(record["endXOffset"].realValue());
}

bool MPParallaxItemOperation::isActiveAtOffset(float offset) const
{
    // Neighbouring ranges that share an end, such as -1 to 0 and 0 to 1, are both active at that
    // point.
    return m_boundaries.fromValue <= offset && offset <= m_boundaries.toValue;
}

void MPParallaxItemOperation::setCurrentOffset(float offset)
{
    const auto source = dataSource();
    // Returning before the store keeps the previous offset, so an update that comes before the
    // page is laid out leaves no trace.
    if (!source || source->operatableLayerSceneRect() == Rect {})
        return;
    // Clamped rather than skipped, so an operation that a fast scroll jumps past still reaches its
    // end state. For the range 0 to 1, an offset of 2 becomes 1 and -3 becomes 0; NaN is not below
    // the start and so takes the end value.
    if (!isActiveAtOffset(offset))
        offset = offset < m_boundaries.fromValue ? m_boundaries.fromValue : m_boundaries.toValue;
    m_currentOffset = offset;
    update();
}

float MPParallaxItemOperation::progress() const
{
    // For the range -1 to 0 and offset -0.25 this is 0.75 / 1 = 0.75. The offset was clamped when
    // stored, so the result stays between 0 and 1 when the range's start lies below its end.
    return (m_currentOffset - m_boundaries.fromValue) / (m_boundaries.toValue - m_boundaries.fromValue);
}

std::shared_ptr<MPParallaxLinearTransformOperation> MPParallaxLinearTransformOperation::operationWithDictionary(
    const Value& record)
{
    auto operation = std::make_shared<MPParallaxLinearTransformOperation>();
    operation->setupWithDictionary(record);
    return operation;
}

void MPParallaxLinearTransformOperation::setupWithDictionary(const Value& record)
{
    // The range lives in the base class; without this call it would stay at 0 to 0.
    MPParallaxItemOperation::setupWithDictionary(record);
    startPoint = pointFromString(record["startPoint"].stringValue());
    endPoint = pointFromString(record["endPoint"].stringValue());
    startSize = sizeFromString(record["startSize"].stringValue());
    endSize = sizeFromString(record["endSize"].stringValue());
    startAngle = static_cast<float>(record["startAngle"].realValue());
    endAngle = static_cast<float>(record["endAngle"].realValue());
}

void MPParallaxLinearTransformOperation::update()
{
    const auto source = dataSource();
    const auto layer = source ? source->operatableLayer() : nullptr;
    // The offset is already stored by now, so a view without a size merely goes without a
    // transform until a later update finds it laid out.
    if (!layer || parallax_operation_detail::isEmptyRect(layer->bounds()))
        return;
    const Rect scene = source->operatableLayerSceneRect();
    const float t = progress();
    // Interpolates in fractions of the page: from 0.8 to 0.5 at t 0.5 gives 0.65.
    const double x = startPoint.x + t * (endPoint.x - startPoint.x);
    const double y = startPoint.y + t * (endPoint.y - startPoint.y);
    const double degrees = startAngle + t * (endAngle - startAngle);
    const double radians = degrees * std::numbers::pi / 180.0;
    float sx = 1;
    float sy = 1;
    // A start size of zero by zero turns scaling off. Otherwise only the ratio of end to start
    // counts: from 1 to 3, or from 10 to 30, at t 0.5 gives 1 + 0.5 × 2 = 2.
    if (!(startSize.width == 0 && startSize.height == 0)) {
        sx = static_cast<float>(1 + t * (endSize.width / startSize.width - 1));
        sy = static_cast<float>(1 + t * (endSize.height / startSize.height - 1));
    }
    // The frame already puts the view at its initial point, so the translation carries just the
    // difference: x 0.65 against an initial 0.5 on a scene 320 wide moves it 48 points.
    const Point initial = source->initialPoint();
    // Scale first, then turn: every entry of a column carries its scale, so
    // a picture that grows while it turns keeps its size.
    const double cosine = std::cos(radians);
    const double sine = std::sin(radians);
    // Replaces the transform instead of adding to it, so repeated updates at one offset agree and
    // the last operation to run decides.
    layer->setTransform(AffineTransform { sx * cosine, sx * sine, -sy * sine, sy * cosine,
        scene.width() * x - scene.width() * initial.x, scene.height() * y - scene.height() * initial.y });
}

std::shared_ptr<MPParallaxFadeoutOperation> MPParallaxFadeoutOperation::operationWithDictionary(const Value& record)
{
    auto operation = std::make_shared<MPParallaxFadeoutOperation>();
    operation->setupWithDictionary(record);
    return operation;
}

void MPParallaxFadeoutOperation::setupWithDictionary(const Value& record)
{
    MPParallaxItemOperation::setupWithDictionary(record);
    if (const std::string* name = record["fadeoutImageName"].asString())
        fadeOutImage = Image::named(*name);
}

void MPParallaxFadeoutOperation::update()
{
    // The overlay is made once and reused; later updates change only its opacity, so an image set
    // afterwards is not picked up.
    if (!m_fadeoutLayer) {
        const auto source = dataSource();
        const auto layer = source ? source->operatableLayer() : nullptr;
        if (!fadeOutImage || !layer || parallax_operation_detail::isEmptyRect(layer->bounds()))
            return;
        // Uses the bounds, not the frame, because the overlay is a child and lives in the view's
        // own coordinates. As a child it also follows the view's transform.
        m_fadeoutLayer = makeView<ImageView>(layer->bounds());
        m_fadeoutLayer->setImage(fadeOutImage);
        layer->addSubview(m_fadeoutLayer);
    }
    // Opacity rises with progress, and past the end of the range the clamped offset keeps the
    // overlay fully opaque.
    m_fadeoutLayer->setAlpha(progress());
}
