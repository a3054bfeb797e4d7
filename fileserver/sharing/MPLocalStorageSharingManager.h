#pragma once
// The file-sharing configuration (sharing on or off, port, password
// required, user name, password) and the one WebDAV server that serves the
// shared documents folder. The server is started, restarted and stopped to
// match the configuration and the application's state (stopped in the
// background, started again on return); listeners hear when sharing is
// switched on or off.
//
// The configuration is kept in user defaults, except the password, which
// is kept in the keychain. A password left in user defaults by an earlier
// version ("LocalStorageSharingPassword") is moved into the keychain when
// the configuration is restored. The keychain is not touched until the
// password is needed. While a password is required and the keychain cannot
// be read, the server refuses every request (an empty password is not
// assumed); each synchronisation tries the keychain again, and a password
// the user types replaces the unreadable one.
//
// Lives on the main thread: the server runs on the main run loop.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ContentProviders/DocumentsStorage/MPLocalStorageSharingManaging.h"
#include "core/delegates/GBDelegateMultiplexer.h"
#include "fileserver/server/MPWebDAVServer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/net/Keychain.h"

inline constexpr const char* kLocalStorageSharingTurnedOnKey = "LocalStorageSharingTurnedOn";
inline constexpr const char* kLocalStorageSharingPortKey = "LocalStorageSharingPort";
inline constexpr const char* kLocalStorageSharingAuthorizationRequiredKey = "LocalStorageSharingAuthorizationRequired";
inline constexpr const char* kLocalStorageSharingUserNameKey = "LocalStorageSharingUserName";
// Read only to move an old plain-text password into the keychain.
inline constexpr const char* kLocalStorageSharingPasswordKey = "LocalStorageSharingPassword";
// The keychain item of the password.
inline constexpr const char* kLocalStorageSharingKeychainService = "LocalStorageSharing";
inline constexpr const char* kLocalStorageSharingKeychainAccount = "password";
inline constexpr std::uint32_t kLocalStorageSharingDefaultPort = 8081;

class MPLocalStorageSharingManager : public MPLocalStorageSharingManaging,
                                     public std::enable_shared_from_this<MPLocalStorageSharingManager> {
public:
    // The process's manager: made on first use with the saved configuration
    // and a restart pending, installed as the shared storage's manager.
    [[nodiscard]] static std::shared_ptr<MPLocalStorageSharingManager> defaultStorageSharingManager();

    // A manager whose password lives in `keychain` (which must outlive it).
    // Follows the application's background and foreground notifications.
    explicit MPLocalStorageSharingManager(platform::Keychain& keychain);
    ~MPLocalStorageSharingManager() override;
    MPLocalStorageSharingManager(const MPLocalStorageSharingManager&) = delete;
    MPLocalStorageSharingManager& operator=(const MPLocalStorageSharingManager&) = delete;

    // restoreSavedConfiguration, then a restart pending.
    void initialSetup();
    void restoreSavedConfiguration();
    // Writes the configuration when it changed.
    void saveSelectedConfiguration();
    void synchronizeServerWithCurrentConfiguration();

    void setSharingTurnedOn(bool on);
    void setPort(std::uint32_t port);
    void setAuthorizationRequired(bool required);
    void setUserName(const std::optional<std::string>& userName);
    void setPassword(const std::optional<std::string>& password);
    bool isSharingTurnedOn() const override { return m_sharingTurnedOn; }
    [[nodiscard]] std::uint32_t port() const { return m_port; }
    [[nodiscard]] bool isAuthorizationRequired() const { return m_authorizationRequired; }
    [[nodiscard]] const std::optional<std::string>& userName() const { return m_userName; }
    // Read from the keychain on first use (again on each use while the
    // keychain cannot be read; none meanwhile).
    [[nodiscard]] const std::optional<std::string>& password() const;
    // The keychain could not be read at the last try and the user has set
    // no password since.
    [[nodiscard]] bool isPasswordUnreadable() const { return m_passwordUnreadable; }
    [[nodiscard]] bool configurationChanged() const { return m_configurationChanged; }
    [[nodiscard]] bool restartRequired() const { return m_restartRequired; }

    // http://<Wi-Fi address>:<port>/ (IPv4 first); nothing without an address.
    [[nodiscard]] std::optional<platform::URL> shareURL() const;

    void addDelegate(const std::shared_ptr<MPLocalStorageSharingManagerDelegate>& delegate) override;
    void removeDelegate(const MPLocalStorageSharingManagerDelegate* delegate);

    // Made on first use over the shared documents storage.
    const std::shared_ptr<MPWebDAVServer>& DAVServer();
    // A server of the caller's (a test's tree); replaces a stopped one.
    void setDAVServer(std::shared_ptr<MPWebDAVServer> server) { m_DAVServer = std::move(server); }

    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

private:
    [[nodiscard]] bool isServerRunning() const { return m_DAVServer && m_DAVServer->isRunning(); }
    // The stored password, none when there is none; an error when the
    // keychain cannot be read.
    [[nodiscard]] platform::Result<std::optional<std::string>> keychainPassword() const;
    void storePasswordInKeychain(const std::optional<std::string>& password);

    platform::Keychain& m_keychain;
    bool m_sharingTurnedOn { false };
    std::uint32_t m_port { 0 };
    bool m_authorizationRequired { false };
    std::optional<std::string> m_userName;
    // The keychain is read only when the password is needed.
    mutable std::optional<std::string> m_password;
    mutable bool m_passwordLoaded { false };
    mutable bool m_passwordUnreadable { false };
    bool m_configurationChanged { false };
    bool m_restartRequired { false };
    std::shared_ptr<MPWebDAVServer> m_DAVServer;
    GBDelegateMultiplexer<MPLocalStorageSharingManagerDelegate> m_delegates;
};
