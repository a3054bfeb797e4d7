/*
 * Encodes and decodes IPP messages and answers lookups over their attribute groups. Decoding runs
 * from a bytes reader through the unarchiver into the tag, request id and group list; encoding
 * walks the groups in their coding order and closes with the end tag. Lookups go through groups(),
 * which subclasses may override, and take the groups in that order, so where a single result is
 * wanted the first match wins. Key paths add operators on top, whose forwarders share ownership of
 * the message they search.
 */
#include "discovery/ipp/IPPText.h"
#include "discovery/ipp/IPPMessage.h"

#include <unistd.h>

#include <typeinfo>

#include "discovery/ipp/IPPArchiver.h"
#include "discovery/ipp/IPPNameMatching.h"
#include "discovery/ipp/IPPUnarchiver.h"

void IPPMessage::addGroup(IPPAttributeGroupRef group)
{
    // Null groups are dropped here because the lookups and the encoder dereference groups without
    // a check.
    if (group)
        m_groups.push_back(std::move(group));
}

platform::Data IPPMessage::dataRepresentation() const
{
    platform::Data data;
    IPPArchiver archiver(data);
    archiver.encodeRootObject(*this);
    return data;
}

bool IPPMessage::writeToFileHandle(int fd) const
{
    const auto data = dataRepresentation();
    std::size_t written = 0;
    // A write may take fewer bytes than offered: after 100 of 250, the next one starts at offset
    // 100 with 150 left.
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        // A signal that arrives before anything was written is no failure; the same bytes are
        // offered again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

bool IPPMessage::writeToStream(platform::OutputStream& stream) const
{
    const auto data = dataRepresentation();
    return stream.write(data.data(), data.size()) == static_cast<long>(data.size());
}

std::shared_ptr<IPPMessage> IPPMessage::copy() const
{
    auto message = std::make_shared<IPPMessage>(m_tag, m_requestId, groups());
    return message;
}

void IPPMessage::encodeWithCoder(IPPArchiver& coder) const
{
    // Version 1.1 is written whatever version a decoded message came with, since the version is
    // not kept.
    coder.encodeByte(1);
    coder.encodeByte(1);
    coder.encodeInt16(static_cast<std::int16_t>(m_tag));
    coder.encodeInt32(m_requestId);
    for (const auto& group : sortedGroupsForIPPCoding()) {
        coder.encodeByte(static_cast<std::uint8_t>(group->tag()));
        for (const auto& attribute : group->attributes()) {
            // The tag byte that starts an attribute comes from its value, so an attribute without
            // one cannot be written and is left out.
            if (!attribute->value())
                continue;
            coder.encodeByte(static_cast<std::uint8_t>(attribute->value()->tag()));
            // A missing name is written as an empty one, which a reader takes as a further value
            // of the attribute before it.
            coder.encodeASCIIString(attribute->name().value_or(""));
            attribute->value()->encodeValueField(coder);
        }
    }
    // The end-of-attributes tag; decoding refuses a message without it.
    coder.encodeByte(0x03);
}

bool IPPMessage::decodeFrom(std::unique_ptr<IPPBytesReader> reader)
{
    auto coder = IPPUnarchiver::withBytesReader(std::move(reader));
    if (!coder)
        return false;
    // Decoding errors arrive as exceptions and end here as false. By then the tag and request id
    // may already be overwritten, so a refused message must be discarded, as messageWithReader
    // does.
    try {
        decodeWithCoder(*coder);
    } catch (const std::exception&) {
        return false;
    }
    // The subclass hook runs only once the whole message has been read.
    didDecode();
    return true;
}

void IPPMessage::decodeWithCoder(IPPUnarchiver& coder)
{
    // The major number is read as signed: 0x80 becomes -128, and version 0x80.1 comes to -32767,
    // which the check below refuses.
    const auto major = static_cast<std::int8_t>(coder.decodeByte());
    const auto minor = coder.decodeByte();
    const int version = major * 256 + minor;
    // 1.0 gives 256 and is refused; 1.1 gives 257 and 2.0 gives 512, and both pass. There is no
    // upper limit.
    if (version <= 0x0100)
        throw IPPDecodingError("Unsupported IPP version");
    // Going through an unsigned type keeps codes from 0x8000 up positive: 0x8001 is stored as
    // 32769, not -32767.
    m_tag = static_cast<std::uint16_t>(coder.decodeInt16());
    m_requestId = coder.decodeInt32();
    auto groups = coder.decodeIPPGroups();
    if (!groups)
        throw IPPDecodingError("Groups could not be read");
    m_groups = std::move(*groups);
}

std::vector<IPPAttributeGroupRef> IPPMessage::groupsWithName(std::string_view pattern) const
{
    std::vector<IPPAttributeGroupRef> found;
    for (const auto& group : groups()) {
        if (ippNameMatches(pattern, group->name()))
            found.push_back(group);
    }
    return found;
}

// Goes by the group's tag, not its class, and returns the first such group; null when there is
// none.
IPPAttributeGroupRef IPPMessage::operationGroup() const
{
    for (const auto& group : groups()) {
        if (group->tag() == IPPOperationGroup::kTag)
            return group;
    }
    return nullptr;
}

IPPAttributeGroupRef IPPMessage::subscriptionGroup() const
{
    for (const auto& group : groups()) {
        if (group->tag() == IPPSubscriptionGroup::kTag)
            return group;
    }
    return nullptr;
}

IPPAttributeList IPPMessage::operationAttributes() const
{
    auto group = operationGroup();
    return group ? group->attributes() : IPPAttributeList {};
}

IPPAttributeList IPPMessage::subscriptionAttributes() const
{
    auto group = subscriptionGroup();
    return group ? group->attributes() : IPPAttributeList {};
}

// Matches come in group order and duplicates stay: three printer groups with a "printer-name" each
// give three attributes.
IPPAttributeList IPPMessage::attributesForKey(std::string_view pattern) const
{
    IPPAttributeList found;
    for (const auto& group : groups()) {
        auto matches = group->attributesForName(pattern);
        found.insert(found.end(), matches.begin(), matches.end());
    }
    return found;
}

IPPAttributeRef IPPMessage::attributeForKey(std::string_view pattern) const
{
    for (const auto& group : groups()) {
        if (auto attribute = group->attributeForName(pattern))
            return attribute;
    }
    return nullptr;
}

std::optional<platform::Value> IPPMessage::attributeValueForKey(std::string_view pattern) const
{
    auto attribute = attributeForKey(pattern);
    if (!attribute || !attribute->value())
        return std::nullopt;
    return attribute->value()->objectValue();
}

// Attributes without a value or without an object form are skipped, so the result can be shorter
// than attributesForKey() and must not be matched to it by index.
std::vector<platform::Value> IPPMessage::attributeValuesForKey(std::string_view pattern) const
{
    std::vector<platform::Value> values;
    for (const auto& attribute : attributesForKey(pattern)) {
        if (attribute->value()) {
            if (auto object = attribute->value()->objectValue())
                values.push_back(std::move(*object));
        }
    }
    return values;
}

std::vector<IPPAttributeList> IPPMessage::allAttributes() const
{
    std::vector<IPPAttributeList> all;
    for (const auto& group : groups())
        all.push_back(group->attributes());
    return all;
}

// One entry per group, also for a group that has no named values, so positions agree with
// groups().
std::vector<std::optional<platform::Value::Dictionary>> IPPMessage::allNamedValues() const
{
    std::vector<std::optional<platform::Value::Dictionary>> all;
    for (const auto& group : groups())
        all.push_back(group->namedValues());
    return all;
}

// Covers the first group only; allNamedValues() covers them all.
std::optional<platform::Value::Dictionary> IPPMessage::namedValues() const
{
    if (groups().empty())
        return std::nullopt;
    return groups().front()->namedValues();
}

std::shared_ptr<IPPMessageKVCForwarder> IPPMessage::forwarderForKey(std::string_view key) const
{
    // Needs a message owned by a shared_ptr; for one on the stack shared_from_this() throws
    // std::bad_weak_ptr. This also holds for plain names, as it runs before the key is compared.
    auto self = shared_from_this();
    if (key == "@all")
        return std::make_shared<IPPMessageKVCOperatorAllForwarder>(self);
    if (key == "@default")
        return std::make_shared<IPPMessageKVCOperatorDefaultForwarder>(self);
    if (key == "@supported")
        return std::make_shared<IPPMessageKVCOperatorSupportedForwarder>(self);
    return nullptr;
}

std::optional<IPPAttributeList> IPPMessage::valueForKeyPath(std::string_view path) const
{
    const auto dot = path.find('.');
    const auto first = path.substr(0, dot);
    // "@supported.media" splits into "@supported" and "media". An operator without a key gives
    // nothing, while one whose key matches nothing gives an empty list, which is not the same as
    // nullopt.
    if (auto forwarder = forwarderForKey(first)) {
        if (dot == std::string_view::npos)
            return std::nullopt;
        return forwarder->valueForKey(path.substr(dot + 1));
    }
    // Plain names take no further path: "a.b" gives nothing, even if "a" exists.
    if (dot != std::string_view::npos)
        return std::nullopt;
    auto attribute = attributeForKey(first);
    if (!attribute)
        return std::nullopt;
    return IPPAttributeList { attribute };
}

std::string IPPMessage::description() const
{
    std::string text = "(";
    for (const auto& group : groups())
        text += joinText({ "\n", group->description() });
    return text + "\n)";
}

bool IPPMessage::isEqual(const IPPMessage& other) const
{
    // Comparing the dynamic types makes a request and a plain message unequal even with the same
    // contents. Groups are then compared pairwise, so their order counts.
    if (typeid(*this) != typeid(other) || m_tag != other.m_tag || m_requestId != other.m_requestId)
        return false;
    const auto& a = groups();
    const auto& b = other.groups();
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!a[i]->isEqual(*b[i]))
            return false;
    }
    return true;
}

// Leaves out the tag and request id. Equal messages still hash alike, and messages that differ
// only in those two collide. Two groups hashing to 5 and 7 give (2 * 31 + 5) * 31 + 7 = 2084.
std::size_t IPPMessage::hash() const
{
    std::size_t h = groups().size();
    for (const auto& group : groups())
        h = h * 31 + group->hash();
    return h;
}

// Key-path operators -------------------------------------------------------------

namespace {

IPPAttributeList containing(const IPPMessage& message, std::string_view part)
{
    IPPAttributeList found;
    // The part may stand anywhere in the name, which is wider than the forwarders' valueForKey(),
    // where the suffix must end it.
    const std::string pattern = joinText({ "*", part, "*" });
    for (const auto& attribute : message.attributesForKey("*")) {
        if (attribute->name() && ippNameMatches(pattern, *attribute->name()))
            found.push_back(attribute);
    }
    return found;
}

std::string describeList(const IPPAttributeList& list)
{
    std::string text = "(";
    for (const auto& attribute : list)
        text += "\n    " + attribute->description();
    return text + "\n)";
}

} // namespace

IPPAttributeList IPPMessageKVCOperatorAllForwarder::valueForKey(std::string_view key) const
{
    return m_object->attributesForKey(key);
}

std::string IPPMessageKVCOperatorAllForwarder::description() const { return m_object->description(); }

IPPAttributeList IPPMessageKVCOperatorDefaultForwarder::valueForKey(std::string_view key) const
{
    // The key stays a pattern: "media" looks for "media-default", and "*" for every name ending in
    // "-default".
    return m_object->attributesForKey(std::string(key) + "-default");
}

std::string IPPMessageKVCOperatorDefaultForwarder::description() const { return describeList(containing(*m_object, "-default")); }

IPPAttributeList IPPMessageKVCOperatorSupportedForwarder::valueForKey(std::string_view key) const
{
    return m_object->attributesForKey(std::string(key) + "-supported");
}

std::string IPPMessageKVCOperatorSupportedForwarder::description() const
{
    return describeList(containing(*m_object, "-supported"));
}
