#pragma once
// One moving element of a tour page: a view placed by a frame in fractions
// of the page (scene units), shown over a range of page positions and
// driven by its operations, which run in an order that lets the active one,
// nearest its range's end, decide last.
// Main thread only.

#include <memory>
#include <vector>

#include "app/tour/MPParallaxItemOperation.h"
#include "platform/foundation/Value.h"
#include "platform/ui/View.h"

// The region scene units refer to (a tour page: its view's bounds).
class MPParallaxItemsHolderBase {
public:
    virtual ~MPParallaxItemsHolderBase() = default;
    [[nodiscard]] virtual platform::Rect parallaxSceneRegion() const = 0;
};

class MPParallaxItem : public MPParallaxItemOperationDataSource, public std::enable_shared_from_this<MPParallaxItem> {
public:
    // Reads "itemActiveRangeFromValue"/"itemActiveRangeToValue" (both or
    // neither), "initialFrame", "imageName" and "parallaxItemOperations".
    [[nodiscard]] static std::shared_ptr<MPParallaxItem> itemWithDictionary(const platform::Value& record);
    [[nodiscard]] static std::shared_ptr<MPParallaxItem> itemWithContentView(std::shared_ptr<platform::View> contentView);
    ~MPParallaxItem() override;

    const std::shared_ptr<platform::View>& contentView() const { return m_contentView; }
    const std::vector<std::shared_ptr<MPParallaxItemOperation>>& parallaxOperations() const { return m_operations; }
    std::shared_ptr<MPParallaxItemsHolderBase> itemHolder() const { return m_holder.lock(); }
    void setItemHolder(std::weak_ptr<MPParallaxItemsHolderBase> holder) { m_holder = std::move(holder); }
    const MPBoundaries& itemActiveBoundaries() const { return m_activeBoundaries; }
    void setItemActiveBoundaries(MPBoundaries boundaries) { m_activeBoundaries = boundaries; }
    const platform::Rect& initialFrame() const { return m_initialFrame; }
    void setInitialFrame(const platform::Rect& frame) { m_initialFrame = frame; }

    void addParallaxOperation(const std::shared_ptr<MPParallaxItemOperation>& operation);
    void removeParallaxOperation(const std::shared_ptr<MPParallaxItemOperation>& operation);
    // Adds the view to the page once and lays it out.
    void addToPageView(platform::View& pageView);
    // Places the view by its initial frame, untransformed; the transform
    // (the animation's state) is kept.
    void layoutItem();
    void updateWithOffset(float offset);
    void updateVisibilityWithOffset(float offset);
    void applyOffset(float offset);

    [[nodiscard]] static platform::Rect convertItemRect(const platform::Rect& itemRect, const platform::Rect& region);
    [[nodiscard]] static platform::Rect convertRectToItemRect(const platform::Rect& viewRect, const platform::Rect& region);

    std::shared_ptr<platform::View> operatableLayer() const override { return m_contentView; }
    platform::Rect operatableLayerSceneRect() const override;
    platform::Point initialPoint() const override { return m_initialFrame.origin; }

private:
    std::shared_ptr<platform::View> m_contentView;
    std::vector<std::shared_ptr<MPParallaxItemOperation>> m_operations;
    std::weak_ptr<MPParallaxItemsHolderBase> m_holder;
    MPBoundaries m_activeBoundaries { -3.4028235e38f, 3.4028235e38f };
    platform::Rect m_initialFrame;
};
