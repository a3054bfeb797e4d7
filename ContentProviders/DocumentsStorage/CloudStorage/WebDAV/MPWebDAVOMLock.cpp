/*
 * Maps the lock elements of a WebDAV answer to objects and back. Decoding descends through
 * decodeObject, from a discovery or a list of supported locks into lock infos, and from there into
 * scope, type, token and owner. None of these decoders refuses its element, so a missing child
 * shows only as a false flag, an absent href or a null part.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMLock.h"

#include "core/xml/MPXMLCoder.h"

PLATFORM_DEFINE_CLASS(MPWebDAVOMLockScope);
PLATFORM_DEFINE_CLASS(MPWebDAVOMLockType);
PLATFORM_DEFINE_CLASS(MPWebDAVOMOwner);
PLATFORM_DEFINE_CLASS(MPWebDAVOMLockInfo);
PLATFORM_DEFINE_CLASS(MPWebDAVOMLockDiscovery);
PLATFORM_DEFINE_CLASS(MPWebDAVOMSupportedLock);

bool MPWebDAVOMLockScope::initWithXMLCoder(MPXMLCoder& coder)
{
    // Only the child's presence counts, not its text. A scope holding some other child reads as
    // false, just like an empty one.
    m_exclusive = coder.decodeStringForKey("exclusive").has_value();
    return true;
}

void MPWebDAVOMLockScope::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    if (m_exclusive)
        coder.encodeKeyWithoutValue("exclusive");
}

bool MPWebDAVOMLockType::initWithXMLCoder(MPXMLCoder& coder)
{
    m_write = coder.decodeStringForKey("write").has_value();
    return true;
}

void MPWebDAVOMLockType::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    if (m_write)
        coder.encodeKeyWithoutValue("write");
}

bool MPWebDAVOMOwner::initWithXMLCoder(MPXMLCoder& coder)
{
    m_href = coder.decodeStringForKey("href");
    return true;
}

void MPWebDAVOMOwner::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    coder.encodeString(m_href, "href");
}

bool MPWebDAVOMLockInfo::initWithXMLCoder(MPXMLCoder& coder)
{
    // A token has the same shape as an owner, one "href" child, so both decode to the same class.
    m_token = coder.decodeObject<MPWebDAVOMOwner>("locktoken");
    m_type = coder.decodeObject<MPWebDAVOMLockType>("locktype");
    m_scope = coder.decodeObject<MPWebDAVOMLockScope>("lockscope");
    m_owner = coder.decodeObject<MPWebDAVOMOwner>("owner");
    return true;
}

void MPWebDAVOMLockInfo::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    // Passes the members directly: the accessors are not const and would create the missing parts.
    coder.encodeObject(m_scope, "lockscope");
    coder.encodeObject(m_type, "locktype");
    coder.encodeObject(m_owner, "owner");
}

const std::shared_ptr<MPWebDAVOMLockScope>& MPWebDAVOMLockInfo::scope()
{
    // Creating the part on first access lets a caller chain scope()->setExclusive(true) on a new
    // lock. The new part stays in the member, so even a mere look turns a null part into an empty
    // one that a later encode passes on. The other three accessors work the same way.
    if (!m_scope)
        m_scope = std::make_shared<MPWebDAVOMLockScope>();
    return m_scope;
}

const std::shared_ptr<MPWebDAVOMLockType>& MPWebDAVOMLockInfo::type()
{
    if (!m_type)
        m_type = std::make_shared<MPWebDAVOMLockType>();
    return m_type;
}

const std::shared_ptr<MPWebDAVOMOwner>& MPWebDAVOMLockInfo::token()
{
    if (!m_token)
        m_token = std::make_shared<MPWebDAVOMOwner>();
    return m_token;
}

const std::shared_ptr<MPWebDAVOMOwner>& MPWebDAVOMLockInfo::owner()
{
    if (!m_owner)
        m_owner = std::make_shared<MPWebDAVOMOwner>();
    return m_owner;
}

bool MPWebDAVOMLockDiscovery::initWithXMLCoder(MPXMLCoder& coder)
{
    // Nothing creates this one on access, so callers must expect null when no lock is active.
    m_activeLock = coder.decodeObject<MPWebDAVOMLockInfo>("activelock");
    return true;
}

bool MPWebDAVOMSupportedLock::initWithXMLCoder(MPXMLCoder& coder)
{
    m_lockEntries = coder.decodeArrayOfObjects<MPWebDAVOMLockInfo>("lockentry");
    return true;
}
