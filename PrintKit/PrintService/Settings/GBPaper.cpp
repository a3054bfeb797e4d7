/*
 * Builds, compares, archives and describes a sheet held as name, size, margins and attributes. The
 * page rectangle is not stored: paperNamedWithPageRect turns one into margins and pageRect() works
 * it out again, so a margin change shows at once. Both do their arithmetic in 32-bit floats. Being
 * borderless is a matter of the name's suffix, not of the margins.
 */
#include "PrintKit/PrintService/Settings/GBPaper.h"

#include <functional>
#include <sstream>

#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"

PLATFORM_DEFINE_CLASS(GBPaper);
PLATFORM_DEFINE_CODABLE(GBPaper);

namespace gb_paper_detail {

float asFloat(double value)
{
    return static_cast<float>(value);
}

platform::Value marginsValue(const platform::EdgeInsets& margins)
{
    return platform::Value::dictionary(
        { { "top", margins.top }, { "left", margins.left }, { "bottom", margins.bottom }, { "right", margins.right } });
}

platform::EdgeInsets marginsFromValue(const platform::Value& value)
{
    return { value["top"].realValue(), value["left"].realValue(), value["bottom"].realValue(), value["right"].realValue() };
}

} // namespace gb_paper_detail

GBPaper::GBPaper(std::string name, platform::Size size, platform::EdgeInsets margins, platform::Value attributes)
    : m_name(std::move(name)), m_size(size), m_margins(margins)
{
    // Anything but a dictionary is dropped and the member keeps its empty dictionary, so readers
    // can look up keys without checking the type.
    if (attributes.isDictionary())
        m_attributes = std::move(attributes);
}

std::string GBPaper::borderlessPaperNameForName(std::string_view name)
{
    return std::string(name) + "-borderless";
}

std::shared_ptr<GBPaper> GBPaper::paperNamed(std::string name, platform::Size size, platform::EdgeInsets margins,
    platform::Value attributes)
{
    return std::make_shared<GBPaper>(std::move(name), size, margins, std::move(attributes));
}

std::shared_ptr<GBPaper> GBPaper::paperNamedWithPageRect(std::string name, platform::Size size, const platform::Rect& pageRect,
    platform::Value attributes)
{
    using gb_paper_detail::asFloat;
    // Order is top, left, bottom, right. A 612 × 792 sheet with the rectangle (18, 9, 576, 747)
    // gives 9, 18, 36, 18. A rectangle reaching past the sheet gives a negative bottom or right
    // margin, so callers clip it first where that can happen.
    platform::EdgeInsets margins {
        asFloat(pageRect.y()),
        asFloat(pageRect.x()),
        asFloat(asFloat(size.height) - asFloat(pageRect.y()) - asFloat(pageRect.height())),
        asFloat(asFloat(size.width) - asFloat(pageRect.x()) - asFloat(pageRect.width())),
    };
    return paperNamed(std::move(name), size, margins, std::move(attributes));
}

platform::Rect GBPaper::pageRect() const
{
    using gb_paper_detail::asFloat;
    return { m_margins.left, m_margins.top, asFloat(asFloat(m_size.width) - (asFloat(m_margins.left) + asFloat(m_margins.right))),
        asFloat(asFloat(m_size.height) - (asFloat(m_margins.top) + asFloat(m_margins.bottom))) };
}

bool GBPaper::isBorderless() const
{
    // Zero margins under another name do not count, and setMargins() cannot change the answer.
    return m_name.ends_with("-borderless");
}

std::string GBPaper::humanReadableName() const
{
    return GBPaperDescriptionManager::humanReadableNameForPaper(m_name);
}

std::shared_ptr<GBPaper> GBPaper::copy() const
{
    return std::make_shared<GBPaper>(m_name, m_size, m_margins, m_attributes);
}

bool GBPaper::isEqualToObject(const platform::Object& other) const
{
    // Has to precede the cast below, which is unchecked.
    if (!other.isKindOfClass(objectClass()))
        return false;
    const auto& paper = static_cast<const GBPaper&>(other);
    return paper.m_name == m_name && paper.m_size == m_size && paper.m_margins == m_margins
        && GBSettingsValue::isEqual(paper.m_attributes, m_attributes);
}

std::size_t GBPaper::hashValue() const
{
    // Size and margins are left out. Equal papers still hash alike, papers differing only in
    // geometry collide, and setMargins() leaves the hash as it was.
    return GBSettingsValue::hash(m_attributes) ^ std::hash<std::string>()(m_name);
}

void GBPaper::encode(platform::Coder& coder) const
{
    if (!coder.allowsKeyedCoding())
        return;
    // The four keys must stay the same as those in decode(), or saved papers lose the field.
    coder.encodeString(m_name, "paper-name");
    coder.encodeValue(GBSettingsValue::fromSize(m_size), "paper-size");
    coder.encodeValue(gb_paper_detail::marginsValue(m_margins), "paper-margins");
    coder.encodeValue(m_attributes, "paper-attributes");
}

bool GBPaper::decode(platform::Decoder& decoder)
{
    // Reports success and leaves the members untouched, matching encode(), which writes nothing
    // for such a coder.
    if (!decoder.allowsKeyedCoding())
        return true;
    m_name = decoder.decodeString("paper-name").value_or("");
    m_size = GBSettingsValue::toSize(decoder.decodeValue("paper-size"));
    m_margins = gb_paper_detail::marginsFromValue(decoder.decodeValue("paper-margins"));
    platform::Value attributes = decoder.decodeValue("paper-attributes");
    // Keeps the constructor's rule that attributes are a dictionary, whatever the archive held.
    m_attributes = attributes.isDictionary() ? attributes : platform::Value(platform::Value::Dictionary {});
    return true;
}

std::string GBPaper::description() const
{
    std::ostringstream text;
    text << "GBPaper {\n  name: " << m_name << "\n  size: " << m_size << "\n  pageRect: " << pageRect()
         << "\n  attributes: " << m_attributes.description() << "\n}";
    return text.str();
}

bool GBPapersEqual(const std::shared_ptr<GBPaper>& a, const std::shared_ptr<GBPaper>& b)
{
    // Reached with at least one side absent: equal if both are, unequal if one is.
    if (!a || !b)
        return !a && !b;
    return a->isEqualToObject(*b);
}
