/*
 * Swaps process-wide state for private state in a constructor and resets the root, defaults and
 * keychain in the destructor. Because that state is shared by the whole process, two instances
 * alive at once would overwrite each other's setup. A test makes one, checks started(), and then
 * works through simulator() and the settings.
 */
#pragma once
// What every Dropbox test around the simulator needs: a private container
// (user defaults, keychain file), the simulator started on loopback and
// trusted by this process only, and the Dropbox settings pointed at it.
// The Dropbox application counts as not installed unless a test says so.
// Main thread of a test.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/cloud/CloudSecrets.h"
#include "platform/cloud/CloudServiceSettings.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/net/Keychain.h"
#include "platform/net/URLSession.h"
#include "tests/support/cloud/dropbox/DropboxSimulator.h"

namespace testsupport::cloud {

class DropboxTestEnvironment {
public:
    DropboxTestEnvironment()
    {
        // The root is set before the defaults are reset, so the private folder is already in place
        // when they are next used. The destructor goes the other way: defaults first, then the
        // root.
        platform::Container::setRoot(m_folder.path());
        platform::UserDefaults::resetStandardUserDefaults();
        std::filesystem::create_directories(m_folder.file("keychain"));
        m_keychain = platform::Keychain::fileStore(m_folder.file("keychain"));
        // CloudSecrets gets a plain pointer; m_keychain keeps the ownership.
        platform::cloud::CloudSecrets::setKeychain(m_keychain.get());
        m_started = m_simulator.start();
        // On failure neither the certificate nor the settings are set, so the test has to stop at
        // started().
        if (!m_started)
            return;
        platform::URLSession::setAdditionalTrustedCertificatesForTesting(m_simulator.service().certificatePEM());
        pointSettings();
    }
    ~DropboxTestEnvironment()
    {
        m_simulator.stop();
        // Takes the pointer away before m_keychain is destroyed, which happens after this body has
        // run.
        platform::cloud::CloudSecrets::setKeychain(nullptr);
        platform::UserDefaults::resetStandardUserDefaults();
        platform::Container::setRoot({});
    }
    DropboxTestEnvironment(const DropboxTestEnvironment&) = delete;
    DropboxTestEnvironment& operator=(const DropboxTestEnvironment&) = delete;

    [[nodiscard]] bool started() const { return m_started; }
    [[nodiscard]] DropboxSimulator& simulator() { return m_simulator; }
    [[nodiscard]] const platform::testing::TemporaryFolder& folder() const { return m_folder; }

    void setApplicationInstalled(bool installed)
    {
        (void)platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(installed), "MPDropboxAppInstalled");
    }

private:
    // Reads the addresses from the running simulator, so it must come after a successful start.
    void pointSettings()
    {
        using platform::cloud::CloudService;
        using Entry = platform::cloud::CloudSettingsKeys::Entry;
        auto& service = m_simulator.service();
        // The API and content entries get the same base, as one server answers both.
        const std::vector<std::pair<Entry, std::string>> values {
            { Entry::APIBaseURL, m_simulator.baseURL() },
            { Entry::ContentBaseURL, m_simulator.baseURL() },
            { Entry::AuthorizeURL, service.authorizeURL() },
            { Entry::TokenURL, service.tokenURL() },
            { Entry::RevokeURL, service.revokeURL() },
            { Entry::RedirectURL, service.options().redirectURL },
            { Entry::TrackedHost, service.options().address },
            { Entry::ClientId, service.options().clientId },
            { Entry::ClientSecret, service.options().clientSecret },
        };
        auto defaults = platform::UserDefaults::standardUserDefaults();
        for (const auto& [entry, value] : values)
            (void)defaults->setObject(platform::Value(value), platform::cloud::CloudSettingsKeys::key(CloudService::Dropbox, entry));
        setApplicationInstalled(false);
    }

    // Members are destroyed in reverse order, so the folder outlives the keychain store and the
    // simulator.
    platform::testing::TemporaryFolder m_folder;
    std::unique_ptr<platform::Keychain> m_keychain;
    DropboxSimulator m_simulator;
    bool m_started { false };
};

} // namespace testsupport::cloud
