#pragma once
// A font: a family, a weight, a slant and a size in points. Families are
// matched through fontconfig; a name it does not know falls back to the
// default sans-serif face, so text always shows.
// A value: copies may go to any thread; one instance is not changed on
// one thread while another uses it.

#include <string>

namespace platform {

enum class FontWeight { UltraLight = 100, Thin = 200, Light = 300, Regular = 400, Medium = 500, Semibold = 600, Bold = 700, Heavy = 800 };

class Font {
public:
    Font() = default;
    Font(std::string family, double pointSize, FontWeight weight = FontWeight::Regular, bool italic = false);

    // A face by its PostScript-style name, "Family-Style" ("HelveticaNeue-Light",
    // "DejaVuSans-Bold"); the style after the dash sets weight and slant.
    static Font named(const std::string& name, double pointSize);
    static Font systemFont(double pointSize);
    static Font boldSystemFont(double pointSize);
    static Font italicSystemFont(double pointSize);
    // The family the system fonts use.
    static const char* defaultFamily() { return "DejaVu Sans"; }

    const std::string& familyName() const { return m_family; }
    // "Family-Style", as `named` accepts it.
    std::string fontName() const;
    double pointSize() const { return m_size; }
    FontWeight weight() const { return m_weight; }
    bool isItalic() const { return m_italic; }
    Font withSize(double size) const
    {
        Font f = *this;
        f.m_size = size;
        return f;
    }
    Font withFamily(std::string family) const
    {
        Font f = *this;
        f.m_family = std::move(family);
        return f;
    }

    // Metrics in points of the face fontconfig picks.
    double ascender() const;
    double descender() const; // negative, below the baseline
    double lineHeight() const;
    // True when fontconfig has a face of this family (no fallback needed).
    bool isAvailable() const;

    bool operator==(const Font&) const = default;

private:
    std::string m_family { defaultFamily() };
    double m_size { 17 };
    FontWeight m_weight { FontWeight::Regular };
    bool m_italic { false };
};

} // namespace platform
