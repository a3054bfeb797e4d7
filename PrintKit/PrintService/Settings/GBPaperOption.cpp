/*
 * Builds paper options, picks a concrete paper for them, and compares and archives them. The two
 * convenience constructors prepare a list of compatible names and pass it to initWithName, which
 * fills in missing compositions before the fields are set. That list's order is what the paper
 * choice later follows. Equality and hash rest on the same two fields, the name and the compatible
 * names, and must change together. Decoding writes the fields directly, so the fallbacks of
 * initWithName do not apply to a decoded option.
 */
#include "PrintKit/PrintService/Settings/GBPaperOption.h"

#include <algorithm>
#include <functional>
#include <sstream>

#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"

PLATFORM_DEFINE_CLASS(GBPaperOption);
PLATFORM_DEFINE_CODABLE(GBPaperOption);

std::shared_ptr<GBPaperOption> GBPaperOption::initWithName(const std::optional<std::string>& name,
    std::vector<std::string> compatiblePaperNames, Compositions allowed, std::shared_ptr<GBContentComposition> defaultComposition)
{
    if (!name || compatiblePaperNames.empty())
        return nullptr;
    // Nulls go before the emptiness test, so a list holding nothing but nulls also gets the
    // full-page fallback. description() dereferences the entries without a check and relies on
    // this.
    std::erase(allowed, nullptr);
    if (allowed.empty())
        allowed.push_back(GBContentComposition::compositionWithName("full-page-composition"));
    // Has to follow the fallback above, as front() needs a non-empty list, and precede the move of
    // the list below.
    if (!defaultComposition)
        defaultComposition = allowed.front();
    auto option = std::make_shared<GBPaperOption>();
    option->m_name = *name;
    option->m_compatiblePaperNames = std::move(compatiblePaperNames);
    option->m_allowedContentCompositions = std::move(allowed);
    option->m_defaultContentComposition = std::move(defaultComposition);
    return option;
}

std::shared_ptr<GBPaperOption> GBPaperOption::singlePaperOptionForPaperName(const std::optional<std::string>& name,
    Compositions allowed, std::shared_ptr<GBContentComposition> defaultComposition)
{
    // initWithName tests the name too, but *name in the argument list would be evaluated before
    // that test.
    if (!name)
        return nullptr;
    return initWithName(name, { *name }, std::move(allowed), std::move(defaultComposition));
}

std::shared_ptr<GBPaperOption> GBPaperOption::borderlessPaperOptionForPaperName(const std::optional<std::string>& name,
    Compositions allowed, std::shared_ptr<GBContentComposition> defaultComposition)
{
    if (!name)
        return nullptr;
    // The borderless name comes first because mostProperPaperFromTheList tries the names in this
    // order; the plain name serves where no borderless paper is offered.
    return initWithName(name, { GBPaper::borderlessPaperNameForName(*name), *name }, std::move(allowed),
        std::move(defaultComposition));
}

std::string GBPaperOption::humanReadableName() const
{
    return GBPaperDescriptionManager::humanReadableNameForPaper(m_name);
}

bool GBPaperOption::isCompatibleWithPaperName(const std::string& name) const
{
    return std::find(m_compatiblePaperNames.begin(), m_compatiblePaperNames.end(), name) != m_compatiblePaperNames.end();
}

bool GBPaperOption::isCompatibleWithPaper(const std::shared_ptr<GBPaper>& paper) const
{
    // A paper with an empty name is refused here even if the option lists an empty name.
    return paper && !paper->name().empty() && isCompatibleWithPaperName(paper->name());
}

std::shared_ptr<GBPaper> GBPaperOption::mostProperPaperFromTheList(const std::vector<std::shared_ptr<GBPaper>>& papers) const
{
    // Names form the outer loop so that the option's order outranks the order of the papers. With
    // names [x-borderless, x] and papers [x, x-borderless], the second paper is returned; swapping
    // the loops would return the first. Among papers of one name the earliest wins.
    for (const auto& compatibleName : m_compatiblePaperNames) {
        for (const auto& paper : papers) {
            if (paper && paper->name() == compatibleName)
                return paper;
        }
    }
    return nullptr;
}

std::shared_ptr<GBPaperOption> GBPaperOption::copy() const
{
    // The copy shares the composition objects. An option without compatible names, such as a
    // default-constructed one, yields null.
    return initWithName(m_name, m_compatiblePaperNames, m_allowedContentCompositions, m_defaultContentComposition);
}

bool GBPaperOption::isEqualToObject(const platform::Object& other) const
{
    // Must come before the static_cast, which does no check of its own.
    if (!other.isKindOfClass(objectClass()))
        return false;
    const auto& option = static_cast<const GBPaperOption&>(other);
    // Compositions do not count, and the vector comparison depends on order: [a, b] differs from
    // [b, a].
    return option.m_name == m_name && option.m_compatiblePaperNames == m_compatiblePaperNames;
}

std::size_t GBPaperOption::hashValue() const
{
    // Mixes the names in order, starting from their count: two names with hashes h1 and h2 give (2
    // * 31 + h1) * 31 + h2. Unsigned overflow just wraps.
    std::size_t names = m_compatiblePaperNames.size();
    for (const auto& name : m_compatiblePaperNames)
        names = names * 31 + std::hash<std::string>()(name);
    return std::hash<std::string>()(m_name) ^ names;
}

void GBPaperOption::encode(platform::Coder& coder) const
{
    if (!coder.allowsKeyedCoding())
        return;
    coder.encodeString(m_name, "option-name");
    coder.encodeValue(GBSettingsValue::fromStrings(m_compatiblePaperNames), "compatible-papers");
    platform::Value::Array compositions;
    for (const auto& composition : m_allowedContentCompositions)
        compositions.emplace_back(std::static_pointer_cast<platform::Object>(composition));
    coder.encodeValue(platform::Value(std::move(compositions)), "allowed-compositions");
    coder.encodeObject(m_defaultContentComposition, "default-composition");
}

bool GBPaperOption::decode(platform::Decoder& decoder)
{
    // Mirrors encode, which writes nothing in this case: the fields stay as they are and decoding
    // counts as successful.
    if (!decoder.allowsKeyedCoding())
        return true;
    // A missing name becomes an empty string rather than a failure; the result depends on the
    // decoder's error state alone.
    m_name = decoder.decodeString("option-name").value_or("");
    m_compatiblePaperNames = GBSettingsValue::strings(decoder.decodeValue("compatible-papers"));
    // Without this, decoding into an object already in use would append to its old list.
    m_allowedContentCompositions.clear();
    platform::Value compositions = decoder.decodeValue("allowed-compositions");
    if (const auto* items = compositions.asArray()) {
        for (const auto& item : *items) {
            // Entries that are not compositions are skipped, which also keeps nulls out of the
            // list.
            if (auto composition = item.as<GBContentComposition>())
                m_allowedContentCompositions.push_back(std::move(composition));
        }
    }
    m_defaultContentComposition = decoder.decodeObjectOfClass<GBContentComposition>("default-composition");
    return !decoder.error();
}

std::string GBPaperOption::description() const
{
    std::ostringstream text;
    text << "GBPaperOption {\n  name: " << m_name << "\n  compatible papers:";
    for (const auto& name : m_compatiblePaperNames)
        text << ' ' << name;
    text << "\n  allowed compositions:";
    for (const auto& composition : m_allowedContentCompositions)
        text << ' ' << composition->name();
    text << "\n}";
    return text.str();
}
