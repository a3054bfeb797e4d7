#pragma once
// The sign-in to the maker's account: the one object through which the
// program asks whether the user is signed in, starts or ends a sign-in,
// signs a request for the account and learns where the cloud print service
// is. Two kinds: the e-mail sign-in (MPOAuth1Center, OAuth 1.0) and the
// account portal (MPOAuth2Center, OAuth 2 bearer tokens).
//
// The account record (e-mail address, names, user id) is a dictionary in
// user defaults under the centre's key; its secrets (tokens) are kept in
// the platform keychain (MPOAuthSecrets), never in user defaults.
//
// Main thread only (checked in Debug), but for defaultCenter() and
// signRequest(), which the cloud print client also calls on the devices
// manager's browsing thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrintKit/PrintService/WebArchive/MPCloudPrintServices.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"
#include "platform/ui/ViewController.h"

class MPOAuthCenter;

inline constexpr const char* kMPOAuthCenterErrorDomain = "kMPOAuthCenterErrorDomain";
enum MPOAuthCenterErrorCode : std::int64_t {
    kMPOAuthNoRequestToken = -999,
    kMPOAuthNoAccessToken = -1000,
    kMPOAuthMalformedRequest = -1001,
    kMPOAuthVerificationRejected = -1002,
    // The portal gave no usable answer in time (a stalled step).
    kMPOAuthTimedOut = -1003,
};

// Every operation optional; listeners are held weakly.
class MPOAuthCenterDelegate {
public:
    virtual ~MPOAuthCenterDelegate() = default;
    virtual void OAuthCenterWantsLoginControllerToDismiss(MPOAuthCenter&) { }
    virtual void OAuthCenterWillInitiateAuthorization(MPOAuthCenter&) { }
    virtual void OAuthCenterRequiredVerificationCode(MPOAuthCenter&) { }
    virtual void OAuthCenterWillContinueAuthorization(MPOAuthCenter&) { }
    virtual void OAuthCenterDidFinishAuthorization(MPOAuthCenter&) { }
    virtual void OAuthCenterDidDiscardAuthorization(MPOAuthCenter&) { }
    virtual void OAuthCenterDidFailWithError(MPOAuthCenter&, const platform::Error&) { }
    virtual void OAuthCenterDidInvalidate(MPOAuthCenter&) { }
};

class MPOAuthCenter : public MPCloudPrintSignInSeam, public std::enable_shared_from_this<MPOAuthCenter> {
public:
    ~MPOAuthCenter() override = default;

    // ---- The process's centre
    // The held default centre, else the one the chooser picks (see
    // setDefaultCenterChooser) and holds until resetDefaultCenter().
    [[nodiscard]] static std::shared_ptr<MPOAuthCenter> defaultCenter();
    // Installs the centre for both this class and the seam the print
    // screens read.
    static void setDefaultCenter(std::shared_ptr<MPOAuthCenter> center);
    // Tells the listeners of the current default centre it is retired,
    // drops it and removes the portal account record ("OAuth2").
    static void resetDefaultCenter();
    // How defaultCenter() picks a centre when none is held (installed by
    // the application at launch).
    static void setDefaultCenterChooser(std::function<std::shared_ptr<MPOAuthCenter>()> chooser);

    // The first "vc" query parameter of a verification link, decoded; none
    // when missing, with a second "=" or a malformed escape.
    [[nodiscard]] static std::optional<std::string> verificationCodeFromURL(const platform::URL& url);
    // -1001 for a code 400 error or a status 400 answer; none otherwise.
    [[nodiscard]] static std::optional<platform::Error> OAuthErrorFromError(const platform::Error& error,
        const std::shared_ptr<platform::URLResponse>& response);

    // ---- Listeners
    void addDelegate(const std::shared_ptr<MPOAuthCenterDelegate>& delegate);
    void removeDelegate(const MPOAuthCenterDelegate* delegate);
    // Calls `call` on every live listener, in the order they were added.
    void forEachDelegate(const std::function<void(MPOAuthCenterDelegate&)>& call);
    void onAuthorizationDidFinish();

    // ---- Account record
    [[nodiscard]] virtual std::uint32_t version() const = 0;
    [[nodiscard]] virtual std::string userDefaultsKey() const = 0;
    // The record's address; else the top-level "emailAddress" default, which
    // is then copied into the record.
    [[nodiscard]] std::optional<std::string> emailAddress();
    void setEmailAddress(const std::optional<std::string>& address) { setRecordEntry("emailAddress", address); }
    [[nodiscard]] std::optional<std::string> userId() const { return recordEntry("userId"); }
    void setUserId(const std::optional<std::string>& id) { setRecordEntry("userId", id); }
    [[nodiscard]] std::optional<std::string> firstName() const { return recordEntry("firstName"); }
    [[nodiscard]] std::optional<std::string> lastName() const { return recordEntry("lastName"); }
    // Forgets the account (record entries and the keychain's secrets);
    // configuration entries stay.
    virtual void discardAuthorization();

    // ---- Sign-in
    [[nodiscard]] bool isAuthorized() const override = 0;
    [[nodiscard]] virtual bool isWebLoginSupported() const = 0;
    [[nodiscard]] virtual bool isVerificationNeeded() const { return false; }
    [[nodiscard]] virtual bool isUnderVerification() const { return false; }
    // The centre is the kind the locale calls for.
    [[nodiscard]] bool isValidForReconfiguration() const;
    virtual void initiateAutomaticAuthorization() { }
    // The e-mail sign-in's steps; a centre that signs in otherwise ignores them.
    virtual void initiateAuthorizationWithEmail(const std::string&) { }
    virtual void continueAuthorizationWithVerificationCode(const std::string&) { }
    virtual void continueAuthorizationWithLastVerificationCode() { }
    // Stops the running step without telling anyone.
    virtual void cancel() { }
    // The portal's web login screen; none for a centre without web login.
    [[nodiscard]] virtual platform::ViewControllerRef loginViewController() { return nullptr; }
    // Adds the account's "Authorization" header.
    virtual void signRequest(platform::URLRequest& request) = 0;
    // The cloud print service's root.
    [[nodiscard]] virtual std::optional<std::string> onrampServerURL() const;

protected:
    MPOAuthCenter() = default;
    void setFirstName(const std::optional<std::string>& name) { setRecordEntry("firstName", name); }
    void setLastName(const std::optional<std::string>& name) { setRecordEntry("lastName", name); }
    [[nodiscard]] platform::Value record() const;
    [[nodiscard]] std::optional<std::string> recordEntry(const std::string& key) const;
    // One read-modify-write of the record, synchronised at once.
    void changeRecord(const std::function<void(platform::Value::Dictionary&)>& change);
    void setRecordEntry(const std::string& key, const std::optional<std::string>& value);
    void checkThread() const { m_thread.check(); }

private:
    platform::ThreadAffinity m_thread;
    std::vector<std::weak_ptr<MPOAuthCenterDelegate>> m_delegates;
};

// The sign-in's analytics events and screen views. The analytics live
// above this library: the application installs the sink; without one
// nothing is sent.
namespace MPOAuthAnalytics {
struct Sink {
    std::function<void(const std::string& category, const std::optional<std::string>& action,
        const std::optional<std::string>& label)> event;
    std::function<void(const std::string& screen)> screenView;
    // Held back until analytics are switched on (the environment's saveView/saveEvent).
    std::function<void(const std::string& screen)> savedView;
};
void setSink(Sink sink);
void sendEvent(const std::string& category, const std::optional<std::string>& action = std::nullopt,
    const std::optional<std::string>& label = std::nullopt);
void sendScreenView(const std::string& screen);
void saveView(const std::string& screen);
} // namespace MPOAuthAnalytics

namespace MPOAuthCenterSettings {
// Keys of the application's defaults.
inline constexpr const char* kCloudPrintServiceURL = "CloudPrintServiceURL";
inline constexpr const char* kPortalOfferedLocales = "AccountPortalLocales";
// The portal is offered in the current locale.
[[nodiscard]] bool isPortalAvailableForCurrentLocale();
} // namespace MPOAuthCenterSettings
