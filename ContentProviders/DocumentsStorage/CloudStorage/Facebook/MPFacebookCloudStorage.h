#pragma once
// The Facebook account provider: an upload-only cloud storage that posts
// pictures to the signed-in user's Facebook photos, one Graph request
// ("me/photos") per picture. It lists nothing and downloads nothing: its
// root is an empty plain folder. Sign-in, permissions and sign-out go
// through MPFacebookAuthorizationManager, whose delegate it is; the
// manager is made on first use and dropped after every failed sign-in and
// every profile change, so the next one starts asking for read permission.
//
// An account added from the picker can only read. An upload that finds the
// sign-in without publish permission asks for it (a publish sign-in through
// the upload's issuer) and goes on with the same picture once granted; only
// when that sign-in, too, grants no publishing does the upload fail.
//
// The signed-in user's full name is the user default
// "MPFacebookAccountFullName", the account record's identifier.
//
// Registered with the provider registry under "KELFacebookManager" when the
// library loads. Lives on the main thread (checked in Debug builds).

#include <memory>
#include <optional>
#include <string>

#include "ContentProviders/DocumentsStorage/CloudStorage/Facebook/MPFacebookAuthorizationManager.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorage.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageFolder.h"
#include "platform/cloud/facebook/FacebookGraphRequest.h"

class MPFacebookCloudStorage : public MPCloudStorage, public IMPFacebookAuthorizationManagerDelegate {
    PLATFORM_CLASS(MPFacebookCloudStorage, MPCloudStorage)

public:
    static constexpr const char* kClassIdentifier = "KELFacebookManager";
    static constexpr const char* kAccountFullNameKey = "MPFacebookAccountFullName";
    static constexpr const char* kUserNameDidChangeNotification = "MPFacebookUserNameDidChangeNotificationName";

    // The upload failure's kinds (handleUploadErrorWithType).
    static constexpr int kUploadErrorOther = 0;
    static constexpr int kUploadErrorPhotoTooLarge = 1;
    static constexpr int kUploadErrorNoAccess = 2;

    MPFacebookCloudStorage();
    ~MPFacebookCloudStorage() override;

    // No for "xbm", "ico", "bmp" and "cur" in any case.
    [[nodiscard]] static bool supportsImageType(const std::string& pathExtension);
    // The kind of a failed upload's error: 2 for Graph code 190, 1 for 100
    // with subcode 1366046 or 1366055, else 0 (errors outside the client
    // library's core domain too).
    [[nodiscard]] static int uploadErrorTypeForError(const platform::Error& error);
    // Registers the class under its identifier (done when the library
    // loads; tests call it again after clearing the registry).
    static void registerProvider();

    // ---- Documents storage and account provider
    std::string storageName() const override { return "Facebook"; }
    std::optional<std::string> storageReadableName() const override;
    MPStorageItemRef rootItem() override;
    std::optional<std::string> identifier() const override { return std::string(kClassIdentifier); }
    std::optional<std::string> logoName() const override { return std::string("icon-service-facebook"); }
    unsigned providerGroup() const override { return kProviderGroupNamedService; }
    bool supportsUpload() const override { return true; }
    bool supportsDownload() const override { return false; }
    std::string hostReachabilityName() const override;
    bool offeredFirstForSharing() const override { return true; }
    // No when the first preferred language is Chinese and the locale's
    // country is China.
    bool isSupported() const override;
    // A current token with the manager's permission: publishing for type 1,
    // the public profile for type 0.
    bool isConfigured() const override;
    std::shared_ptr<MPMutableAccount> newAccountImpl() override;
    // Sign-out: the manager's logout only.
    void invalidateConfiguration() override;
    void configureForUploadingWithIssuer(const std::shared_ptr<MPModalOperationIssuer>& issuer) override;
    void onConfigurationSuccess() override;
    void onConfigurationCancel() override;
    bool canUploadItem(const MPStorageItemRef& item) const override;
    void cancelDocumentItemsUploading() override;

    // ---- Own operations
    // Stores the name (none removes it) and writes the user defaults.
    void setAccountFullName(const std::optional<std::string>& name);
    // The upload failure alert (tag 10) with the kind's message.
    void handleUploadErrorWithType(int type);
    [[nodiscard]] const std::shared_ptr<MPFacebookAuthorizationManager>& authManager();
    void setAuthManager(std::shared_ptr<MPFacebookAuthorizationManager> manager);
    [[nodiscard]] bool hasAuthManager() const { return m_authManager != nullptr; }
    [[nodiscard]] bool isConfigurationForUploading() const { return m_configurationForUploading; }
    void setConfigurationForUploading(bool uploading) { m_configurationForUploading = uploading; }
    [[nodiscard]] const std::shared_ptr<platform::facebook::GraphRequestConnection>& uploadConnection() const { return m_uploadConnection; }

    // ---- IMPFacebookAuthorizationManagerDelegate
    void facebookAuthorizationManagerDidLoginWithAccessToken(MPFacebookAuthorizationManager& manager, const std::string& userID) override;
    void facebookAuthorizationManagerDidFailLoginWithError(MPFacebookAuthorizationManager& manager, const platform::Error& error) override;
    void facebookAuthorizationManagerDidChangeProfile(MPFacebookAuthorizationManager& manager, const std::shared_ptr<platform::facebook::FacebookProfile>& profile) override;

protected:
    void onConfigureWithIssuer(const std::shared_ptr<MPModalOperationIssuer>& issuer) override;
    std::string GANLabelName() const override { return "Facebook"; }
    void uploadFile(const MPStorageItemRef& item, const std::optional<platform::URL>& folderURL) override;

private:
    std::shared_ptr<MPFacebookCloudStorage> selfRef();
    // Ends a sign-in this storage ran itself: the issuer hears how it went.
    void endOwnConfiguration(bool succeeded);
    void dropAuthManager();
    // The current upload asks for publish permission first.
    void askPublishPermissionForUpload();

    std::shared_ptr<MPFacebookAuthorizationManager> m_authManager;
    bool m_configurationForUploading { false };
    std::shared_ptr<MPCloudStorageFolder> m_rootItem;
    std::shared_ptr<platform::facebook::GraphRequestConnection> m_uploadConnection;
    // The current upload is waiting for (or had) a publish sign-in.
    bool m_publishAskedForUpload { false };
};
