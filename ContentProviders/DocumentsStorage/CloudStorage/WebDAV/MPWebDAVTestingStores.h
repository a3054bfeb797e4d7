#pragma once
// Test kit of the WebDAV client: a fresh application container (user
// defaults) or the one in place, and a file keychain, for the shared
// credential storage, with a "new run" that makes the storage read both
// again. Used on the test's (main) thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVCredentialStorage.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/net/Keychain.h"

namespace webdav_client_testing {

class FreshCredentialStores {
public:
    // `ownContainer` false: the user defaults of the container in place
    // (a test server's), only the keychain of its own.
    explicit FreshCredentialStores(bool ownContainer = true)
    {
        if (ownContainer)
            m_container.emplace();
        m_keychain = platform::Keychain::fileStore(m_keychainFolder.file("keychain"));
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

private:
    std::optional<platform::testing::TemporaryContainer> m_container;
    platform::testing::TemporaryFolder m_keychainFolder;
    std::unique_ptr<platform::Keychain> m_keychain;
};

} // namespace webdav_client_testing
