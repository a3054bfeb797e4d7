#pragma once
// Where a collection view's items go. `CollectionViewLayout` is the base a
// custom layout derives from: it prepares its geometry in `prepareLayout`
// and answers the content size and the attributes (frame, alpha, z order)
// of the items in a rectangle or at an index path. `CollectionViewFlowLayout`
// is the platform's line-breaking layout: items in lines across the
// scrolling direction, wrapping when a line is full, with per-item sizes and
// per-section insets and spacings from the collection view's delegate.
// Lives on the main thread with the collection view it serves.

#include <optional>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/IndexPath.h"

namespace platform {

class CollectionView;

enum class ScrollDirection { Vertical, Horizontal };

struct CollectionViewLayoutAttributes {
    IndexPath indexPath;
    Rect frame;
    double alpha { 1 };
    int zIndex { 0 };
    bool hidden { false };
    Point center() const { return frame.center(); }
    Size size() const { return frame.size; }
};

class CollectionViewLayout : public Object {
    PLATFORM_CLASS(CollectionViewLayout, Object)

public:
    // The collection view this layout serves (null until it is given one).
    CollectionView* collectionView() const { return m_collectionView; }

    // Called before the collection view asks for anything, after
    // `invalidateLayout` or a bounds change the layout asked to hear of.
    virtual void prepareLayout() { }
    virtual Size collectionViewContentSize() const { return {}; }
    virtual std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) const;
    virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForItem(const IndexPath& path) const;
    // Whether a change of the collection view's bounds to `newBounds`
    // needs the layout prepared again (not for scrolling alone).
    virtual bool shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) const { return false; }
    // Asks the collection view to prepare the layout again before its next pass.
    void invalidateLayout();

private:
    friend class CollectionView;
    CollectionView* m_collectionView { nullptr };
};

// The plain settings of a flow layout, for code that builds one in a go.
struct FlowLayout {
    Size itemSize { 50, 50 };
    double minimumLineSpacing { 10 };
    double minimumInteritemSpacing { 10 };
    EdgeInsets sectionInset;
    ScrollDirection scrollDirection { ScrollDirection::Vertical };
    Size headerReferenceSize;
    Size footerReferenceSize;
};

class CollectionViewFlowLayout : public CollectionViewLayout {
    PLATFORM_CLASS(CollectionViewFlowLayout, CollectionViewLayout)

public:
    CollectionViewFlowLayout() = default;
    explicit CollectionViewFlowLayout(const FlowLayout& settings) : m_settings(settings) { }

    // The settings; a delegate's answers per item or per section win.
    Size itemSize() const { return m_settings.itemSize; }
    void setItemSize(Size size);
    double minimumLineSpacing() const { return m_settings.minimumLineSpacing; }
    void setMinimumLineSpacing(double spacing);
    double minimumInteritemSpacing() const { return m_settings.minimumInteritemSpacing; }
    void setMinimumInteritemSpacing(double spacing);
    const EdgeInsets& sectionInset() const { return m_settings.sectionInset; }
    void setSectionInset(EdgeInsets inset);
    ScrollDirection scrollDirection() const { return m_settings.scrollDirection; }
    void setScrollDirection(ScrollDirection direction);
    Size headerReferenceSize() const { return m_settings.headerReferenceSize; }
    void setHeaderReferenceSize(Size size);
    Size footerReferenceSize() const { return m_settings.footerReferenceSize; }
    void setFooterReferenceSize(Size size);
    // All settings at once; changing them through the reference does not
    // invalidate the layout, `invalidateLayout()` does.
    FlowLayout& settings() { return m_settings; }
    void setSettings(const FlowLayout& settings);

    void prepareLayout() override;
    Size collectionViewContentSize() const override { return m_contentSize; }
    std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) const override;
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItem(const IndexPath& path) const override;
    // A change of width (vertical scrolling) or height (horizontal) moves the line breaks.
    bool shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) const override;

private:
    FlowLayout m_settings;
    std::vector<std::vector<Rect>> m_frames;
    Size m_contentSize;
    Size m_preparedFor;
};

} // namespace platform
