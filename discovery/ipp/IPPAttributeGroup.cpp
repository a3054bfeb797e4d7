/*
 * Builds attribute groups from their delimiter tags and stores, finds, exports and compares the
 * attributes in them. Lookups and description() go through the virtual attributes(), so an
 * operation group answers them in rank order, while the exports, isEqual, hash and copy read
 * m_attributes in stored order. The catalog ties each tag to a factory, which copy() uses to get a
 * group of the same class.
 */
#include "discovery/ipp/IPPAttributeGroup.h"

#include <algorithm>

#include "discovery/ipp/IPPNameMatching.h"

namespace {

// Gives every group class a factory of one signature, so that the catalog can hold them as plain
// function pointers.
template <class G>
IPPAttributeGroupRef makeGroup() { return std::make_shared<G>(); }

} // namespace

const std::vector<IPPGroupClass>& IPPAttributeGroup::IPPGroupsCatalog()
{
    // Row order matters: classForIPPTag falls back to index 3, so the unsupported-attributes row
    // must stay fourth.
    static const std::vector<IPPGroupClass> catalog {
        { IPPOperationGroup::kTag, "operation-attributes-tag", makeGroup<IPPOperationGroup> },
        { IPPJobGroup::kTag, "job-attributes-tag", makeGroup<IPPJobGroup> },
        { IPPPrinterGroup::kTag, "printer-attributes-tag", makeGroup<IPPPrinterGroup> },
        { IPPAttributeGroup::kTag, "unsupported-attributes-tag", makeGroup<IPPAttributeGroup> },
        { IPPSubscriptionGroup::kTag, "subscription-attributes-tag", makeGroup<IPPSubscriptionGroup> },
        { IPPNotificationEventGroup::kTag, "event-notification-attributes-tag", makeGroup<IPPNotificationEventGroup> },
        { IPPResourceGroup::kTag, "ipp-get-resources", makeGroup<IPPResourceGroup> },
        { IPPDocumentGroup::kTag, "document-attributes-tag", makeGroup<IPPDocumentGroup> },
    };
    return catalog;
}

const IPPGroupClass& IPPAttributeGroup::classForIPPTag(int tag)
{
    const auto& catalog = IPPGroupsCatalog();
    for (const auto& cls : catalog) {
        if (cls.tag == tag)
            return cls;
    }
    // A tag such as 0x0A has no row and lands here; the group then made reports tag 0x05, not
    // 0x0A.
    return catalog[3];
}

IPPAttributeGroupRef IPPAttributeGroup::operationGroup() { return std::make_shared<IPPOperationGroup>(); }
IPPAttributeGroupRef IPPAttributeGroup::jobGroup() { return std::make_shared<IPPJobGroup>(); }
IPPAttributeGroupRef IPPAttributeGroup::printerGroup() { return std::make_shared<IPPPrinterGroup>(); }
IPPAttributeGroupRef IPPAttributeGroup::subscriptionGroup() { return std::make_shared<IPPSubscriptionGroup>(); }
IPPAttributeGroupRef IPPAttributeGroup::notificationEventGroup() { return std::make_shared<IPPNotificationEventGroup>(); }
IPPAttributeGroupRef IPPAttributeGroup::resourceGroup() { return std::make_shared<IPPResourceGroup>(); }
IPPAttributeGroupRef IPPAttributeGroup::documentGroup() { return std::make_shared<IPPDocumentGroup>(); }

IPPAttributeList IPPOperationGroup::attributes() const
{
    // Sorts a copy, so the stored order is untouched. Adding printer-uri (2), an unlisted name and
    // attributes-charset (0) gives attributes-charset, printer-uri, then the unlisted one.
    IPPAttributeList sorted = m_attributes;
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const IPPAttributeRef& a, const IPPAttributeRef& b) { return a->attributeOrder() < b->attributeOrder(); });
    return sorted;
}

IPPAttributeList IPPAttributeGroup::attributesForName(std::string_view pattern) const
{
    IPPAttributeList found;
    for (const auto& attribute : attributes()) {
        if (attribute->name() && ippNameMatches(pattern, *attribute->name()))
            found.push_back(attribute);
    }
    return found;
}

// The first match in attributes() order wins, so in an operation group a better-ranked attribute
// beats one that was added earlier.
IPPAttributeRef IPPAttributeGroup::attributeForName(std::string_view pattern) const
{
    for (const auto& attribute : attributes()) {
        if (attribute->name() && ippNameMatches(pattern, *attribute->name()))
            return attribute;
    }
    return nullptr;
}

std::optional<platform::Value> IPPAttributeGroup::attributeValueForKey(std::string_view pattern) const
{
    auto attribute = attributeForName(pattern);
    if (!attribute || !attribute->value())
        return std::nullopt;
    return attribute->value()->objectValue();
}

// Lets callers treat single and multiple values alike: a lone value is wrapped in a one-element
// array, an array passes unchanged, and a missing one stays none.
std::optional<platform::Value> IPPAttributeGroup::attributeValuesArrayForKey(std::string_view pattern) const
{
    auto value = attributeValueForKey(pattern);
    if (!value || value->isArray())
        return value;
    return platform::Value::array({ *value });
}

std::optional<platform::Value::Dictionary> IPPAttributeGroup::namedValues() const
{
    // None means no attributes at all; a group whose attributes are all skipped below gives an
    // empty dictionary instead.
    if (m_attributes.empty())
        return std::nullopt;
    platform::Value::Dictionary values;
    for (const auto& attribute : m_attributes) {
        if (!attribute->name() || !attribute->value())
            continue;
        if (auto object = attribute->value()->objectValue())
            values.insert_or_assign(*attribute->name(), std::move(*object));
    }
    return values;
}

std::optional<IPPValueDictionary> IPPAttributeGroup::namedIPPValues() const
{
    if (m_attributes.empty())
        return std::nullopt;
    IPPValueDictionary values;
    for (const auto& attribute : m_attributes) {
        if (attribute->name() && attribute->value())
            values.insert_or_assign(*attribute->name(), attribute->value());
    }
    return values;
}

void IPPAttributeGroup::addAttribute(IPPAttributeRef attribute)
{
    // Null is dropped here, because the loops over m_attributes dereference each entry without a
    // check.
    if (attribute)
        m_attributes.push_back(std::move(attribute));
}

void IPPAttributeGroup::insertAttribute(IPPAttributeRef attribute, std::size_t index)
{
    // An index equal to the size appends; a larger one is ignored without any report to the
    // caller.
    if (!attribute || index > m_attributes.size())
        return;
    m_attributes.insert(m_attributes.begin() + static_cast<std::ptrdiff_t>(index), std::move(attribute));
}

void IPPAttributeGroup::addAttributesFromArray(const IPPAttributeList& attributes)
{
    for (const auto& attribute : attributes)
        addAttribute(attribute);
}

// Appends without looking for existing names, so adding a name already present leaves both
// attributes in the group.
void IPPAttributeGroup::addNamedValues(const IPPValueDictionary& values)
{
    for (const auto& [name, value] : values)
        addAttribute(IPPAttribute::attributeWithValue(value, name));
}

std::string IPPAttributeGroup::description() const
{
    std::string text = std::string(name()) + " = (";
    for (const auto& attribute : attributes())
        text += "\n    " + attribute->description();
    return text + "\n)";
}

// Compares position by position in stored order, so two operation groups filled in different
// orders are unequal even if attributes() lists them alike.
bool IPPAttributeGroup::isEqual(const IPPAttributeGroup& other) const
{
    if (other.tag() != tag() || other.m_attributes.size() != m_attributes.size())
        return false;
    for (std::size_t i = 0; i < m_attributes.size(); ++i) {
        if (!m_attributes[i]->isEqual(*other.m_attributes[i]))
            return false;
    }
    return true;
}

std::size_t IPPAttributeGroup::hash() const
{
    std::size_t h = m_attributes.size();
    // Depends on order just as isEqual does, so equal groups hash alike. The tag is not mixed in,
    // so groups that differ only by tag collide.
    for (const auto& attribute : m_attributes)
        h = h * 31 + attribute->hash();
    return h;
}

// Goes through the catalog to keep the class, which a plain base copy would lose. Only the
// pointers are copied: setValue on an attribute shows in both groups.
IPPAttributeGroupRef IPPAttributeGroup::copy() const
{
    auto group = classForIPPTag(tag()).make();
    group->m_attributes = m_attributes;
    return group;
}
