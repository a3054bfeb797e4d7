/*
 * Reads the children of a "prop" element into names and typed values, and writes such a set of
 * names out again. initWithXMLCoder first records the names and the namespace declarations, then
 * picks the names in "DAV:" and runs a decoding operation for each, storing the results in one
 * map. The typed getters all go through valueForPropertyWithName, which needs the declarations to
 * find a prefix. A record built only with addPropertyWithNameInDAVXMLNamespace has no
 * declarations, so its getters give nothing; it serves for its names, which encodeWithXMLCoder
 * writes.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMProperty.h"

#include <algorithm>
#include <charconv>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMLock.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMResourceType.h"
#include "core/values/MPDateFormat.h"
#include "core/xml/GBXMLNodeElement.h"
#include "core/xml/MPXMLCoder.h"

PLATFORM_DEFINE_CLASS(MPWebDAVOMProperty);

namespace webdav_om_property {

using Decoder = platform::Value (*)(MPXMLCoder&);

// The decoding operation of each property name the model knows.
Decoder decoderForName(std::string_view name)
{
    // Each operation looks its element up under a name of its own, so the name in this table and
    // the one inside the operation must stay the same. A name not listed gives null, which sends
    // the caller to elementValue.
    static const std::pair<std::string_view, Decoder> decoders[] {
        { "creationdate", &MPWebDAVOMProperty::creationdate },
        { "getlastmodified", &MPWebDAVOMProperty::getlastmodified },
        { "getcontentlength", &MPWebDAVOMProperty::getcontentlength },
        { "displayname", &MPWebDAVOMProperty::displayname },
        { "resourcetype", &MPWebDAVOMProperty::resourcetype },
        { "lockdiscovery", &MPWebDAVOMProperty::lockdiscovery },
        { "supportedlock", &MPWebDAVOMProperty::supportedlock },
    };
    for (const auto& [known, decoder] : decoders)
        if (known == name)
            return decoder;
    return nullptr;
}

std::string_view trimmed(std::string_view text)
{
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string valueKey(std::string_view prefix, std::string_view name)
{
    // "D" and "displayname" give "D:displayname"; an empty prefix gives ":displayname". Storing
    // and looking up must both build the key here, or values are not found again.
    std::string key(prefix);
    key += ':';
    key += name;
    return key;
}

// A property the model does not know: its text when the element holds
// nothing but one text, else the element.
platform::Value elementValue(MPXMLCoder& coder, std::string_view name)
{
    auto node = coder.decodeElementForKey(name);
    if (!node)
        return {};
    // Counts only element and text children; other kinds are passed over. An element with the
    // single text "abc" becomes the string "abc", while an empty one (count 0) or one with text
    // beside an element (count 2) is kept whole.
    if (auto element = std::dynamic_pointer_cast<GBXMLNodeElement>(node)) {
        const GBXMLNode* only = nullptr;
        int content = 0;
        for (const auto& child : element->children())
            if (child->kind() & (GBXMLNode::kElement | GBXMLNode::kText)) {
                only = child.get();
                ++content;
            }
        if (content == 1 && only->kind() == GBXMLNode::kText)
            return platform::Value(only->text().value_or(std::string()));
    }
    return platform::Value(std::static_pointer_cast<platform::Object>(node));
}

} // namespace webdav_om_property

bool MPWebDAVOMProperty::initWithXMLCoder(MPXMLCoder& coder)
{
    // Old names and values are dropped first, so that decoding into a used record does not mix two
    // elements.
    m_propertiesByXMLNamespacePrefix.clear();
    // Names keep document order within a prefix. A child that occurs twice is listed twice, unlike
    // names added by the program, and its second pass below writes the same key again.
    for (auto& [prefix, name] : coder.childElementNames())
        m_propertiesByXMLNamespacePrefix[prefix].push_back(std::move(name));
    // Must be set before propertiesByPrefixInXMLNamespace is called below, as that reads both the
    // names and the declarations.
    m_XMLNamespaces = coder.XMLNamespaces().value_or(std::map<std::string, std::string>());
    m_propertyValue.clear();
    const auto inDAV = propertiesByPrefixInXMLNamespace(kMPWebDAVOMDAVXMLNamespace);
    // Having no "DAV:" names is no failure: the record still holds the names of other namespaces.
    if (!inDAV)
        return true;
    for (const auto& [prefix, names] : *inDAV) {
        for (const auto& name : names) {
            platform::Value value;
            if (auto decoder = webdav_om_property::decoderForName(name))
                value = decoder(coder);
            else
                value = webdav_om_property::elementValue(coder, name);
            // Null results are not stored, so a date that cannot be parsed looks like an absent
            // one to the getters. Its name still stays in the list of names.
            if (!value.isNull())
                m_propertyValue[webdav_om_property::valueKey(prefix, name)] = std::move(value);
        }
    }
    return true;
}

void MPWebDAVOMProperty::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    for (const auto& [prefix, names] : m_propertiesByXMLNamespacePrefix) {
        const auto declared = m_XMLNamespaces.find(prefix);
        // Names added by the program come without a declaration, so their prefix "D" falls back to
        // "DAV:" here.
        const std::string XMLNamespace = declared != m_XMLNamespaces.end() ? declared->second
                                                                           : std::string(kMPWebDAVOMDAVXMLNamespace);
        if (prefix != kMPWebDAVOMDAVXMLNamespacePrefix)
            coder.encodeNamespace(XMLNamespace, prefix);
        for (const auto& name : names) {
            // Only strings are written with content. After reading, a display name goes out with
            // its text, but a content length is held as an integer and goes out as an empty
            // element, as do dates and decoded objects.
            const auto value = m_propertyValue.find(webdav_om_property::valueKey(prefix, name));
            if (value != m_propertyValue.end() && value->second.isString())
                coder.encodeString(value->second.stringValue(), name, {}, XMLNamespace);
            else
                coder.encodeKeyWithoutValue(name, {}, XMLNamespace);
        }
    }
}

platform::Value MPWebDAVOMProperty::valueForPropertyWithName(std::string_view name, std::string_view XMLNamespace) const
{
    // Several prefixes may be bound to the same namespace, so a prefix without the value does not
    // end the search. The map is sorted, so with both the empty prefix and "D" bound to "DAV:",
    // ":displayname" is tried before "D:displayname".
    for (const auto& [prefix, uri] : m_XMLNamespaces) {
        if (uri != XMLNamespace)
            continue;
        const auto value = m_propertyValue.find(webdav_om_property::valueKey(prefix, name));
        if (value != m_propertyValue.end())
            return value->second;
    }
    return {};
}

std::optional<MPWebDAVOMProperty::NamesByPrefix> MPWebDAVOMProperty::propertiesByPrefixInXMLNamespace(
    std::string_view XMLNamespace) const
{
    NamesByPrefix result;
    // Copies the names of one prefix into the result. Prefixes without names add no entry, so an
    // empty result means that nothing qualified.
    auto take = [&](const std::string& prefix) {
        const auto names = m_propertiesByXMLNamespacePrefix.find(prefix);
        if (names != m_propertiesByXMLNamespacePrefix.end() && !names->second.empty())
            result[prefix] = names->second;
    };
    for (const auto& [prefix, uri] : m_XMLNamespaces)
        if (uri == XMLNamespace)
            take(prefix);
    if (XMLNamespace == kMPWebDAVOMDAVXMLNamespace) {
        // The program's own names; a document that binds "D" elsewhere
        // keeps it there.
        const auto bound = m_XMLNamespaces.find(kMPWebDAVOMDAVXMLNamespacePrefix);
        // A "D" declared as "DAV:" was already taken by the loop above, so only the undeclared
        // case is left.
        if (bound == m_XMLNamespaces.end())
            take(kMPWebDAVOMDAVXMLNamespacePrefix);
    }
    if (result.empty())
        return std::nullopt;
    return result;
}

void MPWebDAVOMProperty::addPropertyWithNameInDAVXMLNamespace(std::string_view name)
{
    // The subscript creates the list on first use. Names are later written in the order they were
    // added.
    auto& names = m_propertiesByXMLNamespacePrefix[kMPWebDAVOMDAVXMLNamespacePrefix];
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.emplace_back(name);
}

void MPWebDAVOMProperty::removePropertyWithNameInDAVXMlNamespace(std::string_view name)
{
    // Looked up with find, so that removing a name that was never added creates no empty list.
    const auto names = m_propertiesByXMLNamespacePrefix.find(kMPWebDAVOMDAVXMLNamespacePrefix);
    if (names == m_propertiesByXMLNamespacePrefix.end())
        return;
    // Only the name goes. A value read for it stays in the value map and can still be found there.
    names->second.erase(std::remove(names->second.begin(), names->second.end(), name), names->second.end());
    // Dropping the emptied list keeps prefixes without names out of the map. The iterator is
    // invalid after this erase.
    if (names->second.empty())
        m_propertiesByXMLNamespacePrefix.erase(names);
}

bool MPWebDAVOMProperty::hasPropertyNames() const
{
    return std::any_of(m_propertiesByXMLNamespacePrefix.begin(), m_propertiesByXMLNamespacePrefix.end(),
        [](const auto& entry) { return !entry.second.empty(); });
}

std::optional<platform::Date> MPWebDAVOMProperty::creationDate() const
{
    // The type test also covers an absent property, whose value is null and therefore no date. The
    // other getters for plain values follow the same pattern.
    const auto value = valueForPropertyWithName("creationdate", kMPWebDAVOMDAVXMLNamespace);
    return value.isDate() ? std::optional<platform::Date>(*value.asDate()) : std::nullopt;
}

std::optional<platform::Date> MPWebDAVOMProperty::lastModifiedDate() const
{
    const auto value = valueForPropertyWithName("getlastmodified", kMPWebDAVOMDAVXMLNamespace);
    return value.isDate() ? std::optional<platform::Date>(*value.asDate()) : std::nullopt;
}

std::optional<std::uint64_t> MPWebDAVOMProperty::contentLength() const
{
    const auto value = valueForPropertyWithName("getcontentlength", kMPWebDAVOMDAVXMLNamespace);
    // The cast cannot wrap, because getcontentlength stores only values from 0 to 2^63 - 1.
    return value.isInteger() ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(value.integerValue())) : std::nullopt;
}

std::optional<std::string> MPWebDAVOMProperty::displayName() const
{
    const auto value = valueForPropertyWithName("displayname", kMPWebDAVOMDAVXMLNamespace);
    return value.isString() ? std::optional<std::string>(value.stringValue()) : std::nullopt;
}

std::shared_ptr<MPWebDAVOMResourceType> MPWebDAVOMProperty::resourceType() const
{
    // The value was stored as a plain Object pointer; as() brings it back to its own class.
    return valueForPropertyWithName("resourcetype", kMPWebDAVOMDAVXMLNamespace).as<MPWebDAVOMResourceType>();
}

std::shared_ptr<MPWebDAVOMLockDiscovery> MPWebDAVOMProperty::lockDiscovery() const
{
    return valueForPropertyWithName("lockdiscovery", kMPWebDAVOMDAVXMLNamespace).as<MPWebDAVOMLockDiscovery>();
}

// ---- Decoding operations

platform::Value MPWebDAVOMProperty::creationdate(MPXMLCoder& coder)
{
    const auto text = coder.decodeStringForKey("creationdate");
    if (!text)
        return {};
    // The order below relies on parse refusing text left over after the pattern. If it did not, a
    // text ending in "Z" would match the first, zone-less pattern and be read in the device's
    // zone. White space is trimmed because the patterns have no place for it.
    const std::string_view date = webdav_om_property::trimmed(*text);
    // The zone-less form first (read in the device's zone), then RFC 3339
    // with its zone ("Z" or an offset), each with or without a fraction.
    for (std::string_view pattern : { "yyyy-MM-dd'T'HH:mm:ss", "yyyy-MM-dd'T'HH:mm:ssXXX",
             "yyyy-MM-dd'T'HH:mm:ss.S", "yyyy-MM-dd'T'HH:mm:ss.SXXX" })
        if (auto parsed = MPDateFormat::parse(date, pattern))
            return platform::Value(*parsed);
    return {};
}

platform::Value MPWebDAVOMProperty::getlastmodified(MPXMLCoder& coder)
{
    const auto text = coder.decodeStringForKey("getlastmodified");
    if (!text)
        return {};
    // There is only this one pattern, so a date in another form gives null and lastModifiedDate()
    // gives nothing.
    if (auto parsed = MPDateFormat::parse(webdav_om_property::trimmed(*text), "EEE, dd MMM yyyy HH:mm:ss zzz"))
        return platform::Value(*parsed);
    return {};
}

platform::Value MPWebDAVOMProperty::getcontentlength(MPXMLCoder& coder)
{
    const auto text = coder.decodeStringForKey("getcontentlength");
    // Absence must stay null and not become 0, so that contentLength() can tell an element that is
    // missing from one that is unreadable.
    if (!text)
        return {};
    const std::string_view digits = webdav_om_property::trimmed(*text);
    std::int64_t length = 0;
    // The digit test comes first because from_chars would accept a minus sign: "-5" has to end as
    // 0, not as a negative length. The test for empty text is needed as all_of is true for an
    // empty range.
    const bool onlyDigits = !digits.empty()
        && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (onlyDigits) {
        const auto read = std::from_chars(digits.data(), digits.data() + digits.size(), length);
        // 9223372036854775807 is still read, while 9223372036854775808 is reported as out of range
        // and gives 0.
        if (read.ec != std::errc() || read.ptr != digits.data() + digits.size())
            length = 0; // past 2^63 - 1
    }
    return platform::Value(length);
}

platform::Value MPWebDAVOMProperty::displayname(MPXMLCoder& coder)
{
    // The text is kept as it stands, untrimmed, unlike the dates and the length: white space may
    // belong to a name.
    auto text = coder.decodeStringForKey("displayname");
    return text ? platform::Value(std::move(*text)) : platform::Value();
}

platform::Value MPWebDAVOMProperty::resourcetype(MPXMLCoder& coder)
{
    auto type = coder.decodeObject<MPWebDAVOMResourceType>("resourcetype");
    // A null pointer becomes a null value, so that initWithXMLCoder stores no entry for it. The
    // two lock operations below do the same.
    return type ? platform::Value(std::static_pointer_cast<platform::Object>(type)) : platform::Value();
}

platform::Value MPWebDAVOMProperty::lockdiscovery(MPXMLCoder& coder)
{
    auto discovery = coder.decodeObject<MPWebDAVOMLockDiscovery>("lockdiscovery");
    return discovery ? platform::Value(std::static_pointer_cast<platform::Object>(discovery)) : platform::Value();
}

platform::Value MPWebDAVOMProperty::supportedlock(MPXMLCoder& coder)
{
    // This property has no typed getter; its value is reached through valueForPropertyWithName or
    // propertyValue().
    auto supported = coder.decodeObject<MPWebDAVOMSupportedLock>("supportedlock");
    return supported ? platform::Value(std::static_pointer_cast<platform::Object>(supported)) : platform::Value();
}
