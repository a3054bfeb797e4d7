#pragma once
// The shared store of WebDAV logins: host URL → credential and host URL →
// protection space, archived in the user defaults ("SavedWebDAVCredentials",
// "SavedWebDAVProtectionSpaces"; a credential's archive holds no password
// with characters), the passwords in the keychain as internet-password
// items (server, port, path, protocol, authentication type, account,
// description "VQ Presswick: WebDAV Client"). Each map is loaded on first
// use; a damaged archive starts that map empty and is reported once.
// Lives on the main thread (checked in debug builds).

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageCredential.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVProtectionSpace.h"
#include "platform/foundation/URL.h"
#include "platform/net/Keychain.h"

class MPWebDAVCredentialStorage {
public:
    static constexpr const char* kCredentialsKey = "SavedWebDAVCredentials";
    static constexpr const char* kProtectionSpacesKey = "SavedWebDAVProtectionSpaces";
    static constexpr const char* kKeychainDescription = "VQ Presswick: WebDAV Client";

    using CredentialMap = std::map<std::string, std::shared_ptr<MPCloudStorageCredential>>;
    using ProtectionSpaceMap = std::map<std::string, std::shared_ptr<MPWebDAVProtectionSpace>>;

    [[nodiscard]] static MPWebDAVCredentialStorage& sharedCredentialStorage();
    // Tests: the keychain the storage uses (null: the process's), and a
    // fresh shared instance that loads again, as after a restart.
    static void setKeychainForTesting(platform::Keychain* keychain);
    static void resetSharedCredentialStorageForTesting();

    // The credential stored under the host URL and, through `space`, the
    // protection space stored under it; each null when not stored.
    [[nodiscard]] std::shared_ptr<MPCloudStorageCredential> credentialForHostURL(const platform::URL& hostURL,
        std::shared_ptr<MPWebDAVProtectionSpace>* space = nullptr);
    // Stores (a credential) or removes (none) under the space's host URL,
    // with the keychain password, and saves; nothing without a space.
    void setCredential(const std::shared_ptr<MPCloudStorageCredential>& credential,
        const std::shared_ptr<MPWebDAVProtectionSpace>& space);
    void saveCredentialsAndProtectionSpaces();
    // The protection-space entry under the host URL (does not load).
    [[nodiscard]] std::shared_ptr<MPWebDAVProtectionSpace> protectionSpaceForHostURL(const platform::URL& hostURL) const;

    [[nodiscard]] const CredentialMap& credentialsByHostURL();
    [[nodiscard]] const ProtectionSpaceMap& protectionSpacesByHostURL();

    // Keychain: the query of the internet password of a host URL, account
    // and method ("Digest" → HTTP Digest, else HTTP Basic).
    [[nodiscard]] static platform::KeychainAttributes keychainQueryForHostURL(const platform::URL& hostURL,
        const std::string& account, const std::string& authenticationMethod);
    [[nodiscard]] std::optional<std::string> passwordForHostURL(const std::optional<platform::URL>& hostURL,
        const std::string& account, const std::string& authenticationMethod);
    void setPassword(const std::string& password, const std::optional<platform::URL>& hostURL, const std::string& account,
        const std::string& authenticationMethod);
    void removePasswordForHostURL(const std::optional<platform::URL>& hostURL, const std::string& account,
        const std::string& authenticationMethod);

private:
    MPWebDAVCredentialStorage() = default;
    void loadProtectionSpaces();
    void loadCredentials();
    platform::Keychain& keychain();

    std::optional<CredentialMap> m_credentials;
    std::optional<ProtectionSpaceMap> m_protectionSpaces;
};
