#pragma once
// The base of every cloud account: a document storage that also plays the
// account-provider role. It runs what is the same for every service: the
// sign-in (with the screen that asked for it, the issuer, and the special
// case of a sign-in handed to another application), three work queues
// (downloads and folder listings, metadata updates, uploads; each first
// come first served, one item of each at a time, the three side by side),
// the upload progress screen, alerts, the host's reachability, the
// temporary folder of downloaded copies and the analytics event of a
// failed sign-in. Adapters supply the service calls and report back
// through the operations below.
//
// Alerts: below system 8.0 an alert view, from 8.0 an alert controller
// shown by the main toolbar controller; either hands its tag back to
// handleAlertWasDismissedWithTag when it closes.
//
// Lives on the main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageItem.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvider.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPModalOperationIssuer.h"
#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/Screens/MPUploadViewController.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/AlertView.h"
#include "ui/shell/MPModalActivityTask.h"

class MPMutableAccount;
class MPReachability;
class MPUploadToCloudStorageViewController;

// Posted after a successful sign-in; sender the storage, user information
// kMPUserInfoCloudStorageKey holding an MPCloudStorageReference.
inline constexpr const char* kMPCloudStorageSuccessAuthorizationNotificationName = "MPCloudStorageSuccessAuthorizationNotificationName";
inline constexpr const char* kMPUserInfoCloudStorageKey = "MPUserInfoCloudStorageKey";
inline constexpr const char* kMPCloudStorageErrorDomain = "MPCloudStorageErrorDomain";

class MPCloudStorage : public MPDocumentsStorage,
                       public MPAccountProvider,
                       public MPUploadViewControllerDelegate,
                       public platform::AlertViewDelegate,
                       public MPModalActivityTask {
    PLATFORM_CLASS(MPCloudStorage, MPDocumentsStorage)

public:
    // Alert tags: an upload failed; no internet connection or a failed
    // sign-in; a sign-in that failed while handed to another application.
    static constexpr int kUploadFailedAlertTag = 10;
    static constexpr int kNoConnectionAlertTag = 11;
    static constexpr int kNativeSignInFailedAlertTag = 12;

    ~MPCloudStorage() override;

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
    void invalidateConfiguration() override { stopAppStateObserving(); }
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
    // The service's host as reachability follows it.
    [[nodiscard]] virtual std::string hostReachabilityName() const { return "reachability name"; }
    // The host reachability's answer, read now.
    [[nodiscard]] virtual bool isReachable() const;
    // The sharing list puts such a storage (the photo-sharing service) first.
    [[nodiscard]] virtual bool offeredFirstForSharing() const { return false; }
    std::optional<std::string> storageReadableName() const override { return storageName(); }

    // Sign-in. After a successful sign-in an adapter calls
    // onConfigurationSuccess, postSuccessAuthNotification, then
    // startDocumentUpload when an upload waits (currentlyUploadedItem), and
    // drops the configure issuer.
    void configureWithIssuer(const std::shared_ptr<MPModalOperationIssuer>& issuer) override;
    virtual void configureForUploadingWithIssuer(const std::shared_ptr<MPModalOperationIssuer>& issuer) { configureWithIssuer(issuer); }
    virtual void onConfigurationSuccess();
    virtual void onConfigurationCancel();
    void cancelConfiguration() override { onConfigurationCancel(); }
    [[nodiscard]] bool configurationStarted() const { return m_configurationStarted; }
    // Adapters whose service library closes its own sign-in screens end
    // the sign-in themselves.
    void setConfigurationStarted(bool started) { m_configurationStarted = started; }
    void setLoginControllerVisible(bool visible) { m_loginControllerVisible = visible; }
    [[nodiscard]] bool waitingForMoveToBackground() const { return m_waitingForMoveToBackground; }
    void setWaitingForMoveToBackground(bool waiting) { m_waitingForMoveToBackground = waiting; }
    [[nodiscard]] const std::shared_ptr<MPModalOperationIssuer>& configureIssuer() const { return m_configureIssuer; }
    void setConfigureIssuer(std::shared_ptr<MPModalOperationIssuer> issuer) { m_configureIssuer = std::move(issuer); }
    [[nodiscard]] bool loginControllerVisible() const { return m_loginControllerVisible; }
    [[nodiscard]] bool isAnimationDisabled() const { return m_animationDisabled; }
    void setAnimationDisabled(bool disabled) { m_animationDisabled = disabled; }
    // Yes for adapters that hand the sign-in to another application.
    [[nodiscard]] virtual bool supportsLoginViaNativeApp() const { return false; }
    // Whether the application's state is observed for such a sign-in.
    [[nodiscard]] bool isObservingAppState() const { return m_observingBackground || m_observingResignActive; }
    void stopAppStateObserving();
    void postSuccessAuthNotification();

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
    virtual void cancelDocumentItemsUploading();
    void uploadFileFailedWithError(const std::optional<platform::Error>& error);
    [[nodiscard]] MPStorageItemRef currentlyUploadedItem() const;
    [[nodiscard]] const MPStorageItems& documentItemsToUploadQueue() const { return m_uploadQueue; }
    [[nodiscard]] int currentlyUploadedItemIndex() const { return m_uploadIndex; }
    [[nodiscard]] bool currentlyUploadedItemInProgress() const { return m_uploadInProgress; }
    [[nodiscard]] const std::shared_ptr<MPModalOperationIssuer>& uploadIssuer() const { return m_uploadIssuer; }
    // The progress screen while a batch runs.
    [[nodiscard]] const std::shared_ptr<MPUploadToCloudStorageViewController>& uploadToCloudStorageViewController() const { return m_uploadScreen; }
    // The upload screen's latest status text (kept after it closed).
    [[nodiscard]] const std::string& uploadStatusMessage() const { return m_statusMessage; }
    // An adapter that sends the whole queue at once says so on the screen
    // and, when it is done, moves the index past the last item.
    void setUploadStatusMessage(std::string message);
    void setCurrentlyUploadedItemIndex(int index) { m_uploadIndex = index; }
    void uploadViewControllerDidCancel(MPUploadViewController& controller) override;

    // Downloads and folder listings; metadata updates. New requests go to
    // the front, work is taken from the end.
    void downloadItem(const std::shared_ptr<MPCloudStorageItem>& item);
    virtual void cancelItemDownloading(const std::shared_ptr<MPCloudStorageItem>& item);
    void downloadNextItemIfNeeded();
    void popCurrentlyDownloadedItem();
    [[nodiscard]] std::shared_ptr<MPCloudStorageItem> currentlyDownloadedItem() const;
    [[nodiscard]] bool currentlyDownloadedItemInProgress() const { return m_downloadInProgress; }
    [[nodiscard]] const std::vector<std::shared_ptr<MPCloudStorageItem>>& scheduledDownloadingItems() const { return m_downloadQueue; }
    void updateMetadataForItem(const std::shared_ptr<MPCloudStorageItem>& item);
    void updateMetadataForNextItemIfNeeded();
    void popCurrentlyUpdatingItem();
    [[nodiscard]] std::shared_ptr<MPCloudStorageItem> currentlyUpdatingItem() const;
    [[nodiscard]] bool currentlyUpdatingItemInProgress() const { return m_updateInProgress; }
    [[nodiscard]] const std::vector<std::shared_ptr<MPCloudStorageItem>>& scheduledUpdatingItems() const { return m_updateQueue; }

    // Search of a folder's children by name.
    void searchChildrenOfFolder(const std::shared_ptr<MPStorageItemsContainer>& folder, const std::string& text);
    [[nodiscard]] const std::shared_ptr<MPStorageItemsContainer>& currentlySearchedContainer() const { return m_searchedContainer; }
    void setCurrentlySearchedContainer(std::shared_ptr<MPStorageItemsContainer> folder) { m_searchedContainer = std::move(folder); }

    // Downloaded copies: "tmp_<UUID>_TempStorage" in the temporary folder's
    // "Printing", chosen once per storage.
    [[nodiscard]] const std::string& tempStorageRootPath();
    // The copy of a file: the folder part of its path below the root item,
    // then its name's stem, a new UUID and its extension. Each component is
    // made safe (no "..", no separators), so the path stays under the root.
    [[nodiscard]] virtual std::string pathForTempRepresentationOfCloudDocument(const MPCloudStorageFile& file);

    // Alerts.
    [[nodiscard]] const std::shared_ptr<platform::AlertView>& alert() const { return m_alertView; }
    [[nodiscard]] const std::shared_ptr<platform::AlertController>& alertController() const { return m_alertController; }
    virtual void handleAlertWasDismissedWithTag(int tag);
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;

    // Modal activity: an alert or a sign-in screen is up.
    bool hasModalActivity() const override;
    bool implementsCanInterruptModalActivity() const override { return true; }
    bool canInterruptModalActivity() const override { return true; }
    bool implementsInterruptModalActivity() const override { return true; }
    void interruptModalActivity() override;

    // "c%1$@HasNoAccessToYour%2$@_Message" with the application's and the
    // storage's names, as an error of "MPCloudStorageErrorDomain", code -1.
    [[nodiscard]] platform::Error noAccessError() const;
    // The error with that text as its description; same domain and code.
    [[nodiscard]] std::optional<platform::Error> revokedAccessErrorFromError(const std::optional<platform::Error>& error) const;

protected:
    MPCloudStorage();
    // Adapters: present the sign-in and report through onConfigurationSuccess
    // or onConfigurationCancel.
    virtual void onConfigureWithIssuer(const std::shared_ptr<MPModalOperationIssuer>& issuer) = 0;
    // Adapters: the service's name in the failed sign-in event.
    [[nodiscard]] virtual std::string GANLabelName() const = 0;
    // Adapters: transfer the item's document into the root folder (`folderURL`),
    // then popCurrentlyUploadedItem and uploadNextItemIfNeeded, or
    // uploadFileFailedWithError.
    virtual void uploadFile(const MPStorageItemRef& item, const std::optional<platform::URL>& folderURL) = 0;
    // Adapters: list the folder, answer it, then popCurrentlyDownloadedItem
    // and downloadNextItemIfNeeded. The base fails the folder.
    virtual void downloadMetadataForItem(const std::shared_ptr<MPCloudStorageFolder>& folder);
    // Adapters: transfer the file to `path`, set its downloadedFilePath and
    // MIME type, answer it, then pop and go on. The base fails the file.
    virtual void downloadFile(const std::shared_ptr<MPCloudStorageFile>& file, const std::string& path);
    // Adapters: check the file's remote state (see the update queue). The
    // base answers "unchanged".
    virtual void updateMetadataForFile(const std::shared_ptr<MPCloudStorageItem>& file);
    // Adapters: run the search and deliver with the folder's
    // finishSearchItemsWithResults, then drop currentlySearchedContainer.
    // The base finds nothing.
    virtual void onSearchChildrenOfFolder(const std::shared_ptr<MPStorageItemsContainer>& folder, const std::string& text);
    virtual void cancelSearchingOfContainer(const std::shared_ptr<MPStorageItemsContainer>& folder) { }
    virtual void finishUploadDelayed();
    void abortUpload();
    // Answers yes when the host is reachable; otherwise the no-connection
    // alert (tag 11) and the failed sign-in event.
    virtual bool validateHostReachability();
    virtual void onAuthenticationFailure() { trackFailureGANEvent(); }
    void trackFailureGANEvent();
    // One alert at a time: nothing while one is up.
    void setupAlertWithTitle(const std::string& title, const std::string& message, int tag);

    // Sign-in screens through the configure issuer.
    void presentConfigurationController(const platform::ViewControllerRef& controller, std::function<void()> completion);
    void presentLoginController(const platform::ViewControllerRef& controller, std::function<void()> completion);
    void dismissConfigurationControllerWithCompletion(std::function<void()> completion);
    void enableWindowUserInteraction();
    void disableWindowUserInteraction();

    platform::ThreadAffinity m_threadAffinity;

private:
    void startAppStateObserving();
    void applicationWillResignActive();
    void applicationDidEnterBackground();
    MPReachability* hostReachability() const;
    void failItem(const std::shared_ptr<MPCloudStorageItem>& item, const std::optional<platform::Error>& error);

    bool m_downloadInProgress { false };
    bool m_uploadInProgress { false };
    bool m_loginControllerVisible { false };
    bool m_updateInProgress { false };
    bool m_configurationStarted { false };
    bool m_animationDisabled { false };
    bool m_waitingForMoveToBackground { false };
    bool m_observingBackground { false };
    bool m_observingResignActive { false };
    bool m_uploadScreenClosing { false };
    int m_uploadIndex { 0 };
    MPStorageItems m_uploadQueue;
    std::shared_ptr<MPUploadToCloudStorageViewController> m_uploadScreen;
    std::string m_tempStorageRootPath;
    std::shared_ptr<platform::AlertView> m_alertView;
    mutable std::shared_ptr<MPReachability> m_hostReachability;
    std::vector<std::shared_ptr<MPCloudStorageItem>> m_downloadQueue;
    std::vector<std::shared_ptr<MPCloudStorageItem>> m_updateQueue;
    std::shared_ptr<MPModalOperationIssuer> m_uploadIssuer;
    std::shared_ptr<MPModalOperationIssuer> m_configureIssuer;
    std::shared_ptr<platform::AlertController> m_alertController;
    std::shared_ptr<MPStorageItemsContainer> m_searchedContainer;
    std::string m_statusMessage;
};

// The storage as the value of the success notification's user information.
class MPCloudStorageReference : public platform::Object {
    PLATFORM_CLASS(MPCloudStorageReference, platform::Object)
public:
    MPCloudStorageReference() = default;
    explicit MPCloudStorageReference(std::shared_ptr<MPCloudStorage> storage) : m_storage(std::move(storage)) { }
    [[nodiscard]] const std::shared_ptr<MPCloudStorage>& storage() const { return m_storage; }

private:
    std::shared_ptr<MPCloudStorage> m_storage;
};
