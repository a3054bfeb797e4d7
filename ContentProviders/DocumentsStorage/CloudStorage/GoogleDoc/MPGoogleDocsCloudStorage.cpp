/*
 * Connects the application's cloud storage queues to the Google Drive service: signing in and out,
 * listing folders, downloading, refreshing, uploading and searching. The service and the sign-in
 * screen are made on first use; the authorisation lives in the keychain and the account's e-mail
 * address in the user defaults, and an account counts as configured only when the client can sign
 * requests and names an address. Requests hold the storage weakly and leave a ticket for
 * cancelling. When one ends, its ticket is cleared, the item is told, the queue is popped and the
 * next item starts, in that order.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/GoogleDoc/MPGoogleDocsCloudStorage.h"

#include <atomic>
#include <cstdio>

#include "ContentProviders/DocumentsStorage/CloudStorage/GoogleDoc/MPGoogleDocsCloudStorageFile.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/GoogleDoc/MPGoogleDocsCloudStorageFolder.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccount.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageRegion.h"
#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "core/values/NSString+MPMIMETypeStringExtension.h"
#include "platform/cloud/CloudError.h"
#include "platform/cloud/CloudServiceSettings.h"
#include "platform/cloud/google/DriveQuery.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "ui/MPContainers.h"

PLATFORM_DEFINE_CLASS(MPGoogleDocsCloudStorage);

namespace google_docs_storage_detail {

// Stands for the current round of start-up registration. Raising it makes a registration that is
// still queued do nothing: queued at 0 and run after one reset, it compares 0 with 1 and skips.
std::atomic<int> g_generation { 0 };

// The start-up registration, queued when the library loads.
[[maybe_unused]] const bool kStartupQueued = [] {
    const int generation = g_generation.load();
    // The registration waits for the main run loop because this initialiser runs while static
    // objects are still being set up, when those of other source files may not exist yet.
    platform::RunLoop::main()->perform([generation] {
        if (generation == g_generation.load())
            MPGoogleDocsCloudStorage::registerAtStartup();
    });
    return true;
}();

// A missing device counts as not being a pad, so the sign-in screen is then shown without a
// container.
bool isPad()
{
    auto device = platform::Device::currentDevice();
    return device && device->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

platform::cloud::CloudServiceSettings settings()
{
    return platform::cloud::CloudServiceSettings::forService(platform::cloud::CloudService::Google);
}

// The common error for work that cannot even be requested: a folder without an identifier, a file
// without a Drive entry, an upload without a document, or a download without an address.
platform::Error noAddressError()
{
    return platform::Error(platform::google::kDriveServiceErrorDomain, platform::google::kDriveServiceNoAddressError,
        platform::Value::dictionary({ { platform::Error::kLocalizedDescriptionKey, platform::Value("The Drive service named no address for the file.") } }));
}

} // namespace google_docs_storage_detail

// ---- The class

void MPGoogleDocsCloudStorage::registerAtStartup()
{
    MPAccountProvidersRegistry::registerAccountProviderClass(staticClass(), kClassIdentifier);
}

void MPGoogleDocsCloudStorage::resetForTesting() { ++google_docs_storage_detail::g_generation; }

bool MPGoogleDocsCloudStorage::isSupportedFor(const std::string& firstPreferredLanguage, const std::string& countryCode)
{
    return !cloud_storage_region::isChineseInMainlandChina(firstPreferredLanguage, countryCode);
}

// Tells a refused authorisation from other failures by HTTP status. An error that carries no
// status, such as a lost connection, gives false. 400 is included because an OAuth token endpoint
// answers with it when a refresh token is no longer accepted.
bool MPGoogleDocsCloudStorage::isRevokeAccessError(const std::optional<platform::Error>& error)
{
    if (!error)
        return false;
    const auto status = platform::cloud::httpStatusOfError(*error);
    return status && (*status == 400 || *status == 401 || *status == 403);
}

// The fallback guarantees that an upload names some type even when none is known for the file.
std::string MPGoogleDocsCloudStorage::mimeTypeFromURL(const platform::URL& url)
{
    return NSString_MPMIMETypeStringExtension::MIMETypeFromPathExtension(url.lastPathComponent())
        .value_or(platform::google::kDriveFallbackUploadMIMEType);
}

// ---- The instance

MPGoogleDocsCloudStorage::MPGoogleDocsCloudStorage()
{
    // An authorisation left without its account (an earlier installation,
    // an interrupted sign-out) is never used.
    if (!platform::UserDefaults::standardUserDefaults()->stringForKey(kEmailAddressKey))
        MPGoogleAuth2ViewController::removeAuthFromKeychainForName(kKeychainItemName);
}

// Stops whatever is still running. The callbacks hold only weak references and would find no
// storage, but the transfers themselves would otherwise go on for nobody. A shared reference to
// this object can no longer be made here, so nothing below may call selfRef().
MPGoogleDocsCloudStorage::~MPGoogleDocsCloudStorage()
{
    for (auto* ticket : { &m_downloadTicket, &m_uploadTicket, &m_searchTicket, &m_downloadFetcher })
        if (*ticket)
            (*ticket)->cancel();
}

// Works only while a shared pointer owns the storage, so not from the constructor or destructor.
std::shared_ptr<MPGoogleDocsCloudStorage> MPGoogleDocsCloudStorage::selfRef()
{
    return std::static_pointer_cast<MPGoogleDocsCloudStorage>(shared_from_this());
}

std::optional<std::string> MPGoogleDocsCloudStorage::storageReadableName() const { return platform::localized("cGoogleDrive"); }

bool MPGoogleDocsCloudStorage::isSupported() const
{
    return !cloud_storage_region::userIsChineseInMainlandChina();
}

// Needs both halves of a sign-in: a client that can sign requests and the address of its account.
// The const_cast is there because the first call may have to create the service. An authoriser of
// another type becomes a null client.
bool MPGoogleDocsCloudStorage::isConfigured() const
{
    const auto& service = const_cast<MPGoogleDocsCloudStorage*>(this)->driveService();
    auto client = std::dynamic_pointer_cast<platform::cloud::OAuth2Client>(service->authorizer());
    return MPGoogleAuth2ViewController::canAuthorize(client) && MPGoogleAuth2ViewController::userEmail(client).has_value();
}

// Made on the first request and kept, so that later calls return the same root object with the
// contents already loaded into it.
MPStorageItemRef MPGoogleDocsCloudStorage::rootItem()
{
    if (!m_rootItem)
        m_rootItem = std::make_shared<MPGoogleDocsCloudStorageRootFolder>(selfRef(), platform::URL::fileURLWithPath("/", true), nullptr);
    return m_rootItem;
}

// The identifier is the address saved at sign-in, so a record made before that address is written
// has none.
std::shared_ptr<MPMutableAccount> MPGoogleDocsCloudStorage::newAccountImpl()
{
    auto record = MPCloudStorage::newAccountImpl();
    record->setAccountIdentifier(platform::UserDefaults::standardUserDefaults()->stringForKey(kEmailAddressKey));
    record->setDisplayName(storageReadableName());
    return record;
}

std::string MPGoogleDocsCloudStorage::hostReachabilityName() const { return MPGoogleAuth2ViewController::authorizationPageHost(); }

// The client comes from the keychain, which is how an earlier sign-in is taken up again without
// showing the screen. The result is a reference to the member itself, and
// invalidateConfiguration() empties it, so callers should not hold on to it across a sign-out.
const std::shared_ptr<platform::google::DriveService>& MPGoogleDocsCloudStorage::driveService()
{
    if (!m_driveService) {
        const auto values = google_docs_storage_detail::settings();
        platform::google::DriveEndpoints endpoints;
        endpoints.apiBaseURL = values.apiBaseURL;
        // API calls and uploads share one base address; file contents have their own.
        endpoints.uploadBaseURL = values.apiBaseURL;
        endpoints.contentBaseURL = values.contentBaseURL;
        m_driveService = platform::google::DriveService::create(endpoints,
            MPGoogleAuth2ViewController::authForGoogleFromKeychainForName(kKeychainItemName, values.clientId, values.clientSecret));
        // The listing and search callbacks fill their folder from a single list and never ask for
        // a further page, so the service has to gather the pages. Without this a long folder would
        // show only its first part.
        m_driveService->setShouldFetchNextPages(true);
    }
    return m_driveService;
}

const std::shared_ptr<MPGoogleAuth2ViewController>& MPGoogleDocsCloudStorage::loginController()
{
    if (!m_loginController) {
        const auto values = google_docs_storage_detail::settings();
        // The storage owns the screen and the screen owns this callback; a strong reference here
        // would keep both alive for good.
        std::weak_ptr<MPGoogleDocsCloudStorage> weak = selfRef();
        m_loginController = MPGoogleAuth2ViewController::controllerWithScope(values.scope, values.clientId, values.clientSecret, kKeychainItemName,
            [weak](MPGoogleAuth2ViewController& controller, const std::shared_ptr<platform::cloud::OAuth2Client>& authentication,
                const std::optional<std::string>& email, const std::optional<platform::Error>& error) {
                if (auto storage = weak.lock())
                    storage->loginViewControllerFinished(controller, authentication, email, error);
            });
        m_loginController->setLoginDelegate(std::weak_ptr<MPGoogleAuth2ViewControllerDelegate>(selfRef()));
    }
    return m_loginController;
}

// Detaches the storage from a screen that is being replaced or dropped, so that a late press of
// its Cancel button no longer arrives here. Setting the same screen again leaves its delegate in
// place.
void MPGoogleDocsCloudStorage::setLoginController(std::shared_ptr<MPGoogleAuth2ViewController> controller)
{
    if (m_loginController && m_loginController != controller)
        m_loginController->setLoginDelegate({});
    m_loginController = std::move(controller);
}

// ---- Sign-in

void MPGoogleDocsCloudStorage::onConfigureWithIssuer(const std::shared_ptr<MPModalOperationIssuer>&)
{
    m_threadAffinity.check();
    auto controller = loginController();
    platform::ViewControllerRef shown = controller;
    // On a pad the screen is presented inside a modal container, and it is told which one;
    // elsewhere it is presented itself.
    if (google_docs_storage_detail::isPad()) {
        auto container = MPModalViewController::create(controller);
        controller->setPresentedModalViewController(container);
        shown = container;
    }
    presentLoginController(shown, {});
}

// Receives the sign-in's single outcome. A closed window only drops the screen, any other error or
// a missing address counts as a failed sign-in, and a client with an address completes the
// configuration.
void MPGoogleDocsCloudStorage::loginViewControllerFinished(MPGoogleAuth2ViewController&, const std::shared_ptr<platform::cloud::OAuth2Client>& authentication,
    const std::optional<std::string>& email, const std::optional<platform::Error>& error)
{
    m_threadAffinity.check();
    // The calls below reach other objects that may give up the storage; this reference keeps it
    // alive until the method returns.
    auto keep = selfRef();
    if (error) {
        // No alert here: the screen was closed on purpose, by its Cancel button or by a sign-out,
        // and those paths do their own cancelling.
        if (error->is(MPGoogleAuth2ViewController::kErrorDomain, MPGoogleAuth2ViewController::kWindowClosedError)) {
            setLoginController(nullptr);
            return;
        }
        signInFailed();
        return;
    }
    // Set before anything else, so that an upload resumed further down is already signed for the
    // new account.
    driveService()->setAuthorizer(authentication);
    if (!email) {
        signInFailed();
        return;
    }
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // A failed write is logged and the sign-in carries on. If the address is missing when the
    // storage is next created, the constructor removes the authorisation and the user has to sign
    // in again.
    if (defaults->setObject(platform::Value(*email), kEmailAddressKey) && !defaults->synchronize())
        std::fprintf(stderr, "Google Drive: the user defaults cannot be written\n");
    onConfigurationSuccess();
    postSuccessAuthNotification();
    // An upload that was still waiting for a sign-in is started now.
    if (currentlyUploadedItem())
        startDocumentUpload();
    // This method runs inside the screen's own callback, so the storage gives up the screen only
    // after the last use of the callback's arguments.
    setLoginController(nullptr);
    setConfigureIssuer(nullptr);
    MPDocumentsStorageAnalytics::sendEvent("Success create account", GANLabelName());
}

// Raises the alert first, then tells the issuer of the cancel. The usual cancelling follows when
// the alert is dismissed, through handleAlertWasDismissedWithTag().
void MPGoogleDocsCloudStorage::signInFailed()
{
    onAuthenticationFailure();
    onConfigurationCancelFrom(true);
    setLoginController(nullptr);
}

void MPGoogleDocsCloudStorage::loginViewControllerDidCancel(MPGoogleAuth2ViewController& controller)
{
    auto keep = selfRef();
    // Cancelling may release the last other reference to the screen, which is still needed for the
    // call at the end. That call comes back through loginViewControllerFinished() with the
    // closed-window error.
    auto screen = std::static_pointer_cast<MPGoogleAuth2ViewController>(controller.shared_from_this());
    onConfigurationCancelFrom(false);
    // The screen is closed: its sign-in ends without a result.
    screen->closeWithoutResult();
}

// True comes from a failed sign-in whose alert is still showing, false from the user's cancel or
// from that alert being dismissed. In both cases an upload that was waiting for the sign-in is
// given up.
void MPGoogleDocsCloudStorage::onConfigurationCancelFrom(bool fromStorage)
{
    if (fromStorage) {
        // The sign-in screen stays until the failure's alert is dismissed,
        // which cancels again the usual way.
        if (const auto& issuer = configureIssuer())
            issuer->modalOperationDidCancel();
    } else {
        MPCloudStorage::onConfigurationCancel();
    }
    if (currentlyUploadedItem())
        cancelDocumentItemsUploading();
}

void MPGoogleDocsCloudStorage::onAuthenticationFailure()
{
    MPCloudStorage::onAuthenticationFailure();
    // The tag is what lets the dismissal of this alert be told from others and finish the
    // cancelling.
    setupAlertWithTitle(platform::localized("cCouldNotLoginToGoogle"), std::string(), kLoginFailedAlertTag);
}

void MPGoogleDocsCloudStorage::handleAlertWasDismissedWithTag(int tag)
{
    MPCloudStorage::handleAlertWasDismissedWithTag(tag);
    if (tag == kLoginFailedAlertTag)
        onConfigurationCancelFrom(false);
}

// Signs out. The authorisation and the address are removed together because each is useless
// without the other: isConfigured() needs the client, the account record needs the address.
void MPGoogleDocsCloudStorage::invalidateConfiguration()
{
    m_threadAffinity.check();
    if (m_loginController)
        m_loginController->closeWithoutResult();
    setLoginController(nullptr);
    cancelDocumentItemsUploading();
    MPGoogleAuth2ViewController::removeAuthFromKeychainForName(kKeychainItemName);
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->removeObjectForKey(kEmailAddressKey);
    if (!defaults->synchronize())
        std::fprintf(stderr, "Google Drive: the user defaults cannot be written\n");
    // The old service still holds a client for the account and would go on signing requests with
    // it. The next driveService() call builds a new one from the emptied keychain entry.
    m_driveService.reset();
}

// ---- Listings, downloads and metadata

void MPGoogleDocsCloudStorage::failCurrentDownload(const std::shared_ptr<MPCloudStorageItem>& item, const std::optional<platform::Error>& error)
{
    // The item hears of the failure while it is still the current one, then leaves the queue
    // before the next is started, so one bad item does not hold up the rest.
    if (item)
        item->cloudStorageDidFailLoadingOfContentsWithError(*this, error);
    popCurrentlyDownloadedItem();
    downloadNextItemIfNeeded();
}

// Lists a folder's children into the folder itself, while success or failure is told to the item
// at the head of the download queue.
void MPGoogleDocsCloudStorage::downloadMetadataForItem(const std::shared_ptr<MPCloudStorageFolder>& folder)
{
    m_threadAffinity.check();
    auto driveFolder = std::dynamic_pointer_cast<MPGoogleDocsCloudStorageFolder>(folder);
    // A folder of another kind and a folder without an identifier end up the same way, as an item
    // that fails without a request.
    const auto identifier = driveFolder ? driveFolder->identifier() : std::nullopt;
    if (!identifier) {
        failCurrentDownload(currentlyDownloadedItem(), google_docs_storage_detail::noAddressError());
        return;
    }
    platform::google::DriveListQuery query;
    query.pageSize = kListingPageSize;
    query.query = platform::google::childrenQuery(*identifier);
    query.fields = platform::google::listFields(platform::google::kDriveFileFields);
    std::weak_ptr<MPGoogleDocsCloudStorage> weak = selfRef();
    m_downloadTicket = driveService()->listFiles(query, [weak, driveFolder](const platform::Result<platform::google::DriveFileList>& list) {
        auto self = weak.lock();
        if (!self)
            return;
        // Cleared before the queue moves on, because the next item may store its own ticket in
        // this member; clearing it at the end would lose that one and make the new request
        // impossible to cancel.
        self->m_downloadTicket.reset();
        auto item = self->currentlyDownloadedItem();
        if (!list) {
            std::optional<platform::Error> error = list.error();
            // A 401, for instance, becomes the revoked-access error, while a 404 is passed on as
            // it came.
            if (isRevokeAccessError(error))
                error = self->revokedAccessErrorFromError(error);
            if (item)
                item->cloudStorageDidFailLoadingOfContentsWithError(*self, error);
        } else {
            // The folder is filled before the item announces the end, so whoever reacts to the
            // announcement finds the new contents.
            driveFolder->fillContainerWithDocListFeed(&*list);
            if (item)
                item->cloudStorageDidFinishLoadingOfContents(*self);
        }
        self->popCurrentlyDownloadedItem();
        self->downloadNextItemIfNeeded();
    });
}

// Takes one or two steps. A file with a content link first has its download address looked up and
// is then fetched; one without a link goes straight to its export address. The item stays at the
// head of the queue until the last step ends.
void MPGoogleDocsCloudStorage::downloadFile(const std::shared_ptr<MPCloudStorageFile>& file, const std::string& path)
{
    m_threadAffinity.check();
    auto driveFile = std::dynamic_pointer_cast<MPGoogleDocsCloudStorageFile>(file);
    if (!driveFile || !driveFile->driveFile()) {
        failCurrentDownload(file, google_docs_storage_detail::noAddressError());
        return;
    }
    const auto& entry = *driveFile->driveFile();
    if (!entry.webContentLink) {
        // Google's own formats are only exported.
        downloadFileWithURL(file, driveService()->exportAddress(entry.identifier, platform::google::kDriveExportMIMEType), path);
        return;
    }
    std::weak_ptr<MPGoogleDocsCloudStorage> weak = selfRef();
    // During the lookup the ticket is what can be cancelled, during the transfer the fetcher is;
    // cancelItemDownloading() therefore handles both.
    m_downloadTicket = driveService()->downloadAddress(entry.identifier, [weak, file, path](const platform::Result<platform::URL>& address) {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_downloadTicket.reset();
        if (!address) {
            self->failCurrentDownload(file, address.error());
            return;
        }
        self->downloadFileWithURL(file, *address, path);
    });
}

void MPGoogleDocsCloudStorage::downloadFileWithURL(const std::shared_ptr<MPCloudStorageFile>& file, const std::optional<platform::URL>& address, const std::string& path)
{
    if (!address) {
        // Nothing to fetch: the file fails and the queue goes on.
        failCurrentDownload(file, google_docs_storage_detail::noAddressError());
        return;
    }
    std::weak_ptr<MPGoogleDocsCloudStorage> weak = selfRef();
    m_downloadFetcher = driveService()->fetchToFile(*address, path, [weak, file, path](const platform::Status& outcome) {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_downloadFetcher.reset();
        // A Status is true when it holds an error, the reverse of the Result values used by the
        // other callbacks.
        if (outcome) {
            file->cloudStorageDidFailLoadingOfContentsWithError(*self, outcome.error());
        } else {
            // The path is set first, so that listeners told of the end can open the file.
            file->setDownloadedFilePath(path);
            file->cloudStorageDidFinishLoadingOfContents(*self);
            MPDocumentsStorageAnalytics::sendEvent("Download document from", self->GANLabelName());
        }
        self->popCurrentlyDownloadedItem();
        self->downloadNextItemIfNeeded();
    });
}

void MPGoogleDocsCloudStorage::onFinishUpdatingMetadataOfItem()
{
    popCurrentlyUpdatingItem();
    updateMetadataForNextItemIfNeeded();
}

// Asks for the file's current entry and compares modification dates. Equal dates end the update
// with a message to the item; different dates hand the file to the download queue, whose own
// messages then report the end.
void MPGoogleDocsCloudStorage::updateMetadataForFile(const std::shared_ptr<MPCloudStorageItem>& file)
{
    m_threadAffinity.check();
    auto driveFile = std::dynamic_pointer_cast<MPGoogleDocsCloudStorageFile>(file);
    if (!driveFile || !driveFile->driveFile()) {
        if (auto item = currentlyUpdatingItem())
            item->cloudStorageDidFailLoadingOfContentsWithError(*this, google_docs_storage_detail::noAddressError());
        onFinishUpdatingMetadataOfItem();
        return;
    }
    std::weak_ptr<MPGoogleDocsCloudStorage> weak = selfRef();
    m_downloadTicket = driveService()->getFile(driveFile->driveFile()->identifier, platform::google::kDriveFileFields,
        [weak, driveFile](const platform::Result<platform::google::DriveFile>& fresh) {
            auto self = weak.lock();
            if (!self)
                return;
            self->m_downloadTicket.reset();
            if (!fresh) {
                if (auto item = self->currentlyUpdatingItem())
                    item->cloudStorageDidFailLoadingOfContentsWithError(*self, fresh.error());
                self->onFinishUpdatingMetadataOfItem();
                return;
            }
            // Any difference counts, not just a later time: an entry saved at 10:00 is fetched
            // again whether the service now says 10:05 or 9:55.
            if (driveFile->modificationDate() != fresh->modifiedTime) {
                self->onFinishUpdatingMetadataOfItem();
                // Updated before the download is queued, since downloadFile() works from the
                // file's entry.
                driveFile->updateWithDriveFile(*fresh);
                self->downloadItem(driveFile);
                return;
            }
            if (auto item = self->currentlyUpdatingItem())
                item->cloudStorageDidFinishUpdatingItem(*self, *driveFile);
            self->onFinishUpdatingMetadataOfItem();
        });
}

// Only the current item can have a request running, so a waiting item goes straight to the base
// class. Moving each ticket out empties the member before cancel() is called, so no stale ticket
// stays behind for a later item.
void MPGoogleDocsCloudStorage::cancelItemDownloading(const std::shared_ptr<MPCloudStorageItem>& item)
{
    if (item && item == currentlyDownloadedItem()) {
        if (auto ticket = std::move(m_downloadTicket))
            ticket->cancel();
        if (auto fetcher = std::move(m_downloadFetcher))
            fetcher->cancel();
    }
    MPCloudStorage::cancelItemDownloading(item);
}

// ---- Uploads

void MPGoogleDocsCloudStorage::uploadFile(const MPStorageItemRef& item, const std::optional<platform::URL>&)
{
    m_threadAffinity.check();
    // Every file is made at the top of the user's Drive.
    auto document = item ? item->document() : nullptr;
    // An item without a document takes the ordinary failure path, which also removes it from the
    // upload queue.
    if (!document) {
        uploadFinished(google_docs_storage_detail::noAddressError());
        return;
    }
    const platform::URL local = document->URL();
    std::weak_ptr<MPGoogleDocsCloudStorage> weak = selfRef();
    // The file in Drive is named after the item, whereas its contents and type come from the
    // document's local file.
    m_uploadTicket = driveService()->createFile(item->name(), local.path(), mimeTypeFromURL(local),
        [weak](const platform::Result<platform::google::DriveFile>& created) {
            if (auto self = weak.lock())
                self->uploadFinished(created ? std::nullopt : std::optional<platform::Error>(created.error()));
        });
}

// The common end of every upload attempt. The item is popped on failure as well as success; after
// an error, what happens next is left to the failure handler and the next upload is not started
// from here.
void MPGoogleDocsCloudStorage::uploadFinished(const std::optional<platform::Error>& error)
{
    m_uploadTicket.reset();
    popCurrentlyUploadedItem();
    if (error) {
        uploadFileFailedWithError(error);
        return;
    }
    uploadNextItemIfNeeded();
}

void MPGoogleDocsCloudStorage::cancelDocumentItemsUploading()
{
    if (currentlyUploadedItem()) {
        if (auto ticket = std::move(m_uploadTicket))
            ticket->cancel();
        // Calls still queued on the run loop for this storage are withdrawn too, so that none of
        // them runs on behalf of an upload that was given up.
        platform::RunLoop::current()->cancelPerforms(this);
    }
    MPCloudStorage::cancelDocumentItemsUploading();
}

void MPGoogleDocsCloudStorage::finishUploadDelayed()
{
    MPCloudStorage::finishUploadDelayed();
    MPDocumentsStorageAnalytics::sendEvent("Perform drop document to", GANLabelName());
}

// ---- Search

void MPGoogleDocsCloudStorage::onSearchChildrenOfFolder(const std::shared_ptr<MPStorageItemsContainer>& folder, const std::string& text)
{
    m_threadAffinity.check();
    auto driveFolder = std::dynamic_pointer_cast<MPGoogleDocsCloudStorageFolder>(folder);
    // A container of another kind cannot be searched here; clearing the current one ends the
    // search at once instead of leaving it pending.
    if (!driveFolder) {
        setCurrentlySearchedContainer(nullptr);
        return;
    }
    // A folder with an entry searches its children, the root the whole Drive.
    std::optional<std::string> parent;
    if (driveFolder->driveFolder())
        parent = driveFolder->identifier();
    platform::google::DriveListQuery query;
    query.query = platform::google::searchQuery(text, parent);
    query.fields = platform::google::listFields(platform::google::kDriveFileFields);
    std::weak_ptr<MPGoogleDocsCloudStorage> weak = selfRef();
    m_searchTicket = driveService()->listFiles(query, [weak, driveFolder](const platform::Result<platform::google::DriveFileList>& list) {
        auto self = weak.lock();
        if (!self)
            return;
        // A failure is passed on as a null list, so the folder learns that its search is over
        // either way. A successful list is copied because the callback only borrows it, while the
        // folder may keep the shared copy.
        driveFolder->fillSearchResultWithDocListFeed(list ? std::make_shared<const platform::google::DriveFileList>(*list) : nullptr);
        // A later search of another folder keeps its own ticket.
        if (self->currentlySearchedContainer() == std::static_pointer_cast<MPStorageItemsContainer>(driveFolder)) {
            self->m_searchTicket.reset();
            self->setCurrentlySearchedContainer(nullptr);
        }
    });
}

// There is one search ticket and it belongs to the container being searched now, so a request to
// cancel for a null or different folder is ignored rather than stopping someone else's search.
void MPGoogleDocsCloudStorage::cancelSearchingOfContainer(const std::shared_ptr<MPStorageItemsContainer>& folder)
{
    if (!folder || folder != currentlySearchedContainer())
        return;
    if (auto ticket = std::move(m_searchTicket))
        ticket->cancel();
}
