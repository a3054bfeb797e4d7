#pragma once
// The page navigator's backdrop: a translucent capsule (a rounded bar whose
// ends are half circles) filling the view's bounds, drawn in `viewColor` at
// `viewAlpha`. Lives on the main thread, like every view.

#include "platform/graphics/Color.h"
#include "platform/graphics/Path.h"
#include "platform/ui/View.h"

class GBFloatingBackgroundView : public platform::View {
    PLATFORM_CLASS(GBFloatingBackgroundView, platform::View)
public:
    GBFloatingBackgroundView();
    explicit GBFloatingBackgroundView(platform::Rect frame);

    const platform::Color& viewColor() const { return m_viewColor; }
    void setViewColor(const platform::Color& color);
    double viewAlpha() const { return m_viewAlpha; }
    void setViewAlpha(double alpha);

    // A redraw is asked for when the width or the height changed by more
    // than a point.
    void setFrame(const platform::Rect& frame) override;
    void setBounds(const platform::Rect& bounds) override;
    void draw(platform::GraphicsContext& context, const platform::Rect& rect) override;

    // The capsule of `bounds`: half its shorter side is the radius of the
    // four quarter arcs, starting at the top edge after the first arc.
    [[nodiscard]] static platform::Path capsulePath(const platform::Rect& bounds);

private:
    void redrawIfResized(platform::Size oldSize);

    platform::Color m_viewColor { platform::Color::lightGray() };
    double m_viewAlpha { 0.8 };
};
