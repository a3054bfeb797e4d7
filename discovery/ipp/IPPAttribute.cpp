/*
 * Ranks, prints, compares and hashes a name with its value, either of which may be absent.
 */
#include "discovery/ipp/IPPAttribute.h"

std::optional<int> IPPAttribute::attributeOrderFromCodename(std::string_view name)
{
    static constexpr std::pair<std::string_view, int> kOrder[] = { { "attributes-charset", 0 },
        { "attributes-natural-language", 1 }, { "printer-uri", 2 }, { "job-uri", 3 }, { "requesting-user-name", 4 } };
    for (const auto& [n, rank] : kOrder) {
        if (n == name)
            return rank;
    }
    return std::nullopt;
}

int IPPAttribute::attributeOrder() const
{
    // Nameless and unlisted attributes share the largest rank, so an ascending sort puts them
    // last.
    if (!m_name)
        return 0x7FFFFFFF;
    return attributeOrderFromCodename(*m_name).value_or(0x7FFFFFFF);
}

std::string IPPAttribute::description() const
{
    return m_name.value_or("(null)") + " = " + (m_value ? m_value->description() : "(null)");
}

bool IPPAttribute::isEqual(const IPPAttribute& other) const
{
    if (m_name != other.m_name)
        return false;
    // With a value missing on either side, the two are equal only if both are missing.
    if (!m_value || !other.m_value)
        return m_value == other.m_value;
    return m_value->isEqual(*other.m_value);
}

std::size_t IPPAttribute::hash() const
{
    // A missing name hashes like an empty one; isEqual still tells them apart.
    return (m_value ? m_value->hash() : 0) ^ std::hash<std::string>()(m_name.value_or(""));
}
