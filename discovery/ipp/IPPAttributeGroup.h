/*
 * Declares the group base class, a subclass for each delimiter with its own tag and name, and the
 * catalog row type that links a tag to a factory. The shared behaviour sits in the base and
 * reaches the subclasses through tag(), name() and attributes(). Groups are handled through shared
 * pointers to the base.
 */
#pragma once
// The attributes under one delimiter tag of an IPP message. One subclass per
// delimiter; the operation group answers its attributes in the written
// order of request operation attributes.
// Not thread-safe: used on one thread at a time.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/ipp/IPPAttribute.h"

class IPPAttributeGroup;
using IPPAttributeGroupRef = std::shared_ptr<IPPAttributeGroup>;

// One catalog row. A new group class needs a row too, or classForIPPTag, and with it copy(), turns
// its tag into the base class.
struct IPPGroupClass {
    int tag;
    const char* codeName;
    IPPAttributeGroupRef (*make)();
};

// Serves both as the common base and as the concrete group for unsupported attributes, which is
// why it has a tag and name of its own.
class IPPAttributeGroup {
public:
    static constexpr int kTag = 0x05;
    virtual ~IPPAttributeGroup() = default;

    virtual int tag() const { return kTag; }
    virtual std::string_view name() const { return "unsupported-attributes-tag"; }

    static IPPAttributeGroupRef operationGroup();
    static IPPAttributeGroupRef jobGroup();
    static IPPAttributeGroupRef printerGroup();
    static IPPAttributeGroupRef subscriptionGroup();
    static IPPAttributeGroupRef notificationEventGroup();
    static IPPAttributeGroupRef resourceGroup();
    static IPPAttributeGroupRef documentGroup();
    // The class of a delimiter tag; the base class for a tag none has.
    static const IPPGroupClass& classForIPPTag(int tag);
    static const std::vector<IPPGroupClass>& IPPGroupsCatalog();

    // Returned by value, so the caller may change its list without touching the group; the
    // attribute objects themselves are shared.
    virtual IPPAttributeList attributes() const { return m_attributes; }
    // The stored list in insertion order, even for an operation group. It is a reference into the
    // group, so adding attributes can invalidate iterators held on it.
    const IPPAttributeList& mutableAttributes() const { return m_attributes; }
    IPPAttributeList attributesForName(std::string_view pattern) const;
    IPPAttributeRef attributeForName(std::string_view pattern) const;
    IPPAttributeRef attributeWithName(std::string_view pattern) const { return attributeForName(pattern); }
    std::optional<platform::Value> attributeValueForKey(std::string_view pattern) const;
    std::optional<platform::Value> attributeValuesArrayForKey(std::string_view pattern) const;
    // None when the group has no attributes.
    std::optional<platform::Value::Dictionary> namedValues() const;
    // Follows the same none rule as namedValues(), but hands out the IPP value objects instead of
    // converting them.
    std::optional<IPPValueDictionary> namedIPPValues() const;

    void addAttribute(IPPAttributeRef attribute);
    void insertAttribute(IPPAttributeRef attribute, std::size_t index);
    void addAttributesFromArray(const IPPAttributeList& attributes);
    void addNamedValues(const IPPValueDictionary& values);

    std::string description() const;
    bool isEqual(const IPPAttributeGroup& other) const;
    std::size_t hash() const;
    IPPAttributeGroupRef copy() const;

protected:
    IPPAttributeList m_attributes;
};

// Defines kTag for use without an object, as in the catalog, and tag() for use through a base
// pointer; both come from the one Tag argument and cannot drift apart.
#define DISCOVERY_IPP_GROUP_CLASS(Name, Tag, CodeName)                          \
    class Name : public IPPAttributeGroup {                                     \
    public:                                                                     \
        static constexpr int kTag = Tag;                                        \
        int tag() const override { return Tag; }                                \
        std::string_view name() const override { return CodeName; }             \
    };

DISCOVERY_IPP_GROUP_CLASS(IPPJobGroup, 0x02, "job-attributes-tag")
DISCOVERY_IPP_GROUP_CLASS(IPPPrinterGroup, 0x04, "printer-attributes-tag")
DISCOVERY_IPP_GROUP_CLASS(IPPSubscriptionGroup, 0x06, "subscription-attributes-tag")
DISCOVERY_IPP_GROUP_CLASS(IPPNotificationEventGroup, 0x07, "event-notification-attributes-tag")
DISCOVERY_IPP_GROUP_CLASS(IPPResourceGroup, 0x08, "ipp-get-resources")
DISCOVERY_IPP_GROUP_CLASS(IPPDocumentGroup, 0x09, "document-attributes-tag")
#undef DISCOVERY_IPP_GROUP_CLASS

class IPPOperationGroup : public IPPAttributeGroup {
public:
    // Written out by hand because this class also overrides attributes(), which the macro has no
    // room for.
    static constexpr int kTag = 0x01;
    int tag() const override { return kTag; }
    std::string_view name() const override { return "operation-attributes-tag"; }
    // Sorted by the operation-attribute order; equal ranks keep insertion order.
    IPPAttributeList attributes() const override;
};
