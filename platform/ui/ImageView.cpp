/*
 * Draws a still image, its highlighted variant or the current animation frame, placed by the
 * view's content mode. Setters store state and ask for a redraw; draw() then takes the picture
 * from shownImage() and its place from contentRect(). An animation is a chain of delayed calls:
 * startAnimating() takes a new generation number, advance() schedules one step, and that step
 * moves the frame on and calls advance() again. Stopping changes the number too, so a step still
 * pending from an earlier run finds a mismatch and ends its chain.
 */
#include "platform/ui/ImageView.h"

#include <algorithm>

#include "platform/graphics/GraphicsContext.h"

namespace platform {

PLATFORM_DEFINE_CLASS(ImageView);

ImageView::ImageView() { init(); }
ImageView::ImageView(Rect frame) : View(frame) { init(); }
ImageView::ImageView(std::shared_ptr<Image> image)
{
    init();
    if (image)
        setFrame({ 0, 0, image->size().width, image->size().height });
    // Although setImage() is virtual, a call from the constructor runs this class's version, not a
    // subclass's.
    setImage(std::move(image));
}

void ImageView::init()
{
    setUserInteractionEnabled(false);
    // A picture can have transparent parts or leave some of the bounds bare, so what lies behind
    // must still show.
    setOpaque(false);
}

void ImageView::setImage(std::shared_ptr<Image> image)
{
    // Compares the pointers, not the pixels: setting the same object again costs no layout or
    // redraw.
    if (image == m_image)
        return;
    m_image = std::move(image);
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(std::shared_ptr<Image> image)
{
    // The intrinsic size depends on m_image alone, so a redraw is enough here.
    m_highlightedImage = std::move(image);
    setNeedsDisplay();
}

void ImageView::setHighlighted(bool h)
{
    m_highlighted = h;
    setNeedsDisplay();
}

void ImageView::setAnimationImages(std::vector<std::shared_ptr<Image>> images)
{
    // m_frame indexes the old list, so the animation ends before the list is replaced; the new
    // frames wait for startAnimating().
    stopAnimating();
    m_animationImages = std::move(images);
}

const Image* ImageView::shownImage() const
{
    if (m_animating) {
        // Frames set on the view win over the image's own. With neither, the empty
        // m_animationImages serves as the empty list.
        const auto& frames = !m_animationImages.empty() ? m_animationImages : (m_image ? m_image->frames() : m_animationImages);
        if (m_frame < frames.size())
            return frames[m_frame].get();
    }
    if (m_highlighted && m_highlightedImage)
        return m_highlightedImage.get();
    return m_image.get();
}

void ImageView::startAnimating()
{
    const auto& frames = !m_animationImages.empty() ? m_animationImages : (m_image ? m_image->frames() : m_animationImages);
    // One frame gives nothing to animate, and a call during a run does not restart it.
    if (frames.size() < 2 || m_animating)
        return;
    m_animating = true;
    m_frame = 0;
    m_loops = 0;
    setNeedsDisplay();
    advance(++m_generation);
}

void ImageView::advance(unsigned generation)
{
    const auto& frames = !m_animationImages.empty() ? m_animationImages : (m_image ? m_image->frames() : m_animationImages);
    if (!m_animating || generation != m_generation || frames.empty())
        return;
    // A set duration comes first, then the image's own, then 30 frames a second: 15 frames last
    // 0.5 s.
    double duration = m_animationDuration > 0 ? m_animationDuration : (m_image && m_image->duration() > 0 ? m_image->duration() : frames.size() / 30.0);
    double step = duration / frames.size();
    // When the image's own frames play, a delay stored for the frame replaces the even step, even
    // if a duration was set.
    if (m_image && m_animationImages.empty() && m_frame < m_image->frameDelays().size())
        step = m_image->frameDelays()[m_frame];
    std::weak_ptr<View> weak = self();
    // Only a running window host moves the frames on; without one the
    // first frame stays.
    if (!View::hasDeferredCallScheduler())
        return;
    View::performAfterDelay(step, [weak, generation] {
        auto v = std::static_pointer_cast<ImageView>(weak.lock());
        if (!v || !v->m_animating || generation != v->m_generation)
            return;
        const auto& fr = !v->m_animationImages.empty() ? v->m_animationImages : v->m_image->frames();
        v->m_frame = (v->m_frame + 1) % fr.size();
        // A loop is counted on each return to frame 0. With 3 frames and a repeat count of 2, the
        // sixth step stops the run; a count of 0 repeats until stopped.
        if (v->m_frame == 0 && v->m_repeatCount > 0 && ++v->m_loops >= v->m_repeatCount) {
            v->stopAnimating();
            return;
        }
        v->setNeedsDisplay();
        v->advance(generation);
    });
}

void ImageView::stopAnimating()
{
    m_animating = false;
    m_frame = 0;
    ++m_generation;
    setNeedsDisplay();
}

Size ImageView::sizeThatFits(Size) const { return m_image ? m_image->size() : Size {}; }

Size ImageView::intrinsicContentSize() const
{
    return m_image ? m_image->size() : Size { kNoIntrinsicMetric, kNoIntrinsicMetric };
}

Rect ImageView::contentRect(ContentMode mode, Size size, const Rect& b)
{
    // Also keeps the scale computation below from dividing by zero.
    if (size.isEmpty())
        return b;
    switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw: return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // A 200x100 image in a 100x100 view has sx 0.5 and sy 1: fit takes 0.5 and gives 100x50,
        // fill takes 1 and overhangs by 50 on the left and right.
        double sx = b.width() / size.width, sy = b.height() / size.height;
        double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        return rectFromCenter(b.center(), { size.width * s, size.height * s });
    }
    // From here on the image keeps its size, so one larger than the view extends past the bounds.
    case ContentMode::Center: return rectFromCenter(b.center(), size);
    case ContentMode::Top: return { b.midX() - size.width / 2, b.minY(), size.width, size.height };
    case ContentMode::Bottom: return { b.midX() - size.width / 2, b.maxY() - size.height, size.width, size.height };
    case ContentMode::Left: return { b.minX(), b.midY() - size.height / 2, size.width, size.height };
    case ContentMode::Right: return { b.maxX() - size.width, b.midY() - size.height / 2, size.width, size.height };
    case ContentMode::TopLeft: return { b.minX(), b.minY(), size.width, size.height };
    case ContentMode::TopRight: return { b.maxX() - size.width, b.minY(), size.width, size.height };
    case ContentMode::BottomLeft: return { b.minX(), b.maxY() - size.height, size.width, size.height };
    case ContentMode::BottomRight: return { b.maxX() - size.width, b.maxY() - size.height, size.width, size.height };
    }
    return b;
}

void ImageView::draw(GraphicsContext& context, const Rect&)
{
    const Image* image = shownImage();
    if (!image)
        return;
    // A resizable image fills the view; others follow the content mode.
    Rect r = image->capInsets() == EdgeInsets {} ? contentRect(contentMode(), image->size(), bounds()) : bounds();
    context.drawImage(image, r);
}

} // namespace platform
