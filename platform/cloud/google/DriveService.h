#pragma once
// The Google Drive client (Drive API version 3) the Drive storage uses:
// file lists (every page fetched and merged before the completion runs),
// one file's entry, a stored file's download address (the 303 answer of
// "alt=media"), the export address of a document in Google's own formats,
// uploads of a new file at the top of the user's Drive, and fetching an
// address into a local file. Requests are signed by the authorizer (the
// OAuth 2 client of the sign-in) through platform::cloud::CloudRequests;
// errors come in its one shape (an HTTP failure carries its status).
//
// Every operation returns a ticket. Cancelling a ticket stops its work and
// its completion never runs.
//
// A fetched address is signed only when it is on the API, upload or content host
// (scheme, host and port as configured): a download address the service
// names elsewhere is fetched without the account's token.
//
// Lives on the main thread (checked in Debug builds); completions come there.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/cloud/CloudAuthorizer.h"
#include "platform/cloud/google/DriveFile.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Status.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/URL.h"

namespace platform {
class URLSession;
}

namespace platform::cloud {
class CloudRequests;
class CloudRequestTask;
}

namespace platform::google {

inline constexpr const char* kDriveServiceErrorDomain = "DriveServiceErrorDomain";
// A download-address request answered without the redirection to the file.
inline constexpr int kDriveServiceNoRedirectionError = -3000;
// An address the operation needs is missing or is not one (no download
// address, an export address that cannot be built).
inline constexpr int kDriveServiceNoAddressError = -3001;
// An upload's document cannot be opened for reading.
inline constexpr int kDriveServiceUnreadableFileError = -3002;
// The service went round in circles (a page token given twice) or named
// an upload address off its upload host.
inline constexpr int kDriveServiceBadAnswerError = -3003;

// Only the scheme, host and port of each address count: the paths are the
// Drive API's own ("/drive/v3/...", "/upload/drive/v3/...").
struct DriveEndpoints {
    std::string apiBaseURL;    // "https://<api host>"
    std::string uploadBaseURL; // "https://<upload host>"; empty: the API host
    std::string contentBaseURL; // where download addresses lead; empty: the API host
};

struct DriveListQuery {
    std::optional<int> pageSize;
    std::string query;  // "q"
    std::string fields; // "fields" as the caller writes it ("files(...)")
};

class DriveTicket {
public:
    void cancel();
    [[nodiscard]] bool isCancelled() const { return m_cancelled; }

    struct Access; // internal

private:
    bool m_cancelled { false };
    std::shared_ptr<platform::cloud::CloudRequestTask> m_task;
    std::function<void()> m_stop;
};

class DriveService : public std::enable_shared_from_this<DriveService> {
public:
    using ListCompletion = std::function<void(const Result<DriveFileList>&)>;
    using FileCompletion = std::function<void(const Result<DriveFile>&)>;
    using AddressCompletion = std::function<void(const Result<URL>&)>;
    using FetchCompletion = std::function<void(const Status&)>;

    [[nodiscard]] static std::shared_ptr<DriveService> create(DriveEndpoints endpoints, std::shared_ptr<platform::cloud::CloudAuthorizer> authorizer);
    ~DriveService();

    [[nodiscard]] const std::shared_ptr<platform::cloud::CloudAuthorizer>& authorizer() const { return m_authorizer; }
    void setAuthorizer(std::shared_ptr<platform::cloud::CloudAuthorizer> authorizer);
    // On: a list's completion gets every page (the service's further pages
    // are asked for with their page tokens).
    [[nodiscard]] bool shouldFetchNextPages() const { return m_fetchNextPages; }
    void setShouldFetchNextPages(bool fetch) { m_fetchNextPages = fetch; }
    [[nodiscard]] const DriveEndpoints& endpoints() const { return m_endpoints; }

    // GET /drive/v3/files?pageSize&q&fields[&pageToken].
    std::shared_ptr<DriveTicket> listFiles(const DriveListQuery& query, ListCompletion completion);
    // GET /drive/v3/files/<id>?fields.
    std::shared_ptr<DriveTicket> getFile(const std::string& identifier, const std::string& fields, FileCompletion completion);
    // GET /drive/v3/files/<id>?alt=media, not followed: the 303 answer's
    // Location. Another error passes on; an answer without redirection is
    // kDriveServiceNoRedirectionError.
    std::shared_ptr<DriveTicket> downloadAddress(const std::string& identifier, AddressCompletion completion);
    // "<api>/drive/v3/files/<id>/export?mimeType=<type>".
    [[nodiscard]] std::optional<URL> exportAddress(const std::string& identifier, const std::string& mimeType) const;
    // A new file named `name` of type `mimeType` at the top of the Drive,
    // its bytes read from `sourcePath`: a resumable upload (POST
    // /upload/drive/v3/files?uploadType=resumable with the entry, then PUT
    // of the bytes to the session address it answers). A file that cannot
    // be opened fails at once (kDriveServiceUnreadableFileError) and asks
    // nothing.
    std::shared_ptr<DriveTicket> createFile(const std::string& name, const std::string& sourcePath, const std::string& mimeType, FileCompletion completion);
    // The address's body into `destinationPath`; an answer of 300 or more
    // fails and never becomes the file.
    std::shared_ptr<DriveTicket> fetchToFile(const URL& address, const std::string& destinationPath, FetchCompletion completion);

    // Whether requests to `address` carry the account's token.
    [[nodiscard]] bool isServiceAddress(const URL& address) const;

private:
    DriveService(DriveEndpoints endpoints, std::shared_ptr<platform::cloud::CloudAuthorizer> authorizer);
    void fetchPage(const std::shared_ptr<DriveTicket>& ticket, DriveListQuery query, std::optional<std::string> pageToken,
        std::shared_ptr<DriveFileList> merged, std::shared_ptr<std::vector<std::string>> seenTokens, ListCompletion completion);
    void requestDownloadAddress(const std::shared_ptr<DriveTicket>& ticket, URL address, bool mayRefresh, AddressCompletion completion);
    [[nodiscard]] std::optional<URL> apiURL(const std::string& path, const std::vector<QueryItem>& query) const;

    ThreadAffinity m_thread;
    DriveEndpoints m_endpoints;
    std::shared_ptr<platform::cloud::CloudAuthorizer> m_authorizer;
    std::unique_ptr<platform::cloud::CloudRequests> m_requests;
    std::shared_ptr<URLSession> m_redirectSession;
    bool m_fetchNextPages { true };
};

} // namespace platform::google
