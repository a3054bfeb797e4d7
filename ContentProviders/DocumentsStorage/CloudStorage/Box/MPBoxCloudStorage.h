#pragma once
// A Box account as a cloud storage. Every call goes through the Box
// client's default content client; each running request sits in a table
// under the key of its role (one per role: a new one replaces the entry)
// so that it can be cancelled by role. An answer counts only while the
// table still holds the request it belongs to: the answer of a request
// that was cancelled or replaced is dropped, so it never pops or fills the
// item that came after it in a queue. A search replaced by a newer one
// still fills its own folder; a cancelled one fills nothing.
//
// Signed in means the client's session has a refresh token that is not
// empty; the user's name is the user default "BoxUserName". The first
// storage made after installation logs the client out once
// ("MPSkipLogoutOnInitKey"), so tokens left by an earlier installation are
// not reused. Uploads always go to the account's root folder; a name that
// is taken there is retried under the first free "<name>(<n>).<ext>".
//
// Start-up: loading the library queues the registration of the class
// under "KELBoxCloudStorage" on the main run loop.
//
// Lives on the main thread (checked in debug builds).

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorage.h"
#include "platform/cloud/box/BoxContentClient.h"

class MPBoxCloudStorageFolder;

class MPBoxCloudStorage : public MPCloudStorage, public platform::box::LoginPresenter {
    PLATFORM_CLASS(MPBoxCloudStorage, MPCloudStorage)

public:
    static constexpr const char* kClassIdentifier = "KELBoxCloudStorage";
    static constexpr const char* kUserNameKey = "BoxUserName";
    static constexpr const char* kSkipLogoutOnInitKey = "MPSkipLogoutOnInitKey";
    // Role keys of the request table.
    static constexpr const char* kDownloadingFolderRequestKey = "MPDownloadingFolderRequestKey";
    static constexpr const char* kDownloadingFileRequestKey = "MPDownloadingFileRequestKey";
    static constexpr const char* kUpdatingRequestKey = "MPUpdatingRequestKey";
    static constexpr const char* kSearchingRequestKey = "MPSearchingRequestKey";
    static constexpr const char* kUploadingRequestKey = "MPUploadingRequestKey";
    // The search's result range.
    static constexpr int kSearchLength = 1000;
    // In platform::box::kErrorDomain: a local file name Box does not take.
    static constexpr std::int64_t kIncompatibleNameErrorCode = -1;
    // An upload whose free names keep turning out taken fails after this
    // many tries (a service that answers 409 to every name).
    static constexpr int kMostNameConflicts = 10;

    MPBoxCloudStorage();
    ~MPBoxCloudStorage() override;

    // The start-up registration.
    static void registerAtStartup();

    // Identity.
    std::optional<std::string> identifier() const override { return std::string(kClassIdentifier); }
    std::optional<std::string> logoName() const override { return std::string("icon-service-box"); }
    std::optional<std::string> smallLogoName() const override { return std::string("icon-box-normal"); }
    std::optional<std::string> pressedSmallLogoName() const override { return std::string("icon-box-pressed"); }
    std::string storageName() const override { return "Box"; }
    std::optional<std::string> storageReadableName() const override;
    unsigned providerGroup() const override { return 1; }
    bool supportsUpload() const override { return true; }
    bool supportsDownload() const override { return true; }
    // The host of the client's sign-in address.
    std::string hostReachabilityName() const override;
    // Not offered where the first preferred language is Chinese ("zh…")
    // and the locale's country is "CN".
    bool isSupported() const override;
    // The languages and locale as the environment gives them.
    [[nodiscard]] static bool isSupportedFor(const std::string& firstPreferredLanguage, const std::string& localeCountry);

    MPStorageItemRef rootItem() override;
    bool isConfigured() const override;
    void invalidateConfiguration() override;
    std::shared_ptr<MPMutableAccount> newAccountImpl() override;
    void onConfigurationCancel() override;
    void handleAlertWasDismissedWithTag(int tag) override;
    void cancelItemDownloading(const std::shared_ptr<MPCloudStorageItem>& item) override;
    void cancelDocumentItemsUploading() override;

    // The signed-in user's name.
    [[nodiscard]] static std::optional<std::string> userName();
    static void setUserNameInDefaults(const std::optional<std::string>& name);

    // Errors.
    [[nodiscard]] static bool isExpirationError(const platform::Error& error);
    [[nodiscard]] static bool isCancelError(const platform::Error& error);
    [[nodiscard]] platform::Error errorWithBoxError(const platform::Error& error) const;
    void invalidateConfigurationIfErrorIsExpired(const platform::Error& error);

    // The running request of a role, if any.
    [[nodiscard]] platform::box::RequestRef currentRequest(const std::string& key) const;

    // The client's login presenter.
    void presentConnectController(const std::shared_ptr<platform::box::AuthorizationViewController>& screen, bool animated,
        std::function<void()> completion) override;

protected:
    void onConfigureWithIssuer(const std::shared_ptr<MPModalOperationIssuer>& issuer) override;
    std::string GANLabelName() const override { return "Box"; }
    void uploadFile(const MPStorageItemRef& item, const std::optional<platform::URL>& folderURL) override;
    void downloadMetadataForItem(const std::shared_ptr<MPCloudStorageFolder>& folder) override;
    void downloadFile(const std::shared_ptr<MPCloudStorageFile>& file, const std::string& path) override;
    void updateMetadataForFile(const std::shared_ptr<MPCloudStorageItem>& file) override;
    void onSearchChildrenOfFolder(const std::shared_ptr<MPStorageItemsContainer>& folder, const std::string& text) override;
    void cancelSearchingOfContainer(const std::shared_ptr<MPStorageItemsContainer>& folder) override;

private:
    [[nodiscard]] std::shared_ptr<MPBoxCloudStorage> selfRef();
    [[nodiscard]] static std::shared_ptr<platform::box::ContentClient> client();
    // Puts the request in the table under `key` and performs it.
    void startRequest(const std::string& key, const platform::box::RequestRef& request);
    [[nodiscard]] bool holdsRequest(const std::string& key, const platform::box::Request* request) const;
    // Removes the entry when it is still that request.
    void forgetRequest(const std::string& key, const platform::box::Request* request);
    // Removes the entry, then cancels its request.
    void cancelRequest(const std::string& key);
    // What becomes of the answer of a request the table no longer holds
    // (cancelled, or replaced by a newer one of its role).
    enum class StaleAnswer { Dropped, Answered };
    // Makes a request with `make` (called with the completion to hand the
    // client), puts it in the table under `key` and performs it. Its
    // answer reaches `answer` (this storage, then the client's results)
    // while the storage lives, with the entry already forgotten.
    template <typename Make, typename Answer>
    void startTableRequest(const char* key, StaleAnswer stale, Make make, Answer answer);
    // A listing's or download's end: the item hears its success or failure
    // (a cancel tells it nothing), then the next queued download starts.
    void finishDownload(MPCloudStorageDelegate& item, const std::optional<platform::Error>& error);
    // The sign-in failed otherwise than by the user's cancel.
    void cancelConfigurationFromSelf();
    void onUpdatingOperationFinish();
    // `conflicts`: how many names of this upload were taken so far.
    void uploadFileWithResolvingNameConflict(const std::string& localPath, const std::string& name, int conflicts = 0);
    void generateUniqueUploadName(const std::string& sourceName,
        std::function<void(std::optional<std::string> name, std::optional<platform::Error> error)> completion);

    std::map<std::string, platform::box::RequestRef, std::less<>> m_currentRequests;
    std::shared_ptr<MPBoxCloudStorageFolder> m_rootItem;
};
