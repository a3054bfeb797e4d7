#pragma once
// An IPP message: its tag (an operation id or a status code), request id
// and attribute groups, with the lookups every reader of an answer uses.
// Names in lookups are patterns (IPPNameMatching.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discovery/ipp/IPPAttributeGroup.h"
#include "discovery/ipp/IPPBytesReader.h"
#include "platform/foundation/Data.h"
#include "platform/net/Stream.h"

class IPPArchiver;
class IPPUnarchiver;
class IPPMessage;

// Key-path operators of a message: "@all", "@default" and "@supported".
class IPPMessageKVCForwarder {
public:
    explicit IPPMessageKVCForwarder(std::shared_ptr<const IPPMessage> object) : m_object(std::move(object)) { }
    virtual ~IPPMessageKVCForwarder() = default;
    const std::shared_ptr<const IPPMessage>& object() const { return m_object; }
    virtual IPPAttributeList valueForKey(std::string_view key) const = 0;
    virtual std::string description() const = 0;

protected:
    std::shared_ptr<const IPPMessage> m_object;
};

class IPPMessageKVCOperatorAllForwarder : public IPPMessageKVCForwarder {
public:
    using IPPMessageKVCForwarder::IPPMessageKVCForwarder;
    IPPAttributeList valueForKey(std::string_view key) const override;
    std::string description() const override;
};

class IPPMessageKVCOperatorDefaultForwarder : public IPPMessageKVCForwarder {
public:
    using IPPMessageKVCForwarder::IPPMessageKVCForwarder;
    IPPAttributeList valueForKey(std::string_view key) const override;
    std::string description() const override;
};

class IPPMessageKVCOperatorSupportedForwarder : public IPPMessageKVCForwarder {
public:
    using IPPMessageKVCForwarder::IPPMessageKVCForwarder;
    IPPAttributeList valueForKey(std::string_view key) const override;
    std::string description() const override;
};

class IPPMessage : public std::enable_shared_from_this<IPPMessage> {
public:
    IPPMessage() = default;
    IPPMessage(int tag, std::int32_t requestId, std::vector<IPPAttributeGroupRef> groups)
        : m_tag(tag), m_requestId(requestId), m_groups(std::move(groups)) { }
    virtual ~IPPMessage() = default;

    // Decoded from the binary form; null when the bytes are refused.
    template <class M = IPPMessage>
    static std::shared_ptr<M> messageWithReader(std::unique_ptr<IPPBytesReader> reader)
    {
        auto message = std::make_shared<M>();
        if (!message->decodeFrom(std::move(reader)))
            return nullptr;
        return message;
    }
    template <class M = IPPMessage>
    static std::shared_ptr<M> messageWithDataRepresentation(const platform::Data& data)
    {
        return messageWithReader<M>(IPPBytesReader::readerWithBytes(data.data(), data.size()));
    }
    // One read of the stream per request.
    template <class M = IPPMessage>
    static std::shared_ptr<M> messageWithStream(const std::shared_ptr<platform::InputStream>& stream)
    {
        if (!stream)
            return nullptr;
        return messageWithReader<M>(IPPBytesReader::readerWithStream(
            [stream](std::uint8_t* buffer, std::size_t length) { return stream->read(buffer, length); }));
    }
    template <class M = IPPMessage>
    static std::shared_ptr<M> messageWithFileHandle(int fd)
    {
        return messageWithReader<M>(IPPBytesReader::readerWithFileHandle(fd));
    }

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    std::int32_t requestId() const { return m_requestId; }
    void setRequestId(std::int32_t requestId) { m_requestId = requestId; }

    virtual const std::vector<IPPAttributeGroupRef>& groups() const { return m_groups; }
    void addGroup(IPPAttributeGroupRef group);
    // The order in which groups are written.
    virtual std::vector<IPPAttributeGroupRef> sortedGroupsForIPPCoding() const { return groups(); }

    platform::Data dataRepresentation() const;
    bool writeToFileHandle(int fd) const;
    // One write; true only when it took every byte.
    bool writeToStream(platform::OutputStream& stream) const;
    // The same class, tag and request id, its own list of the same groups.
    std::shared_ptr<IPPMessage> copy() const;

    std::vector<IPPAttributeGroupRef> groupsWithName(std::string_view pattern) const;
    IPPAttributeGroupRef operationGroup() const;
    IPPAttributeGroupRef subscriptionGroup() const;
    std::vector<IPPAttributeGroupRef> printerGroups() const { return groupsWithName("printer-attributes-tag"); }
    std::vector<IPPAttributeGroupRef> jobGroups() const { return groupsWithName("job-attributes-tag"); }
    std::vector<IPPAttributeGroupRef> notificationEventsGroups() const { return groupsWithName("event-notification-attributes-tag"); }
    std::vector<IPPAttributeGroupRef> subscriptionGroups() const { return groupsWithName("subscription-attributes-tag"); }
    std::vector<IPPAttributeGroupRef> resourceGroups() const { return groupsWithName("ipp-get-resources"); }
    std::vector<IPPAttributeGroupRef> documentGroups() const { return groupsWithName("document-attributes-tag"); }
    IPPAttributeList operationAttributes() const;
    IPPAttributeList subscriptionAttributes() const;

    IPPAttributeList attributesForKey(std::string_view pattern) const;
    IPPAttributeRef attributeForKey(std::string_view pattern) const;
    std::optional<platform::Value> attributeValueForKey(std::string_view pattern) const;
    std::vector<platform::Value> attributeValuesForKey(std::string_view pattern) const;
    std::vector<IPPAttributeList> allAttributes() const;
    std::vector<std::optional<platform::Value::Dictionary>> allNamedValues() const;
    std::optional<platform::Value::Dictionary> namedValues() const;

    // A key path: "@supported.media" gives every "media-supported"; a plain
    // name gives its first attribute; nothing when the path finds nothing.
    std::optional<IPPAttributeList> valueForKeyPath(std::string_view path) const;

    virtual std::string description() const;
    virtual bool isEqual(const IPPMessage& other) const;
    std::size_t hash() const;

    virtual void encodeWithCoder(IPPArchiver& coder) const;

protected:
    // Reads the message; false when it is refused.
    bool decodeFrom(std::unique_ptr<IPPBytesReader> reader);
    void decodeWithCoder(IPPUnarchiver& coder);
    virtual void didDecode() { }

    int m_tag { 0 };
    std::int32_t m_requestId { 0 };
    mutable std::vector<IPPAttributeGroupRef> m_groups;

private:
    // "@all", "@default", "@supported" give a forwarder; null otherwise.
    std::shared_ptr<IPPMessageKVCForwarder> forwarderForKey(std::string_view key) const;
};

using IPPMessageRef = std::shared_ptr<IPPMessage>;
