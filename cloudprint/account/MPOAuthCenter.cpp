/*
 * Holds what the sign-in centres have in common: the process-wide default centre, the list of
 * listeners and a record in the user defaults. The default slot is filled by hand or, when empty,
 * by a chooser, and is guarded by a lock. Listeners and record changes are instead tied to one
 * thread by checkThread(). Changes to the record go through changeRecord(), which writes the whole
 * dictionary back, while secrets are removed separately through MPOAuthSecrets.
 */
#include "cloudprint/account/MPOAuthCenter.h"

#include <mutex>

#include "cloudprint/account/MPOAuthSecrets.h"
#include "supplies/MPWebServiceUtility.h"
#include "platform/foundation/UserDefaults.h"

namespace oauth_center {

// A function-local static is built on first use, so it is ready even for callers that run during
// static initialisation. Hold slotLock() while using the reference.
std::shared_ptr<MPOAuthCenter>& defaultSlot()
{
    static std::shared_ptr<MPOAuthCenter> center;
    return center;
}

// The service manager signs requests of the browsing thread too: the slot
// is read under this lock.
std::recursive_mutex& slotLock()
{
    static std::recursive_mutex lock;
    return lock;
}

std::function<std::shared_ptr<MPOAuthCenter>()>& chooserSlot()
{
    static std::function<std::shared_ptr<MPOAuthCenter>()> chooser;
    return chooser;
}

// Fetched anew on each call, so a reset of the standard defaults is seen by the next read or
// write.
std::shared_ptr<platform::UserDefaults> defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

MPOAuthAnalytics::Sink& analyticsSink()
{
    static MPOAuthAnalytics::Sink sink;
    return sink;
}

} // namespace oauth_center

void MPOAuthAnalytics::setSink(Sink sink)
{
    oauth_center::analyticsSink() = std::move(sink);
}

// A handler that is not set is an empty function and tests false, so without a sink the event is
// simply dropped.
void MPOAuthAnalytics::sendEvent(const std::string& category, const std::optional<std::string>& action,
    const std::optional<std::string>& label)
{
    if (const auto& event = oauth_center::analyticsSink().event)
        event(category, action, label);
}

void MPOAuthAnalytics::sendScreenView(const std::string& screen)
{
    if (const auto& view = oauth_center::analyticsSink().screenView)
        view(screen);
}

void MPOAuthAnalytics::saveView(const std::string& screen)
{
    if (const auto& view = oauth_center::analyticsSink().savedView)
        view(screen);
}

bool MPOAuthCenterSettings::isPortalAvailableForCurrentLocale()
{
    return MPWebServiceUtility::isZRVAvailableForCurrentLocale();
}

// The chooser runs under the lock, and setDefaultCenter() takes the same lock again, which is why
// it is recursive. If the chooser returns null the slot stays empty, and the next call asks again.
std::shared_ptr<MPOAuthCenter> MPOAuthCenter::defaultCenter()
{
    std::lock_guard<std::recursive_mutex> guard(oauth_center::slotLock());
    auto& slot = oauth_center::defaultSlot();
    if (!slot && oauth_center::chooserSlot())
        setDefaultCenter(oauth_center::chooserSlot()());
    return slot;
}

void MPOAuthCenter::setDefaultCenter(std::shared_ptr<MPOAuthCenter> center)
{
    std::lock_guard<std::recursive_mutex> guard(oauth_center::slotLock());
    oauth_center::defaultSlot() = center;
    // The sign-in seam gets the same centre under the same lock, so the two change together.
    MPCloudPrintSignInSeam::setDefaultCenter(std::move(center));
}

// A centre already in the slot stays; the new chooser is first asked when the slot is found empty.
void MPOAuthCenter::setDefaultCenterChooser(std::function<std::shared_ptr<MPOAuthCenter>()> chooser)
{
    std::lock_guard<std::recursive_mutex> guard(oauth_center::slotLock());
    oauth_center::chooserSlot() = std::move(chooser);
}

// Tells the listeners, then empties the slot and deletes the stored record. The local reference
// keeps the old centre alive while they are told, and the lock is released before that. The next
// defaultCenter() call asks the chooser again.
void MPOAuthCenter::resetDefaultCenter()
{
    std::shared_ptr<MPOAuthCenter> retired;
    {
        std::lock_guard<std::recursive_mutex> guard(oauth_center::slotLock());
        retired = oauth_center::defaultSlot();
    }
    if (retired) {
        retired->checkThread();
        retired->forEachDelegate([&](MPOAuthCenterDelegate& delegate) { delegate.OAuthCenterDidInvalidate(*retired); });
    }
    setDefaultCenter(nullptr);
    auto defaults = oauth_center::defaults();
    defaults->removeObjectForKey("OAuth2");
    (void)defaults->synchronize();
}

// Takes the first "vc" parameter: "state=1&vc=a%2Fb" skips "state=1" and gives "a/b". A further
// "=" in the value, as in "vc=a=b", gives no code, and later parameters are not tried.
std::optional<std::string> MPOAuthCenter::verificationCodeFromURL(const platform::URL& url)
{
    const auto& query = url.query();
    if (!query)
        return std::nullopt;
    std::string_view rest = *query;
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        std::string_view piece = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        if (piece.substr(0, 3) != "vc=")
            continue;
        std::string_view value = piece.substr(3);
        if (value.find('=') != std::string_view::npos)
            return std::nullopt;
        // Decoded here, once; the centre encodes it once for the header.
        return platform::percentDecode(value);
    }
    return std::nullopt;
}

// Either the error's code or the HTTP status may carry the 400. A null response is fine, as the
// cast then yields null; other failures give nothing.
std::optional<platform::Error> MPOAuthCenter::OAuthErrorFromError(const platform::Error& error,
    const std::shared_ptr<platform::URLResponse>& response)
{
    auto http = std::dynamic_pointer_cast<platform::HTTPURLResponse>(response);
    if (error.code() == 400 || (http && http->statusCode() == 400))
        return platform::Error(kMPOAuthCenterErrorDomain, kMPOAuthMalformedRequest);
    return std::nullopt;
}

void MPOAuthCenter::addDelegate(const std::shared_ptr<MPOAuthCenterDelegate>& delegate)
{
    checkThread();
    if (!delegate)
        return;
    // Adding the same delegate twice has no effect, so it is told of each event once.
    for (const auto& held : m_delegates)
        if (held.lock() == delegate)
            return;
    m_delegates.push_back(delegate);
}

void MPOAuthCenter::removeDelegate(const MPOAuthCenterDelegate* delegate)
{
    checkThread();
    // Entries whose delegate is already gone are swept out on the same pass.
    std::erase_if(m_delegates, [&](const auto& held) {
        auto live = held.lock();
        return !live || live.get() == delegate;
    });
}

void MPOAuthCenter::forEachDelegate(const std::function<void(MPOAuthCenterDelegate&)>& call)
{
    // A copy: listeners may leave or join while they are told.
    auto listeners = m_delegates;
    // The locked pointer keeps a listener alive during its call. One removed during the round is
    // still told if it lives.
    for (const auto& held : listeners)
        if (auto live = held.lock())
            call(*live);
}

void MPOAuthCenter::onAuthorizationDidFinish()
{
    forEachDelegate([this](MPOAuthCenterDelegate& delegate) { delegate.OAuthCenterDidFinishAuthorization(*this); });
}

platform::Value MPOAuthCenter::record() const
{
    return oauth_center::defaults()->dictionaryForKey(userDefaultsKey());
}

// An entry that is missing or not a string reads as no value.
std::optional<std::string> MPOAuthCenter::recordEntry(const std::string& key) const
{
    const platform::Value stored = record();
    const auto* entries = stored.asDictionary();
    if (!entries)
        return std::nullopt;
    auto found = entries->find(key);
    if (found == entries->end() || !found->second.isString())
        return std::nullopt;
    return found->second.stringValue();
}

// Works on a copy of the stored dictionary, or on an empty one if there is none, so entries that
// the change leaves alone are written back as they were.
void MPOAuthCenter::changeRecord(const std::function<void(platform::Value::Dictionary&)>& change)
{
    checkThread();
    platform::Value::Dictionary entries;
    if (const auto* stored = record().asDictionary())
        entries = *stored;
    change(entries);
    auto defaults = oauth_center::defaults();
    defaults->setObject(platform::Value(std::move(entries)), userDefaultsKey());
    (void)defaults->synchronize();
}

// No value removes the entry, while an empty string is stored as such.
void MPOAuthCenter::setRecordEntry(const std::string& key, const std::optional<std::string>& value)
{
    changeRecord([&](platform::Value::Dictionary& entries) {
        if (value)
            entries[key] = platform::Value(*value);
        else
            entries.erase(key);
    });
}

// An address missing or empty in the record is looked up at the top level of the defaults and, if
// not empty, passed to setEmailAddress().
std::optional<std::string> MPOAuthCenter::emailAddress()
{
    if (auto address = recordEntry("emailAddress"); address && !address->empty())
        return address;
    auto topLevel = oauth_center::defaults()->stringForKey("emailAddress");
    if (topLevel && !topLevel->empty())
        setEmailAddress(topLevel);
    return topLevel;
}

// Erases the account's entries in a single change, so the record is written once; its other
// entries stay. The secrets lie outside the record and need the separate call.
void MPOAuthCenter::discardAuthorization()
{
    changeRecord([](platform::Value::Dictionary& entries) {
        for (const char* key : { "emailAddress", "firstName", "lastName", "userId", "requestToken", "accessToken", "refreshToken" })
            entries.erase(key);
    });
    MPOAuthSecrets::removeAll(userDefaultsKey());
}

// The version must match the portal's availability in the current locale: 20000 where it is
// available, 10000 elsewhere.
bool MPOAuthCenter::isValidForReconfiguration() const
{
    const bool portal = MPOAuthCenterSettings::isPortalAvailableForCurrentLocale();
    return portal ? version() == 20000 : version() == 10000;
}

std::optional<std::string> MPOAuthCenter::onrampServerURL() const
{
    return oauth_center::defaults()->stringForKey(MPOAuthCenterSettings::kCloudPrintServiceURL);
}
