/*
 * Offers Facebook as an upload target: it signs in through an authorization manager, whose
 * delegate it is, and posts image files one after another as Graph requests. An upload that finds
 * a token without the publish permission starts a second sign-in, and the delegate's success
 * callback then carries on with the same picture. Two flags steer this:
 * m_configurationForUploading chooses the permission a sign-in asks for, and
 * m_publishAskedForUpload keeps one upload from asking twice. The manager is made on demand and
 * dropped after a failure or a profile change, while the token itself belongs to the library and
 * outlives it.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/Facebook/MPFacebookCloudStorage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccount.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageRegion.h"
#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "core/values/NSString+MPMIMETypeStringExtension.h"
#include "platform/cloud/CloudServiceSettings.h"
#include "platform/cloud/facebook/FacebookAccessToken.h"
#include "platform/cloud/facebook/FacebookErrors.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/URLError.h"
#include "core/system/GBSystemVersion.h"

namespace facebook = platform::facebook;

PLATFORM_DEFINE_CLASS(MPFacebookCloudStorage);

namespace facebook_storage_detail {

// The library loads: the class enters the registry at once.
[[maybe_unused]] const bool kRegistered = [] {
    MPFacebookCloudStorage::registerProvider();
    return true;
}();

std::string lowercased(std::string text)
{
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which bytes above 127 would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The part after the last dot of the last path component, in its own case: "/a/Photo.JPG" gives
// "JPG". In "/a.b/photo" the dot (2) lies before the last slash (4), so the result is empty and
// not "b/photo".
std::string pathExtension(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

} // namespace facebook_storage_detail

MPFacebookCloudStorage::MPFacebookCloudStorage() = default;

MPFacebookCloudStorage::~MPFacebookCloudStorage()
{
    if (m_authManager)
        m_authManager->setDelegate(nullptr);
    // The request's handler holds the storage weakly and would do nothing any more, so the
    // transfer is stopped.
    if (m_uploadConnection)
        m_uploadConnection->cancel();
}

void MPFacebookCloudStorage::registerProvider()
{
    MPAccountProvidersRegistry::registerAccountProviderClass(staticClass(), kClassIdentifier);
}

// Needs an owning shared_ptr, so it cannot be used in the constructor or the destructor. Callbacks
// that may lead to the storage's release hold the result in a local until they are done.
std::shared_ptr<MPFacebookCloudStorage> MPFacebookCloudStorage::selfRef()
{
    return std::dynamic_pointer_cast<MPFacebookCloudStorage>(shared_from_this());
}

// A list of refusals, compared without regard to case: "BMP" is refused, while an unknown or empty
// extension passes. canUploadItem therefore checks that the file is an image first.
bool MPFacebookCloudStorage::supportsImageType(const std::string& pathExtension)
{
    const auto extension = facebook_storage_detail::lowercased(pathExtension);
    return extension != "xbm" && extension != "ico" && extension != "bmp" && extension != "cur";
}

int MPFacebookCloudStorage::uploadErrorTypeForError(const platform::Error& error)
{
    // Only errors of the core domain are examined for Graph codes; a network failure, for
    // instance, is always kUploadErrorOther.
    if (error.domain() != facebook::kCoreErrorDomain)
        return kUploadErrorOther;
    const auto code = facebook::graphErrorCode(error);
    if (code == 190)
        return kUploadErrorNoAccess;
    const auto subcode = facebook::graphErrorSubcode(error);
    // Code 100 alone is not enough: with subcode 1366046 it gives kUploadErrorPhotoTooLarge, with
    // a subcode not listed here it falls through to kUploadErrorOther.
    if (code == 100 && (subcode == 1366046 || subcode == 1366055))
        return kUploadErrorPhotoTooLarge;
    return kUploadErrorOther;
}

std::optional<std::string> MPFacebookCloudStorage::storageReadableName() const
{
    return platform::localized("cFacebook");
}

MPStorageItemRef MPFacebookCloudStorage::rootItem()
{
    if (!m_rootItem)
        m_rootItem = std::make_shared<MPCloudStorageFolder>(selfRef(), platform::URL::fileURLWithPath("/", true), nullptr);
    return m_rootItem;
}

std::string MPFacebookCloudStorage::hostReachabilityName() const
{
    return platform::cloud::CloudServiceSettings::forService(platform::cloud::CloudService::Facebook).trackedHost;
}

bool MPFacebookCloudStorage::isSupported() const
{
    return !cloud_storage_region::userIsChineseInMainlandChina();
}

const std::shared_ptr<MPFacebookAuthorizationManager>& MPFacebookCloudStorage::authManager()
{
    // Goes through setAuthManager so that a new manager has its delegate before anyone can start a
    // sign-in with it. After a drop, the next call makes a fresh manager, which starts with read
    // permissions.
    if (!m_authManager)
        setAuthManager(MPFacebookAuthorizationManager::create());
    return m_authManager;
}

void MPFacebookCloudStorage::setAuthManager(std::shared_ptr<MPFacebookAuthorizationManager> manager)
{
    // The old manager is cut off first: a sign-in it still has running may end later, and its
    // answer must not reach a storage that has moved on.
    if (m_authManager)
        m_authManager->setDelegate(nullptr);
    m_authManager = std::move(manager);
    if (m_authManager)
        m_authManager->setDelegate(selfRef());
}

// Gives up only the storage's own reference. A manager that is in the middle of a delegate call
// holds itself until that call returns.
void MPFacebookCloudStorage::dropAuthManager()
{
    setAuthManager(nullptr);
}

// What counts as configured depends on the manager's last permissions type. For a token with only
// the public profile the answer is true in read mode or without a manager, and false once the
// manager was set to publish.
bool MPFacebookCloudStorage::isConfigured() const
{
    auto token = facebook::AccessToken::current();
    if (!token)
        return false;
    // The manager's type decides (a missing manager would be made with type 0).
    const unsigned type = m_authManager ? m_authManager->permissionsType() : MPFacebookAuthorizationManager::kReadPermissions;
    return token->hasGranted(type == MPFacebookAuthorizationManager::kPublishPermissions ? facebook::kPublishActionsPermission
                                                                                          : facebook::kPublicProfilePermission);
}

std::shared_ptr<MPMutableAccount> MPFacebookCloudStorage::newAccountImpl()
{
    auto record = MPCloudStorage::newAccountImpl();
    // The identifier is the profile name that setAccountFullName last stored, not the Facebook
    // user identifier.
    record->setAccountIdentifier(platform::UserDefaults::standardUserDefaults()->stringForKey(kAccountFullNameKey));
    record->setDisplayName(storageReadableName());
    return record;
}

void MPFacebookCloudStorage::invalidateConfiguration()
{
    m_threadAffinity.check();
    // A manager is made here if there is none, which works because logging out acts on the
    // library's current token and not on anything the manager remembers.
    authManager()->logout();
}

// None removes the stored name instead of storing an empty one. A failed write is only logged; the
// caller is not told.
void MPFacebookCloudStorage::setAccountFullName(const std::optional<std::string>& name)
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    if (name)
        (void)defaults->setObject(platform::Value(*name), kAccountFullNameKey);
    else
        defaults->removeObjectForKey(kAccountFullNameKey);
    if (!defaults->synchronize())
        std::fprintf(stderr, "Facebook storage: the user defaults cannot be written\n");
}

// ---- Sign-in

void MPFacebookCloudStorage::configureForUploadingWithIssuer(const std::shared_ptr<MPModalOperationIssuer>& issuer)
{
    m_threadAffinity.check();
    // Set before the base is called, because onConfigureWithIssuer reads it to choose the
    // permission. Every ending of a sign-in clears it, so the next ordinary one asks for reading
    // only.
    m_configurationForUploading = true;
    configureWithIssuer(issuer);
}

void MPFacebookCloudStorage::onConfigureWithIssuer(const std::shared_ptr<MPModalOperationIssuer>& issuer)
{
    m_threadAffinity.check();
    const auto& manager = authManager();
    // Set on each sign-in, since the manager may still carry the type of an earlier one. It has to
    // precede loginFromViewController, which can go on to the library's sign-in within the same
    // call.
    manager->setPermissionsType(m_configurationForUploading ? MPFacebookAuthorizationManager::kPublishPermissions
                                                            : MPFacebookAuthorizationManager::kReadPermissions);
    manager->loginFromViewController(issuer ? issuer->rootViewControllerForModalOperationInterface() : nullptr);
}

void MPFacebookCloudStorage::endOwnConfiguration(bool succeeded)
{
    m_configurationForUploading = false;
    // The base's ending without its screen handling: the sign-in screen
    // was the client library's, which has closed it.
    auto issuer = configureIssuer();
    // Cleared before the base's ending runs, so the base finds no issuer to deal with; the local
    // copy is told of the outcome afterwards.
    setConfigureIssuer(nullptr);
    // The qualified calls bypass this class's own overrides, whose work, clearing the flag and
    // cancelling a waiting upload, is done in this method.
    if (succeeded)
        MPCloudStorage::onConfigurationSuccess();
    else
        MPCloudStorage::onConfigurationCancel();
    if (issuer) {
        if (succeeded)
            issuer->modalOperationDidFinish();
        else
            issuer->modalOperationDidCancel();
    }
    // An upload waiting for this sign-in can no longer go on. After a success the caller decides
    // instead whether to resume or start it.
    if (!succeeded && currentlyUploadedItem())
        cancelDocumentItemsUploading();
}

void MPFacebookCloudStorage::onConfigurationSuccess()
{
    // endOwnConfiguration calls the base directly and does not pass through here, so the flag has
    // to be cleared in both places.
    m_configurationForUploading = false;
    MPCloudStorage::onConfigurationSuccess();
}

void MPFacebookCloudStorage::onConfigurationCancel()
{
    m_configurationForUploading = false;
    MPCloudStorage::onConfigurationCancel();
    if (currentlyUploadedItem())
        cancelDocumentItemsUploading();
}

void MPFacebookCloudStorage::facebookAuthorizationManagerDidLoginWithAccessToken(MPFacebookAuthorizationManager&, const std::string&)
{
    m_threadAffinity.check();
    auto self = selfRef();
    // Worked out before endOwnConfiguration and the notification, since the issuer or an observer
    // told there may change the state of the upload.
    const bool resumeUpload = m_publishAskedForUpload && currentlyUploadedItem() && currentlyUploadedItemInProgress();
    endOwnConfiguration(true);
    postSuccessAuthNotification();
    if (resumeUpload) {
        // The upload that asked for publishing goes on with its picture.
        auto root = rootItem();
        // The item is already marked as in progress, so it goes straight to uploadFile.
        // m_publishAskedForUpload is still set: if the new token lacks publishing as well, the
        // upload fails instead of asking again.
        uploadFile(currentlyUploadedItem(), root ? std::optional<platform::URL>(root->URL()) : std::nullopt);
        return;
    }
    // Here an item is present but no upload asked for this sign-in, so the upload starts from its
    // beginning.
    if (currentlyUploadedItem())
        startDocumentUpload();
}

void MPFacebookCloudStorage::facebookAuthorizationManagerDidChangeProfile(MPFacebookAuthorizationManager&, const std::shared_ptr<facebook::FacebookProfile>& profile)
{
    m_threadAffinity.check();
    auto self = selfRef();
    // Stored before the notification is posted, so an observer that reads the account name gets
    // the new one. Without a profile the stored name is removed.
    setAccountFullName(profile ? std::optional<std::string>(profile->name()) : std::nullopt);
    platform::NotificationCenter::defaultCenter().post(kUserNameDidChangeNotification, std::static_pointer_cast<platform::Object>(self));
    dropAuthManager();
}

void MPFacebookCloudStorage::facebookAuthorizationManagerDidFailLoginWithError(MPFacebookAuthorizationManager& manager, const platform::Error& error)
{
    m_threadAffinity.check();
    auto self = selfRef();
    const bool cancelled = error.is(facebook::kCoreErrorDomain, MPFacebookAuthorizationManager::kCancelledLoginCode);
    // A cancellation is passed over in silence only where the system's version number is 90000 or
    // more; below that it gets an alert like any other failure.
    const bool quiet = cancelled && GBSystemVersion::versionNumber(platform::Device::currentDevice()->systemVersion()) >= 90000;
    if (!quiet) {
        std::string title = platform::localized(manager.permissionsType() == MPFacebookAuthorizationManager::kPublishPermissions
                ? "cCannotUploadToFacebookDot"
                : "cCannotLogInToFacebook");
        std::string message;
        if (error.code() == 306)
            message = platform::localized("cNotAccessToFacebook");
        // Checked last because it replaces both texts: a lost connection is reported as such,
        // whichever permission was being asked for.
        if (error.is(platform::kURLErrorDomain, platform::kURLErrorNetworkConnectionLost)) {
            title = platform::localized("cNoInternetConnection");
            message = platform::localized("cTryAgainAfterYouHaveAn_Message");
        }
        setupAlertWithTitle(title, message, kNoConnectionAlertTag);
    }
    // The configuration is ended while the manager is still in place, and only then is the manager
    // dropped, so the next attempt begins with a new one.
    endOwnConfiguration(false);
    dropAuthManager();
}

// ---- Upload

bool MPFacebookCloudStorage::canUploadItem(const MPStorageItemRef& item) const
{
    if (!MPCloudStorage::canUploadItem(item))
        return false;
    auto document = item->document();
    if (!document)
        return false;
    const auto path = document->URL().path();
    // Both tests must hold: the path has to be of the image type, and its extension must not be
    // among the refused ones. "/a/icon.ICO" fails the second test whatever the first one says.
    return NSString_MPMIMETypeStringExtension::documentTypeFromPathExtension(path) == MPDocumentTypeImage
        && supportsImageType(facebook_storage_detail::pathExtension(path));
}

void MPFacebookCloudStorage::askPublishPermissionForUpload()
{
    // Set before the sign-in starts, because the sign-in may end inside the call below and its
    // callbacks read this flag.
    m_publishAskedForUpload = true;
    authManager()->setPermissionsType(MPFacebookAuthorizationManager::kPublishPermissions);
    configureForUploadingWithIssuer(uploadIssuer());
    // The flag tells "never started" from "already over". A sign-in that failed during the call
    // has cancelled the upload and cleared the flag, so no second alert appears; one that
    // succeeded has resumed the upload, which clears it too.
    if (!configurationStarted() && m_publishAskedForUpload && currentlyUploadedItem()) {
        // No sign-in could start (one already runs): the upload ends here
        // rather than wait for a sign-in that never comes.
        cancelDocumentItemsUploading();
        handleUploadErrorWithType(kUploadErrorOther);
    }
}

void MPFacebookCloudStorage::uploadFile(const MPStorageItemRef& item, const std::optional<platform::URL>&)
{
    m_threadAffinity.check();
    // A missing item, a missing document and an unreadable file all leave `bytes` empty and end in
    // the same failure below.
    auto document = item ? item->document() : nullptr;
    std::optional<platform::Data> bytes;
    if (document)
        if (auto read = platform::FileManager::contentsOfFile(document->URL().path()))
            bytes = std::move(*read);
    auto token = facebook::AccessToken::current();
    const bool reachable = isReachable();
    // Publishing is asked for only when the picture is readable and the service reachable, so the
    // user is not sent through a sign-in for an upload that would fail anyway.
    if (bytes && reachable && token && !token->hasGranted(facebook::kPublishActionsPermission) && !m_publishAskedForUpload) {
        // A sign-in that may only read: publishing is asked for now.
        askPublishPermissionForUpload();
        return;
    }
    // Also the end of a second pass: if publishing was asked for and the token still lacks it, the
    // branch above is skipped and the upload fails here.
    if (!bytes || !reachable || !token || !token->hasGranted(facebook::kPublishActionsPermission)) {
        m_publishAskedForUpload = false;
        cancelDocumentItemsUploading();
        handleUploadErrorWithType(kUploadErrorOther);
        return;
    }
    m_publishAskedForUpload = false;
    facebook::GraphRequest request("me/photos", platform::Value::dictionary({ { "picture", platform::Value(std::move(*bytes)) } }), "POST");
    // The storage keeps the connection; a handler with a strong reference could keep the two alive
    // through each other.
    std::weak_ptr<MPFacebookCloudStorage> weak = selfRef();
    m_uploadConnection = request.start([weak](const std::shared_ptr<facebook::GraphRequestConnection>&, const platform::Value&, const std::optional<platform::Error>& error) {
        auto self = weak.lock();
        if (!self)
            return;
        // Emptied first, so that cancelDocumentItemsUploading on the error path does not cancel a
        // connection that has already finished.
        self->m_uploadConnection.reset();
        if (error) {
            const int type = uploadErrorTypeForError(*error);
            self->cancelDocumentItemsUploading();
            self->handleUploadErrorWithType(type);
            return;
        }
        MPDocumentsStorageAnalytics::sendEvent("Perform drop document to", self->GANLabelName());
        // The finished item has to leave the queue before the next one is looked for, or it would
        // still be the current one.
        self->popCurrentlyUploadedItem();
        self->uploadNextItemIfNeeded();
    });
}

void MPFacebookCloudStorage::handleUploadErrorWithType(int type)
{
    // Stays empty for kUploadErrorOther, so that alert carries only its title.
    std::string message;
    if (type == kUploadErrorPhotoTooLarge)
        message = platform::localized("cThePhotoIsTooLarge");
    else if (type == kUploadErrorNoAccess)
        message = platform::localized("cNotAccessToFacebook");
    setupAlertWithTitle(platform::localized("cCannotUploadToFacebookDot"), message, kUploadFailedAlertTag);
}

void MPFacebookCloudStorage::cancelDocumentItemsUploading()
{
    // Taken out of the field before it is cancelled, so that anything the cancellation calls back
    // into finds no connection to cancel again.
    if (auto connection = std::move(m_uploadConnection)) {
        m_uploadConnection.reset();
        connection->cancel();
    }
    // Lets the next upload ask for the publish permission again.
    m_publishAskedForUpload = false;
    MPCloudStorage::cancelDocumentItemsUploading();
}
