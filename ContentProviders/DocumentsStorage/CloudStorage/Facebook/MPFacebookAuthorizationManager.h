#pragma once
// Signs the user in to Facebook for the Facebook storage, with read
// permission (the public profile) or publish permission (posting photos):
// first the device's account store is asked for the program's access to the
// Facebook account (a progress dialog while it answers), then the client
// library's web sign-in runs. Success, failure and profile changes go to
// the delegate. It also logs out.
//
// Failures the manager makes, in the client library's core domain:
// kCancelledLoginCode (the user cancelled the sign-in), kDeviceAccessRefusedCode
// (the account store refused with its code 7), kNoPermissionGrantedCode (the
// sign-in ended granting neither the public profile nor publishing, which
// is reported as a failure so that the storage's sign-in ends).
//
// Lives on the main thread (checked in Debug builds); the account store's
// answer comes on another thread and is moved here. Completions hold the
// manager weakly: a manager released meanwhile reports nothing.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/cloud/facebook/FacebookDeviceAccountStore.h"
#include "platform/cloud/facebook/FacebookLoginManager.h"
#include "platform/cloud/facebook/FacebookProfile.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/ui/ViewController.h"

class MPDecoratedProgressViewController;
class MPFacebookAuthorizationManager;

// Every operation is optional.
class IMPFacebookAuthorizationManagerDelegate {
public:
    virtual ~IMPFacebookAuthorizationManagerDelegate() = default;
    // The signed-in user's identifier.
    virtual void facebookAuthorizationManagerDidLoginWithAccessToken(MPFacebookAuthorizationManager& manager, const std::string& userID) { }
    virtual void facebookAuthorizationManagerDidFailLoginWithError(MPFacebookAuthorizationManager& manager, const platform::Error& error) { }
    // The new profile (none when the library has none).
    virtual void facebookAuthorizationManagerDidChangeProfile(MPFacebookAuthorizationManager& manager, const std::shared_ptr<platform::facebook::FacebookProfile>& profile) { }
};

class MPFacebookAuthorizationManager : public std::enable_shared_from_this<MPFacebookAuthorizationManager> {
public:
    // Codes of the library's core error domain.
    static constexpr std::int64_t kCancelledLoginCode = -999999;
    static constexpr std::int64_t kDeviceAccessRefusedCode = -999998;
    static constexpr std::int64_t kNoPermissionGrantedCode = -999997;

    static constexpr unsigned kReadPermissions = 0;
    static constexpr unsigned kPublishPermissions = 1;

    [[nodiscard]] static std::shared_ptr<MPFacebookAuthorizationManager> create();
    ~MPFacebookAuthorizationManager();

    [[nodiscard]] std::shared_ptr<IMPFacebookAuthorizationManagerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<IMPFacebookAuthorizationManagerDelegate>& delegate) { m_delegate = delegate; }
    [[nodiscard]] unsigned permissionsType() const { return m_permissionsType; }
    void setPermissionsType(unsigned type) { m_permissionsType = type; }

    // Made on first use, its behaviour the device's system account (2).
    [[nodiscard]] const std::shared_ptr<platform::facebook::LoginManager>& loginManager();
    [[nodiscard]] const std::unique_ptr<platform::facebook::DeviceAccountStore>& accountStore() const { return m_accountStore; }
    [[nodiscard]] const platform::ViewControllerRef& presentationController() const { return m_presentationController; }
    [[nodiscard]] const std::shared_ptr<MPDecoratedProgressViewController>& loginProgress() const { return m_loginProgress; }

    // Keeps the controller and runs the device account step.
    void loginFromViewController(const platform::ViewControllerRef& controller);
    void checkUserPermissions();
    void performLogin();
    void onLoginFailedWithError(const platform::Error& error);
    // The library's current access token; none when nobody is signed in.
    [[nodiscard]] std::shared_ptr<const platform::facebook::AccessToken> accessToken() const;
    // With a current token: the login manager logs out and the profile's
    // updates on token change stop. Nothing otherwise.
    void logout();

private:
    MPFacebookAuthorizationManager() = default;
    void startObservingProfile();

    platform::ThreadAffinity m_threadAffinity;
    std::weak_ptr<IMPFacebookAuthorizationManagerDelegate> m_delegate;
    unsigned m_permissionsType { kReadPermissions };
    std::shared_ptr<platform::facebook::LoginManager> m_loginManager;
    std::unique_ptr<platform::facebook::DeviceAccountStore> m_accountStore;
    platform::ViewControllerRef m_presentationController;
    std::shared_ptr<MPDecoratedProgressViewController> m_loginProgress;
    platform::NotificationCenter::ObserverToken m_profileObservation;
};
