/*
 * Connects an Evernote account to the app's storage queues: it signs the user in, lists notebooks
 * and notes, writes notes and attachments to disk, searches titles and passes uploads to a helper.
 * Requests go to the session's note store, and their callbacks hold the storage weakly. A
 * download's answer counts only while its item is still the current one; it then ends in
 * onFinishDownloading or onDownloadingFailWithError, which pop the item and start the next. Files
 * are written on a global queue and the outcome returns to the main one. Being signed in takes
 * both an authenticated session and a user record, which is kept in the user defaults.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteCloudStorage.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPENLoadingViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernote.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteAuthViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteCloudStorageFile.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteCloudStorageFolder.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteNoteUpload.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccount.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageFile.h"
#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "app/shell/MPMainViewController.h"
#include "platform/cloud/evernote/ENML.h"
#include "platform/cloud/evernote/EvernoteErrors.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/URLError.h"

PLATFORM_DEFINE_CLASS(MPEvernoteCloudStorage);

namespace evernote = platform::cloud::evernote;

namespace evernote_storage_detail {

// Bumped by resetForTesting: a start-up block of an older generation does nothing.
std::atomic<int> g_generation { 0 };

// The converter is a function-local static, so it exists from the first call whatever the order of
// static initialisation. While it is empty, processNote uses the ENML conversion.
MPEvernoteCloudStorage::NoteConverter& noteConverter()
{
    static MPEvernoteCloudStorage::NoteConverter converter;
    return converter;
}

// The start-up registration, queued when the library loads.
[[maybe_unused]] const bool kStartupQueued = [] {
    // This runs during static initialisation, when statics of other files may not exist yet, so
    // the registration itself waits for the main run loop.
    const int generation = g_generation.load();
    platform::RunLoop::main()->perform([generation] {
        if (generation == g_generation.load())
            MPEvernoteCloudStorage::registerAtStartup();
    });
    return true;
}();

platform::Error storageError(const char* domain, int code)
{
    return platform::Error(domain, code);
}

} // namespace evernote_storage_detail

// ---- The class

MPEvernoteCloudStorage::MPEvernoteCloudStorage()
{
    // The consumer key is in place before the shared session is asked for. Restoring the user
    // comes last because it may have to sign that session out.
    evernote::Session::setSharedSessionConsumerKey(evernote::consumerKey(), evernote::consumerSecret(), std::nullopt);
    m_session = evernote::Session::sharedSession();
    m_oauthScreenClass = &MPEvernoteAuthViewController::staticClass();
    m_loadingScreenClass = &MPENLoadingViewController::staticClass();
    restoreUserFromDefaults();
}

MPEvernoteCloudStorage::~MPEvernoteCloudStorage()
{
    // The session is shared and can outlive this storage, so its delegate and login presenter are
    // cleared here.
    if (m_session) {
        m_session->setDelegate({});
        m_session->setLoginPresenter({});
    }
}

void MPEvernoteCloudStorage::registerAtStartup()
{
    MPAccountProvidersRegistry::registerAccountProviderClass(staticClass(), kClassIdentifier);
    // The sign-in callback comes back through the application's URL handling.
    MPMainViewController::registerCloudCallbackScheme(evernote::callbackScheme(evernote::consumerKey()), [](const platform::URL& url) {
        // The provider is looked up when a URL arrives, so the callback keeps no instance alive.
        // With none registered the URL is ignored.
        if (auto provider = MPAccountProvidersRegistry::registeredAccountProviderWithIdentifier(kClassIdentifier))
            (void)provider->handleURL(url);
    });
}

void MPEvernoteCloudStorage::resetForTesting()
{
    ++evernote_storage_detail::g_generation;
}

void MPEvernoteCloudStorage::setNoteConverter(NoteConverter converter)
{
    evernote_storage_detail::noteConverter() = std::move(converter);
}

bool MPEvernoteCloudStorage::isCNService()
{
    return evernote::currentLocaleIsChinaEdition();
}

std::shared_ptr<MPEvernoteCloudStorage> MPEvernoteCloudStorage::selfRef()
{
    // Needs a shared_ptr that already owns the object, so it must not be called from the
    // constructor, where shared_from_this() throws.
    return std::static_pointer_cast<MPEvernoteCloudStorage>(shared_from_this());
}

std::optional<std::string> MPEvernoteCloudStorage::logoName() const
{
    return std::string(isCNService() ? "icon-service-evernote-china" : "icon-service-evernote");
}

std::optional<std::string> MPEvernoteCloudStorage::storageReadableName() const
{
    return std::string(isCNService() ? "印象笔记" : "Evernote");
}

std::string MPEvernoteCloudStorage::hostReachabilityName() const
{
    return evernote::trackedHost(isCNService());
}

MPStorageItemRef MPEvernoteCloudStorage::rootItem()
{
    // Made on first request and not in the constructor, since the folder needs selfRef().
    if (!m_rootItem)
        m_rootItem = MPEvernoteCloudStorageFolder::rootFolderWithStorage(selfRef(), nullptr);
    return m_rootItem;
}

std::vector<std::shared_ptr<MPEvernoteCloudStorageFolder>> MPEvernoteCloudStorage::scheduledSearchFolders() const
{
    // The caller gets a copy taken under the lock, so it can walk the list while searches are
    // added or removed.
    std::lock_guard lock(m_searchFoldersLock);
    return m_scheduledSearchFolders;
}

void MPEvernoteCloudStorage::setSignInScreenClasses(const platform::ClassObject& oauthScreen, const platform::ClassObject& loadingScreen)
{
    m_oauthScreenClass = &oauthScreen;
    m_loadingScreenClass = &loadingScreen;
}

std::shared_ptr<evernote::NoteStore> MPEvernoteCloudStorage::noteStore() const
{
    return m_session ? m_session->primaryNoteStore() : nullptr;
}

// ---- The user

void MPEvernoteCloudStorage::restoreUserFromDefaults()
{
    // Absent data, data of another type and data that cannot be decoded all leave m_user empty.
    // The message is printed only when data was found but gave no user.
    auto defaults = platform::UserDefaults::standardUserDefaults();
    const platform::Value stored = defaults->objectForKey(kSharedUserKey);
    if (const auto* data = stored.asData()) {
        auto value = platform::KeyedUnarchiver::unarchiveValueWithData(*data);
        if (value) {
            if (auto user = evernote::decodeUser(*value))
                m_user = std::move(*user);
        }
        if (!m_user)
            std::fprintf(stderr, "Evernote: the stored user cannot be read\n");
    }
    // A session left signed in without a stored user is dropped.
    if (!m_user && m_session)
        m_session->unauthenticate();
}

void MPEvernoteCloudStorage::setupUser(const std::optional<evernote::User>& user)
{
    // An equal user returns before the defaults are touched, and so does clearing when no user is
    // held.
    if (user == m_user)
        return;
    m_user = user;
    auto defaults = platform::UserDefaults::standardUserDefaults();
    if (!m_user) {
        defaults->removeObjectForKey(kSharedUserKey);
    } else if (auto data = platform::KeyedArchiver::archivedDataWithRootValue(evernote::encode(*m_user))) {
        // A failure to archive or store is only logged. m_user is set already, so the account
        // works in this run, but the new record may not be there to restore at the next start.
        if (!defaults->setObject(platform::Value(*data), kSharedUserKey))
            std::fprintf(stderr, "Evernote: the user cannot be stored\n");
    } else {
        std::fprintf(stderr, "Evernote: the user cannot be archived (%s)\n", data.error().localizedDescription().c_str());
    }
    if (!defaults->synchronize())
        std::fprintf(stderr, "Evernote: the user defaults cannot be written\n");
}

// ---- Sign-in

bool MPEvernoteCloudStorage::isConfigured() const
{
    // An authenticated session alone is not enough: between the end of the authentication and the
    // answer to getUser there is no user yet, and the storage still counts as not configured.
    return m_session && m_session->isAuthenticated() && m_user.has_value();
}

void MPEvernoteCloudStorage::invalidateConfiguration()
{
    // The user and the session go first, so isConfigured() is already false when the base class
    // runs its own steps.
    setupUser(std::nullopt);
    if (m_session)
        m_session->unauthenticate();
    MPCloudStorage::invalidateConfiguration();
}

std::shared_ptr<MPMutableAccount> MPEvernoteCloudStorage::newAccountImpl()
{
    auto account = MPCloudStorage::newAccountImpl();
    if (account) {
        // The base class may give no account. Without a user the account gets no identifier but
        // still carries the service's readable name.
        account->setAccountIdentifier(m_user ? std::optional<std::string>(m_user->userName) : std::nullopt);
        account->setDisplayName(storageReadableName());
    }
    return account;
}

bool MPEvernoteCloudStorage::handleURL(const platform::URL& url)
{
    m_threadAffinity.check();
    if (!m_session)
        return false;
    return m_session->handleOpenURL(url);
}

void MPEvernoteCloudStorage::onConfigureWithIssuer(const std::shared_ptr<MPModalOperationIssuer>& issuer)
{
    m_threadAffinity.check();
    // The window takes no touches from here on. Each way out has to turn them on again: presenting
    // the connect screen does so, as do a cancel, a failure and, after a delay, a success. A new
    // way out must do the same or the window stays blocked.
    disableWindowUserInteraction();
    auto self = selfRef();
    // Both hooks are weak references, so the session does not keep this storage alive. The
    // completion below locks its own weak reference for the same reason.
    m_session->setDelegate(std::weak_ptr<evernote::SessionDelegate>(self));
    m_session->setLoginPresenter(std::weak_ptr<evernote::LoginPresenter>(self));
    platform::ViewControllerRef presenting = issuer ? issuer->rootViewControllerForModalOperationInterface() : nullptr;
    std::weak_ptr<MPEvernoteCloudStorage> weakSelf = self;
    m_session->authenticate(presenting, *m_oauthScreenClass, *m_loadingScreenClass, false,
        [weakSelf](const std::optional<platform::Error>& error) {
            if (auto strong = weakSelf.lock())
                strong->completeAuthenticationWithError(error);
        });
}

void MPEvernoteCloudStorage::presentConnectController(const platform::ViewControllerRef& controller, bool, std::function<void()> completion)
{
    std::weak_ptr<MPEvernoteCloudStorage> weakSelf = selfRef();
    // Touches come back once the connect screen is up, so that the user can work in it. The
    // caller's completion runs even if the storage has gone by then.
    presentLoginController(controller, [weakSelf, completion = std::move(completion)] {
        if (auto self = weakSelf.lock())
            self->enableWindowUserInteraction();
        if (completion)
            completion();
    });
}

void MPEvernoteCloudStorage::dismissConnectController(const platform::ViewControllerRef& controller, bool, std::function<void()> completion)
{
    // The library's completion (the next screen, or the end of the sign-in
    // with its alert) runs once the screen has gone: shown while the screen
    // is still leaving, it would sit on the leaving container and stay on
    // screen, deaf, after it. Where the base's dismissal does not call back
    // (no issuer, nothing presented any more) it runs at once.
    auto pending = std::make_shared<std::function<void()>>(std::move(completion));
    // Both routes below may call this. The exchange empties the shared function before running it,
    // so a second call does nothing, even one made from inside the completion itself.
    auto runOnce = [pending] {
        if (auto next = std::exchange(*pending, nullptr))
            next();
    };
    dismissConfigurationControllerWithCompletion(runOnce);
    bool leaving = false;
    // The dismissal may be marked on a container and not on the screen itself, so the parents are
    // checked as well. A null controller counts as not leaving, and the completion runs at once.
    for (const platform::ViewController* shown = controller.get(); shown && !leaving; shown = shown->parentViewController())
        leaving = shown->isBeingDismissed();
    if (!leaving)
        runOnce();
}

void MPEvernoteCloudStorage::evernoteSessionWillStartAuthorizationByOpenUrl(const platform::URL&)
{
    // The sign-in is about to continue through an opened URL, so a move to the background is
    // expected. The flag is cleared again by the success steps and by afterConfigurationEnded.
    setWaitingForMoveToBackground(true);
}

void MPEvernoteCloudStorage::evernoteSessionDidFailAuthorizationWithError(const platform::Error& error)
{
    completeAuthenticationWithError(error);
}

void MPEvernoteCloudStorage::completeAuthenticationWithError(const std::optional<platform::Error>& error)
{
    m_threadAffinity.check();
    // A cancel is tested before other errors so that it ends quietly, without the alert that
    // runFailureSteps puts up. No error does not finish the sign-in yet: the user record must
    // still be fetched, because isConfigured() depends on it.
    if (evernote::isClientError(error, evernote::kCancelledError)) {
        enableWindowUserInteraction();
        onConfigurationCancel();
        setConfigureIssuer(nullptr);
    } else if (error) {
        runFailureSteps(error);
    } else if (auto userStore = m_session->userStore()) {
        std::weak_ptr<MPEvernoteCloudStorage> weakSelf = selfRef();
        userStore->getUser(
            [weakSelf](evernote::User user) {
                if (auto self = weakSelf.lock())
                    self->runSuccessSteps(user);
            },
            // Whatever stopped the user request, the sign-in failed.
            [weakSelf](const platform::Error&) {
                if (auto self = weakSelf.lock())
                    self->runFailureSteps(std::nullopt);
            });
    } else {
        runFailureSteps(std::nullopt);
    }
    // From here cancelConfiguration returns at once, even if the user request started above has
    // yet to answer.
    setConfigurationStarted(false);
}

void MPEvernoteCloudStorage::runFailureSteps(const std::optional<platform::Error>& error)
{
    setConfigurationStarted(false);
    // The codes mean a lost connection only within the URL error domain. There -1009 brings up the
    // connection alert, while -1009 from another domain gets the general sign-in alert.
    const bool lostConnection = error && error->domain() == platform::kURLErrorDomain
        && (error->code() == platform::kURLErrorNotConnectedToInternet || error->code() == platform::kURLErrorNetworkConnectionLost);
    if (lostConnection)
        onAuthenticationFailureWithLostConnection();
    else
        onAuthenticationFailure();
    // The alert is set up first and the issuer hears of the cancel after it. Waiting uploads are
    // then dropped and the window takes touches again.
    onConfigurationCancelFromSelf();
}

void MPEvernoteCloudStorage::onAuthenticationFailure()
{
    MPCloudStorage::onAuthenticationFailure();
    // The stored record is removed directly, since setupUser would return early when no user is
    // held in memory.
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(kSharedUserKey);
    // Both failure alerts carry this tag, so closing either one leads
    // handleAlertWasDismissedWithTag to end the configuration and sign the session out.
    setupAlertWithTitle(platform::localized("cCouldNotLoginToEvernote"), "", kNoConnectionAlertTag);
}

void MPEvernoteCloudStorage::onAuthenticationFailureWithLostConnection()
{
    MPCloudStorage::onAuthenticationFailure();
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(kSharedUserKey);
    setupAlertWithTitle(platform::localized("cNoInternetConnection"), platform::localized("cTryAgainAfterYouHaveAn_Message"), kNoConnectionAlertTag);
}

void MPEvernoteCloudStorage::runSuccessSteps(const evernote::User& user)
{
    MPDocumentsStorageAnalytics::sendEvent("Success create account", GANLabelName());
    // The user is set before the issuer is told and the notification posted, so that whoever
    // reacts to them already finds the user record in place.
    setupUser(user);
    std::weak_ptr<MPEvernoteCloudStorage> weakSelf = selfRef();
    // With the Evernote app installed the window stays blocked for one more second; without it,
    // touches return on a coming pass of the run loop. The block holds the storage weakly, so it
    // does nothing if the storage goes away in between.
    const double delay = evernote::Session::isEvernoteInstalled() ? 1.0 : 0.0;
    platform::RunLoop::main()->performAfterDelay(delay, this, [weakSelf] {
        if (auto self = weakSelf.lock())
            self->enableWindowUserInteraction();
    });
    onConfigurationSuccessFromSelf();
    // Cleared only now because onConfigurationSuccessFromSelf reads the issuer to tell it that the
    // operation finished.
    setConfigureIssuer(nullptr);
    postSuccessAuthNotification();
    // An upload that was waiting for the sign-in goes on here.
    if (currentlyUploadedItem())
        startDocumentUpload();
}

void MPEvernoteCloudStorage::onConfigurationSuccess()
{
    MPCloudStorage::onConfigurationSuccess();
    setWaitingForMoveToBackground(false);
    stopAppStateObserving();
}

void MPEvernoteCloudStorage::onConfigurationSuccessFromSelf()
{
    // The library has closed its own screens.
    setConfigurationStarted(false);
    // This route does not pass through the base class's onConfigurationSuccess, so the issuer is
    // told and the login flag cleared here.
    if (auto issuer = configureIssuer())
        issuer->modalOperationDidFinish();
    setLoginControllerVisible(false);
    setWaitingForMoveToBackground(false);
    stopAppStateObserving();
}

void MPEvernoteCloudStorage::onConfigurationCancel()
{
    MPCloudStorage::onConfigurationCancel();
    afterConfigurationEnded();
}

void MPEvernoteCloudStorage::onConfigurationCancelFromSelf()
{
    setConfigurationStarted(false);
    // As with success, the base class's cancel step is not called on this route, and the issuer is
    // told directly.
    if (auto issuer = configureIssuer())
        issuer->modalOperationDidCancel();
    setLoginControllerVisible(false);
    afterConfigurationEnded();
}

void MPEvernoteCloudStorage::afterConfigurationEnded()
{
    // Uploads that waited for the sign-in cannot go on without it, so the queue is cancelled.
    if (currentlyUploadedItem())
        cancelDocumentItemsUploading();
    enableWindowUserInteraction();
    setWaitingForMoveToBackground(false);
    stopAppStateObserving();
}

void MPEvernoteCloudStorage::cancelConfiguration()
{
    if (!configurationStarted())
        return;
    // The flag is cleared before the failure steps, so a nested call stops at the check above.
    setConfigurationStarted(false);
    onAuthenticationFailure();
    MPCloudStorage::cancelConfiguration();
    setConfigureIssuer(nullptr);
}

void MPEvernoteCloudStorage::handleAlertWasDismissedWithTag(int tag)
{
    MPCloudStorage::handleAlertWasDismissedWithTag(tag);
    if (tag != kNoConnectionAlertTag)
        return;
    // Only the two sign-in alerts get this far. Their closing ends the configuration, and the
    // session is dropped so that no half-finished sign-in remains.
    onConfigurationCancel();
    if (m_session)
        m_session->unauthenticate();
}

// ---- Errors

std::optional<platform::Error> MPEvernoteCloudStorage::processEvernoteError(const std::optional<platform::Error>& error)
{
    if (!error)
        return std::nullopt;
    // Three outcomes are possible. An expired sign-in becomes a revoked-access error and clears
    // the user and the session, so the storage is no longer configured. A cancel is returned
    // unchanged, so that callers can still recognise it. Other errors are rebuilt from their
    // domain and code alone.
    if (error->code() == evernote::kAuthenticationExpiredError) {
        auto rewritten = revokedAccessErrorFromError(error);
        invalidateConfiguration();
        return rewritten;
    }
    if (evernote::isClientError(error, evernote::kCancelledError))
        return error;
    return platform::Error(error->domain(), error->code());
}

// ---- Listings

void MPEvernoteCloudStorage::downloadMetadataForItem(const std::shared_ptr<MPCloudStorageFolder>& item)
{
    m_threadAffinity.check();
    auto folder = std::dynamic_pointer_cast<MPEvernoteCloudStorageFolder>(item);
    if (!folder) {
        MPCloudStorage::downloadMetadataForItem(item);
        return;
    }
    // A note's attachments folder is made from the note's own record and has no listing on the
    // server, so a request for one fails at once.
    if (folder->kind() == MPEvernoteCloudStorageFolder::Kind::Note) {
        onDownloadingFailWithError(evernote_storage_detail::storageError(kStorageErrorDomain, kNoteFolderListingError));
        return;
    }
    auto store = noteStore();
    if (!store) {
        onDownloadingFailWithError(noAccessError());
        return;
    }
    std::weak_ptr<MPEvernoteCloudStorage> weakSelf = selfRef();
    // Each answer fills the folder that asked, and only while it is still
    // the current download (a cancelled one has been popped already).
    auto failure = [weakSelf, folder](const platform::Error& error) {
        auto self = weakSelf.lock();
        if (self && self->currentlyDownloadedItem() == folder)
            self->onDownloadingFailWithError(error);
    };
    // The tree has two listed levels: the root is filled with notebooks, and other folders with
    // notes.
    if (folder->isRoot()) {
        store->listNotebooks(
            [weakSelf, folder](std::vector<evernote::Notebook> notebooks) {
                auto self = weakSelf.lock();
                if (!self || self->currentlyDownloadedItem() != folder)
                    return;
                (void)folder->fillContainerWithNotebooks(std::move(notebooks));
                self->onFinishDownloading();
            },
            failure);
        return;
    }
    evernote::NoteFilter filter;
    // Without a notebook the filter stays open, and the search for notes is not limited to one
    // notebook.
    if (folder->notebook())
        filter.notebookGuid = folder->notebook()->guid;
    recursivelyRetrieveNotesWithFilter(filter, 0, std::make_shared<NoteLists>(),
        [weakSelf, folder](NoteLists lists) {
            auto self = weakSelf.lock();
            if (!self || self->currentlyDownloadedItem() != folder)
                return;
            (void)folder->fillContainerWithNoteList(std::move(lists));
            self->onFinishDownloading();
        },
        failure);
}

void MPEvernoteCloudStorage::recursivelyRetrieveNotesWithFilter(const evernote::NoteFilter& filter, std::int32_t offset,
    std::shared_ptr<NoteLists> previousResults, NoteListsSuccess success, FailureBlock failure)
{
    // Asks for one page, adds it to the shared list and calls itself for the next. Success is
    // called once, with the pages in the order they came. An error on any page goes to failure,
    // and the pages collected before it are not delivered.
    auto store = noteStore();
    if (!store) {
        // Here failure runs before this method returns, so callers must finish their own
        // bookkeeping before they call.
        failure(noAccessError());
        return;
    }
    std::weak_ptr<MPEvernoteCloudStorage> weakSelf = selfRef();
    store->findNotes(filter, offset, kMaximumNotesPerPage,
        [weakSelf, filter, offset, previousResults, success, failure](evernote::NoteList list) {
            // The counts are read before the list is moved away. The next offset follows the notes
            // received and not the page size: with a total of 120 and answers of 50, 50 and 20 the
            // offsets are 0, 50 and 100, and 120 < 120 then ends the run. The sum is made in 64
            // bits so that it can be compared with INT32_MAX before it is narrowed.
            const std::int64_t received = static_cast<std::int64_t>(list.notes.size());
            const std::int64_t next = static_cast<std::int64_t>(offset) + received;
            const std::int64_t total = list.totalNotes;
            previousResults->push_back(std::move(list));
            // A page without notes ends the retrieval with what came, even
            // when the total says more: asking again would bring the same.
            auto self = weakSelf.lock();
            if (self && received > 0 && next < total && next <= INT32_MAX) {
                self->recursivelyRetrieveNotesWithFilter(filter, static_cast<std::int32_t>(next), previousResults, success, failure);
                return;
            }
            // This is also reached when the storage has gone. The success blocks of this class
            // then find their weak reference empty and do nothing.
            success(*previousResults);
        },
        failure);
}

void MPEvernoteCloudStorage::onFinishDownloading()
{
    // The item is told while it is still the current download. Popping first would make
    // currentlyDownloadedItem() return something else, and starting the next must wait until this
    // one is off the queue.
    if (auto item = currentlyDownloadedItem())
        item->cloudStorageDidFinishLoadingOfContents(*this);
    popCurrentlyDownloadedItem();
    downloadNextItemIfNeeded();
}

void MPEvernoteCloudStorage::onDownloadingFailWithError(const platform::Error& error)
{
    // The cancelling side has moved the queue on already.
    if (evernote::isClientError(error, evernote::kCancelledError))
        return;
    // The error is processed before the item hears of it, so after an expired sign-in the
    // configuration is already cleared when the item reacts.
    auto processed = processEvernoteError(error);
    if (auto item = currentlyDownloadedItem())
        item->cloudStorageDidFailLoadingOfContentsWithError(*this, processed);
    popCurrentlyDownloadedItem();
    downloadNextItemIfNeeded();
}

// ---- Downloads

std::string MPEvernoteCloudStorage::pathForTempRepresentationOfCloudDocument(const MPCloudStorageFile& file)
{
    std::string path = MPCloudStorage::pathForTempRepresentationOfCloudDocument(file);
    // A note is saved as a web page whatever its title ends with. processNote builds the name of
    // the resources folder from this full path, extension included.
    if (dynamic_cast<const MPEvernote*>(&file))
        path += ".html";
    return path;
}

void MPEvernoteCloudStorage::downloadFile(const std::shared_ptr<MPCloudStorageFile>& file, const std::string& path)
{
    m_threadAffinity.check();
    if (auto note = std::dynamic_pointer_cast<MPEvernote>(file)) {
        downloadNote(note, path);
        return;
    }
    if (std::dynamic_pointer_cast<MPEvernoteCloudStorageFile>(file)) {
        downloadAttachment(file, path);
        return;
    }
    MPCloudStorage::downloadFile(file, path);
}

void MPEvernoteCloudStorage::downloadAttachment(const std::shared_ptr<MPCloudStorageFile>& file, const std::string& path)
{
    auto attachment = std::static_pointer_cast<MPEvernoteCloudStorageFile>(file);
    auto store = noteStore();
    // Two causes share this branch: without a store there is no access, and a resource without a
    // GUID cannot be asked for. The error tells them apart.
    if (!store || !attachment->resource().guid) {
        onDownloadingFailWithError(store ? platform::Error(kStorageErrorDomain, kNoteFolderListingError) : noAccessError());
        return;
    }
    std::weak_ptr<MPEvernoteCloudStorage> weakSelf = selfRef();
    store->getResourceData(*attachment->resource().guid,
        [weakSelf, file, path](platform::Data bytes) {
            // The file item goes back with the outcome: its last reference
            // is never dropped on the worker. (Copied into a capture of its
            // own type: a plain capture of the const reference would stay
            // const, and moving it on would copy.)
            platform::DispatchQueue::global()->async([weakSelf, file = std::shared_ptr<MPCloudStorageFile>(file), path, bytes = std::move(bytes)]() mutable {
                auto written = platform::FileManager::writeAtomically(path, bytes);
                platform::DispatchQueue::main()->async([weakSelf, file = std::move(file), path, written] {
                    // The check is repeated after the write, because the download may have been
                    // cancelled while the worker was busy.
                    auto self = weakSelf.lock();
                    if (!self || self->currentlyDownloadedItem() != file)
                        return;
                    // A status that tests true carries an error, so this is the failure branch.
                    if (written) {
                        self->onDownloadingFailWithError(written.error());
                        return;
                    }
                    // The path is set before the queue moves on, so the item can already find its
                    // file when it is told that loading finished.
                    file->setDownloadedFilePath(path);
                    MPDocumentsStorageAnalytics::sendEvent("Download document from", self->GANLabelName());
                    self->onFinishDownloading();
                });
            });
        },
        [weakSelf, file](const platform::Error& error) {
            auto self = weakSelf.lock();
            if (self && self->currentlyDownloadedItem() == file)
                self->onDownloadingFailWithError(error);
        });
}

void MPEvernoteCloudStorage::downloadNote(const std::shared_ptr<MPEvernote>& note, const std::string& path)
{
    auto store = noteStore();
    if (!store) {
        onDownloadingFailWithError(noAccessError());
        return;
    }
    std::weak_ptr<MPEvernoteCloudStorage> weakSelf = selfRef();
    // The first two flags ask for the note's content and for the bodies of its resources, and
    // processNote needs both. Recognition and alternate data are not requested.
    store->getNote(note->GUID(), true, true, false, false,
        [weakSelf, note, path](evernote::Note fetched) {
            auto self = weakSelf.lock();
            if (!self || self->currentlyDownloadedItem() != note)
                return;
            self->processNote(fetched, path, [weakSelf, note, path](const std::optional<platform::Error>& error) {
                // Conversion and writing take time, so whether the note is still the current
                // download is checked once more before the outcome is used.
                auto self = weakSelf.lock();
                if (!self || self->currentlyDownloadedItem() != note)
                    return;
                // A note without its page is not downloaded.
                if (error) {
                    self->onDownloadingFailWithError(*error);
                    return;
                }
                note->setDownloadedFilePath(path);
                MPDocumentsStorageAnalytics::sendEvent("Evernote note opened", std::nullopt);
                self->onFinishDownloading();
            });
        },
        [weakSelf, note](const platform::Error& error) {
            auto self = weakSelf.lock();
            if (self && self->currentlyDownloadedItem() == note)
                self->onDownloadingFailWithError(error);
        });
}

void MPEvernoteCloudStorage::processNote(const evernote::Note& note, const std::string& path,
    std::function<void(const std::optional<platform::Error>&)> completion)
{
    // The resources the note came with are written beside the page, in
    // "<page>_files", and the page refers to them there.
    const std::string fileName = std::filesystem::path(path).filename().string();
    // For a path ending in "Trip.html" the folder is "Trip.html_files" beside it, and an image is
    // referred to as "Trip.html_files/" plus its hash. The reference is relative, so it holds as
    // long as page and folder stay together.
    const std::string filesFolder = path + "_files";
    auto referenced = std::make_shared<std::vector<std::pair<std::string, platform::Data>>>();
    // Called during the conversion. It only notes the hash and bytes of each resource it gives a
    // reference for; the writing comes later, on the worker. A resource without a body or hash
    // gets no reference and no file.
    auto referencer = [fileName, referenced](const evernote::Resource& resource) -> std::optional<std::string> {
        const std::string hash = evernote::hexadecimalBodyHash(resource);
        if (!resource.data.body || hash.empty())
            return std::nullopt;
        referenced->emplace_back(hash, *resource.data.body);
        std::string reference = fileName;
        reference += "_files/";
        reference += hash;
        return reference;
    };
    auto written = [path, filesFolder, referenced, completion](platform::Result<std::string> html) {
        // A failed conversion is reported straight away, with nothing written to disk.
        if (!html) {
            completion(html.error());
            return;
        }
        // The completion (which holds the note) goes back with the
        // outcome: its last reference is never dropped on the worker.
        platform::DispatchQueue::global()->async([path, filesFolder, referenced, completion, text = std::move(*html)]() mutable {
            // An empty status means no error so far, and each step runs only while it stays empty.
            // The page is written last, so a resource that cannot be saved also stops the page.
            // The folder is made only when at least one resource was referenced.
            platform::Status outcome;
            if (!referenced->empty())
                outcome = platform::FileManager::createDirectory(filesFolder, true);
            for (const auto& [hash, bytes] : *referenced)
                if (!outcome)
                    outcome = platform::FileManager::writeAtomically(filesFolder + "/" + hash, bytes);
            if (!outcome)
                outcome = platform::FileManager::writeAtomically(path, platform::dataFromString(text));
            platform::DispatchQueue::main()->async([completion = std::move(completion), outcome] {
                // A page that could not be written is no downloaded note.
                if (outcome)
                    completion(outcome.error());
                else
                    completion(std::nullopt);
            });
        });
    };
    // A converter that has been set takes over the whole conversion and hands its HTML to the same
    // writing step. It is not given the referencer, so the list stays empty and no resources
    // folder is made.
    if (const auto& converter = evernote_storage_detail::noteConverter()) {
        converter(note, std::move(written));
        return;
    }
    // A note without content is converted as an empty string.
    written(evernote::convertENMLToHTML(note.content.value_or(std::string()), note.resources, referencer));
}

void MPEvernoteCloudStorage::cancelItemDownloading(const std::shared_ptr<MPCloudStorageItem>& item)
{
    // Only the current download has a request to stop. For an item still waiting, the base class
    // does the whole work.
    if (item && item == currentlyDownloadedItem())
        if (auto store = noteStore())
            store->cancelFirstOperation();
    MPCloudStorage::cancelItemDownloading(item);
}

// ---- Metadata

void MPEvernoteCloudStorage::updateMetadataForFile(const std::shared_ptr<MPCloudStorageItem>& item)
{
    m_threadAffinity.check();
    auto note = std::dynamic_pointer_cast<MPEvernote>(item);
    auto store = noteStore();
    if (!note || !store) {
        MPCloudStorage::updateMetadataForFile(item);
        return;
    }
    std::weak_ptr<MPEvernoteCloudStorage> weakSelf = selfRef();
    // Unlike downloadNote this leaves out the resource bodies, because the answer serves to
    // compare dates and refresh the record. If the note has changed, the download queued below
    // fetches the rest.
    store->getNote(note->GUID(), true, false, false, false,
        [weakSelf, note](evernote::Note fetched) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            const auto known = note->modificationDate();
            // A note whose date is not known counts as unchanged. Otherwise a differing date,
            // earlier or later, means that the page must be fetched again.
            const bool unchanged = !known || known == fetched.modificationDate();
            if (unchanged)
                note->cloudStorageDidFinishUpdatingItem(*self, *note);
            // This pops the note from the update queue; the capture keeps it alive for the steps
            // below.
            self->onUpdatingMetadataFinish();
            if (!unchanged) {
                // The fresh record goes in before the download is queued, because it can change
                // the title and with it the URL.
                note->updateWithNote(std::move(fetched));
                self->downloadItem(note);
            }
        },
        [weakSelf](const platform::Error& error) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            auto processed = self->processEvernoteError(error);
            // The error goes to the item now at the head of the update queue, which must be told
            // before it is popped.
            if (auto current = self->currentlyUpdatingItem())
                current->cloudStorageDidFailLoadingOfContentsWithError(*self, processed);
            self->onUpdatingMetadataFinish();
        });
}

void MPEvernoteCloudStorage::onUpdatingMetadataFinish()
{
    popCurrentlyUpdatingItem();
    updateMetadataForNextItemIfNeeded();
}

// ---- Search

void MPEvernoteCloudStorage::pushCurrentSearchFolder(const std::shared_ptr<MPEvernoteCloudStorageFolder>& folder)
{
    std::lock_guard lock(m_searchFoldersLock);
    m_scheduledSearchFolders.push_back(folder);
}

std::shared_ptr<MPEvernoteCloudStorageFolder> MPEvernoteCloudStorage::popCurrentSearchFolder()
{
    std::lock_guard lock(m_searchFoldersLock);
    if (m_scheduledSearchFolders.empty())
        return nullptr;
    // Takes the folder added last, so the newest search comes off first.
    auto folder = std::move(m_scheduledSearchFolders.back());
    m_scheduledSearchFolders.pop_back();
    return folder;
}

bool MPEvernoteCloudStorage::removeSearchFolder(const MPEvernoteCloudStorageFolder* folder)
{
    // Folders are matched by address, so the same object must be passed. False means that it was
    // not on the list, for example because it had been removed before.
    std::lock_guard lock(m_searchFoldersLock);
    auto found = std::find_if(m_scheduledSearchFolders.begin(), m_scheduledSearchFolders.end(),
        [folder](const auto& entry) { return entry.get() == folder; });
    if (found == m_scheduledSearchFolders.end())
        return false;
    m_scheduledSearchFolders.erase(found);
    return true;
}

void MPEvernoteCloudStorage::onSearchChildrenOfFolder(const std::shared_ptr<MPStorageItemsContainer>& container, const std::string& text)
{
    m_threadAffinity.check();
    auto folder = std::dynamic_pointer_cast<MPEvernoteCloudStorageFolder>(container);
    if (!folder) {
        MPCloudStorage::onSearchChildrenOfFolder(container, text);
        return;
    }
    // Pushed before the request starts, since without a store the failure block runs at once and
    // has to find the folder on the list.
    pushCurrentSearchFolder(folder);
    evernote::NoteFilter filter;
    // Searching inside a notebook folder finds only that notebook's notes; from a folder without
    // one the search is not limited to a notebook.
    if (folder->notebook())
        filter.notebookGuid = folder->notebook()->guid;
    // Looks in titles only: the text "trip" becomes "intitle:*trip*".
    std::string words = "intitle:*";
    words += text;
    words += '*';
    filter.words = std::move(words);
    std::weak_ptr<MPEvernoteCloudStorage> weakSelf = selfRef();
    // The answer goes to the folder whose search it answers.
    recursivelyRetrieveNotesWithFilter(filter, 0, std::make_shared<NoteLists>(),
        [weakSelf, folder](NoteLists lists) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            self->removeSearchFolder(folder.get());
            folder->fillContainerWithFoundNoteLists(std::move(lists));
            // Another container may have become the searched one in the meantime, and its mark
            // must stay.
            if (self->currentlySearchedContainer() == folder)
                self->setCurrentlySearchedContainer(nullptr);
        },
        [weakSelf, folder](const platform::Error& error) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            self->removeSearchFolder(folder.get());
            // The empty value tells the folder that its search failed, as opposed to finding
            // nothing. After a cancel the folder is left as it was.
            if (!evernote::isClientError(error, evernote::kCancelledError))
                folder->fillContainerWithFoundNoteLists(std::nullopt);
            if (self->currentlySearchedContainer() == folder)
                self->setCurrentlySearchedContainer(nullptr);
        });
}

void MPEvernoteCloudStorage::cancelSearchingOfContainer(const std::shared_ptr<MPStorageItemsContainer>& folder)
{
    // The request is stopped only for the container being searched now. The folder leaves the list
    // when the failure block receives the cancel.
    if (folder && folder == currentlySearchedContainer())
        if (auto store = noteStore())
            store->cancelFirstOperation();
}

// ---- Uploads

const std::shared_ptr<MPEvernoteNoteUpload>& MPEvernoteCloudStorage::noteUpload()
{
    // Made on first use, since the helper needs selfRef(), and kept for later uploads so that
    // cancelDocumentItemsUploading can reach it.
    if (!m_noteUpload)
        m_noteUpload = std::make_shared<MPEvernoteNoteUpload>(selfRef());
    return m_noteUpload;
}

void MPEvernoteCloudStorage::uploadFile(const MPStorageItemRef&, const std::optional<platform::URL>&)
{
    // The item and the URL passed in are not used, because the helper works on the queue as a
    // whole.
    m_threadAffinity.check();
    // The whole queue becomes one note.
    noteUpload()->uploadQueue();
}

void MPEvernoteCloudStorage::cancelDocumentItemsUploading()
{
    // The helper is stopped while there is still a current item, before the base class cancels the
    // queue. If no upload ever started there is no helper, and the base class's step is enough.
    if (currentlyUploadedItem() && m_noteUpload)
        m_noteUpload->cancel();
    MPCloudStorage::cancelDocumentItemsUploading();
}
