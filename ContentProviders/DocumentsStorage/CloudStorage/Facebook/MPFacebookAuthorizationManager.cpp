/*
 * Runs a Facebook sign-in as a chain of steps: the presenting controller is kept, the device's
 * account store is asked for access unless it already has an account, and then the client library
 * signs in. The controller, the store and the progress dialog live in fields only between those
 * steps. The permissions type is read by both the store request and the library sign-in, so it has
 * to be set before the chain starts. Each ending that finds the manager alive goes to the delegate
 * as a success or a failure, and profile changes reach it separately through a notification.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/Facebook/MPFacebookAuthorizationManager.h"

#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "platform/cloud/CloudServiceSettings.h"
#include "platform/cloud/facebook/FacebookAccessToken.h"
#include "platform/cloud/facebook/FacebookErrors.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLError.h"
#include "ui/MPDecoratedProgressViewController.h"

namespace facebook = platform::facebook;

namespace {

constexpr const char* kAnalyticsAction = "Facebook";

// Uses the library's own core domain, so a delegate can recognise the manager's failures by domain
// and code together, as the storage does for a cancelled sign-in.
platform::Error coreError(std::int64_t code, const char* description)
{
    return platform::Error(facebook::kCoreErrorDomain, code,
        platform::Value::dictionary({ { platform::Error::kLocalizedDescriptionKey, platform::Value(description) } }));
}

} // namespace

// Observing is a second step because weak_from_this() is empty until a shared_ptr owns the object;
// in the constructor the observer would capture a pointer that never locks.
std::shared_ptr<MPFacebookAuthorizationManager> MPFacebookAuthorizationManager::create()
{
    auto manager = std::shared_ptr<MPFacebookAuthorizationManager>(new MPFacebookAuthorizationManager());
    manager->startObservingProfile();
    return manager;
}

void MPFacebookAuthorizationManager::startObservingProfile()
{
    std::weak_ptr<MPFacebookAuthorizationManager> weak = weak_from_this();
    m_profileObservation = platform::NotificationCenter::defaultCenter().addObserver(facebook::kProfileDidChangeNotification, nullptr,
        [weak](const platform::Notification& notification) {
            // The strong reference also keeps the manager alive through the delegate call: the
            // storage drops its own reference to the manager while handling a profile change.
            auto self = weak.lock();
            if (!self)
                return;
            auto profile = notification.userInfo[facebook::kProfileChangeNewKey].as<facebook::FacebookProfile>();
            if (auto delegate = self->delegate())
                delegate->facebookAuthorizationManagerDidChangeProfile(*self, profile);
        });
}

MPFacebookAuthorizationManager::~MPFacebookAuthorizationManager()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_profileObservation);
    // The dialog is still up only when the manager goes away before the account store has
    // answered; the answer will then find no manager, so nothing else would close it.
    if (m_loginProgress)
        m_loginProgress->dismissAnimated(false, {});
}

const std::shared_ptr<facebook::LoginManager>& MPFacebookAuthorizationManager::loginManager()
{
    if (!m_loginManager) {
        m_loginManager = facebook::LoginManager::create();
        m_loginManager->setLoginBehavior(facebook::LoginBehavior::SystemAccount);
    }
    return m_loginManager;
}

void MPFacebookAuthorizationManager::loginFromViewController(const platform::ViewControllerRef& controller)
{
    m_threadAffinity.check();
    // Kept in a field because performLogin may run much later, after the account store's answer.
    m_presentationController = controller;
    checkUserPermissions();
}

void MPFacebookAuthorizationManager::checkUserPermissions()
{
    m_threadAffinity.check();
    m_accountStore = std::make_unique<facebook::DeviceAccountStore>();
    // With an account already on the device there is nothing to ask, so the sign-in starts within
    // this call and no dialog appears.
    if (m_accountStore->accountCount(facebook::kFacebookAccountType) > 0) {
        m_accountStore.reset();
        performLogin();
        return;
    }
    facebook::DeviceAccountAccessOptions options;
    options.applicationID = platform::cloud::CloudServiceSettings::forService(platform::cloud::CloudService::Facebook).clientId;
    // Only the publish request names an audience, since only it lets the program post.
    if (m_permissionsType == kPublishPermissions) {
        options.permissions = { facebook::kPublishActionsPermission, facebook::kEmailPermission };
        options.audience = facebook::kAudienceFriends;
    } else {
        options.permissions = { facebook::kEmailPermission };
    }
    m_loginProgress = std::make_shared<MPDecoratedProgressViewController>();
    m_loginProgress->setAnimating(true);
    m_loginProgress->setBordered(false);
    m_loginProgress->show();
    std::weak_ptr<MPFacebookAuthorizationManager> weak = weak_from_this();
    // The answer may come on another thread. The weak pointer is locked only inside the block run
    // on the main loop, so the fields are touched there and a last reference is never released
    // elsewhere.
    auto main = platform::RunLoop::main();
    m_accountStore->requestAccess(facebook::kFacebookAccountType, std::move(options),
        [weak, main](bool, const std::optional<platform::Error>& error) {
            // Whether access was granted does not matter: the library's
            // sign-in decides.
            main->perform([weak, error] {
                auto self = weak.lock();
                if (!self)
                    return;
                // Two kinds of error end the sign-in here: the refusal code, turned into the
                // manager's own error, and a URL error, passed on unchanged. Any other error
                // leaves `failure` empty and performLogin runs.
                self->m_accountStore.reset();
                std::optional<platform::Error> failure;
                if (error && error->code() == facebook::kAccessDeniedCode)
                    failure = coreError(kDeviceAccessRefusedCode, "Access to the Facebook account was refused.");
                else if (error && error->domain() == platform::kURLErrorDomain)
                    failure = error;
                // The field is emptied before the dialog is dismissed, so the destructor will not
                // dismiss it again. The dialog goes first, ahead of any alert or sign-in screen
                // that the next step shows.
                if (auto progress = std::move(self->m_loginProgress)) {
                    self->m_loginProgress.reset();
                    progress->dismiss();
                }
                if (failure)
                    self->onLoginFailedWithError(*failure);
                else
                    self->performLogin();
            });
        });
}

void MPFacebookAuthorizationManager::performLogin()
{
    m_threadAffinity.check();
    // Switched on before the sign-in, so that the token it brings already leads to a profile
    // update; logout switches it off again.
    facebook::FacebookProfile::enableUpdatesOnAccessTokenChange(true);
    std::weak_ptr<MPFacebookAuthorizationManager> weak = weak_from_this();
    // The order of the checks matters: an error first, then a missing or cancelled result, then
    // the permissions. After these, the result can be read and the sign-in counts as a success.
    auto handler = [weak](const std::optional<facebook::LoginManagerLoginResult>& result, const std::optional<platform::Error>& error) {
        auto self = weak.lock();
        if (!self)
            return;
        if (error) {
            self->onLoginFailedWithError(*error);
            return;
        }
        if (!result || result->isCancelled) {
            self->onLoginFailedWithError(coreError(kCancelledLoginCode, "The sign-in was cancelled."));
            return;
        }
        const auto& granted = result->grantedPermissions;
        // Either permission is enough. A publish sign-in that ends with the public profile alone
        // still succeeds here; the storage checks for publishing itself before it uploads.
        if (!granted.count(facebook::kPublicProfilePermission) && !granted.count(facebook::kPublishActionsPermission)) {
            // Nothing usable was granted: a failure, so the sign-in ends.
            self->onLoginFailedWithError(coreError(kNoPermissionGrantedCode, "The sign-in granted none of the permissions asked for."));
            return;
        }
        MPDocumentsStorageAnalytics::sendEvent("Success create account", std::string(kAnalyticsAction));
        // A result without a token is still reported, with an empty user identifier.
        if (auto delegate = self->delegate())
            delegate->facebookAuthorizationManagerDidLoginWithAccessToken(*self, result->token ? result->token->userID() : std::string());
    };
    // Moved out so that the manager does not keep the screen alive during the sign-in, and a later
    // performLogin does not present from an old controller.
    auto presenting = std::move(m_presentationController);
    m_presentationController = nullptr;
    if (m_permissionsType == kPublishPermissions)
        loginManager()->logInWithPublishPermissions({ facebook::kPublishActionsPermission }, presenting, std::move(handler));
    else
        loginManager()->logInWithReadPermissions({ facebook::kPublicProfilePermission }, presenting, std::move(handler));
}

void MPFacebookAuthorizationManager::onLoginFailedWithError(const platform::Error& error)
{
    m_threadAffinity.check();
    // The delegate may release the last outside reference to the manager, as the storage does on
    // failure; this one keeps the object valid until the method returns.
    auto self = shared_from_this();
    if (auto delegate = this->delegate())
        delegate->facebookAuthorizationManagerDidFailLoginWithError(*this, error);
    MPDocumentsStorageAnalytics::sendEvent("Fail to create account", std::string(kAnalyticsAction));
}

std::shared_ptr<const facebook::AccessToken> MPFacebookAuthorizationManager::accessToken() const
{
    // Read from the library each time and not kept here, so a sign-in restored or dropped
    // elsewhere is seen at once.
    return facebook::AccessToken::current();
}

void MPFacebookAuthorizationManager::logout()
{
    m_threadAffinity.check();
    // Leaving early also avoids making a login manager just to log nobody out.
    if (!accessToken())
        return;
    loginManager()->logOut();
    facebook::FacebookProfile::enableUpdatesOnAccessTokenChange(false);
}
