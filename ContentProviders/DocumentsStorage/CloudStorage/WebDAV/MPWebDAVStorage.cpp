/*
 * Runs WebDAV accounts as a cloud storage: it keeps the saved list of accounts, signs in through a
 * form, and moves listings, downloads, metadata checks and uploads between the base class's queues
 * and a client. Requests go to the client made from the storage URL, and its delegate calls report
 * to the current item, pop it and start the next. A listing answer also serves as the result of a
 * login while a configuration is under way. An unauthorized answer outside sign-in ends in
 * invalidateConfiguration(), which logs out and drops the account from the registry and the list.
 * Queue and form state belong to the main thread; only the name comparison of a search runs on a
 * worker.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVStorage.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccount.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageFile.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVClient.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMMultistatus.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMProperty.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVStorageFile.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVStorageFolder.h"
#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "core/http/NSURL+MPExtension.h"
#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "ui/MPContainers.h"

PLATFORM_DEFINE_CLASS(MPWebDAVStorage);
PLATFORM_DEFINE_CODABLE(MPWebDAVStorage);

namespace webdav_storage_detail {

constexpr unsigned kStatusOK = 200;
constexpr std::int64_t kUnauthorizedCode = 401;

// The process-wide instance counter.
std::atomic<long> g_nextInstance { 0 };
// Bumped by resetForTesting: a start-up block of an older generation does nothing.
std::atomic<int> g_generation { 0 };

// An empty list is a valid result, so a flag of its own tells whether loading was done.
struct Favourites {
    bool loaded { false };
    std::vector<std::shared_ptr<MPWebDAVStorage>> list;
};

Favourites& favourites()
{
    // Made on first use, so it does not depend on the order in which globals are initialized.
    static Favourites shared;
    return shared;
}

void reportDamaged(const std::string& why)
{
    std::fprintf(stderr, "WebDAV storages: the saved \"%s\" cannot be read (%s); starting without them\n", MPWebDAVStorage::kFavouritesKey,
        why.c_str());
}

// The saved list as archived; empty (and said) when damaged.
std::vector<std::shared_ptr<MPWebDAVStorage>> unarchiveFavourites()
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    auto data = defaults->dataForKey(MPWebDAVStorage::kFavouritesKey);
    if (!data) {
        // No entry at all is the normal first run and stays quiet; only an entry of the wrong type
        // is reported.
        if (!defaults->objectForKey(MPWebDAVStorage::kFavouritesKey).isNull())
            reportDamaged("not data");
        return {};
    }
    auto value = platform::KeyedUnarchiver::unarchiveValueWithData(*data);
    if (!value) {
        reportDamaged(value.error().localizedDescription());
        return {};
    }
    const auto* entries = value->asArray();
    if (!entries) {
        reportDamaged("not a list");
        return {};
    }
    std::vector<std::shared_ptr<MPWebDAVStorage>> list;
    for (const auto& entry : *entries) {
        auto storage = entry.as<MPWebDAVStorage>();
        // One wrong entry gives up the whole list, including the entries read before it.
        if (!storage) {
            reportDamaged("an entry of another kind");
            return {};
        }
        list.push_back(std::move(storage));
    }
    return list;
}

bool isPad()
{
    auto device = platform::Device::currentDevice();
    return device && device->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

// The start-up registration, queued when the library loads.
[[maybe_unused]] const bool kStartupQueued = [] {
    // The number is captured at load time. If resetForTesting() raises it from 0 to 1 before the
    // main run loop gets to the block, 0 no longer equals 1 and no registration happens.
    const int generation = g_generation.load();
    platform::RunLoop::main()->perform([generation] {
        if (generation == g_generation.load())
            MPWebDAVStorage::registerAtStartup();
    });
    return true;
}();

} // namespace webdav_storage_detail

// ---- The class

MPWebDAVStorage::MPWebDAVStorage()
    : MPWebDAVStorage(std::nullopt)
{
}

// Each new instance takes the next number, those read from the archive too. The number is not
// archived, so it identifies a storage within one run only.
MPWebDAVStorage::MPWebDAVStorage(std::optional<std::string> name, std::optional<platform::URL> url)
    : m_instanceIdentifier(webdav_storage_detail::g_nextInstance.fetch_add(1))
    , m_storageName(std::move(name))
    , m_storageURL(std::move(url))
{
}

MPWebDAVStorage::~MPWebDAVStorage()
{
    // Others may still hold the client; without a delegate it has nobody to report to.
    if (m_client)
        m_client->setDelegate({});
}

// The instance number follows an underscore, so instance 3 gets the class identifier with "_3" at
// its end.
std::string MPWebDAVStorage::registryIdentifierForInstance(long instance)
{
    std::string identifier = kClassIdentifier;
    identifier += '_';
    identifier += std::to_string(instance);
    return identifier;
}

// Looks at the number the next storage will get without using it up.
long MPWebDAVStorage::nextInstanceIdentifier() { return webdav_storage_detail::g_nextInstance.load(); }

// Loads the saved list on first use and registers the accounts that can be used. The result is the
// live list itself: a caller that changes it must also call saveFavouriteCloudStorages().
std::vector<std::shared_ptr<MPWebDAVStorage>>& MPWebDAVStorage::favouriteCloudStorages()
{
    auto& shared = webdav_storage_detail::favourites();
    if (shared.loaded)
        return shared.list;
    // Set before the work, so a call that comes back here while accounts are being registered gets
    // the list as it stands instead of loading again.
    shared.loaded = true;
    shared.list = webdav_storage_detail::unarchiveFavourites();
    // isConfigured() makes the client if needed and asks for a linked session. An account whose
    // login is gone stays in the list but is not registered.
    for (const auto& storage : shared.list)
        if (storage->isConfigured())
            MPAccountProvidersRegistry::registerAccountProvider(storage->registryIdentifier(), storage);
    return shared.list;
}

void MPWebDAVStorage::addFavouriteCloudStorage(const std::shared_ptr<MPWebDAVStorage>& storage)
{
    auto& list = favouriteCloudStorages();
    // Compares pointers: the same object is not added twice, while two storages with equal URLs
    // count as different.
    if (!storage || std::find(list.begin(), list.end(), storage) != list.end())
        return;
    list.push_back(storage);
    saveFavouriteCloudStorages();
}

void MPWebDAVStorage::removeFavouriteCloudStorage(const MPWebDAVStorage* storage)
{
    auto& list = favouriteCloudStorages();
    // The pointer serves only for comparison, so null or an unknown storage changes nothing and
    // saves nothing.
    auto found = std::find_if(list.begin(), list.end(), [storage](const auto& entry) { return entry.get() == storage; });
    if (found == list.end())
        return;
    list.erase(found);
    saveFavouriteCloudStorages();
}

// Writes the whole list each time. Going through favouriteCloudStorages() loads the old entries
// first, so that saving early in a run does not replace them with an empty list.
void MPWebDAVStorage::saveFavouriteCloudStorages()
{
    platform::Value::Array entries;
    for (const auto& storage : favouriteCloudStorages())
        entries.emplace_back(std::static_pointer_cast<platform::Object>(storage));
    auto data = platform::KeyedArchiver::archivedDataWithRootValue(platform::Value(std::move(entries)));
    // The defaults are untouched at this point, so a failed archive leaves the previous list in
    // place.
    if (!data) {
        std::fprintf(stderr, "WebDAV storages: the list cannot be archived (%s)\n", data.error().localizedDescription().c_str());
        return;
    }
    auto defaults = platform::UserDefaults::standardUserDefaults();
    if (!defaults->setObject(platform::Value(*data), kFavouritesKey))
        return;
    if (!defaults->synchronize())
        std::fprintf(stderr, "WebDAV storages: the user defaults cannot be written\n");
}

void MPWebDAVStorage::registerAtStartup()
{
    (void)favouriteCloudStorages();
    // Must follow the loading of the favourites, because those take numbers too. With two saved
    // accounts numbered 0 and 1, the class is registered under 2, the number the next new storage
    // will take.
    MPAccountProvidersRegistry::registerAccountProviderClass(staticClass(), registryIdentifierForInstance(nextInstanceIdentifier()));
}

void MPWebDAVStorage::resetForTesting()
{
    // Turns a start-up block that is still queued into a no-op; the rest returns the counter and
    // the list to their state before first use.
    ++webdav_storage_detail::g_generation;
    webdav_storage_detail::g_nextInstance = 0;
    auto& shared = webdav_storage_detail::favourites();
    shared.loaded = false;
    shared.list.clear();
}

// ---- Coding

void MPWebDAVStorage::encode(platform::Coder& coder) const
{
    // Missing values are left out rather than written as empty text, so decode() finds them
    // missing again. The login is not archived here; it stays with the client's session.
    if (m_storageName)
        coder.encodeString(*m_storageName, kStorageNameKey);
    if (m_storageURL)
        coder.encodeString(m_storageURL->absoluteString(), kStorageURLKey);
}

bool MPWebDAVStorage::decode(platform::Decoder& decoder)
{
    m_storageName = decoder.decodeString(kStorageNameKey);
    const auto text = decoder.decodeString(kStorageURLKey);
    // A URL that does not parse counts as none. The entry still loads, but isConfigured() is then
    // false and the form's list of saved servers skips it.
    m_storageURL = text ? platform::URL::parse(*text) : std::nullopt;
    return true;
}

// ---- The instance

std::shared_ptr<MPWebDAVStorage> MPWebDAVStorage::selfRef()
{
    // Needs a shared_ptr that already owns the storage, so it cannot be used from the constructor
    // or the destructor.
    return std::static_pointer_cast<MPWebDAVStorage>(shared_from_this());
}

// Makes the client on first need and returns null while there is no URL. The result refers to the
// member itself, so a reference held across setClient() shows the new client.
const std::shared_ptr<MPWebDAVClient>& MPWebDAVStorage::client()
{
    if (!m_client && m_storageURL) {
        m_client = MPWebDAVClient::create(*m_storageURL);
        m_client->setDelegate(std::weak_ptr<MPWebDAVClientDelegate>(selfRef()));
    }
    return m_client;
}

void MPWebDAVStorage::setClient(std::shared_ptr<MPWebDAVClient> client)
{
    if (auto old = std::move(m_client)) {
        // A client may be dropped from inside its own report: it goes once
        // that call has returned.
        old->setDelegate({});
        // The empty block holds the last reference until the run loop reaches it. Without it, a
        // client that is replaced during its own delegate call would be destroyed while its code
        // is still running.
        platform::RunLoop::current()->perform([old] { });
    }
    m_client = std::move(client);
    if (m_client)
        m_client->setDelegate(std::weak_ptr<MPWebDAVClientDelegate>(selfRef()));
}

// Made on first request and kept until the configuration ends. The form gets a snapshot of name,
// URL and login, so later changes to the storage do not reach a form that already exists.
const std::shared_ptr<MPWebDAVStorageConfigurationController>& MPWebDAVStorage::configurationController()
{
    if (!m_configurationController) {
        MPWebDAVStorageConfigurationController::Storage facts;
        facts.name = m_storageName;
        facts.URL = m_storageURL;
        facts.configured = isConfigured();
        // isConfigured() above has already made the client, so the member can be read directly.
        // The credential is copied by value, which keeps typing in the form away from the session.
        if (facts.configured && m_client && m_client->session()->credential())
            facts.credential = *m_client->session()->credential();
        m_configurationController = std::make_shared<MPWebDAVStorageConfigurationController>(facts);
        m_configurationController->setDelegate(std::weak_ptr<MPProviderDetailsControllerDelegate>(selfRef()));
    }
    return m_configurationController;
}

MPStorageItemRef MPWebDAVStorage::rootItem()
{
    // Null until there is a URL; afterwards the same folder object is returned each time.
    if (!m_rootItem && m_storageURL)
        m_rootItem = std::make_shared<MPWebDAVStorageFolder>(selfRef(), *m_storageURL, nullptr);
    return m_rootItem;
}

bool MPWebDAVStorage::isConfigured() const
{
    if (!m_storageURL)
        return false;
    // The cast is needed because client() may create the client. Asking whether a storage is
    // configured can therefore set up a client as a side effect.
    const auto& made = const_cast<MPWebDAVStorage*>(this)->client();
    return made && made->session() && made->session()->isLinked();
}

bool MPWebDAVStorage::isReachable() const
{
    // Without a URL there is nothing to probe, and the answer is yes; callers that need a server
    // must check for a client as well.
    return !m_storageURL || NSURL_MPExtension::isReachable(*m_storageURL);
}

// Adds the session's login to the record of the base class. Without a client or session the record
// has neither identifier nor credential.
std::shared_ptr<MPMutableAccount> MPWebDAVStorage::newAccountImpl()
{
    auto record = MPCloudStorage::newAccountImpl();
    std::shared_ptr<MPCloudStorageCredential> credential;
    if (const auto& made = client(); made && made->session())
        credential = made->session()->credential();
    record->setAccountIdentifier(credential ? credential->username() : std::nullopt);
    record->setDisplayName(m_storageName);
    record->setCredential(credential);
    return record;
}

void MPWebDAVStorage::logout()
{
    // Uses client() and not the member: a storage that has not been used yet must make its client
    // here, or its stored login would stay behind.
    if (const auto& made = client(); made && made->session())
        made->session()->unlink();
    // The client goes before the URL. Once both are gone, client() returns null and isConfigured()
    // is false until a new URL is set.
    setClient(nullptr);
    m_storageURL.reset();
}

// ---- Errors and invalidation

std::optional<platform::Error> MPWebDAVStorage::processedError(const platform::Error& error) const
{
    // Only code 401 is turned into the revoked-access error; other errors pass through unchanged.
    if (error.code() == webdav_storage_detail::kUnauthorizedCode)
        return revokedAccessErrorFromError(error);
    return error;
}

void MPWebDAVStorage::invalidateConfigurationIfRevokedError(const platform::Error& error)
{
    if (error.code() == webdav_storage_detail::kUnauthorizedCode)
        invalidateConfiguration();
}

void MPWebDAVStorage::invalidateConfiguration()
{
    m_threadAffinity.check();
    // logout() clears the URL, so a second 401 from a request still under way stops here and does
    // not unregister the account again.
    if (!isConfigured())
        return;
    logout();
    MPAccountProvidersRegistry::unregisterAccountIdentifier(registryIdentifier());
    removeFavouriteCloudStorage(this);
    MPCloudStorage::invalidateConfiguration();
}

// ---- Sign-in

void MPWebDAVStorage::onConfigureWithIssuer(const std::shared_ptr<MPModalOperationIssuer>&)
{
    auto form = configurationController();
    platform::ViewControllerRef shown = form;
    // On a pad the form sits inside a modal container, and the container is what gets presented;
    // elsewhere the form is presented itself.
    if (webdav_storage_detail::isPad()) {
        auto container = MPModalViewController::create(form);
        // The container's bar shows the form's title and buttons.
        container->setTitle(form->title());
        form->setPresentedModalViewController(container);
        shown = container;
    }
    // Held weakly, so a pending presentation does not keep a closed form alive.
    std::weak_ptr<MPWebDAVStorageConfigurationController> weakForm = form;
    presentLoginController(shown, [weakForm] {
        if (auto screen = weakForm.lock())
            screen->activateFirstResponder();
    });
}

std::vector<MPWebDAVStorage::SavedServer> MPWebDAVStorage::webDAVStorageConfigurationControllerSavedServers(MPWebDAVStorageConfigurationController&)
{
    std::vector<SavedServer> servers;
    for (const auto& storage : favouriteCloudStorages()) {
        // Entries without a URL, such as those logged out or damaged, have no server to offer.
        if (!storage->storageURL())
            continue;
        auto record = storage->account();
        servers.push_back(SavedServer { *storage->storageURL(), record ? record->accountIdentifier() : std::nullopt });
    }
    return servers;
}

void MPWebDAVStorage::webDAVStorageConfigurationControllerDidLogin(MPWebDAVStorageConfigurationController& form, FinishAuthenticationCallback callback)
{
    m_threadAffinity.check();
    // Stored before anything can fail, because listingFailed() below hands its error to this
    // callback.
    m_loginCallback = std::move(callback);
    m_loginCallbackReceiver = std::static_pointer_cast<MPWebDAVStorageConfigurationController>(form.selfRef());
    const auto url = form.storageURL();
    const auto credential = form.credential();
    // The URL is taken over only when a login can really be tried. A missing URL or credential is
    // answered like an unreachable server.
    if (url && credential && NSURL_MPExtension::isReachable(*url)) {
        m_storageURL = url;
        // The old client was made for the previous URL; dropping it makes client() build one for
        // the new URL. The listing that follows the login arrives in the multistatus callbacks.
        setClient(nullptr);
        client()->loginWithUsername(credential->username().value_or(std::string()), credential->password().value_or(std::string()));
        return;
    }
    listingFailed(platform::Error(kMPWebDAVErrorDomain, kUnreachableErrorCode));
}

void MPWebDAVStorage::webDAVStorageConfigurationControllerDidFailLoginWithError(MPWebDAVStorageConfigurationController&, const platform::Error& error)
{
    const char* title = error.code() == kMPWebDAVDuplicateAccountErrorCode ? "cCouldNotAddAccount" : "cCannotAddAccount";
    setupAlertWithTitle(platform::localized(title), error.localizedDescription(), kNoConnectionAlertTag);
}

void MPWebDAVStorage::dropLoginCallback()
{
    m_loginCallback = nullptr;
    m_loginCallbackReceiver.reset();
}

void MPWebDAVStorage::webDAVStorageConfigurationControllerDidCancel(MPWebDAVStorageConfigurationController&)
{
    endCancelledConfiguration();
}

// The form's Close, or a cancel from outside (with or without the form).
void MPWebDAVStorage::endCancelledConfiguration()
{
    m_threadAffinity.check();
    // Only a configuration under way has a login to undo. Without this check, closing the form of
    // a working account would log it out.
    if (configurationStarted()) {
        logout();
        dropLoginCallback();
        // An upload may be what asked for the sign-in; with the sign-in cancelled its items cannot
        // go on.
        if (currentlyUploadedItem())
            cancelDocumentItemsUploading();
    }
    onConfigurationCancel();
    m_configurationController.reset();
}

void MPWebDAVStorage::webDAVStorageConfigurationControllerDidInvalidateStorage(MPWebDAVStorageConfigurationController&)
{
    std::weak_ptr<platform::Object> weak = weak_from_this();
    // The form is released only after the dismissal, so it exists for as long as it is on screen.
    // The storage is held weakly because it may go away in the meantime.
    dismissConfigurationControllerWithCompletion([weak] {
        if (auto self = std::static_pointer_cast<MPWebDAVStorage>(weak.lock()))
            self->m_configurationController.reset();
    });
}

void MPWebDAVStorage::cancelConfiguration()
{
    endCancelledConfiguration();
}

// ---- Listings

void MPWebDAVStorage::DAVClientLoadedMultistatus(MPWebDAVClient&, const std::shared_ptr<MPWebDAVOMMultistatus>& multistatus)
{
    m_threadAffinity.check();
    // Outside a configuration the answer belongs to the folder at the head of the download queue.
    // During one it means that the server accepted the login.
    if (!configurationStarted()) {
        auto folder = std::dynamic_pointer_cast<MPWebDAVStorageFolder>(currentlyDownloadedItem());
        if (!folder)
            return;
        // The folder is filled before it is told, so its listeners see the new children, and it is
        // popped before the next request starts.
        folder->fillContainerWithPropfindMultistatus(multistatus);
        folder->cloudStorageDidFinishLoadingOfContents(*this);
        popCurrentlyDownloadedItem();
        downloadNextItemIfNeeded();
        return;
    }
    if (m_loginCallback) {
        // Callback and form are taken out of the members before the call. The callback can then
        // start another login without having its new state cleared here.
        auto callback = std::move(m_loginCallback);
        auto receiver = m_loginCallbackReceiver.lock();
        dropLoginCallback();
        callback(std::nullopt);
        // Without a linked session (the server asked for no login) there is
        // no account: the form stays up, usable, and the configuration goes on.
        if (!isConfigured())
            return;
        // The name typed in the form becomes the storage's name only now, after success and before
        // addFavouriteCloudStorage() archives it.
        m_storageName = receiver ? receiver->storageName() : std::nullopt;
        m_configurationController.reset();
        MPDocumentsStorageAnalytics::sendEvent("Success create account", GANLabelName());
        auto self = selfRef();
        addFavouriteCloudStorage(self);
        // This storage is now an account of its own, so a fresh one without URL or name is
        // registered beside it.
        auto next = std::make_shared<MPWebDAVStorage>();
        MPAccountProvidersRegistry::registerAccountProvider(next->registryIdentifier(), next);
        onConfigurationSuccess();
        postSuccessAuthNotification();
    }
    // Also reached when no form callback was waiting; then a linked session decides whether the
    // configuration may end.
    if (!isConfigured())
        return;
    // Resumes the upload that was waiting for the sign-in.
    if (currentlyUploadedItem())
        startDocumentUpload();
    setConfigureIssuer(nullptr);
}

void MPWebDAVStorage::DAVClientLoadMultistatusFailedWithError(MPWebDAVClient&, const platform::Error& error)
{
    m_threadAffinity.check();
    listingFailed(error);
}

// Shared end of failed listings and failed logins. During a configuration the attempt is undone
// and the form gets the raw error; otherwise the failure belongs to the current download.
void MPWebDAVStorage::listingFailed(const platform::Error& error)
{
    if (configurationStarted()) {
        onAuthenticationFailure();
        // Undone before the callback runs, so the form can try again from a storage without URL,
        // client or login.
        logout();
        if (auto callback = std::move(m_loginCallback)) {
            dropLoginCallback();
            callback(error);
        }
        return;
    }
    failCurrentDownload(error);
}

void MPWebDAVStorage::failCurrentDownload(const platform::Error& error)
{
    // The item hears of the failure while it is still current and the account still exists; a 401
    // then removes the account, and the queue moves on in either case.
    if (auto item = currentlyDownloadedItem())
        item->cloudStorageDidFailLoadingOfContentsWithError(*this, processedError(error));
    invalidateConfigurationIfRevokedError(error);
    popCurrentlyDownloadedItem();
    downloadNextItemIfNeeded();
}

void MPWebDAVStorage::DAVClientDidUpdateStorageURL(MPWebDAVClient&, const platform::URL& url) { m_storageURL = url; }

// ---- Downloads

void MPWebDAVStorage::downloadMetadataForItem(const std::shared_ptr<MPCloudStorageFolder>& folder)
{
    // Without a client the base class takes over the request; downloadFile() and
    // updateMetadataForFile() do the same.
    if (const auto& made = client(); made && folder) {
        made->loadMultistatus(folder->URL());
        return;
    }
    MPCloudStorage::downloadMetadataForItem(folder);
}

void MPWebDAVStorage::downloadFile(const std::shared_ptr<MPCloudStorageFile>& file, const std::string& path)
{
    if (const auto& made = client(); made && file) {
        made->downloadFile(file->URL(), platform::URL::fileURLWithPath(path));
        return;
    }
    MPCloudStorage::downloadFile(file, path);
}

void MPWebDAVStorage::DAVClientDownloadedFileContentType(MPWebDAVClient&, const platform::URL& fileURL, const std::optional<std::string>& contentType)
{
    m_threadAffinity.check();
    auto item = currentlyDownloadedItem();
    // Path and type are set before the item is told that loading finished, so its listeners can
    // open the file at once.
    if (auto file = std::dynamic_pointer_cast<MPCloudStorageFile>(item)) {
        file->setDownloadedFilePath(fileURL.path());
        // The server's type when it gave one; the type by the name's
        // extension, from the listing, otherwise.
        if (contentType)
            file->setMIMEType(contentType);
    }
    if (item)
        item->cloudStorageDidFinishLoadingOfContents(*this);
    MPDocumentsStorageAnalytics::sendEvent("Download document from", GANLabelName());
    popCurrentlyDownloadedItem();
    downloadNextItemIfNeeded();
}

void MPWebDAVStorage::DAVClientDownloadFileFailedWithError(MPWebDAVClient&, const platform::Error& error)
{
    m_threadAffinity.check();
    failCurrentDownload(error);
}

void MPWebDAVStorage::cancelItemDownloading(const std::shared_ptr<MPCloudStorageItem>& item)
{
    // Only the current item has a request running. The member is read directly, since client()
    // could create a client just to cancel nothing.
    if (item && item == currentlyDownloadedItem() && m_client) {
        // The item may be a file or a folder, so both kinds of request for its URL are cancelled.
        m_client->cancelFileDownload(item->URL());
        m_client->cancelMultistatusLoad(item->URL());
    }
    MPCloudStorage::cancelItemDownloading(item);
}

// ---- Metadata

void MPWebDAVStorage::updateMetadataForFile(const std::shared_ptr<MPCloudStorageItem>& file)
{
    if (const auto& made = client(); made && file) {
        made->updateMultistatusForUrl(file->URL());
        return;
    }
    MPCloudStorage::updateMetadataForFile(file);
}

void MPWebDAVStorage::onUpdatingMetadataFinish()
{
    // The finished item must leave the queue first, or it would be picked again as the next one.
    popCurrentlyUpdatingItem();
    updateMetadataForNextItemIfNeeded();
}

// Decides from the server's date whether the current item must be downloaded again. Only the first
// property block of the first response is looked at.
void MPWebDAVStorage::DAVClientDidUpdatedMetadataForUrl(MPWebDAVClient&, const std::shared_ptr<MPWebDAVOMMultistatus>& multistatus, const platform::URL& url)
{
    m_threadAffinity.check();
    auto item = currentlyUpdatingItem();
    // A late answer for another URL must not be applied to the item now being checked.
    if (!item || item->URL() != url)
        return;
    std::shared_ptr<MPWebDAVOMPropertyStat> stat;
    if (multistatus && multistatus->responses() && !multistatus->responses()->empty()) {
        const auto& response = multistatus->responses()->front();
        if (response && response->propstat() && !response->propstat()->empty())
            stat = response->propstat()->front();
    }
    // The server's date of the file; now when the server gave no good status.
    bool hasDate = true;
    double date = platform::Date::now().timeIntervalSince1970();
    if (stat && stat->status() == webdav_storage_detail::kStatusOK) {
        auto lastModified = stat->property() ? stat->property()->lastModifiedDate() : std::nullopt;
        hasDate = lastModified.has_value();
        date = hasDate ? lastModified->timeIntervalSince1970() : 0;
    }
    const auto modified = item->modificationDate();
    // Equal dates mean unchanged, and so do two missing ones. With 1000 stored, a server date of
    // 1000 skips the download, while 1001 or a good status without a date starts it. After a bad
    // status the current time stands in and practically never matches, so the item is downloaded.
    const bool unchanged = modified ? hasDate && modified->timeIntervalSince1970() == date : !hasDate;
    if (!unchanged) {
        onUpdatingMetadataFinish();
        // The new metadata goes into the file before the download starts, so the next check
        // compares against the server's current date.
        if (auto file = std::dynamic_pointer_cast<MPWebDAVStorageFile>(item); file && stat)
            file->updateWithMetadata(*stat);
        downloadItem(item);
        return;
    }
    // Nothing to fetch: the item is told directly, as no download will report for it.
    item->cloudStorageDidFinishUpdatingItem(*this, *item);
    onUpdatingMetadataFinish();
}

void MPWebDAVStorage::DAVClientDidFailUpdatingMetadataForUrlWithError(MPWebDAVClient&, const platform::URL&, const platform::Error& error)
{
    m_threadAffinity.check();
    if (auto item = currentlyUpdatingItem())
        item->cloudStorageDidFailLoadingOfContentsWithError(*this, processedError(error));
    invalidateConfigurationIfRevokedError(error);
    onUpdatingMetadataFinish();
}

// ---- Uploads

void MPWebDAVStorage::uploadFile(const MPStorageItemRef& item, const std::optional<platform::URL>& folderURL)
{
    auto document = item ? item->document() : nullptr;
    const auto& made = client();
    // Checked before each item. isReachable() also says yes without a URL, so the client is tested
    // separately.
    if (isReachable() && made && document && folderURL) {
        made->uploadFile(item->humanReadableName(), *folderURL, document->URL());
        return;
    }
    // The whole batch is dropped and the failure shown.
    uploadFileFailedWithError(platform::Error(kMPWebDAVErrorDomain, kUnreachableErrorCode));
}

void MPWebDAVStorage::DAVClientUploadedFileFrom(MPWebDAVClient&, const platform::URL&, const platform::URL&)
{
    m_threadAffinity.check();
    MPDocumentsStorageAnalytics::sendEvent("Perform drop document to", GANLabelName());
    popCurrentlyUploadedItem();
    uploadNextItemIfNeeded();
}

void MPWebDAVStorage::DAVClientUploadFileFailedWithError(MPWebDAVClient&, const platform::Error& error)
{
    m_threadAffinity.check();
    // The failure is shown in its processed form, but the check after it takes the raw error,
    // whose code still tells a 401.
    uploadFileFailedWithError(processedError(error));
    invalidateConfigurationIfRevokedError(error);
}

void MPWebDAVStorage::cancelDocumentItemsUploading()
{
    // Stops the running transfer by the local document's URL, the source of the upload, before the
    // base class clears its queue.
    if (auto item = currentlyUploadedItem(); item && m_client)
        if (auto document = item->document())
            m_client->cancelFileUpload(document->URL());
    MPCloudStorage::cancelDocumentItemsUploading();
}

// ---- Search

void MPWebDAVStorage::onSearchChildrenOfFolder(const std::shared_ptr<MPStorageItemsContainer>& folder, const std::string& text)
{
    // The children and their names are read here, on the main thread, where
    // the folder is refilled; the worker only compares texts.
    std::vector<std::pair<MPStorageItemRef, std::string>> candidates;
    // An empty text leaves no candidates, yet the search still runs through and finishes with an
    // empty result, so the folder does not keep waiting.
    if (!text.empty())
        for (const auto& child : folder->visibleChildren())
            if (child)
                candidates.emplace_back(child, child->humanReadableName());
    // Number and folder together mark the latest search. If search 5 is followed by 6 in the same
    // folder, the answer of 5 is dropped; if 6 is for another folder, 5 is still delivered.
    const int search = ++m_searchGeneration;
    m_lastSearchedFolder = folder;
    std::weak_ptr<platform::Object> weak = weak_from_this();
    // The answer returns to the run loop of the caller, so a search has to be started on the main
    // thread.
    auto main = platform::RunLoop::current();
    // The folder is copied into a capture of its own type: a plain capture
    // of the const reference would stay const, and moving it on would copy.
    platform::DispatchQueue::global()->async([weak, main, folder = std::shared_ptr<MPStorageItemsContainer>(folder), text, search,
                                                 candidates = std::move(candidates)]() mutable {
        // One flag for each candidate at the same index; the items themselves are not touched on
        // the worker.
        std::vector<bool> matches;
        matches.reserve(candidates.size());
        for (const auto& candidate : candidates)
            matches.push_back(NSString_MPExtension::containsSubstring(candidate.second, text, NSString_MPExtension::kCaseInsensitiveSearch));
        // Everything of the main thread's goes back with the answer, so the
        // last reference to an item or the folder is never dropped here.
        main->perform([weak, folder = std::move(folder), search, candidates = std::move(candidates), matches = std::move(matches)] {
            MPStorageItems results;
            for (std::size_t i = 0; i < candidates.size(); ++i)
                if (matches[i])
                    results.push_back(candidates[i].first);
            auto self = std::static_pointer_cast<MPWebDAVStorage>(weak.lock());
            // A newer search of the same folder replaced this one.
            if (!self || (search != self->m_searchGeneration && self->m_lastSearchedFolder.lock() == folder))
                return;
            folder->finishSearchItemsWithResults(results);
            // Another container may have become the searched one meanwhile; its mark must stay.
            if (self->currentlySearchedContainer() == folder)
                self->setCurrentlySearchedContainer(nullptr);
        });
    });
}
