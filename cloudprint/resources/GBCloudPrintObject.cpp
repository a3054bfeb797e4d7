/*
 * Gives resources their common behaviour: working out an address, comparing by content and
 * converting to and from XML. Decoding enters at setupWithXMLData and encoding at XMLData; both
 * reach the virtual coder methods, where a subclass lets its base handle the link first and then
 * handles its own fields. Actions skip the base and carry bare text. The weak parent reference
 * ties these parts together, since it supplies the base of a relative address and decides whether
 * a resource declares the namespace.
 */
#include "cloudprint/resources/GBCloudPrintObject.h"

#include <cmath>


PLATFORM_DEFINE_CLASS(GBCloudPrintObject);
PLATFORM_DEFINE_CLASS(GBCloudPrintLink);
PLATFORM_DEFINE_CLASS(GBCloudPrintPageList);
PLATFORM_DEFINE_CLASS(GBCloudPrintAction);
PLATFORM_DEFINE_CLASS(GBCloudPrintGETAction);
PLATFORM_DEFINE_CLASS(GBCloudPrintPOSTAction);
PLATFORM_DEFINE_CLASS(GBCloudPrintPUTAction);
PLATFORM_DEFINE_CLASS(GBCloudPrintCompositeObject);
PLATFORM_DEFINE_CLASS(GBCloudPrintError);
PLATFORM_DEFINE_CLASS(GBCloudPrintErrors);

std::string GBCloudPrintSchema::mediaType(std::string_view name)
{
    return std::string(kMediaTypePrefix) + std::string(name) + "+xml";
}

namespace cloud_print_object {

std::string joinedPath(const std::string& base, const std::string& component)
{
    // Slashes are trimmed on both sides of the joint so that exactly one remains:
    // "/jobs/printjobs/77/" and "status" give "/jobs/printjobs/77/status/". A base of "/" trims to
    // nothing and gives "/status/".
    std::string path = base;
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    std::string_view tail = component;
    while (!tail.empty() && tail.front() == '/')
        tail.remove_prefix(1);
    return path + "/" + std::string(tail) + "/";
}

} // namespace cloud_print_object

// ---- GBCloudPrintObject

std::optional<std::string> GBCloudPrintObject::entryPoint() const
{
    // A link without an href does not count, and the search goes on to the class path.
    if (auto own = link(); own && own->href)
        return own->href;
    if (auto fixed = classEntryPoint())
        return fixed;
    if (auto component = pathComponent()) {
        auto holder = parent();
        if (!holder)
            return std::nullopt;
        // The call climbs the chain of holders until one has a link or a class path. It is
        // virtual, so a holder that overrides its addressing also decides the addresses below it.
        auto base = holder->entryPoint();
        if (!base)
            return std::nullopt;
        return cloud_print_object::joinedPath(*base, *component);
    }
    return std::nullopt;
}

bool GBCloudPrintObject::isEqualResource(const GBCloudPrintObject& other) const
{
    auto mine = entryPoint();
    // Two resources without an address are not the same resource, hence the test of mine before
    // the comparison.
    return mine && mine == other.entryPoint();
}

bool GBCloudPrintObject::isEqual(const GBCloudPrintObject& other) const
{
    // The class check must come first: the equalFields overrides cast other to their own class
    // without checking it.
    return &objectClass() == &other.objectClass() && equalFields(other);
}

bool GBCloudPrintObject::equalFields(const GBCloudPrintObject&) const
{
    // Link, parent and version take no part, so resources with different links can still be equal.
    return true;
}

void GBCloudPrintObject::setLink(std::shared_ptr<GBCloudPrintLink> link)
{
    replaceChild(m_link, std::move(link));
}

bool GBCloudPrintObject::initWithXMLCoder(MPXMLCoder& coder)
{
    // Elements that are absent are no failure; their fields just keep what they held.
    setupWithXMLCoder(coder);
    return true;
}

void GBCloudPrintObject::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    const std::string uri = GBCloudPrintSchema::namespaceURI();
    // A resource without a holder is the root of its document (or stands
    // alone inside another): it declares the schema namespace itself.
    if (!parent()) {
        coder.encodeNamespace(uri, GBCloudPrintSchema::kNamespacePrefix);
        coder.setXMLNamespace(uri);
    }
    // Subclasses that call this method first get Link ahead of their own elements.
    if (auto own = link())
        coder.encodeObject(static_cast<const MPXMLCoding*>(own.get()), "Link");
    if (auto written = version())
        coder.encodeAttribute(std::string_view(*written), "version", uri);
}

void GBCloudPrintObject::setupWithXMLCoder(MPXMLCoder& coder)
{
    // A fresh link goes through the virtual setLink, while a held one is filled in place, so
    // pointers to it stay valid.
    readChild<GBCloudPrintLink>(coder, link(), "Link", [this](auto decoded) { setLink(std::move(decoded)); });
}

bool GBCloudPrintObject::setupWithXMLData(const platform::Data& data)
{
    // Parsing finishes before any field is touched, which is why a document that fails to parse
    // leaves the resource as it was.
    auto coder = MPXMLCoder::initWithXMLData(data);
    if (!coder.ok())
        return false;
    setupWithXMLCoder(**coder);
    return true;
}

std::optional<platform::Data> GBCloudPrintObject::XMLData() const
{
    // A class that gives no name cannot be the root of a document and yields no data.
    auto root = name();
    if (!root)
        return std::nullopt;
    MPXMLCoder coder;
    return coder.serializeRootObject(*this, *root);
}

std::optional<std::string> GBCloudPrintObject::XMLString() const
{
    auto data = XMLData();
    if (!data)
        return std::nullopt;
    return platform::stringFromData(*data);
}

void GBCloudPrintObject::readString(MPXMLCoder& coder, std::optional<std::string>& field, std::string_view key)
{
    if (auto text = coder.decodeStringForKey(key))
        field = std::move(*text);
}

void GBCloudPrintObject::readNumber(MPXMLCoder& coder, std::optional<std::int64_t>& field, std::string_view key)
{
    platform::Value number = coder.decodeNumberForKey(key);
    if (number.isInteger() || number.isBoolean())
        field = number.integerValue();
    else if (number.isReal()) {
        // Only a value a whole number can hold: a real beyond it (a long
        // run of digits, an exponent) counts as no number.
        const double real = number.realValue();
        // The upper bound is exclusive because 2^63 - 1 has no exact double and would round up to
        // 2^63, which overflows the cast. The lower bound, -2^63, is exact and allowed. The cast
        // drops the fraction, so 2.9 becomes 2.
        if (std::isfinite(real) && real >= -9223372036854775808.0 && real < 9223372036854775808.0)
            field = static_cast<std::int64_t>(real);
    }
}

// ---- Link and page list

void GBCloudPrintLink::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    writeString(coder, href, "href");
}

void GBCloudPrintLink::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    readString(coder, href, "href");
}

bool GBCloudPrintLink::equalFields(const GBCloudPrintObject& other) const
{
    // The cast relies on isEqual having matched the classes.
    return GBCloudPrintObject::equalFields(other) && href == static_cast<const GBCloudPrintLink&>(other).href;
}

void GBCloudPrintPageList::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    writeNumber(coder, pageNumber, "PageNumber");
    writeNumber(coder, resultsPerPage, "ResultsPerPage");
    writeNumber(coder, numberOfPages, "NumberOfPages");
}

void GBCloudPrintPageList::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    readNumber(coder, pageNumber, "PageNumber");
    readNumber(coder, resultsPerPage, "ResultsPerPage");
    readNumber(coder, numberOfPages, "NumberOfPages");
}

bool GBCloudPrintPageList::equalFields(const GBCloudPrintObject& other) const
{
    const auto& list = static_cast<const GBCloudPrintPageList&>(other);
    return GBCloudPrintObject::equalFields(other) && pageNumber == list.pageNumber
        && resultsPerPage == list.resultsPerPage && numberOfPages == list.numberOfPages;
}

// ---- Actions

void GBCloudPrintAction::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    // The base is not called, so no link, namespace or version is written. Without a URI the
    // element is still written, with empty text.
    coder.encodeString(std::string_view(URI.value_or(std::string())));
}

void GBCloudPrintAction::setupWithXMLCoder(MPXMLCoder& coder)
{
    std::string text = coder.text();
    // Empty text keeps the address already held.
    if (!text.empty())
        URI = std::move(text);
}

// ---- Lists

void GBCloudPrintCompositeObject::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    const std::string key = elementName();
    if (elementType() == kStrings)
        coder.encodeArrayOfStrings(m_strings, key);
    else if (elementType() == kObjects)
        coder.encodeArrayOfObjects(m_objects, key);
}

void GBCloudPrintCompositeObject::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    const std::string key = elementName();
    if (elementType() == kStrings) {
        // Texts are replaced as a whole, so a document without such elements empties the list.
        m_strings = coder.decodeArrayOfStringsforKey(key);
        return;
    }
    const platform::ClassObject* cls = elementClass();
    // A list of resources whose class is not named keeps its objects untouched.
    if (elementType() != kObjects || !cls)
        return;
    // With three held and three elements the same objects stay; with three held and one element
    // the list is decoded afresh below.
    if (!m_objects.empty() && coder.setupArrayOfObjects(m_objects, key))
        return;
    std::vector<std::shared_ptr<GBCloudPrintObject>> decoded;
    if (auto objects = coder.decodeArrayOfObjectsOfClass(*cls, key))
        for (auto& object : *objects)
            if (auto resource = std::dynamic_pointer_cast<GBCloudPrintObject>(object))
                decoded.push_back(std::move(resource));
    // This also runs when nothing was decoded: the old entries lose their parent and the list
    // becomes empty.
    setObjects(std::move(decoded));
}

bool GBCloudPrintCompositeObject::equalFields(const GBCloudPrintObject& other) const
{
    const auto& list = static_cast<const GBCloudPrintCompositeObject&>(other);
    // Lists are compared pair by pair, so the same entries in another order are not equal.
    return GBCloudPrintObject::equalFields(other) && m_strings == list.m_strings
        && GBCloudPrintSameResources(m_objects, list.m_objects);
}

// ---- Errors

void GBCloudPrintError::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    // Unlike severity and text, the code is handed to the coder even when it was never set.
    coder.encodeNumber(code, "Code");
    writeString(coder, severity, "Severity");
    writeString(coder, text, "Text");
}

void GBCloudPrintError::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    // The code stays the value the coder decoded, without the whole-number conversion of
    // readNumber.
    if (auto number = coder.decodeNumberForKey("Code"); !number.isNull())
        code = number;
    readString(coder, severity, "Severity");
    readString(coder, text, "Text");
}

bool GBCloudPrintError::equalFields(const GBCloudPrintObject& other) const
{
    const auto& error = static_cast<const GBCloudPrintError&>(other);
    return GBCloudPrintObject::equalFields(other) && code == error.code && severity == error.severity
        && text == error.text;
}
