/*
 * Builds compositions from two tables that share their keys: one gives the number of images as a
 * mode, the other a content size in points. The name is the thread through the whole class,
 * serving as table key, localization key, archive field and hash source. A flag beside the size
 * tells a composition with a set size from one without, and it has to travel with the size through
 * copying and archiving.
 */
#include "PrintKit/PrintService/Settings/GBContentComposition.h"

#include <functional>
#include <sstream>

#include "platform/foundation/Bundle.h"

PLATFORM_DEFINE_CLASS(GBContentComposition);
PLATFORM_DEFINE_CODABLE(GBContentComposition);

namespace gb_content_composition_detail {

// Inches to points, in 32-bit floats as the tables are written.
platform::Value inchSize(float width, float height)
{
    // The product is formed in float and only then widened, so 8.27 in gives about 595.44 pt with
    // float rounding; a size computed in double may differ slightly.
    return GBSettingsValue::fromSize({ static_cast<double>(width * 72.0f), static_cast<double>(height * 72.0f) });
}

platform::Value millimetreSize(float width, float height)
{
    // An inch is 25.4 mm, so 84 × 128 mm becomes about 238.11 × 362.83 pt.
    return GBSettingsValue::fromSize(
        { static_cast<double>(width * 72.0f / 25.4f), static_cast<double>(height * 72.0f / 25.4f) });
}

} // namespace gb_content_composition_detail

GBContentComposition::GBContentComposition(std::string name, int mode) : m_name(std::move(name)), m_mode(mode) { }

// Giving a size is what sets the flag, even if the size is zero; the constructor above leaves it
// false.
GBContentComposition::GBContentComposition(std::string name, int mode, platform::Size contentSize)
    : m_name(std::move(name)), m_mode(mode), m_contentSizeSpecified(true), m_contentSize(contentSize)
{
}

const platform::Value& GBContentComposition::knownCompositionModes()
{
    // Built on the first call and shared afterwards; the language makes the initialisation of a
    // local static thread-safe.
    static const platform::Value modes = platform::Value::dictionary({
        { "full-page-composition", 0 },
        { "fit-to-page-composition", 0 },
        { "3x5-composition", 0 },
        { "3.5x5-composition", 0 },
        { "4x6-composition", 0 },
        { "5x7-composition", 0 },
        { "8.5x11-composition", 0 },
        { "8.27x11.69-composition", 0 },
        { "custom-composition", 0 },
        { "two-2.5x3.25-composition", 1 },
        { "two-64x84-composition", 1 },
    });
    return modes;
}

const platform::Value& GBContentComposition::knownCompositionSizes()
{
    using gb_content_composition_detail::inchSize;
    using gb_content_composition_detail::millimetreSize;
    // The full-page and fit-to-page names are left out on purpose of the lookup: having no entry
    // is how compositionWithName knows that they carry no size. The custom entry is a starting
    // value of 288 × 432 pt.
    static const platform::Value sizes = platform::Value::dictionary({
        { "3x5-composition", inchSize(3, 5) },
        { "3.5x5-composition", inchSize(3.5f, 5) },
        { "4x6-composition", inchSize(4, 6) },
        { "5x7-composition", inchSize(5, 7) },
        { "8.5x11-composition", inchSize(8.5f, 11) },
        { "8.27x11.69-composition", inchSize(8.27f, 11.69f) },
        { "custom-composition", inchSize(4, 6) },
        // The wallets side by side: 3.25 × 5 in and 84 × 128 mm together.
        { "two-2.5x3.25-composition", inchSize(3.25f, 5) },
        { "two-64x84-composition", millimetreSize(84, 128) },
    });
    return sizes;
}

std::shared_ptr<GBContentComposition> GBContentComposition::compositionWithName(const std::optional<std::string>& name)
{
    if (!name)
        return nullptr;
    // A name missing from the table reads as 0, the one-image mode.
    int mode = static_cast<int>(knownCompositionModes()[*name].integerValue());
    const platform::Value& size = knownCompositionSizes()[*name];
    // "4x6-composition" passes this test and gets 288 × 432 pt; "full-page-composition" stops here
    // and is made without a size.
    if (size.isNull())
        return std::make_shared<GBContentComposition>(*name, mode);
    return std::make_shared<GBContentComposition>(*name, mode, GBSettingsValue::toSize(size));
}

int GBContentComposition::contentCompositionDisplayUnits() const
{
    // Goes by name, as both wallet layouts have mode 1 and the mode can't tell metric from inch.
    if (m_name == "two-64x84-composition")
        return 1;
    if (m_name == "two-2.5x3.25-composition")
        return 2;
    return 0;
}

std::string GBContentComposition::humanReadableName() const
{
    // The raw name is the lookup key, so changing a name also means changing its entry in the
    // localized strings.
    return platform::localized(m_name);
}

std::shared_ptr<GBContentComposition> GBContentComposition::copy() const
{
    // Choosing the constructor by the flag keeps it intact; passing the size in both cases would
    // mark every copy as having one.
    if (m_contentSizeSpecified)
        return std::make_shared<GBContentComposition>(m_name, m_mode, m_contentSize);
    return std::make_shared<GBContentComposition>(m_name, m_mode);
}

bool GBContentComposition::isEqualToObject(const platform::Object& other) const
{
    // Must come before the cast below, which is valid only for an object of this class.
    if (!other.isKindOfClass(objectClass()))
        return false;
    const auto& composition = static_cast<const GBContentComposition&>(other);
    // The content size takes no part, so two custom compositions of different sizes are equal.
    return composition.m_name == m_name && composition.m_mode == m_mode;
}

std::size_t GBContentComposition::hashValue() const
{
    // Equal objects have equal names and so equal hashes; two that differ only in mode share a
    // hash, which is allowed.
    return std::hash<std::string>()(m_name);
}

void GBContentComposition::encode(platform::Coder& coder) const
{
    // Without keyed coding nothing is written, and decode matches this by reading nothing and
    // still reporting success.
    if (!coder.allowsKeyedCoding())
        return;
    coder.encodeString(m_name, "composition-name");
    coder.encodeInt(m_mode, "composition-mode");
    coder.encodeBool(m_contentSizeSpecified, "content-size-specified");
    // Written even when no size was specified; the flag stored before it tells the reader whether
    // it counts.
    coder.encodeValue(GBSettingsValue::fromSize(m_contentSize), "content-size");
}

bool GBContentComposition::decode(platform::Decoder& decoder)
{
    if (!decoder.allowsKeyedCoding())
        return true;
    // The keys must stay the same as in encode. A missing name becomes an empty string instead of
    // failing the decode.
    m_name = decoder.decodeString("composition-name").value_or("");
    m_mode = static_cast<int>(decoder.decodeInt("composition-mode"));
    m_contentSizeSpecified = decoder.decodeBool("content-size-specified");
    m_contentSize = GBSettingsValue::toSize(decoder.decodeValue("content-size"));
    return true;
}

std::string GBContentComposition::description() const
{
    std::ostringstream text;
    text << "GBContentComposition {\n  name: " << m_name << "\n  mode: " << m_mode << "\n}";
    return text.str();
}
