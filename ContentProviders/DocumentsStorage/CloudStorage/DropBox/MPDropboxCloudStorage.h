#pragma once
// The Dropbox account as a cloud storage: sign-in through the Dropbox
// client library's session (the Dropbox application when it counts as
// installed, else the library's web sign-in screen, both shown through
// this storage), folder listings, metadata refreshes, downloads and
// searches through a REST client of the stored user, and uploads (always
// into the account's root folder) through one MPDropboxUploadProcessor per
// file.
//
// The stored user id ("kMPDropboxSharedAccountUserId") and a linked session
// make it configured; every user that ever signed in keeps its account
// information in "kMPDropboxSavedAccountInfos" (sign-out leaves it). The
// tokens are the library's (keychain).
//
// Answers are matched to the queued items by Dropbox path (exactly); each
// search answer goes to the folder whose search asked for that path and
// text, whatever searches overlap. The sign-in callback scheme "db-<key>" is
// registered with the application shell at start-up, together with the
// class in the providers registry.
//
// Lives on the main thread (checked in Debug builds).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxUploadProcessor.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorage.h"
#include "platform/cloud/dropbox/DropboxRESTClient.h"
#include "platform/cloud/dropbox/DropboxSession.h"

class MPDropboxCloudStorageFolder;

class MPDropboxCloudStorage : public MPCloudStorage,
                              public platform::dropbox::DropboxSessionDelegate,
                              public platform::dropbox::DropboxConnectPresenter,
                              public platform::dropbox::DropboxRESTClientDelegate,
                              public MPDropboxUploadProcessorDelegate {
    PLATFORM_CLASS(MPDropboxCloudStorage, MPCloudStorage)

public:
    static constexpr const char* kClassIdentifier = "KELDropboxCloudStorage";
    static constexpr const char* kSharedAccountUserIdKey = "kMPDropboxSharedAccountUserId";
    static constexpr const char* kSavedAccountInfosKey = "kMPDropboxSavedAccountInfos";

    // Makes the library's process-wide session (dropping a link left
    // without a stored user id).
    MPDropboxCloudStorage();
    ~MPDropboxCloudStorage() override;

    // ---- The class
    // The start-up registration: the class in the providers registry and
    // the callback scheme with the application shell.
    static void registerAtStartup();
    // Every user's account information, read once per process from the
    // user defaults.
    [[nodiscard]] static std::map<std::string, platform::dropbox::DropboxAccountInfo>& accountInfos();
    [[nodiscard]] static std::optional<platform::dropbox::DropboxAccountInfo> accountInfoForUserId(const std::string& userId);
    // None for the user id does nothing; none for the information removes
    // the entry; then saves.
    static void updateAccountInfo(const std::optional<platform::dropbox::DropboxAccountInfo>& info, const std::optional<std::string>& userId);
    [[nodiscard]] static platform::Value savedAccountInfos();
    static void saveAccountInfos();
    // The item's Dropbox path (its metadata's, else its URL's) equals `path`.
    [[nodiscard]] static bool isEqualsPathOfItem(const MPStorageItem* item, const std::string& path);
    // Whether the user's languages and region are those the service is not
    // offered for (first preferred language "zh…", region "CN").
    [[nodiscard]] static bool isChinaMainland(const std::vector<std::string>& preferredLanguages, const std::string& regionCode);
    // Tests: forgets the account-info table and drops the shared session.
    static void resetForTesting();

    // ---- Identity
    std::string storageName() const override { return "Dropbox"; }
    std::optional<std::string> storageReadableName() const override;
    std::optional<std::string> identifier() const override { return std::string(kClassIdentifier); }
    std::optional<std::string> logoName() const override { return std::string("icon-service-dropbox"); }
    std::optional<std::string> smallLogoName() const override { return std::string("icon-dropbox-normal"); }
    std::optional<std::string> pressedSmallLogoName() const override { return std::string("icon-dropbox-pressed"); }
    unsigned providerGroup() const override { return 1; }
    bool supportsUpload() const override { return true; }
    bool supportsDownload() const override { return true; }
    bool supportsLoginViaNativeApp() const override { return true; }
    std::string hostReachabilityName() const override;
    bool isSupported() const override;
    MPStorageItemRef rootItem() override;

    // ---- Sign-in and account
    bool isConfigured() const override;
    void invalidateConfiguration() override;
    std::shared_ptr<MPMutableAccount> newAccountImpl() override;
    bool handleURL(const platform::URL& url) override;
    void onConfigurationCancel() override;
    void cancelConfiguration() override;
    void handleAlertWasDismissedWithTag(int tag) override;
    [[nodiscard]] std::optional<std::string> userId() const;
    void cancelAuthentication();
    // From system 9.0 on, the activity screen shows while the Dropbox
    // application signs in.
    [[nodiscard]] bool shouldShowOpenURLActivity() const;
    // A 401 that arrives after the user was signed out carries the
    // revoked-access text; everything else passes unchanged.
    [[nodiscard]] platform::Error errorWithRestClientError(const platform::Error& error) const;

    // ---- Transfers
    // Made on first use for the stored user; none without one.
    [[nodiscard]] const std::shared_ptr<platform::dropbox::DropboxRESTClient>& RESTClient();
    void setRESTClient(std::shared_ptr<platform::dropbox::DropboxRESTClient> client);
    [[nodiscard]] const std::shared_ptr<MPDropboxUploadProcessor>& uploadProcessor() const { return m_uploadProcessor; }
    void cancelItemDownloading(const std::shared_ptr<MPCloudStorageItem>& item) override;
    void cancelDocumentItemsUploading() override;
    // The folders whose search runs, oldest first.
    [[nodiscard]] std::vector<std::shared_ptr<MPDropboxCloudStorageFolder>> scheduledSearchFolders() const;

    // ---- The library's session
    void sessionWillStartAuthorizationByOpenURL(platform::dropbox::DropboxSession& session, const std::string& url) override;
    void sessionDidFinishAuthorization(platform::dropbox::DropboxSession& session, const std::optional<platform::Error>& error) override;
    void sessionDidCancelLinking(platform::dropbox::DropboxSession& session) override;
    void sessionDidReceiveAuthorizationFailure(platform::dropbox::DropboxSession& session, const std::optional<std::string>& userId) override;
    void presentConnectController(const platform::ViewControllerRef& controller, bool animated, std::function<void()> completion) override;
    void dismissConnectController(const platform::ViewControllerRef& controller, bool animated, std::function<void()> completion) override;

    // ---- The REST client's answers
    void restClientLoadedAccountInfo(platform::dropbox::DropboxRESTClient& client, const platform::dropbox::DropboxAccountInfo& info) override;
    void restClientLoadAccountInfoFailedWithError(platform::dropbox::DropboxRESTClient& client, const platform::Error& error) override;
    void restClientLoadedMetadata(platform::dropbox::DropboxRESTClient& client, const platform::dropbox::DropboxMetadata& metadata) override;
    void restClientMetadataUnchangedAtPath(platform::dropbox::DropboxRESTClient& client, const std::string& path) override;
    void restClientLoadMetadataFailedWithError(platform::dropbox::DropboxRESTClient& client, const platform::Error& error) override;
    void restClientLoadedFile(platform::dropbox::DropboxRESTClient& client, const std::string& destinationPath, const std::optional<std::string>& contentType) override;
    void restClientLoadFileFailedWithError(platform::dropbox::DropboxRESTClient& client, const platform::Error& error) override;
    void restClientLoadedSearchResults(platform::dropbox::DropboxRESTClient& client, const std::vector<platform::dropbox::DropboxMetadata>& results, const std::string& path, const std::string& keyword) override;
    void restClientSearchFailedWithError(platform::dropbox::DropboxRESTClient& client, const platform::Error& error) override;

    // ---- The upload processor's answers
    void uploadProcessorDidUploadFile(MPDropboxUploadProcessor& processor, const std::shared_ptr<MPStoredDocumentItem>& source, const platform::URL& url) override;
    void uploadProcessorDidFailToUploadFile(MPDropboxUploadProcessor& processor, const std::shared_ptr<MPStoredDocumentItem>& source, const platform::Error& error) override;

protected:
    void onConfigureWithIssuer(const std::shared_ptr<MPModalOperationIssuer>& issuer) override;
    std::string GANLabelName() const override { return "Dropbox"; }
    void onAuthenticationFailure() override;
    void uploadFile(const MPStorageItemRef& item, const std::optional<platform::URL>& folderURL) override;
    void downloadMetadataForItem(const std::shared_ptr<MPCloudStorageFolder>& folder) override;
    void downloadFile(const std::shared_ptr<MPCloudStorageFile>& file, const std::string& path) override;
    void updateMetadataForFile(const std::shared_ptr<MPCloudStorageItem>& file) override;
    void onSearchChildrenOfFolder(const std::shared_ptr<MPStorageItemsContainer>& folder, const std::string& text) override;
    void cancelSearchingOfContainer(const std::shared_ptr<MPStorageItemsContainer>& folder) override;

private:
    struct Search {
        std::shared_ptr<MPDropboxCloudStorageFolder> folder;
        std::string path;
        std::string keyword;
    };
    [[nodiscard]] std::shared_ptr<MPDropboxCloudStorage> selfRef();
    [[nodiscard]] std::shared_ptr<platform::dropbox::DropboxSession> session();
    void pushCurrentSearchFolder(const std::shared_ptr<MPDropboxCloudStorageFolder>& folder, std::string path, std::string keyword);
    // The oldest search of that path and text, taken off the list.
    std::shared_ptr<MPDropboxCloudStorageFolder> popSearchFolder(const std::string& path, const std::string& keyword);
    void finishSearch(const std::shared_ptr<MPDropboxCloudStorageFolder>& folder, std::vector<platform::dropbox::DropboxMetadata> results);

    std::shared_ptr<platform::dropbox::DropboxRESTClient> m_RESTClient;
    std::shared_ptr<MPDropboxUploadProcessor> m_uploadProcessor;
    std::shared_ptr<MPDropboxCloudStorageFolder> m_rootItem;
    std::vector<Search> m_searches;
};
