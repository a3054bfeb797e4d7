#pragma once
// Lock information of a WebDAV resource: the active lock ("lockdiscovery"),
// the lock kinds a resource supports ("supportedlock"), and the parts of a
// lock (scope, type, token, owner). Read from a multistatus; a lock's
// scope, type and owner also write themselves (its token never does).
// Plain records: not thread-safe, used on one thread at a time.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"

// "lockscope": exclusive when a child "exclusive" exists. Writes an empty
// "exclusive" when set, else nothing.
class MPWebDAVOMLockScope : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPWebDAVOMLockScope, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    [[nodiscard]] bool exclusive() const { return m_exclusive; }
    void setExclusive(bool exclusive) { m_exclusive = exclusive; }

private:
    bool m_exclusive { false };
};

// "locktype": a write lock when a child "write" exists. Writes an empty
// "write" when set, else nothing.
class MPWebDAVOMLockType : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPWebDAVOMLockType, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    [[nodiscard]] bool write() const { return m_write; }
    void setWrite(bool write) { m_write = write; }

private:
    bool m_write { false };
};

// "owner" or "locktoken": the text of its child "href".
class MPWebDAVOMOwner : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPWebDAVOMOwner, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    [[nodiscard]] const std::optional<std::string>& href() const { return m_href; }
    void setHref(std::optional<std::string> href) { m_href = std::move(href); }

private:
    std::optional<std::string> m_href;
};

// "activelock" or "lockentry". Reading a part that is absent makes it,
// empty.
class MPWebDAVOMLockInfo : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPWebDAVOMLockInfo, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    // "lockscope", "locktype" and "owner"; the token is not written.
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    const std::shared_ptr<MPWebDAVOMLockScope>& scope();
    const std::shared_ptr<MPWebDAVOMLockType>& type();
    const std::shared_ptr<MPWebDAVOMOwner>& token();
    const std::shared_ptr<MPWebDAVOMOwner>& owner();
    void setScope(std::shared_ptr<MPWebDAVOMLockScope> scope) { m_scope = std::move(scope); }
    void setType(std::shared_ptr<MPWebDAVOMLockType> type) { m_type = std::move(type); }
    void setToken(std::shared_ptr<MPWebDAVOMOwner> token) { m_token = std::move(token); }
    void setOwner(std::shared_ptr<MPWebDAVOMOwner> owner) { m_owner = std::move(owner); }

private:
    std::shared_ptr<MPWebDAVOMLockScope> m_scope;
    std::shared_ptr<MPWebDAVOMLockType> m_type;
    std::shared_ptr<MPWebDAVOMOwner> m_token;
    std::shared_ptr<MPWebDAVOMOwner> m_owner;
};

// "lockdiscovery": the lock from its child "activelock".
class MPWebDAVOMLockDiscovery : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPWebDAVOMLockDiscovery, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    [[nodiscard]] const std::shared_ptr<MPWebDAVOMLockInfo>& activeLock() const { return m_activeLock; }

private:
    std::shared_ptr<MPWebDAVOMLockInfo> m_activeLock;
};

// "supportedlock": one entry per child "lockentry"; none without any.
class MPWebDAVOMSupportedLock : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPWebDAVOMSupportedLock, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    [[nodiscard]] const std::optional<std::vector<std::shared_ptr<MPWebDAVOMLockInfo>>>& lockEntries() const
    {
        return m_lockEntries;
    }

private:
    std::optional<std::vector<std::shared_ptr<MPWebDAVOMLockInfo>>> m_lockEntries;
};
