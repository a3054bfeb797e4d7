#pragma once
// The image view inside the image preview: finger movement on the image
// becomes the view's transform. One finger moves the image, two fingers
// zoom it about the view's centre, and a maximum scale keeps the zoom in
// bounds at the end of each gesture step. While transform changes are not
// allowed it leaves the transform alone; in every case each touch goes on
// to the next responder, so the preview above can count fingers.
// Lives on the main thread (touch delivery and animations).

#include <map>
#include <memory>
#include <optional>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"

class GBTouchResponderView;

// The optional look of the image: a colour laid over it ("ImageBrightness")
// and an image shown in place of the view's own ("Image").
struct GBImageFilter {
    std::optional<platform::Color> imageBrightness;
    platform::ImageRef image;
};
using GBImageFilterRef = std::shared_ptr<const GBImageFilter>;

// Touches in a stable order: by object address.
namespace UITouch_GBSorting {
// -1 when `touch` lies at a lower address than `other`, 0 for the same
// touch, 1 otherwise.
[[nodiscard]] int gb_compareByAddress(const platform::Touch& touch, const platform::Touch& other);
} // namespace UITouch_GBSorting

class GBTouchImageView : public platform::ImageView {
    PLATFORM_CLASS(GBTouchImageView, platform::ImageView)
public:
    static constexpr int kBrightnessOverlayTag = 1234;

    GBTouchImageView();
    explicit GBTouchImageView(const platform::Rect& frame);
    explicit GBTouchImageView(platform::ImageRef image);

    // Sets the view's transform and records it as the original transform.
    // (Hides View::setTransform: callers hold the view by this type.)
    void setTransform(const platform::AffineTransform& transform);
    // Keeps the pan offset in proportion to the size change.
    void setFrame(const platform::Rect& frame) override;

    const platform::AffineTransform& originalTransform() const { return m_originalTransform; }
    void setOriginalTransform(const platform::AffineTransform& transform) { m_originalTransform = transform; }
    bool allowsTransformChangeOnTouches() const { return m_allowsTransformChangeOnTouches; }
    void setAllowsTransformChangeOnTouches(bool allows) { m_allowsTransformChangeOnTouches = allows; }
    // The largest scale a gesture step may leave; -1 (or any value not
    // above 0) means no limit.
    double maxScaleFactor() const { return m_maxScaleFactor; }
    void setMaxScaleFactor(double factor) { m_maxScaleFactor = factor; }
    const GBImageFilterRef& imageFilter() const { return m_imageFilter; }
    void setImageFilter(GBImageFilterRef filter);
    const std::shared_ptr<GBTouchResponderView>& brightnessOverlay() const { return m_overlay; }

    // The transform the view's touches made since their begin points.
    [[nodiscard]] platform::AffineTransform incrementalTransformWithTouches(const platform::TouchSet& touches) const;
    // Commits a gesture step (only while transform changes are allowed).
    void updateTransformForTouches(const platform::TouchSet& touches);
    // The begin point of a touch in the superview; zero when there is none.
    [[nodiscard]] platform::Point cachedBeginPointForTouch(const platform::Touch& touch) const;
    void cacheBeginPointForTouches(const platform::TouchSet& touches);
    void removeTouchesFromCache(const platform::TouchSet& touches);
    // Fingers with a begin point (the fingers on the view), in address order.
    [[nodiscard]] std::size_t cachedTouchCount() const { return m_touchBeginPoints.size(); }

    void touchesBegan(const platform::TouchSet& touches, const platform::Event& event) override;
    void touchesMoved(const platform::TouchSet& touches, const platform::Event& event) override;
    void touchesEnded(const platform::TouchSet& touches, const platform::Event& event) override;
    void touchesCancelled(const platform::TouchSet& touches, const platform::Event& event) override;

    // The scale of a transform: the length of its first column.
    [[nodiscard]] static double scaleOfTransform(const platform::AffineTransform& transform);

private:
    struct BeginPoint {
        std::weak_ptr<platform::Touch> touch;
        platform::Point point;
    };
    void setUp();
    // Every finger on the view: the cached ones still alive plus `touches`,
    // in address order.
    platform::TouchSet touchesOfView(const platform::TouchSet& touches) const;
    void endTouches(const platform::TouchSet& touches, const platform::Event& event);

    platform::AffineTransform m_originalTransform;
    // Keyed by the touch's address, so the map's order is the address order.
    std::map<const platform::Touch*, BeginPoint> m_touchBeginPoints;
    bool m_allowsTransformChangeOnTouches { false };
    double m_maxScaleFactor { -1.0 };
    GBImageFilterRef m_imageFilter;
    std::shared_ptr<GBTouchResponderView> m_overlay;
};

using GBTouchImageViewRef = std::shared_ptr<GBTouchImageView>;
