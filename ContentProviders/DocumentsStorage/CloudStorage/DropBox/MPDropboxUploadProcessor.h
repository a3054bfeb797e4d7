#pragma once
// The upload of one local document to a Dropbox folder: the folder is
// listed first, the document takes a name no file there has
// (MPDropboxFreeName over the listing's visible documents), and the file
// goes up under it; the service never overwrites, so a file added since
// the listing gives the upload another name there. The delegate hears the
// outcome once, a failed listing at once and an upload's outcome on the
// next turn of the run loop; after cancel it hears nothing.
//
// Lives on the main thread (checked in Debug).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/dropbox/DropboxRESTClient.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/URL.h"

class MPDropboxCloudStorageFolder;
class MPDropboxUploadProcessor;
class MPStoredDocumentItem;

namespace platform::dropbox {
class DropboxSession;
}

class MPDropboxUploadProcessorDelegate {
public:
    virtual ~MPDropboxUploadProcessorDelegate() = default;
    virtual void uploadProcessorDidUploadFile(MPDropboxUploadProcessor& processor, const std::shared_ptr<MPStoredDocumentItem>& source, const platform::URL& url) = 0;
    virtual void uploadProcessorDidFailToUploadFile(MPDropboxUploadProcessor& processor, const std::shared_ptr<MPStoredDocumentItem>& source, const platform::Error& error) = 0;
};

class MPDropboxUploadProcessor : public platform::dropbox::DropboxRESTClientDelegate, public std::enable_shared_from_this<MPDropboxUploadProcessor> {
public:
    [[nodiscard]] static std::shared_ptr<MPDropboxUploadProcessor> create(const std::shared_ptr<platform::dropbox::DropboxSession>& session, const std::optional<std::string>& userId,
        const std::shared_ptr<MPDropboxUploadProcessorDelegate>& delegate);

    [[nodiscard]] const std::shared_ptr<MPStoredDocumentItem>& sourceFile() const { return m_sourceFile; }
    [[nodiscard]] const std::shared_ptr<MPDropboxCloudStorageFolder>& destinationFolder() const { return m_destinationFolder; }
    [[nodiscard]] const std::string& destinationFileName() const { return m_destinationFileName; }
    // The name the transfer was started under, once it started.
    [[nodiscard]] const std::optional<std::string>& uploadedFileName() const { return m_uploadedFileName; }
    [[nodiscard]] const std::shared_ptr<platform::dropbox::DropboxRESTClient>& RESTClient() const { return m_client; }

    void startUploadingFile(const std::shared_ptr<MPStoredDocumentItem>& source, const std::shared_ptr<MPDropboxCloudStorageFolder>& destinationFolder, const std::string& destinationName);
    void cancel();

    // The free name for `wanted` among the folder's visible documents.
    [[nodiscard]] static std::string uniqueFileName(MPDropboxCloudStorageFolder& folder, const std::string& wanted);

    // The REST client's answers.
    void restClientLoadedMetadata(platform::dropbox::DropboxRESTClient& client, const platform::dropbox::DropboxMetadata& metadata) override;
    void restClientLoadMetadataFailedWithError(platform::dropbox::DropboxRESTClient& client, const platform::Error& error) override;
    void restClientUploadedFile(platform::dropbox::DropboxRESTClient& client, const std::string& destinationPath, const std::string& sourcePath, const platform::dropbox::DropboxMetadata& metadata) override;
    void restClientUploadFileFailedWithError(platform::dropbox::DropboxRESTClient& client, const platform::Error& error) override;

private:
    MPDropboxUploadProcessor() = default;
    void notifyDidUpload();
    void notifyDidFailWithError(const platform::Error& error);

    platform::ThreadAffinity m_thread;
    std::shared_ptr<MPStoredDocumentItem> m_sourceFile;
    std::weak_ptr<MPDropboxUploadProcessorDelegate> m_delegate;
    std::string m_destinationFileName;
    std::optional<std::string> m_uploadedFileName;
    std::shared_ptr<platform::dropbox::DropboxRESTClient> m_client;
    std::shared_ptr<MPDropboxCloudStorageFolder> m_destinationFolder;
    bool m_cancelled { false };
};
