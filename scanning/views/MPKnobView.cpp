/*
 * Builds the handle views of a selection frame: the constructor picks an image by knob type and
 * takes the view's size from it. The edge queries read nothing but the stored type; a corner knob
 * answers yes to one vertical and one horizontal query, a side knob to a single one. The selection
 * view relies on them both to place a knob and to choose the edges a drag shifts.
 */
#include "scanning/views/MPKnobView.h"

#include <string>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"

PLATFORM_DEFINE_CLASS(MPKnobView);

namespace knob_view_detail {

constexpr const char* kSideKnobImage = "Ctrl_Adjust_Circle_S.png";
constexpr const char* kCornerKnobImage = "Ctrl_Adjust_Circle_L.png";
// Sizes of the plain circles drawn when the resources have no knob artwork.
constexpr double kSideKnobDiameter = 24;
constexpr double kCornerKnobDiameter = 32;

// The 2-point stroke is centred on the path, so the path is inset to keep the ring whole: at
// diameter 24 it spans 2 to 22 and the stroke 1 to 23.
std::shared_ptr<platform::Image> drawnKnob(double diameter)
{
    platform::ImageRenderer renderer({ diameter, diameter });
    auto& context = renderer.context();
    auto circle = platform::Path::ellipse({ 2, 2, diameter - 4, diameter - 4 });
    context.setFillColor(platform::Color::whiteColor());
    context.fillPath(circle);
    context.setStrokeColor(platform::Color::systemBlue());
    context.setLineWidth(2);
    context.strokePath(circle);
    return renderer.image();
}

std::shared_ptr<platform::Image> knobImage(bool corner)
{
    if (auto image = platform::Image::named(corner ? kCornerKnobImage : kSideKnobImage))
        return image;
    // Drawn once, at the first missing artwork, and then shared by later knobs.
    static const auto side = drawnKnob(kSideKnobDiameter);
    static const auto large = drawnKnob(kCornerKnobDiameter);
    return corner ? large : side;
}

} // namespace knob_view_detail

MPKnobView::MPKnobView(std::int32_t knobType)
    : m_type(knobType)
{
    auto image = imageForKnobType(knobType);
    setImage(image);
    setUserInteractionEnabled(true);
    setContentMode(platform::ContentMode::Center);
    setFrame({ { 0, 0 }, image ? image->size() : platform::Size {} });
}

std::shared_ptr<platform::Image> MPKnobView::imageForKnobType(std::int32_t knobType)
{
    // Depends on the order of the enum: sides are 0 to 3, corners 4 and up.
    return knob_view_detail::knobImage(knobType >= MPKnobTypeTopLeft);
}

bool MPKnobView::movesTopEdge() const
{
    return m_type == MPKnobTypeTop || m_type == MPKnobTypeTopLeft || m_type == MPKnobTypeTopRight;
}

bool MPKnobView::movesBottomEdge() const
{
    return m_type == MPKnobTypeBottom || m_type == MPKnobTypeBottomRight || m_type == MPKnobTypeBottomLeft;
}

bool MPKnobView::movesLeftEdge() const
{
    return m_type == MPKnobTypeLeft || m_type == MPKnobTypeTopLeft || m_type == MPKnobTypeBottomLeft;
}

bool MPKnobView::movesRightEdge() const
{
    return m_type == MPKnobTypeRight || m_type == MPKnobTypeTopRight || m_type == MPKnobTypeBottomRight;
}
