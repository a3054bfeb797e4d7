/*
 * Works out where the items of a collection view go, breaking them into lines across the scrolling
 * direction. One pass of prepareLayout asks the data source for counts and the delegate for sizes
 * and spacings, then stores a frame per item and the total content size. The later queries only
 * read those stored results, so they are as fresh as the last pass. The setters therefore store
 * their value and invalidate, which makes the collection view prepare again. The base class
 * answers with no items at all.
 */
#include "platform/ui/CollectionViewLayout.h"

#include <algorithm>

#include "platform/ui/CollectionView.h"

namespace platform {

PLATFORM_DEFINE_CLASS(CollectionViewLayout);
PLATFORM_DEFINE_CLASS(CollectionViewFlowLayout);

std::vector<CollectionViewLayoutAttributes> CollectionViewLayout::layoutAttributesForElementsInRect(const Rect&) const { return {}; }

std::optional<CollectionViewLayoutAttributes> CollectionViewLayout::layoutAttributesForItem(const IndexPath&) const { return std::nullopt; }

void CollectionViewLayout::invalidateLayout()
{
    // A layout not yet given to a collection view has nobody to tell; the new setting simply waits
    // for its first pass.
    if (m_collectionView)
        m_collectionView->layoutDidInvalidate();
}

void CollectionViewFlowLayout::setItemSize(Size size)
{
    m_settings.itemSize = size;
    invalidateLayout();
}

void CollectionViewFlowLayout::setMinimumLineSpacing(double spacing)
{
    m_settings.minimumLineSpacing = spacing;
    invalidateLayout();
}

void CollectionViewFlowLayout::setMinimumInteritemSpacing(double spacing)
{
    m_settings.minimumInteritemSpacing = spacing;
    invalidateLayout();
}

void CollectionViewFlowLayout::setSectionInset(EdgeInsets inset)
{
    m_settings.sectionInset = inset;
    invalidateLayout();
}

void CollectionViewFlowLayout::setScrollDirection(ScrollDirection direction)
{
    m_settings.scrollDirection = direction;
    invalidateLayout();
}

void CollectionViewFlowLayout::setHeaderReferenceSize(Size size)
{
    m_settings.headerReferenceSize = size;
    invalidateLayout();
}

void CollectionViewFlowLayout::setFooterReferenceSize(Size size)
{
    m_settings.footerReferenceSize = size;
    invalidateLayout();
}

void CollectionViewFlowLayout::setSettings(const FlowLayout& settings)
{
    m_settings = settings;
    invalidateLayout();
}

void CollectionViewFlowLayout::prepareLayout()
{
    // Old results are dropped before the check for a view, so a detached layout answers no items
    // and an empty size instead of stale frames.
    m_frames.clear();
    m_contentSize = {};
    CollectionView* view = collectionView();
    if (!view)
        return;
    auto ds = view->dataSource();
    auto d = view->collectionDelegate();
    const Rect b = view->bounds();
    // Remembered so that shouldInvalidateLayoutForBoundsChange can tell a resize from a scroll.
    m_preparedFor = b.size;
    const FlowLayout& f = m_settings;
    const bool vertical = f.scrollDirection == ScrollDirection::Vertical;
    double along = 0; // position along the scrolling axis
    // Without a data source there are no sections, so the loop below may use ds unchecked.
    // Negative counts are treated as zero.
    int sections = ds ? std::max(0, ds->numberOfSections(*view)) : 0;
    for (int s = 0; s < sections; ++s) {
        int items = std::max(0, ds->numberOfItems(*view, s));
        // The delegate is handed the layout's own setting along with the section and its answer is
        // used as it comes; the spacings below work the same way.
        EdgeInsets in = d ? d->insetForSection(*view, s, f.sectionInset) : f.sectionInset;
        double lineSpacing = d ? d->minimumLineSpacingForSection(*view, s, f.minimumLineSpacing) : f.minimumLineSpacing;
        double itemSpacing = d ? d->minimumInteritemSpacingForSection(*view, s, f.minimumInteritemSpacing) : f.minimumInteritemSpacing;
        along += (vertical ? f.headerReferenceSize.height : f.headerReferenceSize.width) + (vertical ? in.top : in.left);
        double lineStart = vertical ? in.left : in.top;
        // A coordinate, not a length: with a width of 320 and insets of 10, a line runs from 10 to
        // 310.
        double lineLimit = vertical ? b.width() - in.right : b.height() - in.bottom;
        double cursor = lineStart, lineDepth = 0;
        std::vector<Rect> frames;
        for (int i = 0; i < items; ++i) {
            Size size = f.itemSize;
            if (d) {
                Size custom = d->sizeForItem(*view, { s, i });
                // A negative width means the delegate has no size for this item, and itemSize
                // stands. Zero is a real answer.
                if (custom.width >= 0)
                    size = custom;
            }
            double extent = vertical ? size.width : size.height;
            // The first item of a line never wraps, so one wider than the line is still placed and
            // leaves no empty line before it. With width 320, no insets, and the default 50-point
            // items 10 apart, items start at 0, 60, 120, 180 and 240; the sixth would run from 300
            // to 350 and starts a new line.
            if (cursor > lineStart && cursor + extent > lineLimit) {
                along += lineDepth + lineSpacing;
                cursor = lineStart;
                lineDepth = 0;
            }
            frames.push_back(vertical ? Rect { cursor, along, size.width, size.height } : Rect { along, cursor, size.width, size.height });
            cursor += extent + itemSpacing;
            // The deepest item sets how far the next line moves on; shorter ones stay aligned to
            // the line's leading edge.
            lineDepth = std::max(lineDepth, vertical ? size.height : size.width);
        }
        // Closes the last line without adding line spacing after it. A section without items still
        // takes up its header, insets and footer.
        along += lineDepth + (vertical ? in.bottom : in.right) + (vertical ? f.footerReferenceSize.height : f.footerReferenceSize.width);
        // Stored even when empty, so that an index into m_frames is the section number.
        m_frames.push_back(std::move(frames));
    }
    m_contentSize = vertical ? Size { b.width(), along } : Size { along, b.height() };
}

std::vector<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForElementsInRect(const Rect& rect) const
{
    std::vector<CollectionViewLayoutAttributes> out;
    for (std::size_t s = 0; s < m_frames.size(); ++s)
        for (std::size_t i = 0; i < m_frames[s].size(); ++i)
            if (m_frames[s][i].intersects(rect))
                out.push_back({ IndexPath { static_cast<int>(s), static_cast<int>(i) }, m_frames[s][i] });
    return out;
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForItem(const IndexPath& p) const
{
    // The section is checked first because the row check indexes m_frames with it.
    if (p.section < 0 || p.section >= static_cast<int>(m_frames.size()) || p.row < 0 || p.row >= static_cast<int>(m_frames[p.section].size()))
        return std::nullopt;
    return CollectionViewLayoutAttributes { p, m_frames[p.section][p.row] };
}

bool CollectionViewFlowLayout::shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) const
{
    // Only the size across the scrolling direction moves line breaks. Going from 320x568 to
    // 320x480 keeps a vertical layout, while 568x320 needs a new pass.
    return m_settings.scrollDirection == ScrollDirection::Vertical ? newBounds.width() != m_preparedFor.width
                                                                   : newBounds.height() != m_preparedFor.height;
}

} // namespace platform
