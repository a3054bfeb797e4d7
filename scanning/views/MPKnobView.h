#pragma once
// One handle of the scan selection frame: four on the sides and four on the
// corners. A knob remembers where the finger was at the last step of a drag.
// Lives on the main thread, like every view.

#include <cstdint>
#include <memory>

#include "platform/ui/ImageView.h"

// The knob types; the value says which edges of the frame a knob moves.
enum MPKnobType : std::int32_t {
    MPKnobTypeLeft = 0,
    MPKnobTypeTop = 1,
    MPKnobTypeRight = 2,
    MPKnobTypeBottom = 3,
    MPKnobTypeTopLeft = 4,
    MPKnobTypeTopRight = 5,
    MPKnobTypeBottomRight = 6,
    MPKnobTypeBottomLeft = 7,
};

class MPKnobView : public platform::ImageView {
    PLATFORM_CLASS(MPKnobView, platform::ImageView)

public:
    MPKnobView() : MPKnobView(MPKnobTypeLeft) { }
    // Sized to its image at the origin, image centred, takes touches.
    explicit MPKnobView(std::int32_t knobType);

    // The small round image for side knobs, the large one for corners.
    [[nodiscard]] static std::shared_ptr<platform::Image> imageForKnobType(std::int32_t knobType);

    [[nodiscard]] std::int32_t type() const { return m_type; }
    [[nodiscard]] platform::Point position() const { return m_position; }
    void setPosition(platform::Point position) { m_position = position; }

    // Which edges of the frame the knob moves.
    [[nodiscard]] bool movesTopEdge() const;
    [[nodiscard]] bool movesBottomEdge() const;
    [[nodiscard]] bool movesLeftEdge() const;
    [[nodiscard]] bool movesRightEdge() const;

private:
    std::int32_t m_type;
    platform::Point m_position;
};

using MPKnobViewRef = std::shared_ptr<MPKnobView>;
