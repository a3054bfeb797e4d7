#pragma once
// Test kit of the WebDAV client: a fresh application container (user
// defaults) and a file keychain for the shared credential storage, with a
// "new run" that makes the storage read both again. Used on the test's
// (main) thread.

#include <memory>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVCredentialStorage.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/Keychain.h"

namespace webdav_client_testing {

class FreshCredentialStores {
public:
    FreshCredentialStores()
        : m_keychain(platform::Keychain::fileStore(m_container.file("keychain")))
    {
        MPWebDAVCredentialStorage::setKeychainForTesting(m_keychain.get());
        MPWebDAVCredentialStorage::resetSharedCredentialStorageForTesting();
    }
    ~FreshCredentialStores()
    {
        MPWebDAVCredentialStorage::resetSharedCredentialStorageForTesting();
        MPWebDAVCredentialStorage::setKeychainForTesting(nullptr);
    }
    FreshCredentialStores(const FreshCredentialStores&) = delete;
    FreshCredentialStores& operator=(const FreshCredentialStores&) = delete;

    // A new run of the program: the storage loads the defaults and the
    // keychain again.
    static MPWebDAVCredentialStorage& restarted()
    {
        MPWebDAVCredentialStorage::resetSharedCredentialStorageForTesting();
        platform::UserDefaults::resetStandardUserDefaults();
        return MPWebDAVCredentialStorage::sharedCredentialStorage();
    }

    // Every internet password of the keychain.
    [[nodiscard]] std::vector<platform::KeychainItem> internetPasswords() const
    {
        platform::KeychainAttributes all;
        all.itemClass = platform::KeychainItemClass::InternetPassword;
        auto found = m_keychain->findAll(all);
        return found.ok() ? *found : std::vector<platform::KeychainItem>();
    }
    [[nodiscard]] platform::Keychain& keychain() { return *m_keychain; }
    [[nodiscard]] const std::string& path() const { return m_container.path(); }

private:
    platform::testing::TemporaryContainer m_container;
    std::unique_ptr<platform::Keychain> m_keychain;
};

} // namespace webdav_client_testing
