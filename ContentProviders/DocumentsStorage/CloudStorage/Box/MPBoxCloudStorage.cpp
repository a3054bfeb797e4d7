/*
 * Connects the cloud storage base's queues of downloads, updates, searches and uploads to the Box
 * client. Each operation builds a client request through startTableRequest(), which files it under
 * its role, performs it and hands the answer back only while the storage lives. Answers then fill
 * the item, tell it the outcome and move the queue on. The session belongs to the shared default
 * client and the user's name to the user defaults, so both are common to the storages of this
 * class rather than kept in one object. Signing out therefore clears both before the base is told.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxCloudStorage.h"

#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxCloudStorageFile.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxCloudStorageFolder.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxLoginViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxUploadName.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccount.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageRegion.h"
#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "platform/cloud/box/BoxErrors.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/URLError.h"

PLATFORM_DEFINE_CLASS(MPBoxCloudStorage);

namespace box_storage_detail {

// The start-up registration, queued when the library loads.
[[maybe_unused]] const bool kStartupQueued = [] {
    // Queued rather than called here: the construction order of static objects in different
    // translation units is unspecified, and the registration needs the class object and the
    // registry.
    platform::RunLoop::main()->perform([] { MPBoxCloudStorage::registerAtStartup(); });
    return true;
}();

} // namespace box_storage_detail

// ---- The class

MPBoxCloudStorage::MPBoxCloudStorage()
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    if (!defaults->boolForKey(kSkipLogoutOnInitKey)) {
        // Tokens an earlier installation left behind are not reused.
        client()->logOut();
        // Written after the log-out, so later constructions skip it; without the flag every new
        // storage would end the current session.
        defaults->setBool(true, kSkipLogoutOnInitKey);
        (void)defaults->synchronize();
    }
    platform::box::ContentClient::setAppToAppAuthenticationEnabled(false);
    client()->setCredentialPersistenceEnabled(true);
}

MPBoxCloudStorage::~MPBoxCloudStorage()
{
    if (auto made = platform::box::ContentClient::existingDefaultClient())
        if (made->loginPresenter().get() == this)
            made->setLoginPresenter({});
}

void MPBoxCloudStorage::registerAtStartup()
{
    MPAccountProvidersRegistry::registerAccountProviderClass(staticClass(), kClassIdentifier);
}

std::shared_ptr<platform::box::ContentClient> MPBoxCloudStorage::client() { return platform::box::ContentClient::defaultClient(); }

// Needs a storage already owned by a shared_ptr, so it cannot be called from the constructor.
std::shared_ptr<MPBoxCloudStorage> MPBoxCloudStorage::selfRef()
{
    return std::static_pointer_cast<MPBoxCloudStorage>(shared_from_this());
}

// ---- Identity

std::optional<std::string> MPBoxCloudStorage::storageReadableName() const { return platform::localized("cBox"); }

// Gives an empty string when the sign-in address has no host.
std::string MPBoxCloudStorage::hostReachabilityName() const
{
    return client()->authorizeURL().host().value_or(std::string());
}

// Decides from its arguments alone, whatever the device is set to: "zh-Hans" with "CN" gives
// false, "en" with "CN" gives true.
bool MPBoxCloudStorage::isSupportedFor(const std::string& firstPreferredLanguage, const std::string& localeCountry)
{
    return !cloud_storage_region::isChineseInMainlandChina(firstPreferredLanguage, localeCountry);
}

bool MPBoxCloudStorage::isSupported() const
{
    return !cloud_storage_region::userIsChineseInMainlandChina();
}

MPStorageItemRef MPBoxCloudStorage::rootItem()
{
    // Made on first use because the folder takes a shared reference to this storage, which does
    // not exist yet during construction. Later calls return the same folder.
    if (!m_rootItem)
        m_rootItem = std::make_shared<MPBoxCloudStorageFolder>(selfRef(), platform::URL::fileURLWithPath("/", true), nullptr);
    return m_rootItem;
}

// ---- Account

std::optional<std::string> MPBoxCloudStorage::userName()
{
    return platform::UserDefaults::standardUserDefaults()->stringForKey(kUserNameKey);
}

void MPBoxCloudStorage::setUserNameInDefaults(const std::optional<std::string>& name)
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // No name removes the key instead of storing an empty string, so userName() then reports no
    // user.
    if (name)
        defaults->setObject(platform::Value(*name), kUserNameKey);
    else
        defaults->removeObjectForKey(kUserNameKey);
    (void)defaults->synchronize();
}

bool MPBoxCloudStorage::isConfigured() const
{
    // Asks for the refresh token and not the access token, so a session whose access token has run
    // out still counts as configured.
    auto token = client()->refreshToken();
    return token && !token->empty();
}

void MPBoxCloudStorage::invalidateConfiguration()
{
    // The base comes last: by then the client is logged out and the name removed, so an account
    // record built from there no longer carries the old user.
    client()->logOut();
    setUserNameInDefaults(std::nullopt);
    MPCloudStorage::invalidateConfiguration();
}

std::shared_ptr<MPMutableAccount> MPBoxCloudStorage::newAccountImpl()
{
    auto record = MPCloudStorage::newAccountImpl();
    // The user's name tells accounts apart, while the display name is the service's localized
    // name. The identifier is empty unless setUserNameInDefaults() ran before.
    record->setAccountIdentifier(userName());
    record->setDisplayName(storageReadableName());
    return record;
}

// ---- Sign-in

void MPBoxCloudStorage::onConfigureWithIssuer(const std::shared_ptr<MPModalOperationIssuer>&)
{
    // A strong reference, unlike the weak one of the table requests: the storage has to live until
    // the sign-in reports its outcome.
    auto self = selfRef();
    // Set before the sign-in starts, since the client shows its login screen through this
    // presenter.
    client()->setLoginPresenter(std::weak_ptr<platform::box::LoginPresenter>(self));
    client()->authenticateInApp(
        [](std::shared_ptr<platform::cloud::OAuth2Client> oauth, platform::box::AuthorizationViewController::Outcome outcome) {
            return std::make_shared<MPBoxLoginViewController>(std::move(oauth), std::move(outcome));
        },
        [self](std::optional<platform::box::User> user, std::optional<platform::Error> error) {
            self->m_threadAffinity.check();
            // Leaving the login screen is no failure, so no alert is shown and the configuration
            // is cancelled at once.
            if (error && error->is(platform::box::kErrorDomain, platform::box::kErrorUserCancelledSignIn)) {
                self->onConfigurationCancel();
                return;
            }
            // A missing user counts as a failure even without an error, as the success path reads
            // the user's name. The tag given to the alert is what later lets
            // handleAlertWasDismissedWithTag() finish the cancel.
            if (error || !user) {
                self->setupAlertWithTitle(platform::localized("cCouldNotLoginToBox"), std::string(), kNoConnectionAlertTag);
                self->onAuthenticationFailure();
                self->cancelConfigurationFromSelf();
                return;
            }
            MPDocumentsStorageAnalytics::sendEvent("Success create account", self->GANLabelName());
            // Stored before onConfigurationSuccess(), because newAccountImpl() takes the account
            // identifier from this default.
            setUserNameInDefaults(user->name);
            self->onConfigurationSuccess();
            self->postSuccessAuthNotification();
            // An upload that was waiting for the sign-in resumes here; the two cancelling paths
            // drop the waiting uploads instead.
            if (self->currentlyUploadedItem())
                self->startDocumentUpload();
        });
}

void MPBoxCloudStorage::presentConnectController(const std::shared_ptr<platform::box::AuthorizationViewController>& screen, bool,
    std::function<void()> completion)
{
    presentLoginController(screen, std::move(completion));
}

void MPBoxCloudStorage::cancelConfigurationFromSelf()
{
    // The screen stays up under the alert; its dismissal cancels the
    // configuration for good (handleAlertWasDismissedWithTag).
    if (const auto& issuer = configureIssuer())
        issuer->modalOperationDidCancel();
    // Clears any partial session now, without waiting for the alert to be dismissed.
    invalidateConfiguration();
    if (currentlyUploadedItem())
        cancelDocumentItemsUploading();
}

void MPBoxCloudStorage::onConfigurationCancel()
{
    // After a failed sign-in this runs once the alert is dismissed, when the session is already
    // cleared and the uploads already cancelled. The steps must therefore bear being repeated.
    MPCloudStorage::onConfigurationCancel();
    invalidateConfiguration();
    if (currentlyUploadedItem())
        cancelDocumentItemsUploading();
}

void MPBoxCloudStorage::handleAlertWasDismissedWithTag(int tag)
{
    MPCloudStorage::handleAlertWasDismissedWithTag(tag);
    // Alerts with other tags are left to the base alone and do not touch the configuration.
    if (tag == kNoConnectionAlertTag)
        onConfigurationCancel();
}

// ---- Errors

bool MPBoxCloudStorage::isExpirationError(const platform::Error& error)
{
    // Both the error shown to an item and the automatic sign-out depend on this list: a code added
    // here is reported as revoked access and, when a listing or download fails with it, also logs
    // the user out.
    switch (error.code()) {
    case platform::box::kErrorAccessTokenExpired:
    case platform::box::kErrorRefreshTokenRefused:
    case platform::box::kErrorNotSignedIn:
    case 401:
    case 40001:
        return true;
    default:
        return false;
    }
}

// Recognises a cancelled network request, not the user's cancel of the sign-in, which has its own
// code in the Box domain.
bool MPBoxCloudStorage::isCancelError(const platform::Error& error)
{
    return error.is(platform::kURLErrorDomain, platform::kURLErrorCancelled);
}

platform::Error MPBoxCloudStorage::errorWithBoxError(const platform::Error& error) const
{
    if (isExpirationError(error))
        return *revokedAccessErrorFromError(error);
    // Rebuilt from domain and code only, so any further details of the original error do not reach
    // the item.
    if (error.is(platform::kURLErrorDomain, platform::kURLErrorRequestBodyStreamExhausted))
        return platform::Error(error.domain(), error.code());
    return error;
}

// Takes the client's own error. One already mapped by errorWithBoxError() may no longer carry a
// code that isExpirationError() knows.
void MPBoxCloudStorage::invalidateConfigurationIfErrorIsExpired(const platform::Error& error)
{
    if (isExpirationError(error))
        invalidateConfiguration();
}

// ---- The request table

platform::box::RequestRef MPBoxCloudStorage::currentRequest(const std::string& key) const
{
    auto found = m_currentRequests.find(key);
    return found == m_currentRequests.end() ? nullptr : found->second;
}

void MPBoxCloudStorage::startRequest(const std::string& key, const platform::box::RequestRef& request)
{
    // Filed before it is performed, so an answer that arrives during perform() still finds its
    // entry. A replaced request is not cancelled; it runs on and its answer is judged by
    // startTableRequest().
    m_currentRequests[key] = request;
    request->perform();
}

// Compares by address, so a newer request under the same key does not match. A null request never
// matches, even when the key is absent.
bool MPBoxCloudStorage::holdsRequest(const std::string& key, const platform::box::Request* request) const
{
    auto found = m_currentRequests.find(key);
    return request && found != m_currentRequests.end() && found->second.get() == request;
}

void MPBoxCloudStorage::forgetRequest(const std::string& key, const platform::box::Request* request)
{
    // The check keeps a late answer from removing the entry of the request that replaced it.
    if (holdsRequest(key, request))
        m_currentRequests.erase(key);
}

void MPBoxCloudStorage::cancelRequest(const std::string& key)
{
    auto found = m_currentRequests.find(key);
    if (found == m_currentRequests.end())
        return;
    // Moved out and erased before the cancel, so an answer delivered from within cancel() no
    // longer finds its entry and counts as stale. The local reference keeps the request alive
    // until the call returns.
    auto request = std::move(found->second);
    m_currentRequests.erase(found);
    request->cancel();
}

template <typename Make, typename Answer>
void MPBoxCloudStorage::startTableRequest(const char* key, StaleAnswer stale, Make make, Answer answer)
{
    // The completion has to know its own request, which exists only after `make` returns, so it
    // reads it from this cell, filled before the request is performed. The cell holds a weak
    // reference because a strong one would let request and completion keep each other alive.
    auto cell = std::make_shared<std::weak_ptr<platform::box::Request>>();
    std::weak_ptr<MPBoxCloudStorage> weak = selfRef();
    auto request = make([weak, key, stale, cell, answer = std::move(answer)](auto... results) {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_threadAffinity.check();
        // Used only for comparing addresses, never dereferenced. It is null if the request is
        // already gone, which holdsRequest() treats as stale.
        const auto* mine = cell->lock().get();
        if (stale == StaleAnswer::Dropped && !self->holdsRequest(key, mine))
            return;
        // Forgotten before the answer runs, so an answer that starts another request of its role,
        // as an upload's name lookup does, finds the place free.
        self->forgetRequest(key, mine);
        answer(*self, std::move(results)...);
    });
    *cell = request;
    startRequest(key, request);
}

// ---- Listings and downloads

void MPBoxCloudStorage::finishDownload(MPCloudStorageDelegate& item, const std::optional<platform::Error>& error)
{
    // Three outcomes: success, failure, and a cancel that reports nothing. Callers fill the item
    // first, so it hears of success with its contents in place.
    if (!error) {
        item.cloudStorageDidFinishLoadingOfContents(*this);
    } else if (!isCancelError(*error)) {
        auto mapped = errorWithBoxError(*error);
        // Given the unmapped error; an expired session is signed out before the item hears of the
        // failure.
        invalidateConfigurationIfErrorIsExpired(*error);
        item.cloudStorageDidFailLoadingOfContentsWithError(*this, mapped);
    }
    // Popped on every outcome, or the queue would stay stuck behind this item. The pop comes first
    // so that the next download is not this one again.
    popCurrentlyDownloadedItem();
    downloadNextItemIfNeeded();
}

void MPBoxCloudStorage::downloadMetadataForItem(const std::shared_ptr<MPCloudStorageFolder>& folder)
{
    m_threadAffinity.check();
    auto boxFolder = std::dynamic_pointer_cast<MPBoxCloudStorageFolder>(folder);
    if (!boxFolder)
        return;
    // A folder without an identifier is listed as the account's root.
    const std::string folderId = boxFolder->identifier().value_or(MPBoxCloudStorageFolder::kRootFolderId);
    // The maker may capture by reference because it is called at once; the answer runs later and
    // so holds the folder itself, keeping it alive until then.
    startTableRequest(
        kDownloadingFolderRequestKey, StaleAnswer::Dropped,
        [&](auto completion) { return client()->folderItemsRequest(folderId, true, std::move(completion)); },
        [boxFolder](MPBoxCloudStorage& self, std::optional<std::vector<platform::box::Item>> items, std::optional<platform::Error> error) {
            if (!error)
                boxFolder->fillContainerWithItems(items);
            self.finishDownload(*boxFolder, error);
        });
}

void MPBoxCloudStorage::downloadFile(const std::shared_ptr<MPCloudStorageFile>& file, const std::string& path)
{
    m_threadAffinity.check();
    auto boxFile = std::dynamic_pointer_cast<MPBoxCloudStorageFile>(file);
    if (!boxFile || !boxFile->identifier())
        return;
    startTableRequest(
        kDownloadingFileRequestKey, StaleAnswer::Dropped,
        [&](auto completion) { return client()->fileDownloadRequest(*boxFile->identifier(), path, std::move(completion)); },
        [boxFile, path](MPBoxCloudStorage& self, std::optional<platform::Error> error) {
            // The path is recorded only on success, so a failed download leaves the file's earlier
            // path as it was.
            if (!error)
                boxFile->setDownloadedFilePath(path);
            self.finishDownload(*boxFile, error);
        });
}

void MPBoxCloudStorage::cancelItemDownloading(const std::shared_ptr<MPCloudStorageItem>& item)
{
    m_threadAffinity.check();
    // Only the current item has a running request; items still waiting are left to the base. The
    // cancel comes before the base call, as a next download started there could sit under the same
    // key and be cancelled by mistake.
    if (item && item == currentlyDownloadedItem())
        cancelRequest(std::dynamic_pointer_cast<MPCloudStorageFile>(item) ? kDownloadingFileRequestKey : kDownloadingFolderRequestKey);
    MPCloudStorage::cancelItemDownloading(item);
}

// ---- Metadata

void MPBoxCloudStorage::updateMetadataForFile(const std::shared_ptr<MPCloudStorageItem>& file)
{
    m_threadAffinity.check();
    auto boxFile = std::dynamic_pointer_cast<MPBoxCloudStorageFile>(file);
    // Without an identifier there is nothing to ask the service, so the update ends at once and
    // the queue moves on.
    if (!boxFile || !boxFile->identifier()) {
        onUpdatingOperationFinish();
        return;
    }
    startTableRequest(
        kUpdatingRequestKey, StaleAnswer::Dropped,
        [&](auto completion) { return client()->fileInfoRequest(*boxFile->identifier(), std::move(completion)); },
        [boxFile](MPBoxCloudStorage& self, std::optional<platform::box::Item> fresh, std::optional<platform::Error> error) {
            if (!error && fresh) {
                // Any difference counts, not only a later date: a file known as changed at 10:00
                // and now reported as 09:00 is downloaded again.
                if (fresh->modifiedAt != boxFile->modificationDate()) {
                    // The fresh metadata goes in before the download is queued, so the next update
                    // compares with the new date.
                    boxFile->setBoxFile(*fresh);
                    self.downloadItem(boxFile);
                } else {
                    boxFile->cloudStorageDidFinishUpdatingItem(self, *boxFile);
                }
            } else if (error && !isCancelError(*error)) {
                boxFile->cloudStorageDidFailLoadingOfContentsWithError(self, self.errorWithBoxError(*error));
            }
            // Reached on every outcome, including a cancel that told the item nothing, so the
            // following updates are not held up.
            self.onUpdatingOperationFinish();
        });
}

void MPBoxCloudStorage::onUpdatingOperationFinish()
{
    // Popped first, otherwise the same item would be picked again.
    popCurrentlyUpdatingItem();
    updateMetadataForNextItemIfNeeded();
}

// ---- Search

void MPBoxCloudStorage::onSearchChildrenOfFolder(const std::shared_ptr<MPStorageItemsContainer>& folder, const std::string& text)
{
    m_threadAffinity.check();
    auto boxFolder = std::dynamic_pointer_cast<MPBoxCloudStorageFolder>(folder);
    if (!boxFolder)
        return;
    const std::string folderId = boxFolder->identifier().value_or(MPBoxCloudStorageFolder::kRootFolderId);
    // A search replaced by a newer one still fills its own folder.
    startTableRequest(
        kSearchingRequestKey, StaleAnswer::Answered,
        [&](auto completion) { return client()->searchRequest(text, 0, kSearchLength, { folderId }, std::move(completion)); },
        [boxFolder](MPBoxCloudStorage& self, std::optional<std::vector<platform::box::Item>> items, std::optional<platform::Error> error) {
            // Needed because this role also answers stale requests: a cancelled search gets this
            // far and must leave the folder alone.
            if (error && isCancelError(*error))
                return;
            // A failed search still calls the folder, with no list, so the folder learns that the
            // search is over.
            boxFolder->fillContainerWithSearchedItems(error ? std::nullopt : std::move(items));
            // A newer search of another folder keeps its place.
            if (self.currentlySearchedContainer() == std::static_pointer_cast<MPStorageItemsContainer>(boxFolder))
                self.setCurrentlySearchedContainer(nullptr);
        });
}

void MPBoxCloudStorage::cancelSearchingOfContainer(const std::shared_ptr<MPStorageItemsContainer>& folder)
{
    m_threadAffinity.check();
    // Cancelling for a folder that is no longer the searched one does nothing, which protects the
    // newer search running under the same key.
    if (folder && folder == currentlySearchedContainer())
        cancelRequest(kSearchingRequestKey);
}

// ---- Uploads

void MPBoxCloudStorage::uploadFile(const MPStorageItemRef& item, const std::optional<platform::URL>&)
{
    m_threadAffinity.check();
    auto document = item ? item->document() : nullptr;
    auto localPath = document ? platform::URL::localPathOfFileURL(document->URL().absoluteString()) : std::nullopt;
    // Covers a missing item, an item without a document and a document whose address is not a
    // local file; each fails before a request is made.
    if (!localPath) {
        uploadFileFailedWithError(platform::box::makeError(kIncompatibleNameErrorCode));
        return;
    }
    // Contents and name have different sources: the bytes come from the document's local file, the
    // name on Box from the item's own address.
    uploadFileWithResolvingNameConflict(*localPath, item->URL().lastPathComponent());
}

void MPBoxCloudStorage::uploadFileWithResolvingNameConflict(const std::string& localPath, const std::string& name, int conflicts)
{
    // Only the last path component is checked: "/tmp/a/x.txt" gives "x.txt", and a path without a
    // slash is taken whole.
    const auto slash = localPath.rfind('/');
    const std::string localName = slash == std::string::npos ? localPath : localPath.substr(slash + 1);
    if (!MPBoxUploadName::boxUploadingCompatible(localName)) {
        uploadFileFailedWithError(platform::Error(platform::box::kErrorDomain, kIncompatibleNameErrorCode));
        return;
    }
    startTableRequest(
        kUploadingRequestKey, StaleAnswer::Dropped,
        [&](auto completion) {
            return client()->fileUploadRequest(MPBoxCloudStorageFolder::kRootFolderId, localPath, name, std::move(completion));
        },
        [localPath, name, conflicts](MPBoxCloudStorage& self, std::optional<platform::box::Item>, std::optional<platform::Error> error) {
            if (!error) {
                MPDocumentsStorageAnalytics::sendEvent("Perform drop document to", self.GANLabelName());
                self.popCurrentlyUploadedItem();
                self.uploadNextItemIfNeeded();
                return;
            }
            if (isCancelError(*error))
                return;
            // The first try has `conflicts` 0 and each retry adds one. At 8, 9 < 10 still allows
            // another try; at 9, 10 < 10 fails, so the tenth conflict is reported as the upload's
            // error.
            if (error->is(platform::box::kErrorDomain, platform::box::kErrorNameConflict) && conflicts + 1 < kMostNameConflicts) {
                // Weak, so a pending name lookup does not keep the storage alive by itself.
                std::weak_ptr<MPBoxCloudStorage> weak = self.selfRef();
                self.generateUniqueUploadName(name, [weak, localPath, conflicts](std::optional<std::string> freeName, std::optional<platform::Error> failure) {
                    auto again = weak.lock();
                    if (!again)
                        return;
                    // The count travels with the new name, which is what makes the retries end.
                    if (freeName)
                        again->uploadFileWithResolvingNameConflict(localPath, *freeName, conflicts + 1);
                    else if (failure && !isCancelError(*failure))
                        again->uploadFileFailedWithError(again->errorWithBoxError(*failure));
                });
                return;
            }
            self.uploadFileFailedWithError(self.errorWithBoxError(*error));
        });
}

void MPBoxCloudStorage::generateUniqueUploadName(const std::string& sourceName,
    std::function<void(std::optional<std::string> name, std::optional<platform::Error> error)> completion)
{
    // Runs under the uploading key, so cancelling the upload during the lookup cancels the lookup,
    // and no retry follows.
    startTableRequest(
        kUploadingRequestKey, StaleAnswer::Dropped,
        [&](auto answer) { return client()->folderItemsRequest(MPBoxCloudStorageFolder::kRootFolderId, false, std::move(answer)); },
        [sourceName, completion = std::move(completion)](MPBoxCloudStorage&, std::optional<std::vector<platform::box::Item>> items,
            std::optional<platform::Error> error) {
            if (error || !items) {
                completion(std::nullopt, error);
                return;
            }
            std::vector<std::string> taken;
            taken.reserve(items->size());
            // Items without a name cannot collide and are left out.
            for (const auto& item : *items)
                if (item.name)
                    taken.push_back(*item.name);
            // The name is free only as of this listing. If it is taken before the upload arrives,
            // the service reports another conflict and the lookup runs again.
            completion(MPBoxUploadName::uniqueUploadName(sourceName, taken), std::nullopt);
        });
}

void MPBoxCloudStorage::cancelDocumentItemsUploading()
{
    m_threadAffinity.check();
    // The running request goes first, while the current item still shows that there is one; the
    // base then deals with the queue.
    if (currentlyUploadedItem())
        cancelRequest(kUploadingRequestKey);
    MPCloudStorage::cancelDocumentItemsUploading();
}
