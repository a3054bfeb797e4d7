/*
 * Lays the cards out in a horizontal strip and makes scrolling end with a card in the middle. The
 * proposed resting offset selects the nearest card, a flick may take it one card further, and the
 * result is kept within the content. Without a view, a data source or a card in reach, the
 * proposal is returned unchanged.
 */
#include "scanning/pages/MPScanPagesCollectionViewFlowLayout.h"

#include <cmath>
#include <limits>

#include "platform/ui/CollectionView.h"

PLATFORM_DEFINE_CLASS(MPScanPagesCollectionViewFlowLayout);

MPScanPagesCollectionViewFlowLayout::MPScanPagesCollectionViewFlowLayout()
{
    setScrollDirection(platform::ScrollDirection::Horizontal);
}

std::vector<platform::CollectionViewLayoutAttributes> MPScanPagesCollectionViewFlowLayout::layoutAttributesForElementsInRect(
    const platform::Rect& rect) const
{
    auto* view = collectionView();
    if (!view || !view->dataSource())
        return {};
    return platform::CollectionViewFlowLayout::layoutAttributesForElementsInRect(rect);
}

platform::Point MPScanPagesCollectionViewFlowLayout::targetContentOffsetForProposedContentOffset(platform::Point proposed,
    platform::Point velocity) const
{
    auto* view = collectionView();
    if (!view)
        return proposed;
    const platform::Rect bounds = view->bounds();
    const double w = bounds.width();
    const double centre = proposed.x + w / 2;
    const auto attributes = layoutAttributesForElementsInRect({ proposed.x, bounds.y(), w, bounds.height() });
    if (attributes.empty())
        return proposed;

    const platform::CollectionViewLayoutAttributes* picked = nullptr;
    // On a tie the earlier card in the list stays picked.
    for (const auto& a : attributes)
        if (!picked || std::abs(a.center().x - centre) < std::abs(picked->center().x - centre))
            picked = &a;
    double x = picked->center().x - w / 2;

    // A flick that would leave the same card in the middle goes one card on.
    if (std::abs(velocity.x) >= std::numeric_limits<float>::epsilon()) {
        const auto under = view->indexPathForItemAtPoint({ bounds.midX(), bounds.midY() });
        const int current = under ? under->item() : 0;
        if (picked->indexPath.item() == current) {
            const int last = view->numberOfItems(0) - 1;
            // Limited to the first and last items, so a flick at either end stays on its card.
            const int next = velocity.x > 0 ? std::min(current + 1, std::max(last, 0)) : std::max(current - 1, 0);
            if (auto target = layoutAttributesForItem(platform::IndexPath::forItem(next, 0)))
                x = target->frame.minX() - (w - target->frame.width()) / 2;
        }
    }

    // Content narrower than the view makes this negative; the offset then becomes 0.
    const double upper = std::floor(view->contentSize().width - w);
    if (x < 0)
        x = 0;
    if (x >= upper)
        x = std::max(upper, 0.0);
    return { x, proposed.y };
}
