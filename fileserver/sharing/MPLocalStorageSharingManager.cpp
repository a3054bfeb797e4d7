/*
 * Keeps the settings of file sharing and brings the WebDAV server in line with them. The setters
 * only record a change and raise flags; synchronizeServerWithCurrentConfiguration() acts on the
 * flags, starting, stopping or giving new credentials to the server. The password lives in the
 * keychain and is read when first needed, the other settings in the user defaults. Saving looks at
 * the same change flag that synchronising lowers, so changes have to be saved before they are
 * applied.
 */
#include "fileserver/sharing/MPLocalStorageSharingManager.h"

#include "core/network/GBNetworkSettings.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace sharing_manager_detail {

platform::Data bytesOf(const std::string& text)
{
    return platform::Data(text.begin(), text.end());
}

// Finding, updating and removing all use this one query, so they address the same keychain item.
platform::KeychainAttributes passwordQuery()
{
    platform::KeychainAttributes query;
    query.service = kLocalStorageSharingKeychainService;
    query.account = kLocalStorageSharingKeychainAccount;
    return query;
}

// A value of another type counts as missing, just like an absent key.
std::optional<std::string> stringValue(const platform::Value& value)
{
    if (auto* text = value.asString())
        return *text;
    return std::nullopt;
}

} // namespace sharing_manager_detail

std::shared_ptr<MPLocalStorageSharingManager> MPLocalStorageSharingManager::defaultStorageSharingManager()
{
    // The static initialiser runs once, so setup and registration as the default manager happen on
    // the first call only.
    static std::shared_ptr<MPLocalStorageSharingManager> manager = [] {
        auto made = std::make_shared<MPLocalStorageSharingManager>(platform::Keychain::shared());
        made->initialSetup();
        MPLocalStorageSharingManaging::setDefaultStorageSharingManager(made);
        return made;
    }();
    return manager;
}

MPLocalStorageSharingManager::MPLocalStorageSharingManager(platform::Keychain& keychain)
    : m_keychain(keychain)
{
    // The callbacks capture a bare this, which is why the destructor has to remove the observer.
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, platform::kApplicationDidEnterBackgroundNotification, nullptr,
        [this](const platform::Notification&) { applicationDidEnterBackground(); });
    center.addObserver(this, platform::kApplicationWillEnterForegroundNotification, nullptr,
        [this](const platform::Notification&) { applicationWillEnterForeground(); });
}

MPLocalStorageSharingManager::~MPLocalStorageSharingManager()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The member is used directly because DAVServer() would fetch a server merely to stop it.
    if (m_DAVServer)
        m_DAVServer->stop();
}

void MPLocalStorageSharingManager::initialSetup()
{
    restoreSavedConfiguration();
    // Restoring lowers both flags, so they are raised after it; the first synchronisation then
    // applies the full configuration.
    m_restartRequired = true;
    m_configurationChanged = true;
}

// Three outcomes are kept apart: a stored password, an empty optional when the keychain has no
// such item, and an error when it could not be read. Callers rely on the last two differing.
platform::Result<std::optional<std::string>> MPLocalStorageSharingManager::keychainPassword() const
{
    auto found = m_keychain.find(sharing_manager_detail::passwordQuery());
    if (found)
        return std::optional<std::string>(std::string(found->data.begin(), found->data.end()));
    if (found.error().code() == platform::kKeychainItemNotFound)
        return std::optional<std::string>();
    return found.error();
}

void MPLocalStorageSharingManager::storePasswordInKeychain(const std::optional<std::string>& password)
{
    const auto query = sharing_manager_detail::passwordQuery();
    if (!password) {
        m_keychain.remove(query).ignore("no stored password is the wanted state");
        return;
    }
    platform::KeychainAttributes changes;
    changes.data = sharing_manager_detail::bytesOf(*password);
    // An existing item is updated in place; only when that fails, as it does for a first password,
    // is a new item added.
    if (m_keychain.update(query, changes).ok())
        return;
    platform::KeychainItem item;
    item.service = *query.service;
    item.account = *query.account;
    item.label = "File sharing";
    item.data = *changes.data;
    // Without a keychain the password stays in memory for this run only.
    m_keychain.add(item).ignore("kept in memory; asked for again after a restart");
}

void MPLocalStorageSharingManager::restoreSavedConfiguration()
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // Going through the setter means delegates hear of it when the stored state differs from the
    // current one.
    setSharingTurnedOn(defaults->boolForKey(kLocalStorageSharingTurnedOnKey));
    setAuthorizationRequired(defaults->boolForKey(kLocalStorageSharingAuthorizationRequiredKey));
    const auto port = defaults->objectForKey(kLocalStorageSharingPortKey).integerValue();
    // Anything outside 1 to 0xFFFFFFFF, a missing value included, becomes 0 and is replaced by the
    // default port further down. The check comes before the cast, which would otherwise wrap a
    // negative number into a large port.
    setPort(port > 0 && port <= 0xFFFFFFFFLL ? static_cast<std::uint32_t>(port) : 0);
    setUserName(sharing_manager_detail::stringValue(defaults->objectForKey(kLocalStorageSharingUserNameKey)));

    // A password written as text by an earlier version moves into the
    // keychain; the key goes once the keychain holds it.
    auto legacy = sharing_manager_detail::stringValue(defaults->objectForKey(kLocalStorageSharingPasswordKey));
    if (legacy) {
        storePasswordInKeychain(legacy);
        // The password is read back and compared, so the text copy goes only when the keychain
        // demonstrably holds the same one.
        if (const auto stored = keychainPassword(); stored && *stored == legacy) {
            defaults->removeObjectForKey(kLocalStorageSharingPasswordKey);
            defaults->synchronize();
        }
        setPassword(legacy);
    } else {
        // Forgetting the cached state makes the next password() ask the keychain again.
        m_password.reset();
        m_passwordLoaded = false;
        m_passwordUnreadable = false;
    }

    if (m_port == 0)
        m_port = kLocalStorageSharingDefaultPort;
    // The setters above raised these flags, but values just loaded are no change to save or apply.
    m_configurationChanged = false;
    m_restartRequired = false;
}

void MPLocalStorageSharingManager::saveSelectedConfiguration()
{
    // Saving leaves the flag up, so a synchronisation after it still applies the change. The other
    // way round, a completed synchronisation has lowered the flag and nothing is written here.
    if (!m_configurationChanged)
        return;
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->setBool(m_sharingTurnedOn, kLocalStorageSharingTurnedOnKey);
    defaults->setInteger(m_port, kLocalStorageSharingPortKey);
    defaults->setBool(m_authorizationRequired, kLocalStorageSharingAuthorizationRequiredKey);
    if (m_userName)
        defaults->setObject(platform::Value(*m_userName), kLocalStorageSharingUserNameKey);
    else
        defaults->removeObjectForKey(kLocalStorageSharingUserNameKey);
    defaults->removeObjectForKey(kLocalStorageSharingPasswordKey);
    // An empty password that was never loaded means "not known"; storing it would remove the
    // keychain item.
    if (m_passwordLoaded)
        storePasswordInKeychain(m_password);
    // A failed write keeps the values in memory until the next one.
    defaults->synchronize();
}

void MPLocalStorageSharingManager::synchronizeServerWithCurrentConfiguration()
{
    if (!m_sharingTurnedOn) {
        if (isServerRunning())
            m_DAVServer->stop();
        return;
    }
    // A stopped server needs a start and its credentials even if no setting changed, for example
    // after a stay in the background or a failed start.
    if (!isServerRunning()) {
        m_configurationChanged = true;
        m_restartRequired = true;
    }
    if (!m_configurationChanged)
        return;
    const auto& server = DAVServer();
    // Only a restart closes the server; a new user name or password alone is handed to it while it
    // runs.
    if (m_restartRequired) {
        if (server->isRunning())
            server->stop();
        // A failed start is retried at the next synchronisation: sharing is
        // on and the server is not running.
        if (m_port <= 0xFFFF)
            (void)server->startWithPort(static_cast<std::uint16_t>(m_port), platform::RunLoop::current(),
                std::string(platform::kDefaultRunLoopMode));
        m_restartRequired = false;
    }
    // Without authorization the keychain is not touched. Otherwise the else-if calls password()
    // first, and that call sets the m_passwordUnreadable tested right after it, so the two must
    // stay in this order.
    if (!m_authorizationRequired)
        server->setAuthorizationUserName(std::nullopt, std::nullopt);
    else if (const auto& known = password(); m_passwordUnreadable)
        // No password is no empty password: nobody gets in until one is known.
        server->setCredentialsUnavailable();
    else
        // Both present, so credentials are asked even when both are empty.
        server->setAuthorizationUserName(m_userName.value_or(""), known.value_or(""));
    // While the keychain cannot be read, the next synchronisation tries again.
    m_configurationChanged = m_authorizationRequired && m_passwordUnreadable;
}

void MPLocalStorageSharingManager::setSharingTurnedOn(bool on)
{
    if (on == m_sharingTurnedOn)
        return;
    m_configurationChanged = true;
    m_restartRequired = true;
    m_sharingTurnedOn = on;
    // Delegates are told after the field has changed but before the server has, which follows at
    // the next synchronisation.
    m_delegates.makeDelegatesPerform([&](MPLocalStorageSharingManagerDelegate& delegate) {
        delegate.localStorageSharingManagerDidChangeSharingState(*this, on);
    });
}

void MPLocalStorageSharingManager::setPort(std::uint32_t port)
{
    if (port == m_port)
        return;
    m_configurationChanged = true;
    // A server that is not running needs no flag here, since synchronising raises it for a stopped
    // server anyway.
    m_restartRequired = isServerRunning();
    m_port = port;
}

void MPLocalStorageSharingManager::setAuthorizationRequired(bool required)
{
    if (required == m_authorizationRequired)
        return;
    m_configurationChanged = true;
    m_authorizationRequired = required;
}

void MPLocalStorageSharingManager::setUserName(const std::optional<std::string>& userName)
{
    if (userName == m_userName)
        return;
    m_configurationChanged = true;
    m_userName = userName;
}

const std::optional<std::string>& MPLocalStorageSharingManager::password() const
{
    if (!m_passwordLoaded) {
        // A keychain that cannot be read is asked again next time, and
        // nothing is saved over what it may still hold.
        auto stored = keychainPassword();
        // A successful read without an item counts as loaded: no password is then a known fact,
        // and only an error leads to another read.
        m_passwordUnreadable = !stored;
        m_passwordLoaded = stored.ok();
        m_password = stored ? *stored : std::nullopt;
    }
    return m_password;
}

void MPLocalStorageSharingManager::setPassword(const std::optional<std::string>& password)
{
    // The comparison may itself read the keychain. After a failed read m_password is empty without
    // meaning it, so setting no password must still be recorded as a choice.
    if (password == this->password() && !m_passwordUnreadable)
        return;
    m_configurationChanged = true;
    m_password = password;
    m_passwordLoaded = true;
    m_passwordUnreadable = false;
}

std::optional<platform::URL> MPLocalStorageSharingManager::shareURL() const
{
    const auto addresses = GBNetworkSettings::WiFiInterfaceIPAddress();
    if (addresses.empty())
        return std::nullopt;
    // The first address is the fallback; the loop replaces it with the first IPv4 address, if
    // there is one.
    std::shared_ptr<MPIPAddress> chosen = addresses.front();
    for (const auto& address : addresses)
        if (address && address->isIPv4Address()) {
            chosen = address;
            break;
        }
    if (!chosen)
        return std::nullopt;
    // The port is set on a copy, leaving the address from the list as it was.
    auto withPort = chosen->copy();
    withPort->setPort(m_port);
    return platform::URL::parse("http://" + withPort->hostStringWithPort() + "/");
}

void MPLocalStorageSharingManager::addDelegate(const std::shared_ptr<MPLocalStorageSharingManagerDelegate>& delegate)
{
    m_delegates.addDelegate(delegate);
}

void MPLocalStorageSharingManager::removeDelegate(const MPLocalStorageSharingManagerDelegate* delegate)
{
    m_delegates.removeDelegate(delegate);
}

const std::shared_ptr<MPWebDAVServer>& MPLocalStorageSharingManager::DAVServer()
{
    if (!m_DAVServer)
        m_DAVServer = MPWebDAVServer::localStorageSharingServer();
    return m_DAVServer;
}

void MPLocalStorageSharingManager::applicationDidEnterBackground()
{
    // The sharing setting stays on, so the return to the foreground finds sharing wanted and the
    // server stopped, and starts it again.
    if (isServerRunning())
        m_DAVServer->stop();
}

void MPLocalStorageSharingManager::applicationWillEnterForeground()
{
    synchronizeServerWithCurrentConfiguration();
}
