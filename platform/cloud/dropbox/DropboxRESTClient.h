#pragma once
// The REST client of the Dropbox client library: account information,
// metadata (with a folder's listing), search, file download and upload,
// each for the session's user the client is bound to. Answers reach the
// delegate on the thread that made the client; the requests' wire is
// docs/cloud-services.md's Dropbox table.
//
// Every request runs on its own; cancelling one (a file load or upload by
// its Dropbox path, a metadata load or search by the path it asked about)
// ends it without any delegate call. The paths must be equal: cancelling
// the metadata load of "/A" leaves the loads of "/AB" and "/A/B" running.
//
// Failures: an answer of 300 or more is an error of kDropboxErrorDomain
// whose code is the HTTP status (a 401 also tells the session, which tells
// its delegate that the user's authorisation failed); an answer that cannot
// be read is kBadAnswerErrorCode; transport failures stay the URL loading
// system's errors. Each error's user information holds the Dropbox path of
// the request under kErrorPathKey (and the searched text under
// kErrorKeywordKey). A download that fails never becomes the file.
//
// Lives on the thread that made it (checked in Debug), whose run loop must
// turn.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/dropbox/DropboxRecords.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/ThreadAffinity.h"

namespace platform::cloud {
class CloudRequests;
class CloudRequestTask;
}

namespace platform::dropbox {

class DropboxRESTClient;
class DropboxSession;

// Every operation is optional.
class DropboxRESTClientDelegate {
public:
    virtual ~DropboxRESTClientDelegate() = default;
    virtual void restClientLoadedAccountInfo(DropboxRESTClient& client, const DropboxAccountInfo& info) { }
    virtual void restClientLoadAccountInfoFailedWithError(DropboxRESTClient& client, const Error& error) { }
    virtual void restClientLoadedMetadata(DropboxRESTClient& client, const DropboxMetadata& metadata) { }
    virtual void restClientMetadataUnchangedAtPath(DropboxRESTClient& client, const std::string& path) { }
    virtual void restClientLoadMetadataFailedWithError(DropboxRESTClient& client, const Error& error) { }
    virtual void restClientLoadedFile(DropboxRESTClient& client, const std::string& destinationPath, const std::optional<std::string>& contentType) { }
    virtual void restClientLoadFileFailedWithError(DropboxRESTClient& client, const Error& error) { }
    virtual void restClientLoadedSearchResults(DropboxRESTClient& client, const std::vector<DropboxMetadata>& results, const std::string& path, const std::string& keyword) { }
    virtual void restClientSearchFailedWithError(DropboxRESTClient& client, const Error& error) { }
    virtual void restClientUploadedFile(DropboxRESTClient& client, const std::string& destinationPath, const std::string& sourcePath, const DropboxMetadata& metadata) { }
    virtual void restClientUploadFileFailedWithError(DropboxRESTClient& client, const Error& error) { }
};

class DropboxRESTClient : public std::enable_shared_from_this<DropboxRESTClient> {
public:
    // Bound to the session and a user id; none: the session's current user.
    [[nodiscard]] static std::shared_ptr<DropboxRESTClient> create(std::shared_ptr<DropboxSession> session, std::optional<std::string> userId = std::nullopt);
    ~DropboxRESTClient();

    [[nodiscard]] std::shared_ptr<DropboxRESTClientDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<DropboxRESTClientDelegate>& delegate) { m_delegate = delegate; }
    [[nodiscard]] const std::optional<std::string>& userId() const { return m_userId; }

    void loadAccountInfo();
    // A folder's metadata comes with its contents.
    void loadMetadata(const std::string& path);
    // The file's bytes into `destinationPath` (through a file beside it).
    void loadFile(const std::string& path, const std::string& destinationPath);
    void cancelFileLoad(const std::string& path);
    void searchPath(const std::string& path, const std::string& keyword);
    // The file at `sourcePath` as `filename` in the folder `folderPath`; the
    // service never overwrites: a clash is given another name there.
    void uploadFile(const std::string& filename, const std::string& folderPath, const std::optional<std::string>& parentRevision, const std::string& sourcePath);
    // The upload addressed to that folder and name joined.
    void cancelFileUpload(const std::string& destinationPath);
    // The metadata loads of exactly that path.
    void cancelMetadataLoad(const std::string& path);
    // The searches of exactly that path (a trailing "/" aside).
    void cancelSearchOfPath(const std::string& path);
    void cancelAllRequests();

    // Requests under way (tests).
    [[nodiscard]] std::size_t runningRequestCount() const { return m_running.size(); }

    enum class Kind { AccountInfo, Metadata, File, Search, Upload };

private:
    DropboxRESTClient(std::shared_ptr<DropboxSession> session, std::optional<std::string> userId);
    struct Running {
        std::uint64_t identifier;
        Kind kind;
        std::string path;
        std::shared_ptr<cloud::CloudRequestTask> task;
    };
    std::uint64_t begin(Kind kind, std::string path);
    // Whether the request still runs (it leaves the table then).
    bool end(std::uint64_t identifier);
    // Gives the running request its task (for cancelling).
    void attach(std::uint64_t identifier, std::shared_ptr<cloud::CloudRequestTask> task);
    // Who hears a request's answer: nothing when the client is gone, the
    // request no longer runs (it was cancelled) or no delegate listens.
    // The request leaves the table.
    struct Answering {
        std::shared_ptr<DropboxRESTClient> self;
        std::shared_ptr<DropboxRESTClientDelegate> delegate;
    };
    [[nodiscard]] static std::optional<Answering> answeringFor(const std::weak_ptr<DropboxRESTClient>& weak, std::uint64_t identifier);
    void cancelWhere(Kind kind, const std::string& path);
    [[nodiscard]] Error requestError(const Error& error, const std::string& path, const std::optional<std::string>& keyword = std::nullopt);
    [[nodiscard]] std::string apiURL(std::string_view operation, const std::string& path) const;
    [[nodiscard]] std::string contentURL(std::string_view operation, const std::string& path) const;

    ThreadAffinity m_thread;
    std::shared_ptr<DropboxSession> m_session;
    std::optional<std::string> m_userId;
    std::weak_ptr<DropboxRESTClientDelegate> m_delegate;
    std::unique_ptr<cloud::CloudRequests> m_requests;
    std::vector<Running> m_running;
    std::uint64_t m_nextIdentifier { 1 };
};

// The path percent-encoded component by component ("/" kept).
[[nodiscard]] std::string encodedDropboxPath(std::string_view path);

} // namespace platform::dropbox
