#pragma once
// A folder on a WebDAV server as a cloud storage account. Any number can
// exist side by side: each saved storage is an account provider of its own
// in the providers registry, under "KELWebdavCloudStorage_<n>" where n is
// the instance number the storage took when it was made (a process-wide
// counter from 0 at launch, so numbers change from one launch to the next).
// One more, unconfigured instance is always registered: the picker's entry
// for adding a server.
//
// The saved storages are the user default "FavouriteWebDAVStorages": a
// keyed archive of the list, each storage with its "storageName" and
// "storageURL" only; their logins are kept by the WebDAV credential
// storage. A storage counts as configured while its client's session is
// linked. The sign-in is the configuration form, whose delegate the
// storage is; everything else goes through the WebDAV client.
//
// Start-up: loading the library queues one block on the main run loop that
// registers the saved storages that are configured, then the class under
// the next instance number (the unconfigured entry).
//
// A first listing that succeeds while the session stays unlinked leaves
// the configuration running with the form up and usable (no account, no
// name taken). A download answered without a content type keeps the type
// the listing gave. A client dropped inside its own report goes once the
// report has returned.
//
// Lives on the main thread (checked in debug builds); only the name search
// filters on a worker, over a copy of the names taken on the main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorage.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPBaseHTTPRequest.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVClientDelegate.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVStorageConfigurationController.h"
#include "platform/foundation/Coding.h"
#include "platform/foundation/URL.h"

class MPWebDAVClient;
class MPWebDAVStorageFolder;

class MPWebDAVStorage : public MPCloudStorage,
                        public MPWebDAVClientDelegate,
                        public MPWebDAVStorageConfigurationControllerDelegate,
                        public platform::Coding {
    PLATFORM_CLASS(MPWebDAVStorage, MPCloudStorage)

public:
    static constexpr const char* kClassIdentifier = "KELWebdavCloudStorage";
    static constexpr const char* kFavouritesKey = "FavouriteWebDAVStorages";
    static constexpr const char* kStorageNameKey = "storageName";
    static constexpr const char* kStorageURLKey = "storageURL";
    // In kMPWebDAVErrorDomain: the server cannot be reached.
    static constexpr std::int64_t kUnreachableErrorCode = -1;

    // Each takes the next instance number.
    MPWebDAVStorage();
    explicit MPWebDAVStorage(std::optional<std::string> name, std::optional<platform::URL> url = std::nullopt);
    ~MPWebDAVStorage() override;

    // ---- The class
    // "KELWebdavCloudStorage_<n>".
    [[nodiscard]] static std::string registryIdentifierForInstance(long instance);
    // The number the next storage will take.
    [[nodiscard]] static long nextInstanceIdentifier();
    // The saved storages in the order they were added, loaded once per
    // process; the configured ones are registered as they load. A damaged
    // value starts the list empty (said once on standard error).
    [[nodiscard]] static std::vector<std::shared_ptr<MPWebDAVStorage>>& favouriteCloudStorages();
    // Adds that very object unless the list holds it, then saves.
    static void addFavouriteCloudStorage(const std::shared_ptr<MPWebDAVStorage>& storage);
    // Removes that very object when the list holds it, then saves.
    static void removeFavouriteCloudStorage(const MPWebDAVStorage* storage);
    static void saveFavouriteCloudStorages();
    // The start-up registration: the saved storages, then the class under
    // the next instance number.
    static void registerAtStartup();
    // Tests: forgets the list, numbers from 0 again and drops a start-up
    // block still waiting (the registry is the test's to clean).
    static void resetForTesting();

    // ---- The instance
    [[nodiscard]] long instanceIdentifier() const { return m_instanceIdentifier; }
    [[nodiscard]] std::string registryIdentifier() const { return registryIdentifierForInstance(m_instanceIdentifier); }
    [[nodiscard]] const std::optional<platform::URL>& storageURL() const { return m_storageURL; }
    void setStorageURL(std::optional<platform::URL> url) { m_storageURL = std::move(url); }
    void setStorageName(std::optional<std::string> name) { m_storageName = std::move(name); }
    // Made on first use for the storage URL with the storage as its
    // delegate; none without a storage URL.
    [[nodiscard]] const std::shared_ptr<MPWebDAVClient>& client();
    void setClient(std::shared_ptr<MPWebDAVClient> client);
    // Made on first use with the storage as its delegate; dropped when a
    // configuration ends.
    [[nodiscard]] const std::shared_ptr<MPWebDAVStorageConfigurationController>& configurationController();
    [[nodiscard]] bool hasConfigurationController() const { return m_configurationController != nullptr; }

    // Documents storage and account provider.
    std::string storageName() const override { return m_storageName.value_or(std::string()); }
    MPStorageItemRef rootItem() override;
    std::optional<std::string> identifier() const override { return std::string(kClassIdentifier); }
    bool supportsUpload() const override { return true; }
    bool supportsDownload() const override { return true; }
    bool isConfigured() const override;
    bool isReachable() const override;
    std::shared_ptr<MPMutableAccount> newAccountImpl() override;
    void invalidateConfiguration() override;
    void cancelConfiguration() override;
    void cancelItemDownloading(const std::shared_ptr<MPCloudStorageItem>& item) override;
    void cancelDocumentItemsUploading() override;
    void logout();

    // Errors: a 401 becomes the revoked-access error; others pass.
    [[nodiscard]] std::optional<platform::Error> processedError(const platform::Error& error) const;
    void invalidateConfigurationIfRevokedError(const platform::Error& error);

    // Coding: "storageName" and "storageURL" (its text).
    void encode(platform::Coder& coder) const override;
    bool decode(platform::Decoder& decoder) override;

    // The configuration form's delegate.
    std::vector<SavedServer> webDAVStorageConfigurationControllerSavedServers(MPWebDAVStorageConfigurationController& form) override;
    void webDAVStorageConfigurationControllerDidLogin(MPWebDAVStorageConfigurationController& form, FinishAuthenticationCallback callback) override;
    void webDAVStorageConfigurationControllerDidFailLoginWithError(MPWebDAVStorageConfigurationController& form, const platform::Error& error) override;
    void webDAVStorageConfigurationControllerDidCancel(MPWebDAVStorageConfigurationController& form) override;
    // Dismisses the form and drops it once it is gone.
    void webDAVStorageConfigurationControllerDidInvalidateStorage(MPWebDAVStorageConfigurationController& form);

    // The client's reports.
    void DAVClientLoadedMultistatus(MPWebDAVClient& client, const std::shared_ptr<MPWebDAVOMMultistatus>& multistatus) override;
    void DAVClientLoadMultistatusFailedWithError(MPWebDAVClient& client, const platform::Error& error) override;
    void DAVClientDownloadedFileContentType(MPWebDAVClient& client, const platform::URL& fileURL, const std::optional<std::string>& contentType) override;
    void DAVClientDownloadFileFailedWithError(MPWebDAVClient& client, const platform::Error& error) override;
    void DAVClientUploadedFileFrom(MPWebDAVClient& client, const platform::URL& fileURL, const platform::URL& fromURL) override;
    void DAVClientUploadFileFailedWithError(MPWebDAVClient& client, const platform::Error& error) override;
    void DAVClientDidUpdatedMetadataForUrl(MPWebDAVClient& client, const std::shared_ptr<MPWebDAVOMMultistatus>& multistatus, const platform::URL& url) override;
    void DAVClientDidFailUpdatingMetadataForUrlWithError(MPWebDAVClient& client, const platform::URL& url, const platform::Error& error) override;
    void DAVClientDidUpdateStorageURL(MPWebDAVClient& client, const platform::URL& url) override;

protected:
    void onConfigureWithIssuer(const std::shared_ptr<MPModalOperationIssuer>& issuer) override;
    std::string GANLabelName() const override { return "WebDAV"; }
    // No reachability test before the sign-in: there is no server address yet.
    bool validateHostReachability() override { return true; }
    void uploadFile(const MPStorageItemRef& item, const std::optional<platform::URL>& folderURL) override;
    void downloadMetadataForItem(const std::shared_ptr<MPCloudStorageFolder>& folder) override;
    void downloadFile(const std::shared_ptr<MPCloudStorageFile>& file, const std::string& path) override;
    void updateMetadataForFile(const std::shared_ptr<MPCloudStorageItem>& file) override;
    // Searches only the children already listed: their names are copied
    // here, filtered on a worker and the matches handed back here.
    void onSearchChildrenOfFolder(const std::shared_ptr<MPStorageItemsContainer>& folder, const std::string& text) override;

private:
    void endCancelledConfiguration();
    [[nodiscard]] std::shared_ptr<MPWebDAVStorage> selfRef();
    void failCurrentDownload(const platform::Error& error);
    // A log-in or folder listing failed (also without a client: no address).
    void listingFailed(const platform::Error& error);
    void onUpdatingMetadataFinish();
    void dropLoginCallback();

    long m_instanceIdentifier;
    std::optional<std::string> m_storageName;
    std::optional<platform::URL> m_storageURL;
    std::shared_ptr<MPWebDAVClient> m_client;
    std::shared_ptr<MPWebDAVStorageFolder> m_rootItem;
    std::shared_ptr<MPWebDAVStorageConfigurationController> m_configurationController;
    // The form's log-in callback while a log-in runs.
    FinishAuthenticationCallback m_loginCallback;
    std::weak_ptr<MPWebDAVStorageConfigurationController> m_loginCallbackReceiver;
    // The last search and its folder: an older search's results for the
    // same folder are dropped.
    int m_searchGeneration { 0 };
    std::weak_ptr<MPStorageItemsContainer> m_lastSearchedFolder;
};
