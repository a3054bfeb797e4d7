/*
 * Turns font names such as "DejaVuSans-Bold" into a family, weight and slant, writes them back,
 * and asks Pango for metrics. The family index is read from fontconfig once and serves both
 * `named` and `isAvailable`. For metrics a Font becomes a Pango description, which is looked up in
 * the calling thread's unhinted context; the answer comes in Pango units that the methods divide
 * by PANGO_SCALE.
 */
#include "platform/graphics/Font.h"

#include <algorithm>
#include <cctype>
#include <map>

#include <fontconfig/fontconfig.h>

#include "platform/graphics/private/CairoBridge.h"

namespace platform {

namespace {

struct StyleWord {
    const char* word;
    FontWeight weight;
};

// Order matters twice. `named` tests the words from the top, so compound words stand before the
// shorter ones they contain, and `fontName` writes the first word listed for a weight: Semibold
// gives "Semibold", not "Demibold".
const StyleWord kStyles[] = {
    { "ultralight", FontWeight::UltraLight }, { "extralight", FontWeight::UltraLight }, { "thin", FontWeight::Thin },
    { "light", FontWeight::Light }, { "regular", FontWeight::Regular }, { "roman", FontWeight::Regular },
    { "book", FontWeight::Regular }, { "medium", FontWeight::Medium }, { "semibold", FontWeight::Semibold },
    { "demibold", FontWeight::Semibold }, { "bold", FontWeight::Bold }, { "heavy", FontWeight::Heavy },
    { "black", FontWeight::Heavy },
};

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string compactLower(const std::string& name)
{
    std::string out;
    for (char c : name)
        if (c != ' ' && c != '-' && c != '_')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Every installed family, keyed by its name in lower case without spaces,
// so "HelveticaNeue" finds "Helvetica Neue" and "DejaVuSans" "DejaVu Sans".
const std::map<std::string, std::string>& installedFamilies()
{
    // Built on the first call, with the initialisation guarded by the language when threads race.
    // Fonts installed later are not seen by this process.
    static const std::map<std::string, std::string> families = [] {
        std::map<std::string, std::string> out;
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet* set = FcFontList(nullptr, pattern, os);
        for (int i = 0; set && i < set->nfont; ++i) {
            FcChar8* family = nullptr;
            // One face may list several family names, and each is tried as a key. emplace keeps
            // the first spelling met, and the strings copy text that belongs to the patterns freed
            // below.
            for (int j = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, j, &family) == FcResultMatch; ++j)
                out.emplace(compactLower(reinterpret_cast<const char*>(family)), reinterpret_cast<const char*>(family));
        }
        if (set)
            FcFontSetDestroy(set);
        FcObjectSetDestroy(os);
        FcPatternDestroy(pattern);
        return out;
    }();
    return families;
}

// The caller owns the returned metrics and must release them with pango_font_metrics_unref.
PangoFontMetrics* metricsFor(const Font& font)
{
    PangoFontDescription* desc = newFontDescription(font);
    PangoFontMetrics* m = pango_context_get_metrics(sharedPangoContext(), desc, nullptr);
    pango_font_description_free(desc);
    return m;
}

} // namespace

namespace {
// One Pango context per thread: Pango objects are not shared between
// threads, and documents may be drawn off the main thread.
struct ThreadPangoContext {
    PangoContext* context { nullptr };
    explicit ThreadPangoContext(cairo_hint_style_t hintStyle)
    {
        PangoFontMap* map = pango_cairo_font_map_new();
        // At 72 dots per inch a point is one unit, so lengths need no further conversion.
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 72);
        context = pango_font_map_create_context(map);
        cairo_font_options_t* options = cairo_font_options_create();
        // Unrounded metrics keep advances proportional to the size instead of snapping them to
        // whole pixels.
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, hintStyle);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(context, 72);
        g_object_unref(map);
    }
    ~ThreadPangoContext() { g_object_unref(context); }
};
} // namespace

PangoContext* sharedPangoContext()
{
    thread_local ThreadPangoContext holder(CAIRO_HINT_STYLE_NONE);
    return holder.context;
}

PangoContext* hintedPangoContext()
{
    thread_local ThreadPangoContext holder(CAIRO_HINT_STYLE_SLIGHT);
    return holder.context;
}

// The caller frees the result with pango_font_description_free.
PangoFontDescription* newFontDescription(const Font& font)
{
    PangoFontDescription* desc = pango_font_description_new();
    // Pango tries the families in order, so the default face stands in when the first is missing.
    pango_font_description_set_family(desc, (font.familyName() + "," + Font::defaultFamily()).c_str());
    // The absolute size is in Pango units: 17 points become 17 * 1024 = 17408.
    pango_font_description_set_absolute_size(desc, font.pointSize() * PANGO_SCALE);
    pango_font_description_set_weight(desc, static_cast<PangoWeight>(static_cast<int>(font.weight())));
    pango_font_description_set_style(desc, font.isItalic() ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return desc;
}

// An empty family becomes the default one, and a size that is zero, negative or NaN becomes 17.
Font::Font(std::string family, double pointSize, FontWeight weight, bool italic)
    : m_family(family.empty() ? defaultFamily() : std::move(family))
    , m_size(pointSize > 0 ? pointSize : 17)
    , m_weight(weight)
    , m_italic(italic)
{
}

// Splits at the first dash, reads slant and weight from the rest, then swaps the family for its
// installed spelling. "HelveticaNeue-LightItalic" gives "HelveticaNeue", Light and italic. A name
// without a dash stays Regular, and an unknown family keeps its text, so the fallback happens
// later in Pango.
Font Font::named(const std::string& name, double pointSize)
{
    std::string family = name;
    FontWeight weight = FontWeight::Regular;
    bool italic = false;
    if (auto dash = name.find('-'); dash != std::string::npos) {
        family = name.substr(0, dash);
        std::string style = lower(name.substr(dash + 1));
        if (style.find("italic") != std::string::npos || style.find("oblique") != std::string::npos)
            italic = true;
        for (const StyleWord& s : kStyles)
            if (style.find(s.word) != std::string::npos) {
                weight = s.weight;
                if (std::string(s.word).size() > 5)
                    break; // longer words ("semibold") before their tails ("bold")
            }
    }
    const auto& families = installedFamilies();
    if (auto it = families.find(compactLower(family)); it != families.end())
        family = it->second;
    return Font(family, pointSize, weight, italic);
}

Font Font::systemFont(double size) { return Font(defaultFamily(), size); }
Font Font::boldSystemFont(double size) { return Font(defaultFamily(), size, FontWeight::Bold); }
Font Font::italicSystemFont(double size) { return Font(defaultFamily(), size, FontWeight::Regular, true); }

std::string Font::fontName() const
{
    std::string compact;
    for (char c : m_family)
        if (c != ' ')
            compact += c;
    std::string style;
    // Each FontWeight has a row in the table, so `style` is not empty when its first letter is
    // raised below.
    for (const StyleWord& s : kStyles)
        if (s.weight == m_weight) {
            style = s.word;
            break;
        }
    style[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(style[0])));
    // "Italic" alone stands for Regular italic, and `named` reads it back that way, as no weight
    // word matches it.
    if (m_italic)
        style = m_weight == FontWeight::Regular ? "Italic" : style + "Italic";
    return compact + "-" + style;
}

double Font::ascender() const
{
    PangoFontMetrics* m = metricsFor(*this);
    double v = pango_font_metrics_get_ascent(m) / double(PANGO_SCALE);
    pango_font_metrics_unref(m);
    return v;
}

double Font::descender() const
{
    PangoFontMetrics* m = metricsFor(*this);
    double v = -pango_font_metrics_get_descent(m) / double(PANGO_SCALE);
    pango_font_metrics_unref(m);
    return v;
}

// Equals ascender() - descender(), as the descender is negative: 16384 and 4096 units give 16 + 4
// = 20.
double Font::lineHeight() const
{
    PangoFontMetrics* m = metricsFor(*this);
    double v = (pango_font_metrics_get_ascent(m) + pango_font_metrics_get_descent(m)) / double(PANGO_SCALE);
    pango_font_metrics_unref(m);
    return v;
}

bool Font::isAvailable() const { return installedFamilies().count(compactLower(m_family)) > 0; }

} // namespace platform
