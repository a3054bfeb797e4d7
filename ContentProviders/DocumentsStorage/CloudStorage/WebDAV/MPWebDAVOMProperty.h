#pragma once
// The properties of a WebDAV resource: a "prop" element read from a
// multistatus answer, or the property names a propfind asks for.
//
// Read, it keeps the names of the element's children grouped by the prefix
// they are written with (an empty prefix for children written without one,
// which the default namespace binds), the namespace declarations in force
// there, and the values of the properties in the namespace "DAV:" under
// "prefix:name". Properties the model knows decode to typed values (dates,
// a length, a resource type, lock information); any other DAV property is
// kept as its text when it holds only text, else as its element
// (GBXMLNode). Properties of other namespaces keep their names only.
//
// Built by the program, it holds names in "DAV:" under the prefix "D",
// each once, and writes them as empty elements.
//
// A plain record: not thread-safe, used on one thread at a time (it is read
// on a worker and handed whole to the main thread).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

class MPXMLCoder;
class MPWebDAVOMResourceType;
class MPWebDAVOMLockDiscovery;

inline constexpr const char* kMPWebDAVOMDAVXMLNamespace = "DAV:";
// The prefix under which the program writes names in "DAV:".
inline constexpr const char* kMPWebDAVOMDAVXMLNamespacePrefix = "D";

class MPWebDAVOMProperty : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPWebDAVOMProperty, platform::Object)
public:
    // Prefix → property names (local names) under it.
    using NamesByPrefix = std::map<std::string, std::vector<std::string>>;

    MPWebDAVOMProperty() = default;

    bool initWithXMLCoder(MPXMLCoder& coder) override;
    // Each prefix other than "D" is declared with its URI; each name is
    // written in its prefix's namespace ("DAV:" when the prefix has none),
    // as a text element when it holds a text value, else empty.
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    [[nodiscard]] const NamesByPrefix& propertiesByXMLNamespacePrefix() const { return m_propertiesByXMLNamespacePrefix; }
    // Prefix → namespace URI as declared around the element read; the
    // default namespace under the empty prefix.
    [[nodiscard]] const std::map<std::string, std::string>& XMLNamespaces() const { return m_XMLNamespaces; }
    // "prefix:name" → value, for the properties in "DAV:".
    [[nodiscard]] const std::map<std::string, platform::Value>& propertyValue() const { return m_propertyValue; }

    // The value stored for the name under the first prefix that
    // XMLNamespaces() binds to `XMLNamespace`; null when there is none.
    [[nodiscard]] platform::Value valueForPropertyWithName(std::string_view name, std::string_view XMLNamespace) const;
    // Prefix → names for every prefix bound to `XMLNamespace`, and for
    // "DAV:" also the prefix "D" unless the declarations bind "D" to
    // another namespace; prefixes without names are left out. Nothing when
    // no prefix qualifies.
    [[nodiscard]] std::optional<NamesByPrefix> propertiesByPrefixInXMLNamespace(std::string_view XMLNamespace) const;
    // Adds (once) or removes a name under the prefix "D".
    void addPropertyWithNameInDAVXMLNamespace(std::string_view name);
    void removePropertyWithNameInDAVXMlNamespace(std::string_view name);
    // Whether any prefix holds a name.
    [[nodiscard]] bool hasPropertyNames() const;

    // The typed values of the DAV properties "creationdate",
    // "getlastmodified", "getcontentlength", "displayname", "resourcetype"
    // and "lockdiscovery"; nothing when absent or unreadable. A
    // "getcontentlength" that is present always gives a number: 0 for text
    // that is no length, so a file never passes for a folder.
    [[nodiscard]] std::optional<platform::Date> creationDate() const;
    [[nodiscard]] std::optional<platform::Date> lastModifiedDate() const;
    [[nodiscard]] std::optional<std::uint64_t> contentLength() const;
    [[nodiscard]] std::optional<std::string> displayName() const;
    [[nodiscard]] std::shared_ptr<MPWebDAVOMResourceType> resourceType() const;
    [[nodiscard]] std::shared_ptr<MPWebDAVOMLockDiscovery> lockDiscovery() const;

    // The decoding operations of the known properties, given the coder on
    // the "prop" element; null when the value cannot be read.
    // RFC 3339 ("2026-12-16T09:30:00Z", a fraction and an offset allowed);
    // a text without zone is read in the device's time zone.
    [[nodiscard]] static platform::Value creationdate(MPXMLCoder& coder);
    // The HTTP date ("Wed, 16 Dec 2026 09:30:00 GMT"), English names in
    // every language.
    [[nodiscard]] static platform::Value getlastmodified(MPXMLCoder& coder);
    // A decimal from 0 to 2^63 - 1, white space around it allowed; any
    // other text gives 0.
    [[nodiscard]] static platform::Value getcontentlength(MPXMLCoder& coder);
    [[nodiscard]] static platform::Value displayname(MPXMLCoder& coder);
    [[nodiscard]] static platform::Value resourcetype(MPXMLCoder& coder);
    [[nodiscard]] static platform::Value lockdiscovery(MPXMLCoder& coder);
    [[nodiscard]] static platform::Value supportedlock(MPXMLCoder& coder);

private:
    NamesByPrefix m_propertiesByXMLNamespacePrefix;
    std::map<std::string, std::string> m_XMLNamespaces;
    std::map<std::string, platform::Value> m_propertyValue;
};
