#pragma once
// What moves a tour picture while the pages scroll: an operation is active
// over a range of page positions (0 in view, -1 a page before, +1 a page
// after) and, told the position, either sets its item's transform (move,
// scale, rotate) or fades an overlay picture in over it.
// Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/ImageView.h"

struct MPBoundaries {
    float fromValue { 0 };
    float toValue { 0 };
};

// What an operation works on: the item's view, the region scene units
// refer to, and the item's place in them.
class MPParallaxItemOperationDataSource {
public:
    virtual ~MPParallaxItemOperationDataSource() = default;
    [[nodiscard]] virtual std::shared_ptr<platform::View> operatableLayer() const = 0;
    [[nodiscard]] virtual platform::Rect operatableLayerSceneRect() const = 0;
    [[nodiscard]] virtual platform::Point initialPoint() const = 0;
};

class MPParallaxItemOperation {
public:
    using Factory = std::function<std::shared_ptr<MPParallaxItemOperation>(const platform::Value& record)>;

    virtual ~MPParallaxItemOperation() = default;
    // The linear transform for "MPParallaxItemLinearTransformOperation", the
    // fade-out for "MPParallaxItemFadeoutOperation", the inert base for
    // anything else.
    [[nodiscard]] static Factory parallaxOperationClassForType(const std::string& type);
    [[nodiscard]] static std::shared_ptr<MPParallaxItemOperation> operationWithDictionary(const platform::Value& record);

    float currentOffset() const { return m_currentOffset; }
    std::shared_ptr<MPParallaxItemOperationDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<MPParallaxItemOperationDataSource> dataSource) { m_dataSource = std::move(dataSource); }
    const MPBoundaries& operationActivationBoundaries() const { return m_boundaries; }
    void setOperationActivationBoundaries(MPBoundaries boundaries) { m_boundaries = boundaries; }

    // Both ends included; NaN is never active.
    [[nodiscard]] bool isActiveAtOffset(float offset) const;
    // Clamps into the range, stores and applies; nothing while the scene
    // region is empty.
    void setCurrentOffset(float offset);
    virtual void update() { }

protected:
    // Reads the activation range ("startXOffset", "endXOffset").
    virtual void setupWithDictionary(const platform::Value& record);
    // Progress through the range: 0 at its start, 1 at its end.
    [[nodiscard]] float progress() const;

private:
    float m_currentOffset { 0 };
    std::weak_ptr<MPParallaxItemOperationDataSource> m_dataSource;
    MPBoundaries m_boundaries;
};

class MPParallaxLinearTransformOperation : public MPParallaxItemOperation {
public:
    [[nodiscard]] static std::shared_ptr<MPParallaxLinearTransformOperation> operationWithDictionary(
        const platform::Value& record);

    float startAngle { 0 };
    float endAngle { 0 };
    platform::Point startPoint;
    platform::Point endPoint;
    platform::Size startSize;
    platform::Size endSize;

    void update() override;

protected:
    void setupWithDictionary(const platform::Value& record) override;
};

class MPParallaxFadeoutOperation : public MPParallaxItemOperation {
public:
    [[nodiscard]] static std::shared_ptr<MPParallaxFadeoutOperation> operationWithDictionary(
        const platform::Value& record);

    std::shared_ptr<platform::Image> fadeOutImage;
    // Made at the first update that finds an image and a sized view.
    const std::shared_ptr<platform::ImageView>& fadeoutLayer() const { return m_fadeoutLayer; }

    void update() override;

protected:
    void setupWithDictionary(const platform::Value& record) override;

private:
    std::shared_ptr<platform::ImageView> m_fadeoutLayer;
};
