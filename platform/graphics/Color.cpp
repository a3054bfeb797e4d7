/*
 * Builds pattern colours and packs a colour's components into one 32-bit integer.
 */
#include "platform/graphics/Color.h"

#include <algorithm>
#include <cmath>

namespace platform {

Color Color::patternImage(std::shared_ptr<Image> image)
{
    Color c(0, 0, 0, 1);
    c.m_pattern = std::move(image);
    return c;
}

std::uint32_t Color::argb() const
{
    // Clamping first keeps each component within its own byte; 0.5 scales to 127.5 and rounds to
    // 128.
    auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return byte(m_a) << 24 | byte(m_r) << 16 | byte(m_g) << 8 | byte(m_b);
}

} // namespace platform
