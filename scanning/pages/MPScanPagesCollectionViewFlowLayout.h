#pragma once
// The horizontal flow layout of the scan page cards: when a drag ends it
// picks the resting offset that centres one card, and a weak flick that
// would stay on the same card goes on to the neighbour in its direction.
// Lives on the main thread with its collection view.

#include "platform/ui/CollectionViewLayout.h"

class MPScanPagesCollectionViewFlowLayout : public platform::CollectionViewFlowLayout {
    PLATFORM_CLASS(MPScanPagesCollectionViewFlowLayout, platform::CollectionViewFlowLayout)

public:
    // Scrolls horizontally.
    MPScanPagesCollectionViewFlowLayout();

    // Where the content comes to rest for a drag that would end at
    // `proposed` with the finger's `velocity` (only its sign counts).
    [[nodiscard]] platform::Point targetContentOffsetForProposedContentOffset(platform::Point proposed, platform::Point velocity) const;

    // Nothing while the collection view has no data source.
    std::vector<platform::CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const platform::Rect& rect) const override;
};
