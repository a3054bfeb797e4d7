/*
 * Paints a thin bar in two layers: a track across the whole bounds, then a filled part over its
 * left end. The setters store a value and ask for a redraw; nothing is painted until draw reads
 * the stored values. In either layer an image takes the place of the colour.
 */
#include "platform/ui/ProgressView.h"

#include <algorithm>

#include "platform/graphics/GraphicsContext.h"

namespace platform {

PLATFORM_DEFINE_CLASS(ProgressView);

ProgressView::ProgressView() : View(Rect { 0, 0, 150, 2 }) { setOpaque(false); }
ProgressView::ProgressView(ProgressViewStyle style) : View(Rect { 0, 0, 150, 2 }), m_style(style) { setOpaque(false); }

void ProgressView::setProgress(double progress, bool)
{
    // Progress is a share of the width: 1.5 is stored as 1 and -0.2 as 0, so the fill stays within
    // the track.
    m_progress = std::clamp(progress, 0.0, 1.0);
    setNeedsDisplay();
}

void ProgressView::setProgressTintColor(std::optional<Color> c)
{
    m_progressTint = c;
    setNeedsDisplay();
}

void ProgressView::setTrackTintColor(std::optional<Color> c)
{
    m_trackTint = c;
    setNeedsDisplay();
}

void ProgressView::setProgressImage(std::shared_ptr<Image> image)
{
    m_progressImage = std::move(image);
    setNeedsDisplay();
}

void ProgressView::setTrackImage(std::shared_ptr<Image> image)
{
    m_trackImage = std::move(image);
    setNeedsDisplay();
}

void ProgressView::draw(GraphicsContext& context, const Rect&)
{
    const Rect b = bounds();
    Rect filled { b.x(), b.y(), b.width() * m_progress, b.height() };
    if (m_trackImage)
        context.drawImage(m_trackImage, b);
    else if (m_style == ProgressViewStyle::Default || m_trackTint) {
        // A Bar without a track image or tint draws no track; the Default style falls back to this
        // grey.
        context.setFillColor(m_trackTint.value_or(Color::fromRGB255(183, 183, 183)));
        context.fillRect(b);
    }
    if (m_progressImage)
        context.drawImage(m_progressImage, filled);
    else {
        context.setFillColor(m_progressTint.value_or(tintColor()));
        context.fillRect(filled);
    }
}

} // namespace platform
