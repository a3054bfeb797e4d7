#include "platform/ui/Renderer.h"

#include <fstream>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Animator.h"
#include "platform/ui/View.h"

namespace platform {

namespace {

Path shapeOf(const View& v)
{
    return v.cornerRadius() > 0 ? Path::roundedRect(v.bounds(), v.cornerRadius()) : Path::rect(v.bounds());
}

void drawTree(View& v, GraphicsContext& ctx, double alpha)
{
    if (v.isHidden() || alpha <= 0.001)
        return;
    const bool layer = alpha < 0.999;
    if (layer)
        ctx.beginTransparencyLayer(alpha);
    const Rect b = v.bounds();
    Path shape = shapeOf(v);
    if (v.shadowOpacity() > 0 && v.backgroundColor() && !v.backgroundColor()->isClear()) {
        const Color& c = v.shadowColor();
        ctx.drawShadow(shape, c.withAlpha(c.alpha() * v.shadowOpacity()), v.shadowOffset(), v.shadowRadius());
    }
    if (auto bg = v.backgroundColor(); bg && !bg->isClear()) {
        ctx.setFillColor(*bg);
        ctx.fillPath(shape);
    }
    ctx.save();
    if (v.clipsToBounds())
        ctx.clipToPath(shape);
    v.draw(ctx, b);
    Rect visible = ctx.clipBounds();
    const Animator& animator = Animator::shared();
    const bool animating = animator.isAnimating();
    for (auto& sub : std::vector<ViewRef>(v.subviews())) {
        PresentationState shown = animating ? animator.presentation(*sub) : Animator::modelState(*sub);
        if (sub->isHidden() || shown.alpha <= 0.001)
            continue;
        const Rect sb = sub->bounds();
        if (shown.transform.isIdentity() && !rectFromCenter(shown.center, sb.size).insetBy(-20, -20).intersects(visible)
            && (sub->clipsToBounds() || sub->subviews().empty()))
            continue;
        ctx.save();
        Point c = shown.center;
        ctx.translate(c.x, c.y);
        if (!shown.transform.isIdentity())
            ctx.concat(shown.transform);
        ctx.translate(-sb.width() / 2 - sb.x(), -sb.height() / 2 - sb.y());
        drawTree(*sub, ctx, shown.alpha);
        ctx.restore();
    }
    v.drawOverlay(ctx);
    ctx.restore();
    if (v.borderWidth() > 0) {
        double w = v.borderWidth();
        Rect inner = b.insetBy(w / 2, w / 2);
        ctx.setLineWidth(w);
        ctx.setStrokeColor(v.borderColor());
        ctx.strokePath(v.cornerRadius() > 0 ? Path::roundedRect(inner, std::max(0.0, v.cornerRadius() - w / 2)) : Path::rect(inner));
    }
    if (layer)
        ctx.endTransparencyLayer();
}

} // namespace

void renderView(View& view, GraphicsContext& context) { drawTree(view, context, view.alpha()); }

Result<std::shared_ptr<Image>> snapshotView(View& view, double scale)
{
    const Rect b = view.bounds();
    if (b.width() < 1 || b.height() < 1)
        return Error(kUIErrorDomain, UIErrorEmptyView,
            Value::dictionary({ { Error::kLocalizedDescriptionKey, "The view has no area to take a picture of." } }));
    view.layoutIfNeeded();
    ImageRenderer renderer(b.size, scale);
    GraphicsContext& ctx = renderer.context();
    ctx.translate(-b.x(), -b.y());
    drawTree(view, ctx, view.alpha());
    return renderer.image();
}

Status writeScreenshot(View& view, const std::string& path, double scale)
{
    auto image = snapshotView(view, scale);
    if (!image)
        return image.error();
    Data png = image.value()->pngData();
    std::ofstream out(path, std::ios::binary);
    if (out)
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out)
        return Error(kUIErrorDomain, UIErrorWriteFailed,
            Value::dictionary({ { Error::kLocalizedDescriptionKey, "The screenshot could not be written." }, { Error::kFilePathKey, path } }));
    return std::nullopt;
}

} // namespace platform
