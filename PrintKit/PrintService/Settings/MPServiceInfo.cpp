/*
 * Fills, copies and archives the attribute dictionary of a settings record. Copying and decoding
 * both go through addEntries, which overwrites entry by entry and ignores a value that is not a
 * dictionary.
 */
#include "PrintKit/PrintService/Settings/MPServiceInfo.h"

#include "platform/foundation/FoundationErrors.h"

PLATFORM_DEFINE_CLASS(MPServiceInfo);
PLATFORM_DEFINE_CODABLE(MPServiceInfo);

void MPServiceInfo::addEntries(const platform::Value& dictionary)
{
    const auto* entries = dictionary.asDictionary();
    if (!entries)
        return;
    for (const auto& [key, value] : *entries)
        m_attributes.set(key, value);
}

std::shared_ptr<MPServiceInfo> MPServiceInfo::copy() const
{
    // Made through the receiver's class object so that a subclass's record copies to the same
    // subclass; a plain record is the fallback when that yields no MPServiceInfo.
    auto instance = objectClass().instantiate();
    auto info = std::dynamic_pointer_cast<MPServiceInfo>(instance);
    if (!info)
        info = std::make_shared<MPServiceInfo>();
    info->addEntries(m_attributes);
    return info;
}

void MPServiceInfo::encode(platform::Coder& coder) const
{
    if (!coder.allowsKeyedCoding())
        return;
    coder.encodeValue(m_attributes, "attributes");
}

bool MPServiceInfo::decode(platform::Decoder& decoder)
{
    // Cleared first, so defaults set by a subclass's constructor do not mix with the archived
    // entries.
    m_attributes = platform::Value::Dictionary {};
    if (!decoder.allowsKeyedCoding())
        return true;
    platform::Value stored = decoder.decodeValue("attributes");
    // A null value is accepted and leaves the record empty; any other non-dictionary fails the
    // decoding.
    if (!stored.isNull() && !stored.isDictionary()) {
        decoder.failWithError(platform::foundationError(platform::kCoderReadCorruptError, "the settings record's attributes are not a dictionary"));
        return false;
    }
    addEntries(stored);
    return true;
}

std::string MPServiceInfo::description() const
{
    return std::string(objectClass().name()) + " " + m_attributes.description();
}
