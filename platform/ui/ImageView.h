#pragma once
// Shows an image (or a sequence of frames) scaled by its content mode.
// Lives on the thread that made it, the main thread, like every view.

#include <memory>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace platform {

class ImageView : public View {
    PLATFORM_CLASS(ImageView, View)

public:
    ImageView();
    explicit ImageView(Rect frame);
    explicit ImageView(std::shared_ptr<Image> image);

    const std::shared_ptr<Image>& image() const { return m_image; }
    virtual void setImage(std::shared_ptr<Image> image);
    const std::shared_ptr<Image>& highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(std::shared_ptr<Image> image);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool h);

    // Frame animation: the frames of an animated image, or frames set here.
    const std::vector<std::shared_ptr<Image>>& animationImages() const { return m_animationImages; }
    void setAnimationImages(std::vector<std::shared_ptr<Image>> images);
    double animationDuration() const { return m_animationDuration; }
    void setAnimationDuration(double d) { m_animationDuration = d; }
    int animationRepeatCount() const { return m_repeatCount; }
    void setAnimationRepeatCount(int n) { m_repeatCount = n; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    // The frame shown now (index into the animation frames).
    std::size_t currentFrame() const { return m_frame; }

    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    void draw(GraphicsContext& context, const Rect& rect) override;

    // Where `content` of `size` goes in `bounds` for a content mode.
    static Rect contentRect(ContentMode mode, Size size, const Rect& bounds);

private:
    void init();
    void advance(unsigned generation);
    const Image* shownImage() const;

    std::shared_ptr<Image> m_image;
    std::shared_ptr<Image> m_highlightedImage;
    bool m_highlighted { false };
    std::vector<std::shared_ptr<Image>> m_animationImages;
    double m_animationDuration { 0 };
    int m_repeatCount { 0 };
    bool m_animating { false };
    std::size_t m_frame { 0 };
    int m_loops { 0 };
    unsigned m_generation { 0 };
};

using ImageViewRef = std::shared_ptr<ImageView>;

} // namespace platform
