/*
 * Keeps a marker's color name as the printer sends it and derives from it a label code, a
 * localized name and an image name. The derived values come from one constant table, searched by
 * exact name, and are looked up at each call, so nothing but the name is stored. Names outside the
 * table are still kept and written back, but have no derived values.
 */
#include "tova/resources/MPTOVAMarkerColor.h"

#include <array>
#include <functional>

#include "core/xml/MPXMLCoder.h"
#include "platform/foundation/Bundle.h"

PLATFORM_DEFINE_CLASS(MPTOVAMarkerColor);

namespace marker_color_detail {

// The static lookups return views of these texts; they stay valid because the table holds string
// literals.
struct ColorRow {
    std::string_view name;
    std::string_view labelCode; // empty: none
    std::string_view localizationKey;
    std::string_view imageName; // empty: none
};

// Names must be unique, since the search stops at the first match. Both spellings of the
// three-color cartridge share a key and an image, but only the first has a label code.
constexpr ColorRow kColorRows[] = {
    { "CyanMagentaYellow", "cmy", "cTriColor", "icon-ink-tricolor" },
    { "Cyan+Magenta+Yellow", "", "cTriColor", "icon-ink-tricolor" },
    { "Black", "k", "cBlack", "icon-ink-black" },
    { "Cyan", "c", "cCyan", "icon-ink-cyan" },
    { "Magenta", "m", "cMagenta", "icon-ink-magenta" },
    { "Yellow", "y", "cYellow", "icon-ink-yellow" },
    { "Blue", "b", "cBlue", "" },
    { "PhotoBlack", "pk", "cPhotoBlack", "icon-ink-photo-black" },
    { "Red", "r", "cRed", "" },
    { "Photo", "p", "cPhoto", "" },
    { "DarkGray", "dg", "cDarkGray", "" },
    { "Gray", "g", "cGray", "icon-ink-gray" },
    { "Green", "gn", "cGreen", "" },
    { "LightCyan", "lc", "cLightCyan", "" },
    { "LightGray", "lg", "cLightGray", "" },
    { "LightMagenta", "lm", "cLightMagenta", "icon-ink-magenta" },
    { "LightYellow", "ly", "cLightYellow", "icon-ink-yellow" },
    { "MatteBlack", "mk", "cMatteBlack", "icon-ink-black" },
    { "Orange", "o", "cOrange", "" },
    { "Transparent", "e", "cTransparent", "" },
    { "Violet", "v", "cViolet", "" },
    { "White", "w", "cWhite", "" },
};

const ColorRow* rowForName(std::string_view name)
{
    // Compares case and all, so "black" does not find "Black".
    for (const auto& row : kColorRows)
        if (!row.name.empty() && row.name == name)
            return &row;
    return nullptr;
}

// Turns the table's empty cells into nullopt, so callers see one kind of absence: "Blue" has the
// label code "b" but no image, and an unknown name has neither.
std::optional<std::string_view> nonEmpty(std::string_view text)
{
    return text.empty() ? std::nullopt : std::optional<std::string_view>(text);
}

} // namespace marker_color_detail

bool MPTOVAMarkerColor::initWithXMLCoder(MPXMLCoder& coder)
{
    // The color is the element's own text, not a child element; it is taken without checking it
    // against the table.
    m_name = coder.text();
    return true;
}

void MPTOVAMarkerColor::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    coder.encodeString(m_name);
}

std::optional<std::string_view> MPTOVAMarkerColor::labelCodeForName(std::string_view name)
{
    const auto* row = marker_color_detail::rowForName(name);
    return row ? marker_color_detail::nonEmpty(row->labelCode) : std::nullopt;
}

std::optional<std::string_view> MPTOVAMarkerColor::localizationKeyForName(std::string_view name)
{
    const auto* row = marker_color_detail::rowForName(name);
    return row ? marker_color_detail::nonEmpty(row->localizationKey) : std::nullopt;
}

std::optional<std::string_view> MPTOVAMarkerColor::imageNameForName(std::string_view name)
{
    const auto* row = marker_color_detail::rowForName(name);
    return row ? marker_color_detail::nonEmpty(row->imageName) : std::nullopt;
}

std::string MPTOVAMarkerColor::localizedName() const
{
    // A missing name and an unknown one end alike, with an empty string; the raw name is not used
    // as a fallback.
    auto key = m_name ? localizationKeyForName(*m_name) : std::nullopt;
    return key ? platform::localized(*key) : std::string();
}

std::optional<std::string> MPTOVAMarkerColor::imageName() const
{
    // Returns an owned string, unlike imageNameForName, which gives a view.
    auto image = m_name ? imageNameForName(*m_name) : std::nullopt;
    return image ? std::optional<std::string>(std::string(*image)) : std::nullopt;
}

std::size_t MPTOVAMarkerColor::hash() const
{
    // An absent name hashes like an empty one; the two may share a hash although m_name tells them
    // apart.
    return std::hash<std::string>()(m_name.value_or(std::string()));
}

std::string MPTOVAMarkerColor::description() const
{
    // Prints "(null)" for an absent name, which keeps it distinct from an empty one.
    return platform::Object::description() + " " + m_name.value_or("(null)");
}
