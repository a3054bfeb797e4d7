#pragma once
// The base of every cloud account: a document storage that also plays the
// account-provider role. This first form holds the upload queue and the
// sign-in that an upload may need; adapters supply the service calls
// (sign-in, the transfer of one file) and report back through the
// operations below. The upload progress screen, the download and metadata
// queues, alerts on screen and reachability tracking come later; until
// then the storage keeps its status text and its last alert for its owner
// to read. Lives on the main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvider.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPModalOperationIssuer.h"
#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"
#include "platform/foundation/Error.h"

class MPMutableAccount;

class MPCloudStorage : public MPDocumentsStorage, public MPAccountProvider {
    PLATFORM_CLASS(MPCloudStorage, MPDocumentsStorage)

public:
    // Tag of the alert of a failed upload.
    static constexpr int kUploadFailedAlertTag = 10;

    ~MPCloudStorage() override = default;

    // Account-provider role (MPAccountProvider; definitions in
    // MPCloudStorageAccountProvider.cpp but providerType).
    [[nodiscard]] std::string providerName() const override { return storageName(); }
    // 6, 4, 3 or 1: upload (4, else 1) plus download (2).
    [[nodiscard]] unsigned providerType() const override;
    // 2 for storages of the base (WebDAV); adapters of a named service say 1.
    [[nodiscard]] unsigned providerGroup() const override { return 2; }
    [[nodiscard]] bool isSupported() const override { return true; }
    [[nodiscard]] bool isConfigured() const override = 0;
    // A fresh record from newAccountImpl on every call.
    [[nodiscard]] std::shared_ptr<MPAccount> account() override;
    // Adapters call the base and add the identity and the display name.
    [[nodiscard]] virtual std::shared_ptr<MPMutableAccount> newAccountImpl();
    // Adapters sign out first, then call the base.
    void invalidateConfiguration() override { }
    // Adapters that sign in through another application take the callback here.
    bool handleURL(const platform::URL&) override { return true; }
    // Class-level: none in the base; adapters name their identifier and images.
    [[nodiscard]] std::optional<std::string> identifier() const override { return std::nullopt; }
    [[nodiscard]] virtual std::optional<std::string> logoName() const { return std::nullopt; }
    [[nodiscard]] virtual std::optional<std::string> smallLogoName() const { return std::nullopt; }
    [[nodiscard]] virtual std::optional<std::string> pressedSmallLogoName() const { return std::nullopt; }
    // The image named by logoName.
    [[nodiscard]] std::shared_ptr<platform::Image> providerLogo() const override;
    [[nodiscard]] virtual bool supportsUpload() const = 0;
    [[nodiscard]] virtual bool supportsDownload() const = 0;
    [[nodiscard]] virtual bool isReachable() const { return true; }
    // The sharing list puts such a storage (the photo-sharing service) first.
    [[nodiscard]] virtual bool offeredFirstForSharing() const { return false; }
    std::optional<std::string> storageReadableName() const override { return storageName(); }

    // Sign-in. After a successful sign-in an adapter calls
    // onConfigurationSuccess and then startDocumentUpload when an upload
    // waits (currentlyUploadedItem).
    void configureWithIssuer(const std::shared_ptr<MPModalOperationIssuer>& issuer) override;
    virtual void configureForUploadingWithIssuer(const std::shared_ptr<MPModalOperationIssuer>& issuer) { configureWithIssuer(issuer); }
    virtual void onConfigurationSuccess();
    virtual void onConfigurationCancel();
    void cancelConfiguration() override { onConfigurationCancel(); }
    [[nodiscard]] bool configurationStarted() const { return m_configurationStarted; }
    [[nodiscard]] bool waitingForMoveToBackground() const { return m_waitingForMoveToBackground; }
    void setWaitingForMoveToBackground(bool waiting) { m_waitingForMoveToBackground = waiting; }
    [[nodiscard]] const std::shared_ptr<MPModalOperationIssuer>& configureIssuer() const { return m_configureIssuer; }

    // Upload: only documents of the local store can be uploaded.
    [[nodiscard]] virtual bool canUploadItem(const MPStorageItemRef& item) const;
    [[nodiscard]] bool canUploadItems(const MPStorageItems& items) const;
    // Queues the items and starts, signing in first through the issuer when
    // needed. While another upload runs the request is dropped, unless a
    // sign-in through another application is pending and the storage is
    // still not configured: that upload is then cancelled for this one.
    void uploadDocumentItems(const MPStorageItems& items, const std::shared_ptr<MPModalOperationIssuer>& issuer);
    void startDocumentUpload();
    void uploadNextItemIfNeeded();
    void popCurrentlyUploadedItem();
    void cancelDocumentItemsUploading();
    void uploadFileFailedWithError(const std::optional<platform::Error>& error);
    [[nodiscard]] MPStorageItemRef currentlyUploadedItem() const;
    [[nodiscard]] const MPStorageItems& documentItemsToUploadQueue() const { return m_uploadQueue; }
    [[nodiscard]] int currentlyUploadedItemIndex() const { return m_uploadIndex; }
    [[nodiscard]] bool currentlyUploadedItemInProgress() const { return m_uploadInProgress; }
    [[nodiscard]] const std::shared_ptr<MPModalOperationIssuer>& uploadIssuer() const { return m_uploadIssuer; }
    // What the upload screen would show now.
    [[nodiscard]] const std::string& uploadStatusMessage() const { return m_statusMessage; }

    // The last alert the storage raised (title, message, tag).
    struct Alert {
        std::string title;
        std::string message;
        int tag { 0 };
    };
    [[nodiscard]] const std::optional<Alert>& lastAlert() const { return m_lastAlert; }
    virtual void handleAlertWasDismissedWithTag(int tag) { m_lastAlert.reset(); }

    // "c%1$@HasNoAccessToYour%2$@_Message" with the application's and the
    // storage's names, as an error of "MPCloudStorageErrorDomain", code -1.
    [[nodiscard]] platform::Error noAccessError() const;

protected:
    MPCloudStorage() = default;
    // Adapters: present the sign-in and report through onConfigurationSuccess
    // or onConfigurationCancel.
    virtual void onConfigureWithIssuer(const std::shared_ptr<MPModalOperationIssuer>& issuer) = 0;
    // Adapters: transfer the item's document into the root folder (`folderURL`),
    // then popCurrentlyUploadedItem and uploadNextItemIfNeeded, or
    // uploadFileFailedWithError.
    virtual void uploadFile(const MPStorageItemRef& item, const std::optional<platform::URL>& folderURL) = 0;
    virtual void finishUploadDelayed();
    void abortUpload();
    void setupAlertWithTitle(const std::string& title, const std::string& message, int tag);

private:
    bool m_configurationStarted { false };
    bool m_waitingForMoveToBackground { false };
    bool m_uploadInProgress { false };
    int m_uploadIndex { 0 };
    MPStorageItems m_uploadQueue;
    std::shared_ptr<MPModalOperationIssuer> m_uploadIssuer;
    std::shared_ptr<MPModalOperationIssuer> m_configureIssuer;
    std::string m_statusMessage;
    std::optional<Alert> m_lastAlert;
};
