/*
 * Draws a view tree by recursion: drawTree deals with visibility, alpha and running transitions,
 * and drawContent paints one view and calls drawTree for its subviews. The PresentationState
 * passed down carries the bounds, colour and alpha to show, while corner, shadow and border
 * settings are read from the view itself. Each level moves the context so that a view draws in its
 * own bounds coordinates. Snapshots lay the tree out first, then run the same drawing into a
 * bitmap, which writeScreenshot encodes as PNG.
 */
#include "platform/ui/Renderer.h"

#include <cmath>
#include <fstream>
#include <numbers>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Animator.h"
#include "platform/ui/View.h"

namespace platform {

namespace renderer_detail {

Path shapeOf(const View& v, const Rect& b)
{
    return v.cornerRadius() > 0 ? Path::roundedRect(b, v.cornerRadius()) : Path::rect(b);
}

void drawTree(View& v, GraphicsContext& ctx, const PresentationState& shown);

// The view itself: shadow, background, content, subviews, overlay, border.
// `shown` is what the animator puts on screen for it (the model when still).
void drawContent(View& v, GraphicsContext& ctx, const PresentationState& shown)
{
    const Rect b = shown.bounds;
    Path shape = shapeOf(v, b);
    const std::optional<Color>& background = shown.backgroundColor;
    // The shadow goes down first so the background covers its middle. A view with no background or
    // a clear one casts none. The two alphas multiply: a colour at 0.5 with opacity 0.5 gives
    // 0.25.
    if (v.shadowOpacity() > 0 && background && !background->isClear()) {
        const Color& c = v.shadowColor();
        ctx.drawShadow(shape, c.withAlpha(c.alpha() * v.shadowOpacity()), v.shadowOffset(), v.shadowRadius());
    }
    if (background && !background->isClear()) {
        ctx.setFillColor(*background);
        ctx.fillPath(shape);
    }
    // The clip set here lasts through content, subviews and overlay. The shadow is already drawn
    // and the border comes after the restore, so neither is cut by it.
    ctx.save();
    if (v.clipsToBounds())
        ctx.clipToPath(shape);
    v.draw(ctx, v.bounds());
    // Read after the clip is applied, so a clipping parent also narrows what counts as visible for
    // its subviews.
    Rect visible = ctx.clipBounds();
    const Animator& animator = Animator::shared();
    const bool animating = animator.isAnimating();
    // Walks a copy of the list, which keeps the loop and the subviews valid if drawing changes the
    // hierarchy.
    for (auto& sub : std::vector<ViewRef>(v.subviews())) {
        PresentationState subShown = animating ? animator.presentation(*sub) : Animator::modelState(*sub);
        if (sub->isHidden() || subShown.alpha <= 0.001)
            continue;
        const Rect sb = subShown.bounds;
        // Skips a subview whose frame, grown by 20 points on each side, misses the clip; the
        // margin leaves room for a shadow. With the clip starting at x = 0, a frame ending at -15
        // is drawn and one ending at -25 is not. A transformed subview is kept, as its centre and
        // size no longer tell where it lands, and so is an unclipped one with children, which may
        // reach outside it.
        if (subShown.transform.isIdentity() && !rectFromCenter(subShown.center, sb.size).insetBy(-20, -20).intersects(visible)
            && (sub->clipsToBounds() || sub->subviews().empty()))
            continue;
        ctx.save();
        Point c = subShown.center;
        // The transform is applied between the two moves, so it turns and scales about the centre.
        // A 20 by 20 view centred at (20, 20) has its corner at (10, 10). Subtracting the bounds
        // origin shifts scrolled content: at y = 100, content point 100 lands on the top edge.
        ctx.translate(c.x, c.y);
        if (!subShown.transform.isIdentity())
            ctx.concat(subShown.transform);
        ctx.translate(-sb.width() / 2 - sb.x(), -sb.height() / 2 - sb.y());
        drawTree(*sub, ctx, subShown);
        ctx.restore();
    }
    v.drawOverlay(ctx);
    ctx.restore();
    if (v.borderWidth() > 0) {
        double w = v.borderWidth();
        // A stroke is centred on its path, so insetting by half the width keeps the border inside
        // the bounds. The radius shrinks by the same half to keep the outer edge on the view's
        // corner.
        Rect inner = b.insetBy(w / 2, w / 2);
        ctx.setLineWidth(w);
        ctx.setStrokeColor(v.borderColor());
        ctx.strokePath(v.cornerRadius() > 0 ? Path::roundedRect(inner, std::max(0.0, v.cornerRadius() - w / 2)) : Path::rect(inner));
    }
}

// A transition: the picture of the old look and the new look, by style.
void drawTransition(View& v, GraphicsContext& ctx, const PresentationState& shown, const Animator::TransitionFrame& frame)
{
    const Rect b = shown.bounds;
    if (frame.style == ViewTransition::CrossDissolve) {
        drawContent(v, ctx, shown);
        // The old picture fades out on top of the new content: a quarter of the way through it is
        // drawn at 0.75.
        ctx.drawImage(frame.before, b, 1 - frame.progress);
        return;
    }
    // A flip turns the view edge-on at half time: the old look narrows
    // away, then the new look widens in.
    const bool horizontal = frame.style == ViewTransition::FlipFromLeft || frame.style == ViewTransition::FlipFromRight;
    // The cosine gives 0.71 at progress 0.25, 0 at 0.5 and 0.71 again at 0.75. The floor of 0.001
    // keeps the scale from reaching zero, which Cairo rejects as a matrix without an inverse.
    const double squeeze = std::max(0.001, std::abs(std::cos(std::numbers::pi * frame.progress)));
    ctx.save();
    ctx.translate(b.midX(), b.midY());
    ctx.scale(horizontal ? squeeze : 1, horizontal ? 1 : squeeze);
    ctx.translate(-b.midX(), -b.midY());
    if (frame.progress < 0.5)
        ctx.drawImage(frame.before, b);
    else
        drawContent(v, ctx, shown);
    ctx.restore();
}

void drawTree(View& v, GraphicsContext& ctx, const PresentationState& shown)
{
    if (v.isHidden() || shown.alpha <= 0.001)
        return;
    // The layer fades the view and its subviews as one picture, so overlapping children do not
    // show through each other. Alpha from 0.999 up counts as opaque and needs no layer.
    const bool layer = shown.alpha < 0.999;
    if (layer)
        ctx.beginTransparencyLayer(shown.alpha);
    const Animator& animator = Animator::shared();
    if (auto frame = animator.isAnimating() ? animator.transitionFrame(v) : std::nullopt)
        drawTransition(v, ctx, shown, *frame);
    else
        drawContent(v, ctx, shown);
    if (layer)
        ctx.endTransparencyLayer();
}

PresentationState rootState(const View& view)
{
    // The root is drawn in its own coordinates: only its look animates.
    PresentationState shown = Animator::shared().isAnimating() ? Animator::shared().presentation(view) : Animator::modelState(view);
    // Model bounds replace animated ones because snapshotView sizes its bitmap from view.bounds().
    shown.bounds = view.bounds();
    return shown;
}

} // namespace renderer_detail

void renderView(View& view, GraphicsContext& context) { renderer_detail::drawTree(view, context, renderer_detail::rootState(view)); }

Result<std::shared_ptr<Image>> snapshotView(View& view, double scale)
{
    const Rect b = view.bounds();
    if (b.width() < 1 || b.height() < 1)
        return Error(kUIErrorDomain, UIErrorEmptyView,
            Value::dictionary({ { Error::kLocalizedDescriptionKey, "The view has no area to take a picture of." } }));
    // Pending layout has to run before drawing, or the picture would show stale frames.
    view.layoutIfNeeded();
    ImageRenderer renderer(b.size, scale);
    GraphicsContext& ctx = renderer.context();
    // Brings the bounds origin to the bitmap's corner, so a scrolled root is drawn from its
    // visible part.
    ctx.translate(-b.x(), -b.y());
    renderer_detail::drawTree(view, ctx, renderer_detail::rootState(view));
    // The bitmap is handed over, not copied: a window-sized copy for every
    // picture taken (each view tree a driver reads comes with one) costs a
    // large block allocated, filled and freed each time.
    return renderer.takeImage();
}

Status writeScreenshot(View& view, const std::string& path, double scale)
{
    auto image = snapshotView(view, scale);
    if (!image)
        return image.error();
    Data png = image.value()->pngData();
    std::ofstream out(path, std::ios::binary);
    // A stream that failed to open skips the write and ends in the same error as a failed write.
    if (out)
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out)
        return Error(kUIErrorDomain, UIErrorWriteFailed,
            Value::dictionary({ { Error::kLocalizedDescriptionKey, "The screenshot could not be written." }, { Error::kFilePathKey, path } }));
    return std::nullopt;
}

} // namespace platform
