/*
 * Runs one Dropbox account as a document storage on top of the client library's process-wide
 * session. Sign-in goes from onConfigureWithIssuer through the library's screens or a callback URL
 * to sessionDidFinishAuthorization, then to an account information request whose answer stores the
 * user id. From then on the inherited queues hand in an item, a REST request goes out, and its
 * answer reports to the item, takes it off its queue and starts the next. Searches wait in a
 * separate list, matched by path and text, and uploads run through a processor. The session, the
 * stored user id and the account table are shared by all instances.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxCloudStorage.h"

#include <algorithm>
#include <atomic>

#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxCloudStorageFile.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxCloudStorageFolder.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxConnectController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxOpenURLActivityController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccount.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageRegion.h"
#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "app/shell/MPMainViewController.h"
#include "core/system/GBSystemVersion.h"
#include "platform/cloud/CloudServiceSettings.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

PLATFORM_DEFINE_CLASS(MPDropboxCloudStorage);

using platform::dropbox::DropboxAccountInfo;
using platform::dropbox::DropboxMetadata;
using platform::dropbox::DropboxRESTClient;
using platform::dropbox::DropboxSession;

namespace dropbox_storage_detail {

// On the scale of GBSystemVersion::systemVersion(), which shouldShowOpenURLActivity compares with
// it.
constexpr unsigned kSystem9 = 90000;

// Bumped by resetForTesting: a start-up block of an older generation does nothing.
std::atomic<int> g_generation { 0 };

// The accounts by user id. `loaded` tells a table that was never read from one that was read and
// came out empty.
struct AccountInfos {
    bool loaded { false };
    std::map<std::string, DropboxAccountInfo> table;
};

// The store is a function-local static, so it is built at the first call and does not depend on
// the order in which global objects are initialised.
AccountInfos& accountInfoStore()
{
    static AccountInfos store;
    return store;
}

// Requests and the matching of their answers both take the path from here, so the two sides agree.
// An item that owns Dropbox metadata gives its own path, another item the path of its URL, and
// null an empty string.
std::string dropboxPathOf(const MPStorageItem* item)
{
    if (auto owner = dynamic_cast<const MPDropboxMetadataOwner*>(item))
        return owner->dropboxPath();
    return item ? item->URL().path() : std::string();
}

// The start-up registration, queued when the library loads.
[[maybe_unused]] const bool kStartupQueued = [] {
    // The number is taken when the block is queued. If resetForTesting runs before the main loop
    // gets to the block, 0 is compared with 1 and nothing is registered.
    const int generation = g_generation.load();
    platform::RunLoop::main()->perform([generation] {
        if (generation == g_generation.load())
            MPDropboxCloudStorage::registerAtStartup();
    });
    return true;
}();

} // namespace dropbox_storage_detail

// ---- The class

MPDropboxCloudStorage::MPDropboxCloudStorage()
{
    // The session is created and shared here, but this storage is not yet made its delegate:
    // shared_from_this() cannot be used inside a constructor, so session() does that later.
    const auto settings = platform::cloud::CloudServiceSettings::forService(platform::cloud::CloudService::Dropbox);
    auto session = DropboxSession::create(settings.clientId, settings.clientSecret, platform::dropbox::kDropboxRootDropbox);
    DropboxSession::setSharedSession(session);
    // A link left from an earlier installation or a failed sign-in.
    if (!userId() && session->isLinked())
        session->unlinkAll();
}

// Drops the delayed block that restClientLoadedAccountInfo queues under `this`.
MPDropboxCloudStorage::~MPDropboxCloudStorage()
{
    platform::RunLoop::main()->cancelPerforms(this);
    // The presenter is cleared only if it is still this object; one set by another storage stays.
    // The cast is needed because, with several base classes, the presenter part may sit at another
    // address than `this`.
    if (auto session = DropboxSession::sharedSession(); session && session->presenter().get() == static_cast<platform::dropbox::DropboxConnectPresenter*>(this))
        session->setPresenter(nullptr);
}

// With a client id of "abc" the scheme becomes "db-abc". The callback holds no storage: it looks
// the provider up when a URL arrives, and a URL that comes while none is registered is dropped.
void MPDropboxCloudStorage::registerAtStartup()
{
    MPAccountProvidersRegistry::registerAccountProviderClass(staticClass(), kClassIdentifier);
    std::string scheme("db-");
    scheme.append(platform::cloud::CloudServiceSettings::forService(platform::cloud::CloudService::Dropbox).clientId);
    MPMainViewController::registerCloudCallbackScheme(scheme, [](const platform::URL& url) {
        if (auto provider = MPAccountProvidersRegistry::registeredAccountProviderWithIdentifier(kClassIdentifier))
            (void)provider->handleURL(url);
    });
}

// Raising the generation also disarms a start-up registration that is still queued. Clearing
// `loaded` makes the next accountInfos() read the user defaults again.
void MPDropboxCloudStorage::resetForTesting()
{
    ++dropbox_storage_detail::g_generation;
    auto& store = dropbox_storage_detail::accountInfoStore();
    store.loaded = false;
    store.table.clear();
    DropboxSession::setSharedSession(nullptr);
}

std::map<std::string, DropboxAccountInfo>& MPDropboxCloudStorage::accountInfos()
{
    auto& store = dropbox_storage_detail::accountInfoStore();
    if (!store.loaded) {
        store.loaded = true;
        // The saved list is fetched before the loop because each updateAccountInfo below writes
        // the table back under the same key: with three readable entries the defaults hold one,
        // then two, then three. Of two entries with the same user id the later one wins.
        const platform::Value saved = platform::UserDefaults::standardUserDefaults()->arrayForKey(kSavedAccountInfosKey);
        for (std::size_t index = 0; index < saved.count(); ++index) {
            // An entry that cannot be read is dropped (and so not saved again).
            if (auto info = DropboxAccountInfo::fromValue(saved.at(index)))
                updateAccountInfo(*info, info->userId);
        }
        // When no entry was readable, the loop has saved nothing; this call then still replaces
        // the stored list with an empty one.
        saveAccountInfos();
    }
    return store.table;
}

// Hands out a copy, so a caller's changes do not reach the table; those go through
// updateAccountInfo.
std::optional<DropboxAccountInfo> MPDropboxCloudStorage::accountInfoForUserId(const std::string& userId)
{
    const auto& table = accountInfos();
    if (auto found = table.find(userId); found != table.end())
        return found->second;
    return std::nullopt;
}

void MPDropboxCloudStorage::updateAccountInfo(const std::optional<DropboxAccountInfo>& info, const std::optional<std::string>& userId)
{
    if (!userId)
        return;
    // Works on the store directly and does not load it, which lets accountInfos() call this while
    // loading. Other callers must have called accountInfos() first: the save below writes the
    // whole table, and an unloaded one would replace the saved accounts with just this entry.
    auto& table = dropbox_storage_detail::accountInfoStore().table;
    if (info)
        table[*userId] = *info;
    else
        table.erase(*userId);
    saveAccountInfos();
}

// Reads the list as it stands in the user defaults, past the table in memory.
platform::Value MPDropboxCloudStorage::savedAccountInfos()
{
    return platform::UserDefaults::standardUserDefaults()->arrayForKey(kSavedAccountInfosKey);
}

void MPDropboxCloudStorage::saveAccountInfos()
{
    // The list is rebuilt from the whole table, in the order of the user ids, so an erased user
    // disappears from the defaults as well.
    platform::Value list = platform::Value::array();
    for (const auto& [user, info] : dropbox_storage_detail::accountInfoStore().table)
        list.append(info.dictionaryRepresentation());
    auto defaults = platform::UserDefaults::standardUserDefaults();
    (void)defaults->setObject(list, kSavedAccountInfosKey);
    (void)defaults->synchronize();
}

bool MPDropboxCloudStorage::isEqualsPathOfItem(const MPStorageItem* item, const std::string& path)
{
    // The null test matters for an empty path: dropboxPathOf gives an empty string for null, which
    // would otherwise count as a match when a queue has no current item.
    return item && dropbox_storage_detail::dropboxPathOf(item) == path;
}

bool MPDropboxCloudStorage::isChinaMainland(const std::vector<std::string>& preferredLanguages, const std::string& regionCode)
{
    // Only the first preferred language counts: a Chinese entry in second place does not make this
    // true, and neither does an empty list.
    return !preferredLanguages.empty() && cloud_storage_region::isChineseInMainlandChina(preferredLanguages.front(), regionCode);
}

// ---- Identity

std::optional<std::string> MPDropboxCloudStorage::storageReadableName() const
{
    return platform::localized("cDropbox");
}

std::string MPDropboxCloudStorage::hostReachabilityName() const
{
    return platform::cloud::CloudServiceSettings::forService(platform::cloud::CloudService::Dropbox).trackedHost;
}

bool MPDropboxCloudStorage::isSupported() const
{
    return !cloud_storage_region::userIsChineseInMainlandChina();
}

MPStorageItemRef MPDropboxCloudStorage::rootItem()
{
    // Made at the first call and then kept, so callers share one root folder. It cannot be made in
    // the constructor, where selfRef() is not yet usable.
    if (!m_rootItem)
        m_rootItem = std::make_shared<MPDropboxCloudStorageFolder>(selfRef());
    return m_rootItem;
}

// Needs the storage to be owned by a shared_ptr already; otherwise shared_from_this() throws.
std::shared_ptr<MPDropboxCloudStorage> MPDropboxCloudStorage::selfRef()
{
    return std::static_pointer_cast<MPDropboxCloudStorage>(shared_from_this());
}

std::shared_ptr<DropboxSession> MPDropboxCloudStorage::session()
{
    auto session = DropboxSession::sharedSession();
    // A session without a delegate is taken over by the storage that asks first, as delegate and
    // presenter together; one that has a delegate is left alone. The result is null after
    // resetForTesting has dropped the shared session.
    if (session && !session->delegate()) {
        auto self = selfRef();
        session->setDelegate(self);
        session->setPresenter(self);
    }
    return session;
}

// ---- Sign-in and account

std::optional<std::string> MPDropboxCloudStorage::userId() const
{
    return platform::UserDefaults::standardUserDefaults()->stringForKey(kSharedAccountUserIdKey);
}

bool MPDropboxCloudStorage::isConfigured() const
{
    // Asks the shared session directly, so that a mere question does not make this storage its
    // delegate. Both halves are needed: after authorization the session can be linked while the
    // account information is still on its way, and until the user id is stored the account does
    // not count as configured.
    auto session = DropboxSession::sharedSession();
    return session && session->isLinked() && userId().has_value();
}

bool MPDropboxCloudStorage::shouldShowOpenURLActivity() const
{
    return GBSystemVersion::systemVersion() >= dropbox_storage_detail::kSystem9;
}

void MPDropboxCloudStorage::onConfigureWithIssuer(const std::shared_ptr<MPModalOperationIssuer>& issuer)
{
    m_threadAffinity.check();
    // Touches are blocked from here on. They come back when the login screen is up, when the
    // sign-in is cancelled or fails, or after the account information has arrived.
    disableWindowUserInteraction();
    auto connect = [](const std::shared_ptr<DropboxSession>& session) -> platform::ViewControllerRef {
        return std::make_shared<MPDropboxConnectController>(session);
    };
    // Stays empty below system 9, and the session then gets no activity screen to show.
    DropboxSession::ScreenFactory activity;
    if (shouldShowOpenURLActivity()) {
        activity = [](const std::shared_ptr<DropboxSession>& session) -> platform::ViewControllerRef {
            return std::make_shared<MPDropboxOpenURLActivityController>(session);
        };
    }
    session()->linkFromController(issuer ? issuer->rootViewControllerForModalOperationInterface() : nullptr, connect, activity);
}

void MPDropboxCloudStorage::sessionWillStartAuthorizationByOpenURL(DropboxSession&, const std::string&)
{
    // Remembers that the sign-in has left for another application. If it fails while this is set,
    // onAuthenticationFailure shows an alert; handleURL clears it when the answer has come back.
    setWaitingForMoveToBackground(true);
}

void MPDropboxCloudStorage::presentConnectController(const platform::ViewControllerRef& controller, bool, std::function<void()> completion)
{
    // The weak reference keeps the completion from prolonging the storage's life. The library's
    // own completion runs even if the storage is gone by then.
    std::weak_ptr<MPDropboxCloudStorage> weak = selfRef();
    presentLoginController(controller, [weak, completion = std::move(completion)] {
        if (auto self = weak.lock())
            self->enableWindowUserInteraction();
        if (completion)
            completion();
    });
}

void MPDropboxCloudStorage::dismissConnectController(const platform::ViewControllerRef&, bool, std::function<void()> completion)
{
    // A finished sign-in and cancelConfiguration both clear the issuer, so a missing one means
    // there is no screen left to dismiss. The completion is run here all the same, so that the
    // library can go on.
    if (!configureIssuer()) {
        // Nothing of ours is up any more (the sign-in already ended).
        if (completion)
            completion();
        return;
    }
    dismissConfigurationControllerWithCompletion(std::move(completion));
}

bool MPDropboxCloudStorage::handleURL(const platform::URL& url)
{
    m_threadAffinity.check();
    // A URL the session refuses ends the sign-in. The waiting flag is cleared after that, not
    // before, because onAuthenticationFailure reads it to decide on the alert. The result is true
    // even for a refused URL.
    if (!session()->handleOpenURL(url))
        cancelAuthentication();
    setWaitingForMoveToBackground(false);
    return true;
}

void MPDropboxCloudStorage::sessionDidFinishAuthorization(DropboxSession& session, const std::optional<platform::Error>& error)
{
    if (error) {
        // A sign-in the user cancelled needs no alert, so the waiting flag goes before
        // cancelAuthentication can see it. With other errors the flag stays and the alert may
        // show.
        if (error->is(platform::dropbox::kDropboxErrorDomain, platform::dropbox::kCancelledLinkErrorCode))
            setWaitingForMoveToBackground(false);
        cancelAuthentication();
        return;
    }
    // This client is made without a user id, unlike the one in RESTClient(), because none is
    // stored yet. The id comes with the account information requested next, and the sign-in is
    // complete only in restClientLoadedAccountInfo.
    setRESTClient(DropboxRESTClient::create(session.shared_from_this()));
    m_RESTClient->loadAccountInfo();
}

void MPDropboxCloudStorage::restClientLoadedAccountInfo(DropboxRESTClient&, const DropboxAccountInfo& info)
{
    MPDocumentsStorageAnalytics::sendEvent("Success create account", GANLabelName());
    std::weak_ptr<MPDropboxCloudStorage> weak = selfRef();
    // Touches are enabled after one second if the Dropbox application is installed, otherwise with
    // no delay. The block is queued under `this` so that the destructor can cancel it.
    platform::RunLoop::main()->performAfterDelay(DropboxSession::isDropboxAppInstalled() ? 1.0 : 0.0, this, [weak] {
        if (auto self = weak.lock())
            self->enableWindowUserInteraction();
    });
    // The user id is stored before success is announced, so code that runs from the announcement
    // and asks isConfigured() or userId() already finds the account. The table is loaded next,
    // because updateAccountInfo saves all of it and would otherwise lose the accounts of earlier
    // users.
    auto defaults = platform::UserDefaults::standardUserDefaults();
    (void)defaults->setObject(platform::Value(info.userId), kSharedAccountUserIdKey);
    (void)accountInfos();
    updateAccountInfo(info, info.userId);
    onConfigurationSuccess();
    setConfigureIssuer(nullptr);
    postSuccessAuthNotification();
    // An upload that was waiting for the sign-in starts now; onAuthenticationFailure drops it
    // instead.
    if (currentlyUploadedItem())
        startDocumentUpload();
    stopAppStateObserving();
}

void MPDropboxCloudStorage::restClientLoadAccountInfoFailedWithError(DropboxRESTClient&, const platform::Error&)
{
    // The sign-in is undone before the alert is raised: the link and the user id go first, then
    // touches come back.
    onAuthenticationFailure();
    onConfigurationCancel();
    setupAlertWithTitle(platform::localized("cCouldNotLoginToDropbox"), std::string(), kNoConnectionAlertTag);
}

void MPDropboxCloudStorage::sessionDidCancelLinking(DropboxSession&)
{
    cancelAuthentication();
}

// The common end for a refused callback URL, an authorization error and a cancelled link. The
// first call removes the link and the user id, the second gives the window its touches back.
void MPDropboxCloudStorage::cancelAuthentication()
{
    onAuthenticationFailure();
    onConfigurationCancel();
}

void MPDropboxCloudStorage::onAuthenticationFailure()
{
    MPCloudStorage::onAuthenticationFailure();
    // Calls the session's failure handler directly, to unlink the user and remove the stored id in
    // one place.
    if (auto shared = DropboxSession::sharedSession())
        sessionDidReceiveAuthorizationFailure(*shared, std::nullopt);
    if (currentlyUploadedItem())
        cancelDocumentItemsUploading();
    // Set only when the sign-in went through another application. Clearing it after the alert
    // keeps a second failure from raising the same alert again.
    if (waitingForMoveToBackground()) {
        setupAlertWithTitle(platform::localized("cCouldNotLoginToDropbox"), std::string(), kNativeSignInFailedAlertTag);
        setWaitingForMoveToBackground(false);
    }
    stopAppStateObserving();
}

void MPDropboxCloudStorage::sessionDidReceiveAuthorizationFailure(DropboxSession& session, const std::optional<std::string>&)
{
    // The id must be read before its key is removed, since it names the user to unlink. The id
    // passed by the library is not used. Once the key is gone, errorWithRestClientError turns a
    // 401 into the revoked-access error.
    if (auto stored = userId())
        session.unlinkUserId(*stored);
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(kSharedAccountUserIdKey);
    stopAppStateObserving();
}

void MPDropboxCloudStorage::onConfigurationCancel()
{
    MPCloudStorage::onConfigurationCancel();
    // Undoes the block set in onConfigureWithIssuer, so an abandoned sign-in does not leave the
    // window without touches.
    enableWindowUserInteraction();
}

void MPDropboxCloudStorage::cancelConfiguration()
{
    // Only a sign-in under way fails here: a configured account stays
    // signed in when, say, an alert of it is interrupted.
    if (configurationStarted() || !isConfigured())
        onAuthenticationFailure();
    MPCloudStorage::cancelConfiguration();
    // Once the issuer is gone, a later dismissConnectController just runs its completion.
    setConfigureIssuer(nullptr);
}

void MPDropboxCloudStorage::handleAlertWasDismissedWithTag(int tag)
{
    // The no-connection alert cancels only a sign-in still under way, so an account already
    // configured is left alone. The native sign-in alert cancels only where the activity screen is
    // used, that is from 90000 up. The base class gets the tag in both cases.
    if ((tag == kNoConnectionAlertTag && configurationStarted()) || (tag == kNativeSignInFailedAlertTag && shouldShowOpenURLActivity()))
        onConfigurationCancel();
    MPCloudStorage::handleAlertWasDismissedWithTag(tag);
}

void MPDropboxCloudStorage::invalidateConfiguration()
{
    // Signing out unlinks all users of the session, while a failed authorization unlinks just the
    // stored one. The key and the client go before the base class is called; with no user id,
    // RESTClient() makes no new client. The saved account information stays.
    if (auto shared = DropboxSession::sharedSession())
        shared->unlinkAll();
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(kSharedAccountUserIdKey);
    setRESTClient(nullptr);
    MPCloudStorage::invalidateConfiguration();
}

std::shared_ptr<MPMutableAccount> MPDropboxCloudStorage::newAccountImpl()
{
    auto record = MPCloudStorage::newAccountImpl();
    // The record's identifier is the user's display name, not the user id, and its display name is
    // the service's readable name. Without a stored user or known information the identifier stays
    // unset.
    std::optional<std::string> name;
    if (auto user = userId())
        if (auto info = accountInfoForUserId(*user))
            name = info->displayName;
    record->setAccountIdentifier(name);
    record->setDisplayName(storageReadableName());
    return record;
}

platform::Error MPDropboxCloudStorage::errorWithRestClientError(const platform::Error& error) const
{
    if (error.code() == 401 && !userId())
        return *revokedAccessErrorFromError(error);
    return error;
}

// ---- Transfers

const std::shared_ptr<DropboxRESTClient>& MPDropboxCloudStorage::RESTClient()
{
    // The result refers to the member itself, so it changes when setRESTClient runs. Callers must
    // test it for null, which means that no user is stored.
    if (!m_RESTClient) {
        if (auto user = userId())
            setRESTClient(DropboxRESTClient::create(session(), *user));
    }
    return m_RESTClient;
}

void MPDropboxCloudStorage::setRESTClient(std::shared_ptr<DropboxRESTClient> client)
{
    // The old client is detached first, so that its late answers do not reach this storage and get
    // taken for those of the new client. Null is allowed and just drops the client.
    if (m_RESTClient)
        m_RESTClient->setDelegate(nullptr);
    m_RESTClient = std::move(client);
    if (m_RESTClient)
        m_RESTClient->setDelegate(selfRef());
}

void MPDropboxCloudStorage::downloadMetadataForItem(const std::shared_ptr<MPCloudStorageFolder>& folder)
{
    m_threadAffinity.check();
    // The answer comes to one of the metadata callbacks, which find the folder again by this same
    // path.
    if (const auto& client = RESTClient()) {
        client->loadMetadata(dropbox_storage_detail::dropboxPathOf(folder.get()));
        return;
    }
    // No user: nothing can be asked, the queue goes on.
    folder->cloudStorageDidFailLoadingOfContentsWithError(*this, noAccessError());
    // The failed item leaves the queue before the next is started. The REST answers below keep the
    // same order; without the pop the queue would stay on this item.
    popCurrentlyDownloadedItem();
    downloadNextItemIfNeeded();
}

void MPDropboxCloudStorage::updateMetadataForFile(const std::shared_ptr<MPCloudStorageItem>& file)
{
    m_threadAffinity.check();
    // Same request as for a folder, but the item sits in the update queue, so its failure advances
    // that queue and not the download queue.
    if (const auto& client = RESTClient()) {
        client->loadMetadata(dropbox_storage_detail::dropboxPathOf(file.get()));
        return;
    }
    file->cloudStorageDidFailLoadingOfContentsWithError(*this, noAccessError());
    popCurrentlyUpdatingItem();
    updateMetadataForNextItemIfNeeded();
}

void MPDropboxCloudStorage::downloadFile(const std::shared_ptr<MPCloudStorageFile>& file, const std::string& path)
{
    m_threadAffinity.check();
    // `path` is the local destination; it comes back in restClientLoadedFile.
    if (const auto& client = RESTClient()) {
        client->loadFile(dropbox_storage_detail::dropboxPathOf(file.get()), path);
        return;
    }
    file->cloudStorageDidFailLoadingOfContentsWithError(*this, noAccessError());
    popCurrentlyDownloadedItem();
    downloadNextItemIfNeeded();
}

void MPDropboxCloudStorage::restClientLoadedMetadata(DropboxRESTClient&, const DropboxMetadata& metadata)
{
    m_threadAffinity.check();
    // Folder listings and file refreshes share this answer. The folder being downloaded is tried
    // first, then the file being updated; an answer that fits neither, such as one for an item no
    // longer current, is ignored.
    if (auto folder = std::dynamic_pointer_cast<MPDropboxCloudStorageFolder>(currentlyDownloadedItem()); folder && isEqualsPathOfItem(folder.get(), metadata.path)) {
        // The contents are filled in before the folder is told that loading has finished, so
        // whoever reacts to that finds them in place.
        folder->fillContainerWithMetadata(metadata);
        folder->cloudStorageDidFinishLoadingOfContents(*this);
        popCurrentlyDownloadedItem();
        downloadNextItemIfNeeded();
        return;
    }
    auto file = std::dynamic_pointer_cast<MPDropboxCloudStorageFile>(currentlyUpdatingItem());
    if (!file || !isEqualsPathOfItem(file.get(), metadata.path))
        return;
    // Any difference in date counts, not just a later one: a file known from 10:00 and now
    // reported as 09:00 is downloaded again. It then leaves the update queue, takes the new
    // metadata and enters the download queue.
    if (file->metadata()->lastModifiedDate != metadata.lastModifiedDate) {
        popCurrentlyUpdatingItem();
        updateMetadataForNextItemIfNeeded();
        file->updateWithMetadata(metadata);
        downloadItem(file);
        return;
    }
    // Same date: the local copy is current, and the refresh ends without a download.
    file->cloudStorageDidFinishUpdatingItem(*this, *file);
    popCurrentlyUpdatingItem();
    updateMetadataForNextItemIfNeeded();
}

void MPDropboxCloudStorage::restClientMetadataUnchangedAtPath(DropboxRESTClient&, const std::string& path)
{
    // One answer moves one queue, the download queue first. An idle queue has a null item, which
    // matches no path.
    if (isEqualsPathOfItem(currentlyDownloadedItem().get(), path)) {
        popCurrentlyDownloadedItem();
        downloadNextItemIfNeeded();
    } else if (isEqualsPathOfItem(currentlyUpdatingItem().get(), path)) {
        popCurrentlyUpdatingItem();
        updateMetadataForNextItemIfNeeded();
    }
}

void MPDropboxCloudStorage::restClientLoadMetadataFailedWithError(DropboxRESTClient&, const platform::Error& error)
{
    const platform::Error mapped = errorWithRestClientError(error);
    // The path is read from the original error, as the mapped one may be a different error.
    const std::string path = error.userInfo()[platform::dropbox::kErrorPathKey].stringValue();
    if (auto item = currentlyDownloadedItem(); item && isEqualsPathOfItem(item.get(), path)) {
        item->cloudStorageDidFailLoadingOfContentsWithError(*this, mapped);
        popCurrentlyDownloadedItem();
        downloadNextItemIfNeeded();
    }
    // Not an else: if both queues are waiting on the same path, the failure ends both items.
    if (auto item = currentlyUpdatingItem(); item && isEqualsPathOfItem(item.get(), path)) {
        item->cloudStorageDidFailLoadingOfContentsWithError(*this, mapped);
        popCurrentlyUpdatingItem();
        updateMetadataForNextItemIfNeeded();
    }
}

void MPDropboxCloudStorage::restClientLoadedFile(DropboxRESTClient&, const std::string& destinationPath, const std::optional<std::string>& contentType)
{
    // This answer carries the local destination and no Dropbox path, so it goes to whichever file
    // is the current download.
    auto file = std::dynamic_pointer_cast<MPCloudStorageFile>(currentlyDownloadedItem());
    if (!file)
        return;
    // Path and type are set before the finish is reported, so that they can be read from there.
    file->setDownloadedFilePath(destinationPath);
    file->setMIMEType(contentType);
    file->cloudStorageDidFinishLoadingOfContents(*this);
    MPDocumentsStorageAnalytics::sendEvent("Download document from", GANLabelName());
    popCurrentlyDownloadedItem();
    downloadNextItemIfNeeded();
}

void MPDropboxCloudStorage::restClientLoadFileFailedWithError(DropboxRESTClient&, const platform::Error& error)
{
    // The current download takes the failure without a comparison of paths; with none current the
    // answer is ignored.
    auto item = currentlyDownloadedItem();
    if (!item)
        return;
    item->cloudStorageDidFailLoadingOfContentsWithError(*this, errorWithRestClientError(error));
    popCurrentlyDownloadedItem();
    downloadNextItemIfNeeded();
}

void MPDropboxCloudStorage::cancelItemDownloading(const std::shared_ptr<MPCloudStorageItem>& item)
{
    // Just the current item can have a request running. The member is used instead of
    // RESTClient(), which could create a client merely to cancel on it. Both kinds of load are
    // cancelled because the item may be a folder or a file.
    if (item && item == currentlyDownloadedItem() && m_RESTClient) {
        const std::string path = dropbox_storage_detail::dropboxPathOf(item.get());
        m_RESTClient->cancelMetadataLoad(path);
        m_RESTClient->cancelFileLoad(path);
    }
    MPCloudStorage::cancelItemDownloading(item);
}

// ---- Uploads

void MPDropboxCloudStorage::uploadFile(const MPStorageItemRef& item, const std::optional<platform::URL>&)
{
    m_threadAffinity.check();
    // Without a connection the upload fails at once, before a processor is made.
    if (!isReachable()) {
        uploadFileFailedWithError(platform::Error(platform::dropbox::kDropboxErrorDomain, platform::dropbox::kUnreachableErrorCode));
        return;
    }
    if (!m_uploadProcessor)
        m_uploadProcessor = MPDropboxUploadProcessor::create(session(), userId(), selfRef());
    (void)rootItem();
    // The call to rootItem() above makes sure that m_rootItem is filled; the member is passed
    // because it has the folder's own type. The folder URL given to this method is not used.
    m_uploadProcessor->startUploadingFile(item->document(), m_rootItem, item->humanReadableName());
}

void MPDropboxCloudStorage::uploadProcessorDidUploadFile(MPDropboxUploadProcessor&, const std::shared_ptr<MPStoredDocumentItem>&, const platform::URL&)
{
    MPDocumentsStorageAnalytics::sendEvent("Perform drop document to", GANLabelName());
    popCurrentlyUploadedItem();
    // The processor must be gone before the next upload starts, since uploadFile makes a new one
    // only when the member is empty.
    m_uploadProcessor.reset();
    uploadNextItemIfNeeded();
}

void MPDropboxCloudStorage::uploadProcessorDidFailToUploadFile(MPDropboxUploadProcessor&, const std::shared_ptr<MPStoredDocumentItem>&, const platform::Error& error)
{
    // The local keeps the calling processor alive until this method returns, while the empty
    // member lets a following upload make its own.
    auto processor = std::move(m_uploadProcessor);
    m_uploadProcessor.reset();
    uploadFileFailedWithError(errorWithRestClientError(error));
}

void MPDropboxCloudStorage::cancelDocumentItemsUploading()
{
    // The member is emptied before cancel(), so code that runs during the cancelling no longer
    // finds this processor.
    if (auto processor = std::move(m_uploadProcessor)) {
        m_uploadProcessor.reset();
        processor->cancel();
    }
    MPCloudStorage::cancelDocumentItemsUploading();
}

// ---- Search

std::vector<std::shared_ptr<MPDropboxCloudStorageFolder>> MPDropboxCloudStorage::scheduledSearchFolders() const
{
    std::vector<std::shared_ptr<MPDropboxCloudStorageFolder>> folders;
    for (const auto& search : m_searches)
        folders.push_back(search.folder);
    return folders;
}

void MPDropboxCloudStorage::pushCurrentSearchFolder(const std::shared_ptr<MPDropboxCloudStorageFolder>& folder, std::string path, std::string keyword)
{
    m_searches.push_back({ folder, std::move(path), std::move(keyword) });
}

std::shared_ptr<MPDropboxCloudStorageFolder> MPDropboxCloudStorage::popSearchFolder(const std::string& path, const std::string& keyword)
{
    // Entries stand in the order they were asked, so of two searches for "tax" in the same folder
    // the first answer goes to the older one. Null means that the search is no longer listed, for
    // example after a cancel.
    auto found = std::find_if(m_searches.begin(), m_searches.end(), [&](const Search& search) { return search.path == path && search.keyword == keyword; });
    if (found == m_searches.end())
        return nullptr;
    // The folder is copied out first, because erasing the entry invalidates `found`.
    auto folder = found->folder;
    m_searches.erase(found);
    return folder;
}

void MPDropboxCloudStorage::finishSearch(const std::shared_ptr<MPDropboxCloudStorageFolder>& folder, std::vector<DropboxMetadata> results)
{
    folder->fillContainerWithFoundItems(std::move(results));
    // Cleared only if this folder is still the one being searched; a search started since in
    // another folder stays current.
    if (currentlySearchedContainer() == std::static_pointer_cast<MPStorageItemsContainer>(folder))
        setCurrentlySearchedContainer(nullptr);
}

void MPDropboxCloudStorage::onSearchChildrenOfFolder(const std::shared_ptr<MPStorageItemsContainer>& container, const std::string& text)
{
    m_threadAffinity.check();
    auto folder = std::dynamic_pointer_cast<MPDropboxCloudStorageFolder>(container);
    const auto& client = RESTClient();
    // A foreign container or a missing user ends the search at once with an empty result, so the
    // caller is not left waiting.
    if (!folder || !client) {
        container->finishSearchItemsWithResults({});
        setCurrentlySearchedContainer(nullptr);
        return;
    }
    const std::string path = folder->dropboxPath();
    // Listed before the request goes out, so that the answer finds its entry however soon it
    // comes.
    pushCurrentSearchFolder(folder, path, text);
    client->searchPath(path, text);
}

void MPDropboxCloudStorage::restClientLoadedSearchResults(DropboxRESTClient&, const std::vector<DropboxMetadata>& results, const std::string& path, const std::string& keyword)
{
    if (auto folder = popSearchFolder(path, keyword))
        finishSearch(folder, results);
}

void MPDropboxCloudStorage::restClientSearchFailedWithError(DropboxRESTClient&, const platform::Error& error)
{
    // Path and text travel in the error and pick the search that failed. Its folder gets an empty
    // result, the same as a search that found nothing.
    const std::string path = error.userInfo()[platform::dropbox::kErrorPathKey].stringValue();
    const std::string keyword = error.userInfo()[platform::dropbox::kErrorKeywordKey].stringValue();
    if (auto folder = popSearchFolder(path, keyword))
        finishSearch(folder, {});
}

void MPDropboxCloudStorage::cancelSearchingOfContainer(const std::shared_ptr<MPStorageItemsContainer>& container)
{
    auto folder = std::dynamic_pointer_cast<MPDropboxCloudStorageFolder>(container);
    // A container that is not the current one has nothing to cancel here, and without a client no
    // request is running.
    if (!folder || currentlySearchedContainer() != container || !m_RESTClient)
        return;
    const std::string path = folder->dropboxPath();
    // The client cancels by path alone, so the list below drops all entries of that path whatever
    // their text: searches for "tax" and "taxes" in one folder both go.
    m_RESTClient->cancelSearchOfPath(path);
    // Cancelled searches never answer: they leave the list.
    std::erase_if(m_searches, [&](const Search& search) { return search.path == path; });
}
