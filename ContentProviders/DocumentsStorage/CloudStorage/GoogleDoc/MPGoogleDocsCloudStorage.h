#pragma once
// The Google Drive account provider. The sign-in runs in the Google sign-in
// screen (MPGoogleAuth2ViewController); everything else goes through the
// Drive client (platform/cloud/google/DriveService.h): folder listings
// (the children of the folder's identifier, "root" for the top, every page
// of 1000 merged), downloads (a stored file through the address of the 303
// answer to "alt=media"; a document in Google's own formats as PDF
// through its export address), metadata refreshes, name searches (the
// root's search covers the whole Drive, a folder's only its children) and
// uploads, each made at the top of the user's Drive.
//
// Signed in: the user default "MPGoogleDocsEmailAddressKey" holds the
// account's e-mail address and the keychain item "VQ Presswick: Google
// Drive" its authorisation. A storage made while the default is missing
// removes that item first. Not offered where the first preferred language
// is Chinese and the region China.
//
// An item the service cannot start on (no download address, a document
// that will not open for upload) fails at once, so the queues go on.
//
// Start-up: loading the library queues one block on the main run loop that
// registers the class under "KELGoogleDocsCloudStorage".
//
// Lives on the main thread (checked in debug builds).

#include <memory>
#include <optional>
#include <string>

#include "ContentProviders/DocumentsStorage/CloudStorage/GoogleDoc/MPGoogleAuth2ViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorage.h"
#include "platform/cloud/google/DriveService.h"

class MPGoogleDocsCloudStorageFile;
class MPGoogleDocsCloudStorageRootFolder;

class MPGoogleDocsCloudStorage : public MPCloudStorage, public MPGoogleAuth2ViewControllerDelegate {
    PLATFORM_CLASS(MPGoogleDocsCloudStorage, MPCloudStorage)

public:
    static constexpr const char* kClassIdentifier = "KELGoogleDocsCloudStorage";
    static constexpr const char* kEmailAddressKey = "MPGoogleDocsEmailAddressKey";
    static constexpr const char* kKeychainItemName = "VQ Presswick: Google Drive";
    // The failed sign-in alert.
    static constexpr int kLoginFailedAlertTag = 11;
    static constexpr int kListingPageSize = 1000;

    MPGoogleDocsCloudStorage();
    ~MPGoogleDocsCloudStorage() override;

    // The start-up registration.
    static void registerAtStartup();
    // Tests: drops a start-up block still waiting.
    static void resetForTesting();
    // Whether the provider is offered for a first preferred language and a
    // region ("zh-Hans" and "CN": not offered).
    [[nodiscard]] static bool isSupportedFor(const std::string& firstPreferredLanguage, const std::string& countryCode);

    // Identity.
    std::optional<std::string> identifier() const override { return std::string(kClassIdentifier); }
    std::optional<std::string> logoName() const override { return std::string("icon-service-google-drive"); }
    std::optional<std::string> smallLogoName() const override { return std::string("icon-google-drive-normal"); }
    std::optional<std::string> pressedSmallLogoName() const override { return std::string("icon-google-drive-pressed"); }
    std::string storageName() const override { return "Google Drive"; }
    std::optional<std::string> storageReadableName() const override;
    unsigned providerGroup() const override { return 1; }
    bool supportsUpload() const override { return true; }
    bool supportsDownload() const override { return true; }
    bool isSupported() const override;
    bool isConfigured() const override;
    MPStorageItemRef rootItem() override;
    std::shared_ptr<MPMutableAccount> newAccountImpl() override;
    void invalidateConfiguration() override;
    std::string hostReachabilityName() const override;

    // Made on first use with the kept authorisation; dropped at sign-out.
    [[nodiscard]] const std::shared_ptr<platform::google::DriveService>& driveService();
    void setDriveService(std::shared_ptr<platform::google::DriveService> service) { m_driveService = std::move(service); }
    // Made on first use; dropped when the sign-in ends.
    [[nodiscard]] const std::shared_ptr<MPGoogleAuth2ViewController>& loginController();
    [[nodiscard]] bool hasLoginController() const { return m_loginController != nullptr; }
    void setLoginController(std::shared_ptr<MPGoogleAuth2ViewController> controller);
    [[nodiscard]] const std::shared_ptr<platform::google::DriveTicket>& downloadTicket() const { return m_downloadTicket; }
    [[nodiscard]] const std::shared_ptr<platform::google::DriveTicket>& uploadTicket() const { return m_uploadTicket; }
    [[nodiscard]] const std::shared_ptr<platform::google::DriveTicket>& searchTicket() const { return m_searchTicket; }
    [[nodiscard]] const std::shared_ptr<platform::google::DriveTicket>& downloadFetcher() const { return m_downloadFetcher; }

    // 400, 401 and 403 answers.
    [[nodiscard]] static bool isRevokeAccessError(const std::optional<platform::Error>& error);
    // The type of the URL's name by its extension, else "binary/octet-stream".
    [[nodiscard]] static std::string mimeTypeFromURL(const platform::URL& url);

    // Sign-in.
    void onConfigurationCancelFrom(bool fromStorage);
    void onConfigurationCancel() override { onConfigurationCancelFrom(false); }
    void handleAlertWasDismissedWithTag(int tag) override;
    void loginViewControllerDidCancel(MPGoogleAuth2ViewController& controller) override;
    bool implementsLoginViewControllerDidCancel() const override { return true; }
    void loginViewControllerFinished(MPGoogleAuth2ViewController& controller, const std::shared_ptr<platform::cloud::OAuth2Client>& authentication,
        const std::optional<std::string>& email, const std::optional<platform::Error>& error);

    void cancelItemDownloading(const std::shared_ptr<MPCloudStorageItem>& item) override;
    void cancelDocumentItemsUploading() override;

protected:
    void onConfigureWithIssuer(const std::shared_ptr<MPModalOperationIssuer>& issuer) override;
    std::string GANLabelName() const override { return "Google Drive"; }
    void onAuthenticationFailure() override;
    void uploadFile(const MPStorageItemRef& item, const std::optional<platform::URL>& folderURL) override;
    void downloadMetadataForItem(const std::shared_ptr<MPCloudStorageFolder>& folder) override;
    void downloadFile(const std::shared_ptr<MPCloudStorageFile>& file, const std::string& path) override;
    void updateMetadataForFile(const std::shared_ptr<MPCloudStorageItem>& file) override;
    void onSearchChildrenOfFolder(const std::shared_ptr<MPStorageItemsContainer>& folder, const std::string& text) override;
    void cancelSearchingOfContainer(const std::shared_ptr<MPStorageItemsContainer>& folder) override;
    void finishUploadDelayed() override;

private:
    [[nodiscard]] std::shared_ptr<MPGoogleDocsCloudStorage> selfRef();
    // One file through a fetch of `address` (none: the file fails).
    void downloadFileWithURL(const std::shared_ptr<MPCloudStorageFile>& file, const std::optional<platform::URL>& address, const std::string& path);
    void failCurrentDownload(const std::shared_ptr<MPCloudStorageItem>& item, const std::optional<platform::Error>& error);
    void onFinishUpdatingMetadataOfItem();
    void uploadFinished(const std::optional<platform::Error>& error);
    void signInFailed();

    std::shared_ptr<platform::google::DriveService> m_driveService;
    std::shared_ptr<platform::google::DriveTicket> m_downloadTicket;
    std::shared_ptr<platform::google::DriveTicket> m_uploadTicket;
    std::shared_ptr<platform::google::DriveTicket> m_searchTicket;
    std::shared_ptr<platform::google::DriveTicket> m_downloadFetcher;
    std::shared_ptr<MPGoogleAuth2ViewController> m_loginController;
    std::shared_ptr<MPGoogleDocsCloudStorageRootFolder> m_rootItem;
};
