#pragma once
// An RGBA colour with components from 0 to 1, or a pattern that tiles an image.
// A value: copies may go to any thread; one instance is not changed on
// one thread while another uses it.

#include <cstdint>
#include <memory>

namespace platform {

class Image;

class Color {
public:
    Color() = default;
    Color(double r, double g, double b, double a = 1) : m_r(r), m_g(g), m_b(b), m_a(a) { }

    static Color fromRGB255(int r, int g, int b, double alpha = 1) { return Color(r / 255.0, g / 255.0, b / 255.0, alpha); }
    static Color white(double w, double alpha = 1) { return Color(w, w, w, alpha); }
    static Color clear() { return Color(0, 0, 0, 0); }
    static Color black() { return Color(0, 0, 0, 1); }
    static Color whiteColor() { return Color(1, 1, 1, 1); }
    static Color gray() { return Color(0.5, 0.5, 0.5, 1); }
    static Color lightGray() { return Color(2 / 3.0, 2 / 3.0, 2 / 3.0, 1); }
    static Color darkGray() { return Color(1 / 3.0, 1 / 3.0, 1 / 3.0, 1); }
    static Color redColor() { return Color(1, 0, 0, 1); }
    static Color greenColor() { return Color(0, 1, 0, 1); }
    static Color blueColor() { return Color(0, 0, 1, 1); }
    // The platform's tint blue of buttons and links.
    static Color systemBlue() { return Color(0, 122 / 255.0, 1, 1); }
    // The grey of grouped table backgrounds.
    static Color groupTableViewBackground() { return Color(239 / 255.0, 239 / 255.0, 244 / 255.0, 1); }
    // A colour that paints `image` repeated from the origin of the view.
    static Color patternImage(std::shared_ptr<Image> image);

    double red() const { return m_r; }
    double green() const { return m_g; }
    double blue() const { return m_b; }
    double alpha() const { return m_a; }
    const std::shared_ptr<Image>& pattern() const { return m_pattern; }
    bool isClear() const { return m_a <= 0 && !m_pattern; }
    Color withAlpha(double alpha) const
    {
        Color c = *this;
        c.m_a = alpha;
        return c;
    }
    // 0xAARRGGBB, not premultiplied.
    std::uint32_t argb() const;

    bool operator==(const Color& other) const
    {
        return m_r == other.m_r && m_g == other.m_g && m_b == other.m_b && m_a == other.m_a && m_pattern == other.m_pattern;
    }

private:
    double m_r { 0 }, m_g { 0 }, m_b { 0 }, m_a { 0 };
    std::shared_ptr<Image> m_pattern;
};

} // namespace platform
