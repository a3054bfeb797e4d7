#pragma once
// The user name and password of a cloud account (a WebDAV server's login).
// An archive keeps the user name always and the password only when it is
// present and empty: a password with characters lives in the keychain and
// its owner puts it back after reading the archive. Not thread-safe: used
// on the thread of its owner.

#include <optional>
#include <string>

#include "platform/foundation/Coding.h"
#include "platform/foundation/Object.h"

class MPCloudStorageCredential : public platform::Object, public platform::Coding {
    PLATFORM_CLASS(MPCloudStorageCredential, platform::Object)
public:
    MPCloudStorageCredential() = default;
    MPCloudStorageCredential(std::optional<std::string> username, std::optional<std::string> password)
        : m_username(std::move(username))
        , m_password(std::move(password))
    {
    }

    [[nodiscard]] const std::optional<std::string>& username() const { return m_username; }
    void setUsername(std::optional<std::string> username) { m_username = std::move(username); }
    [[nodiscard]] const std::optional<std::string>& password() const { return m_password; }
    void setPassword(std::optional<std::string> password) { m_password = std::move(password); }

    void encode(platform::Coder& coder) const override;
    bool decode(platform::Decoder& decoder) override;

private:
    std::optional<std::string> m_username;
    std::optional<std::string> m_password;
};
