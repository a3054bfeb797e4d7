/*
 * Writes a credential to a keyed archive and reads it back. A value that was not written leaves no
 * key, so it reads back as nullopt, and decode still succeeds without a name or a password.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageCredential.h"

PLATFORM_DEFINE_CLASS(MPCloudStorageCredential);
PLATFORM_DEFINE_CODABLE(MPCloudStorageCredential);

namespace {
constexpr std::string_view kUsernameKey = "username";
constexpr std::string_view kPasswordKey = "password";
}

void MPCloudStorageCredential::encode(platform::Coder& coder) const
{
    if (m_username)
        coder.encodeString(*m_username, kUsernameKey);
    if (m_password && m_password->empty())
        coder.encodeString(*m_password, kPasswordKey);
}

bool MPCloudStorageCredential::decode(platform::Decoder& decoder)
{
    m_username = decoder.decodeString(kUsernameKey);
    m_password = decoder.decodeString(kPasswordKey);
    return true;
}
