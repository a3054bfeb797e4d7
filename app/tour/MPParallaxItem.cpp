/*
 * Places a picture on a page and feeds page positions to the operations that move or fade it. An
 * item comes from a record or a ready view, then needs a holder for its scene region and a page
 * view to sit in before it can be laid out. Each updateWithOffset call first shows or hides the
 * view, then passes the offset to the operations in a computed order, where a later transform
 * overwrites an earlier one. The operations reach back to the item through a weak data source for
 * the view, the region and the starting point.
 */
#include "app/tour/MPParallaxItem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/graphics/GeometryStrings.h"
#include "platform/ui/ImageView.h"

using namespace platform;

namespace parallax_item_detail {

// For the range -1 to 0 and offset -0.25 the distances are 0.75 and 0.25, so the result is 0.25.
// An offset outside the range is measured to the end it lies beyond.
float distanceToNearerEnd(const MPParallaxItemOperation& operation, float offset)
{
    const MPBoundaries& range = operation.operationActivationBoundaries();
    return std::min(std::fabs(offset - range.fromValue), std::fabs(offset - range.toValue));
}

} // namespace parallax_item_detail

std::shared_ptr<MPParallaxItem> MPParallaxItem::itemWithDictionary(const Value& record)
{
    auto item = std::make_shared<MPParallaxItem>();
    // With one bound or none, the default range over all finite floats stays in place.
    if (record.contains("itemActiveRangeFromValue") && record.contains("itemActiveRangeToValue"))
        item->m_activeBoundaries = { static_cast<float>(record["itemActiveRangeFromValue"].realValue()),
            static_cast<float>(record["itemActiveRangeToValue"].realValue()) };
    item->m_initialFrame = rectFromString(record["initialFrame"].stringValue());
    // Without an image name the item has no view, and the layout and visibility methods return
    // early.
    if (const std::string* name = record["imageName"].asString())
        item->m_contentView = makeView<ImageView>(Image::named(*name));
    if (const Array* operations = record["parallaxItemOperations"].asArray())
        for (const Value& operation : *operations)
            item->addParallaxOperation(MPParallaxItemOperation::operationWithDictionary(operation));
    return item;
}

std::shared_ptr<MPParallaxItem> MPParallaxItem::itemWithContentView(std::shared_ptr<View> contentView)
{
    auto item = std::make_shared<MPParallaxItem>();
    item->m_contentView = std::move(contentView);
    return item;
}

MPParallaxItem::~MPParallaxItem()
{
    // Operations are shared and may outlive the item, so each is detached here.
    for (const auto& operation : m_operations)
        operation->setDataSource({});
}

void MPParallaxItem::addParallaxOperation(const std::shared_ptr<MPParallaxItemOperation>& operation)
{
    if (!operation)
        return;
    // weak_from_this is empty unless a shared_ptr already owns the item, so operations can be
    // attached only after make_shared has finished.
    operation->setDataSource(weak_from_this());
    auto operations = m_operations;
    operations.push_back(operation);
    m_operations = std::move(operations);
}

void MPParallaxItem::removeParallaxOperation(const std::shared_ptr<MPParallaxItemOperation>& operation)
{
    if (!operation)
        return;
    operation->setDataSource({});
    auto operations = m_operations;
    // Drops each entry equal to the pointer, so an operation added twice is gone after one call.
    std::erase(operations, operation);
    m_operations = std::move(operations);
}

void MPParallaxItem::addToPageView(View& pageView)
{
    // A view that already has a superview stays where it is, so repeated calls neither add it
    // twice nor move it to another page.
    if (!m_contentView || m_contentView->superview())
        return;
    pageView.addSubview(m_contentView);
    layoutItem();
}

void MPParallaxItem::layoutItem()
{
    if (!m_contentView || !m_contentView->superview())
        return;
    const Rect frame = convertItemRect(m_initialFrame, operatableLayerSceneRect());
    // A frame set under a transform would be taken as the transformed box, so the transform comes
    // off while the frame is written and is then put back.
    const AffineTransform transform = m_contentView->transform();
    m_contentView->setTransform(AffineTransform::identity());
    m_contentView->setFrame(frame);
    m_contentView->setTransform(transform);
}

void MPParallaxItem::updateWithOffset(float offset)
{
    updateVisibilityWithOffset(offset);
    applyOffset(offset);
}

void MPParallaxItem::updateVisibilityWithOffset(float offset)
{
    if (!m_contentView)
        return;
    // Ends that coincide switch this control off and leave the hidden flag as it was set
    // elsewhere. The default range is far wider than epsilon, so it goes on to the comparison
    // below.
    if (std::fabs(m_activeBoundaries.fromValue - m_activeBoundaries.toValue) < std::numeric_limits<float>::epsilon())
        return;
    // Both ends lie inside the range. A NaN offset fails both comparisons, so the view is shown.
    m_contentView->setHidden(offset < m_activeBoundaries.fromValue || offset > m_activeBoundaries.toValue);
}

void MPParallaxItem::applyOffset(float offset)
{
    // Inactive operations first, then active ones; within each group the one
    // whose range ends nearest the offset runs last and so decides.
    auto sorted = m_operations;
    // With ranges -1 to 0 and 0 to 1 at offset 2, both are inactive at distances 2 and 1, so the
    // second runs last. Ties keep the order of addition, because the sort is stable.
    std::stable_sort(sorted.begin(), sorted.end(), [offset](const auto& a, const auto& b) {
        const bool aActive = a->isActiveAtOffset(offset);
        const bool bActive = b->isActiveAtOffset(offset);
        if (aActive != bActive)
            return !aActive;
        return parallax_item_detail::distanceToNearerEnd(*a, offset)
            > parallax_item_detail::distanceToNearerEnd(*b, offset);
    });
    for (const auto& operation : sorted)
        operation->setCurrentOffset(offset);
}

Rect MPParallaxItem::convertItemRect(const Rect& itemRect, const Rect& region)
{
    return { region.x() + itemRect.x() * region.width(), region.y() + itemRect.y() * region.height(),
        itemRect.width() * region.width(), itemRect.height() * region.height() };
}

Rect MPParallaxItem::convertRectToItemRect(const Rect& viewRect, const Rect& region)
{
    // The inverse of convertItemRect. The region's width and height are divisors and must not be
    // zero.
    return { (viewRect.x() - region.x()) / region.width(), (viewRect.y() - region.y()) / region.height(),
        viewRect.width() / region.width(), viewRect.height() / region.height() };
}

Rect MPParallaxItem::operatableLayerSceneRect() const
{
    // Without a living holder this is the empty rectangle, on which setCurrentOffset skips its
    // work.
    const auto holder = itemHolder();
    return holder ? holder->parallaxSceneRegion() : Rect {};
}
