#pragma once
// An Evernote account as a cloud storage: the root folder lists the
// notebooks, a notebook its notes, a note is a file whose copy is an HTML
// page made from its ENML (its attachments form a folder of their own);
// an upload makes one new note of all queued documents. Users in mainland
// China get the service's China edition (other logo, name and host).
//
// It drives the Evernote client library's one session (sign-in through
// the library's screens, dressed as MPEvernoteAuthViewController and
// MPENLoadingViewController), its user store and its primary note store.
// The signed-in user is kept in the user defaults under
// "MPEvernoteSharedUserKey" (a keyed archive of the user record); the
// access token is the library's, in the keychain.
//
// Searches: each search's answer goes to the folder that asked for it,
// also when searches overlap (the stack of searched folders only tells
// which searches run). Note listings take one request per page and end
// with the pages received when a page brings no note while the total
// says more. A note whose ENML cannot be made into a page fails its
// download.
//
// Start-up: loading the library queues one block on the main run loop
// that registers the class under "KELEvernoteCloudStorage".
//
// Lives on the main thread (checked in Debug builds); the downloaded
// bytes and pages are written on a global queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorage.h"
#include "platform/cloud/evernote/EvernoteSession.h"
#include "platform/cloud/evernote/EvernoteTypes.h"

class MPEvernote;
class MPEvernoteCloudStorageFolder;
class MPEvernoteNoteUpload;

class MPEvernoteCloudStorage : public MPCloudStorage,
                               public platform::cloud::evernote::LoginPresenter,
                               public platform::cloud::evernote::SessionDelegate {
    PLATFORM_CLASS(MPEvernoteCloudStorage, MPCloudStorage)

public:
    static constexpr const char* kClassIdentifier = "KELEvernoteCloudStorage";
    static constexpr const char* kSharedUserKey = "MPEvernoteSharedUserKey";
    static constexpr const char* kStorageErrorDomain = "EvernoteCloudStorageDomain";
    static constexpr const char* kEvernoteErrorDomain = "MPEvernoteErrorDomain";
    // kStorageErrorDomain: a note's attachments folder was asked to list.
    static constexpr int kNoteFolderListingError = 1000;
    // kEvernoteErrorDomain: no connection for an upload; too large an upload.
    static constexpr int kUploadUnreachableError = 1000;
    static constexpr int kUploadTooLargeError = 1003;
    static constexpr std::int32_t kMaximumNotesPerPage = 32767;

    using NoteLists = std::vector<platform::cloud::evernote::NoteList>;
    using NoteListsSuccess = std::function<void(NoteLists)>;
    using FailureBlock = std::function<void(const platform::Error&)>;

    MPEvernoteCloudStorage();
    ~MPEvernoteCloudStorage() override;

    // ---- The class
    static void registerAtStartup();
    // The China edition, by the current locale (asked at every call).
    [[nodiscard]] static bool isCNService();
    // Tests: drops a start-up block still waiting.
    static void resetForTesting();

    // ---- Identity
    std::optional<std::string> identifier() const override { return std::string(kClassIdentifier); }
    std::optional<std::string> logoName() const override;
    std::optional<std::string> smallLogoName() const override { return std::string("icon-evernote-normal"); }
    std::optional<std::string> pressedSmallLogoName() const override { return std::string("icon-evernote-pressed"); }
    std::string storageName() const override { return "Evernote"; }
    std::optional<std::string> storageReadableName() const override;
    unsigned providerGroup() const override { return 1; }
    bool supportsUpload() const override { return true; }
    bool supportsDownload() const override { return true; }
    bool supportsLoginViaNativeApp() const override { return true; }
    std::string hostReachabilityName() const override;
    MPStorageItemRef rootItem() override;

    // ---- State
    [[nodiscard]] const std::optional<platform::cloud::evernote::User>& user() const { return m_user; }
    [[nodiscard]] const std::shared_ptr<platform::cloud::evernote::Session>& session() const { return m_session; }
    [[nodiscard]] std::vector<std::shared_ptr<MPEvernoteCloudStorageFolder>> scheduledSearchFolders() const;
    [[nodiscard]] const std::optional<platform::cloud::evernote::Note>& currentlyUploadingNote() const { return m_uploadingNote; }
    void setCurrentlyUploadingNote(std::optional<platform::cloud::evernote::Note> note) { m_uploadingNote = std::move(note); }
    void restoreUserFromDefaults();
    // Stores the user (and its record in the defaults) when it changed.
    void setupUser(const std::optional<platform::cloud::evernote::User>& user);

    // ---- Sign-in
    bool isConfigured() const override;
    void invalidateConfiguration() override;
    std::shared_ptr<MPMutableAccount> newAccountImpl() override;
    bool handleURL(const platform::URL& url) override;
    void onConfigurationSuccess() override;
    void onConfigurationCancel() override;
    void cancelConfiguration() override;
    void handleAlertWasDismissedWithTag(int tag) override;
    void completeAuthenticationWithError(const std::optional<platform::Error>& error);
    void onAuthenticationFailureWithLostConnection();

    // LoginPresenter and SessionDelegate.
    void presentConnectController(const platform::ViewControllerRef& controller, bool animated, std::function<void()> completion) override;
    void dismissConnectController(const platform::ViewControllerRef& controller, bool animated, std::function<void()> completion) override;
    void evernoteSessionWillStartAuthorizationByOpenUrl(const platform::URL& url) override;
    void evernoteSessionDidFailAuthorizationWithError(const platform::Error& error) override;

    // ---- Work
    std::string pathForTempRepresentationOfCloudDocument(const MPCloudStorageFile& file) override;
    // The one-note upload's cancel, then the base's.
    void cancelDocumentItemsUploading() override;
    void cancelItemDownloading(const std::shared_ptr<MPCloudStorageItem>& item) override;
    // Code 9 in any domain: the no-access text, and the user is signed
    // out. The library's cancel passes as it is; any other error keeps its
    // domain and code only.
    [[nodiscard]] std::optional<platform::Error> processEvernoteError(const std::optional<platform::Error>& error);
    // Every page of the notes the filter matches, one request per page.
    void recursivelyRetrieveNotesWithFilter(const platform::cloud::evernote::NoteFilter& filter, std::int32_t offset,
        std::shared_ptr<NoteLists> previousResults, NoteListsSuccess success, FailureBlock failure);
    void pushCurrentSearchFolder(const std::shared_ptr<MPEvernoteCloudStorageFolder>& folder);
    // The last folder pushed, or none.
    [[nodiscard]] std::shared_ptr<MPEvernoteCloudStorageFolder> popCurrentSearchFolder();
    // Takes that very folder out of the stack; false when it is not there.
    bool removeSearchFolder(const MPEvernoteCloudStorageFolder* folder);

    // Test equipment: a converter in place of the library's ENML one (the
    // note's page, or the error that stopped it); none: the library's.
    using NoteConverter = std::function<void(const platform::cloud::evernote::Note& note,
        std::function<void(platform::Result<std::string> html)> completion)>;
    static void setNoteConverter(NoteConverter converter);

    // Test equipment: the library's screen classes used by the sign-in.
    void setSignInScreenClasses(const platform::ClassObject& oauthScreen, const platform::ClassObject& loadingScreen);

protected:
    void onConfigureWithIssuer(const std::shared_ptr<MPModalOperationIssuer>& issuer) override;
    std::string GANLabelName() const override { return "Evernote"; }
    void onAuthenticationFailure() override;
    void uploadFile(const MPStorageItemRef& item, const std::optional<platform::URL>& folderURL) override;
    void downloadMetadataForItem(const std::shared_ptr<MPCloudStorageFolder>& folder) override;
    void downloadFile(const std::shared_ptr<MPCloudStorageFile>& file, const std::string& path) override;
    void updateMetadataForFile(const std::shared_ptr<MPCloudStorageItem>& file) override;
    void onSearchChildrenOfFolder(const std::shared_ptr<MPStorageItemsContainer>& folder, const std::string& text) override;
    void cancelSearchingOfContainer(const std::shared_ptr<MPStorageItemsContainer>& folder) override;

private:
    [[nodiscard]] std::shared_ptr<MPEvernoteCloudStorage> selfRef();
    void runFailureSteps(const std::optional<platform::Error>& error);
    void runSuccessSteps(const platform::cloud::evernote::User& user);
    void onConfigurationSuccessFromSelf();
    void onConfigurationCancelFromSelf();
    void afterConfigurationEnded();
    void onFinishDownloading();
    void onDownloadingFailWithError(const platform::Error& error);
    void onUpdatingMetadataFinish();
    void downloadNote(const std::shared_ptr<MPEvernote>& note, const std::string& path);
    void downloadAttachment(const std::shared_ptr<MPCloudStorageFile>& file, const std::string& path);
    // The note's page at `path`; the completion hears the converter's
    // error, if any (nothing is written then).
    void processNote(const platform::cloud::evernote::Note& note, const std::string& path,
        std::function<void(const std::optional<platform::Error>&)> completion);
    [[nodiscard]] std::shared_ptr<platform::cloud::evernote::NoteStore> noteStore() const;
    [[nodiscard]] const std::shared_ptr<MPEvernoteNoteUpload>& noteUpload();

    std::optional<platform::cloud::evernote::User> m_user;
    std::shared_ptr<MPEvernoteCloudStorageFolder> m_rootItem;
    std::shared_ptr<platform::cloud::evernote::Session> m_session;
    mutable std::mutex m_searchFoldersLock;
    std::vector<std::shared_ptr<MPEvernoteCloudStorageFolder>> m_scheduledSearchFolders;
    std::optional<platform::cloud::evernote::Note> m_uploadingNote;
    std::shared_ptr<MPEvernoteNoteUpload> m_noteUpload;
    const platform::ClassObject* m_oauthScreenClass { nullptr };
    const platform::ClassObject* m_loadingScreenClass { nullptr };
};
