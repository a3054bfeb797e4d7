/*
 * Runs Drive requests and hands each caller a ticket that can stop them. Listing, metadata, upload
 * and fetching go through the shared CloudRequests; the download address has its own session,
 * which does not follow redirections. Operations of several requests, such as paging or an upload,
 * start the next one from the previous answer and put its task into the same ticket. Callbacks
 * hold the service weakly and report nothing once it is gone or the ticket is cancelled. An
 * operation that cannot start calls its completion before the ticket is returned.
 */
#include "platform/cloud/google/DriveService.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cloud/CloudError.h"
#include "platform/cloud/CloudRequests.h"
#include "platform/cloud/google/DriveQuery.h"
#include "platform/foundation/JSON.h"
#include "platform/net/URLError.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"
#include "platform/net/URLSession.h"

namespace platform::google {

namespace {

Error serviceError(int code, const std::string& description)
{
    return Error(kDriveServiceErrorDomain, code, Value::dictionary({ { Error::kLocalizedDescriptionKey, Value(description) } }));
}

// "scheme://host[:port]": the client's paths are the Drive API's own, so a
// path in a configured address is not used.
std::string origin(const std::string& text)
{
    auto url = URL::parse(text);
    // A text without a host comes back unchanged; an empty one stays empty, which the
    // constructor's fallbacks rely on.
    if (!url || !url->host())
        return text;
    std::string result = url->scheme();
    result += "://";
    const std::string host = *url->host();
    // A colon in the host means an IPv6 address, which needs brackets to keep its colons apart
    // from the port's: "::1" with port 8443 gives "[::1]:8443".
    if (host.find(':') != std::string::npos) {
        result += '[';
        result += host;
        result += ']';
    } else {
        result += host;
    }
    if (url->port()) {
        result += ':';
        result += std::to_string(*url->port());
    }
    return result;
}

// Ports are compared as the URLs report them; no default port is filled in here.
bool sameOrigin(const URL& a, const URL& b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

// Redirections are answered, not followed: the download-address request
// wants the 303 itself.
class RedirectRefusing : public URLSessionDelegate {
public:
    void willPerformHTTPRedirection(URLSession&, URLSessionTask&, const std::shared_ptr<HTTPURLResponse>&,
        const std::shared_ptr<URLRequest>&, std::function<void(std::shared_ptr<URLRequest>)> completion) override
    {
        // Completing without a request leaves the redirection itself as the task's answer, where
        // requestDownloadAddress reads its Location.
        completion(nullptr);
    }
};

// The answer of a request for one file: decoded for `completion` while
// the service lives and the ticket is not cancelled.
cloud::CloudRequests::JSONCompletion fileAnswer(std::weak_ptr<DriveService> service, std::shared_ptr<DriveTicket> ticket, DriveService::FileCompletion completion)
{
    // The service is captured weakly so that a pending request does not keep it alive; the ticket
    // is shared so its cancelled state can still be read.
    return [service = std::move(service), ticket = std::move(ticket), completion = std::move(completion)](const Result<Value>& answer,
               const std::shared_ptr<HTTPURLResponse>&) {
        if (service.expired() || ticket->isCancelled())
            return;
        if (!answer) {
            completion(answer.error());
            return;
        }
        completion(decodeDriveFile(*answer));
    };
}

} // namespace

// As a nested type it may reach the ticket's private members. Setting a task or stop replaces the
// earlier one, so cancel() acts on the stage now running.
struct DriveTicket::Access {
    static void setTask(DriveTicket& ticket, std::shared_ptr<platform::cloud::CloudRequestTask> task) { ticket.m_task = std::move(task); }
    static void setStop(DriveTicket& ticket, std::function<void()> stop) { ticket.m_stop = std::move(stop); }
};

// Stops whatever the ticket holds; a second call does nothing.
void DriveTicket::cancel()
{
    if (m_cancelled)
        return;
    // The flag is set before anything is stopped, so a callback that runs during the cancelling
    // already sees it and stays silent.
    m_cancelled = true;
    // Both are moved out first, so the ticket no longer holds them while their code runs.
    auto task = std::move(m_task);
    auto stop = std::move(m_stop);
    if (task)
        task->cancel();
    if (stop)
        stop();
}

// The service must be owned by a shared_ptr, because its requests use weak_from_this().
std::shared_ptr<DriveService> DriveService::create(DriveEndpoints endpoints, std::shared_ptr<platform::cloud::CloudAuthorizer> authorizer)
{
    return std::shared_ptr<DriveService>(new DriveService(std::move(endpoints), std::move(authorizer)));
}

// m_requests is built from the member m_authorizer, as the parameter has been moved from by then.
// This needs m_authorizer to be declared before m_requests, since members are initialised in
// declaration order.
DriveService::DriveService(DriveEndpoints endpoints, std::shared_ptr<platform::cloud::CloudAuthorizer> authorizer)
    : m_endpoints(std::move(endpoints))
    , m_authorizer(std::move(authorizer))
    , m_requests(std::make_unique<platform::cloud::CloudRequests>("Google Drive", m_authorizer))
{
    m_endpoints.apiBaseURL = origin(m_endpoints.apiBaseURL);
    m_endpoints.uploadBaseURL = origin(m_endpoints.uploadBaseURL);
    m_endpoints.contentBaseURL = origin(m_endpoints.contentBaseURL);
    // The fallbacks come after the API address is cut to its origin, so they take over the cut
    // form.
    if (m_endpoints.uploadBaseURL.empty())
        m_endpoints.uploadBaseURL = m_endpoints.apiBaseURL;
    if (m_endpoints.contentBaseURL.empty())
        m_endpoints.contentBaseURL = m_endpoints.apiBaseURL;
}

// When this runs no shared owner is left, so the weak pointers in the callbacks have expired and
// an answer arriving late is dropped.
DriveService::~DriveService()
{
    m_requests->cancelAll();
    if (m_redirectSession)
        m_redirectSession->invalidateAndCancel();
}

void DriveService::setAuthorizer(std::shared_ptr<platform::cloud::CloudAuthorizer> authorizer)
{
    m_thread.check();
    m_authorizer = std::move(authorizer);
    // Both places need the new authorizer: m_requests uses its own, and requestDownloadAddress
    // uses the member.
    m_requests->setAuthorizer(m_authorizer);
}

// Joins the path to the API origin and appends the query, encoding names and values. The path must
// come already encoded.
std::optional<URL> DriveService::apiURL(const std::string& path, const std::vector<QueryItem>& query) const
{
    std::string text = m_endpoints.apiBaseURL;
    text += path;
    char separator = '?';
    for (const auto& item : query) {
        // The first item gets "?", later ones "&": pageSize 10 and q "x" give "?pageSize=10&q=x".
        // An item without a value is written as its bare name.
        text += separator;
        separator = '&';
        text += percentEncode(item.name, URLCharacters::QueryValueAllowed);
        if (item.value) {
            text += '=';
            text += percentEncode(*item.value, URLCharacters::QueryValueAllowed);
        }
    }
    return URL::parse(text);
}

// Tells whether an address belongs to one of the three configured origins; fetchToFile uses it to
// decide about authorization.
bool DriveService::isServiceAddress(const URL& address) const
{
    for (const auto* base : { &m_endpoints.apiBaseURL, &m_endpoints.uploadBaseURL, &m_endpoints.contentBaseURL }) {
        auto origin = URL::parse(*base);
        if (origin && sameOrigin(*origin, address))
            return true;
    }
    return false;
}

std::shared_ptr<DriveTicket> DriveService::listFiles(const DriveListQuery& query, ListCompletion completion)
{
    m_thread.check();
    auto ticket = std::make_shared<DriveTicket>();
    // The list and the seen tokens are shared objects because they must outlive this call and grow
    // from page to page.
    fetchPage(ticket, query, std::nullopt, std::make_shared<DriveFileList>(), std::make_shared<std::vector<std::string>>(), std::move(completion));
    return ticket;
}

// Asks for one page, adds its files to `merged` and, when there is a further page, calls itself
// from the answer. The completion gets the whole list after the last page, or the first error
// without the files gathered so far.
void DriveService::fetchPage(const std::shared_ptr<DriveTicket>& ticket, DriveListQuery query, std::optional<std::string> pageToken,
    std::shared_ptr<DriveFileList> merged, std::shared_ptr<std::vector<std::string>> seenTokens, ListCompletion completion)
{
    std::vector<QueryItem> items;
    if (query.pageSize)
        items.push_back({ "pageSize", std::to_string(*query.pageSize) });
    items.push_back({ "q", query.query });
    // Drive leaves the next page's token out of an answer whose fields do
    // not name it.
    std::string fields = query.fields;
    // With "files(id)" the request asks for "nextPageToken,files(id)". Empty fields send no
    // "fields" item at all, so nothing is added to them.
    if (m_fetchNextPages && !fields.empty()) {
        std::string paged = "nextPageToken,";
        paged += fields;
        fields = std::move(paged);
    }
    if (!fields.empty())
        items.push_back({ "fields", fields });
    if (pageToken)
        items.push_back({ "pageToken", *pageToken });
    auto address = apiURL("/drive/v3/files", items);
    if (!address) {
        completion(serviceError(kDriveServiceNoAddressError, "The Drive file list's address cannot be made."));
        return;
    }
    URLRequest request(*address);
    std::weak_ptr<DriveService> weakSelf = weak_from_this();
    auto task = m_requests->sendJSON(std::move(request),
        [weakSelf, ticket, query, merged, seenTokens, completion](const Result<Value>& answer, const std::shared_ptr<HTTPURLResponse>&) {
            // The strong reference keeps the service alive until this callback ends, as it may
            // start the next page.
            auto self = weakSelf.lock();
            if (!self || ticket->isCancelled())
                return;
            if (!answer) {
                completion(answer.error());
                return;
            }
            auto page = decodeDriveFileList(*answer);
            if (!page) {
                completion(page.error());
                return;
            }
            // Files are appended in the order the pages arrive.
            merged->files.insert(merged->files.end(), std::make_move_iterator(page->files.begin()), std::make_move_iterator(page->files.end()));
            if (!self->m_fetchNextPages || !page->nextPageToken) {
                completion(*merged);
                return;
            }
            // Guards against endless paging. If the pages name p2, then p3, then p2 again, the
            // third answer finds p2 among the seen tokens and ends with an error.
            if (std::find(seenTokens->begin(), seenTokens->end(), *page->nextPageToken) != seenTokens->end()) {
                completion(serviceError(kDriveServiceBadAnswerError, "The Drive file list names a page it already gave."));
                return;
            }
            seenTokens->push_back(*page->nextPageToken);
            self->fetchPage(ticket, query, page->nextPageToken, merged, seenTokens, completion);
        });
    DriveTicket::Access::setTask(*ticket, std::move(task));
}

std::shared_ptr<DriveTicket> DriveService::getFile(const std::string& identifier, const std::string& fields, FileCompletion completion)
{
    m_thread.check();
    auto ticket = std::make_shared<DriveTicket>();
    std::string path = "/drive/v3/files/";
    // Encoded as one path segment, so a slash in the identifier cannot point at another resource.
    path += percentEncode(identifier, URLCharacters::PathComponentAllowed);
    auto address = apiURL(path, { { "fields", fields } });
    if (!address) {
        completion(serviceError(kDriveServiceNoAddressError, "The Drive file's address cannot be made."));
        return ticket;
    }
    std::weak_ptr<DriveService> weakSelf = weak_from_this();
    auto task = m_requests->sendJSON(URLRequest(*address), fileAnswer(weakSelf, ticket, std::move(completion)));
    DriveTicket::Access::setTask(*ticket, std::move(task));
    return ticket;
}

// Asks for the file's content but wants the redirection's target, not the bytes.
std::shared_ptr<DriveTicket> DriveService::downloadAddress(const std::string& identifier, AddressCompletion completion)
{
    m_thread.check();
    auto ticket = std::make_shared<DriveTicket>();
    std::string path = "/drive/v3/files/";
    path += percentEncode(identifier, URLCharacters::PathComponentAllowed);
    auto address = apiURL(path, { { "alt", std::string("media") } });
    if (!address) {
        completion(serviceError(kDriveServiceNoAddressError, "The Drive file's address cannot be made."));
        return ticket;
    }
    requestDownloadAddress(ticket, *address, true, std::move(completion));
    return ticket;
}

// Sends one attempt. The first is made with `mayRefresh` true and the repeat after a refresh with
// false, so a service that keeps answering 401 gets two requests at most.
void DriveService::requestDownloadAddress(const std::shared_ptr<DriveTicket>& ticket, URL address, bool mayRefresh, AddressCompletion completion)
{
    // Made at first use and kept for later requests; the destructor invalidates it.
    if (!m_redirectSession)
        m_redirectSession = URLSession::create(URLSessionConfiguration::defaultSessionConfiguration(), std::make_shared<RedirectRefusing>());
    // A new request for each attempt, so the repeat is authorized afresh after the refresh.
    auto request = std::make_shared<URLRequest>(address);
    if (m_authorizer)
        m_authorizer->authorize(*request);
    std::weak_ptr<DriveService> weakSelf = weak_from_this();
    auto task = m_redirectSession->dataTaskWithRequest(request,
        [weakSelf, ticket, address, mayRefresh, completion](const Data& body, std::shared_ptr<URLResponse> response, const std::optional<Error>& error) {
            auto self = weakSelf.lock();
            if (!self || ticket->isCancelled())
                return;
            if (error) {
                completion(*error);
                return;
            }
            auto http = std::dynamic_pointer_cast<HTTPURLResponse>(response);
            // A response that is missing or not HTTP counts as status 0, which is reported as an
            // error further down.
            const int status = http ? http->statusCode() : 0;
            if (status == 401 && mayRefresh && self->m_authorizer && self->m_authorizer->canRefresh()) {
                self->m_authorizer->refreshAfterUnauthorized([weakSelf, ticket, address, completion](const Status& refreshed) {
                    auto again = weakSelf.lock();
                    if (!again || ticket->isCancelled())
                        return;
                    // A Status is true when it holds a failure, so despite the name this branch is
                    // the failed refresh; the caller then gets the 401.
                    if (refreshed) {
                        completion(platform::cloud::httpStatusError("Google Drive", 401, std::string()));
                        return;
                    }
                    again->requestDownloadAddress(ticket, address, false, completion);
                });
                return;
            }
            if (status == 303) {
                auto location = http->valueForHTTPHeaderField("Location");
                // Location may be relative: "/d/1" is resolved against the address that was asked.
                auto target = location ? URL::parse(*location, address) : std::nullopt;
                if (!target || (target->scheme() != "https" && target->scheme() != "http")) {
                    completion(serviceError(kDriveServiceNoAddressError, "The Drive service named no download address."));
                    return;
                }
                completion(*target);
                return;
            }
            // 303 has been dealt with above, so any other redirection, such as 302, counts as an
            // error here.
            if (status >= 300 || status == 0) {
                // The error carries at most kCloudErrorBodyLimit bytes of the body, so a huge
                // answer does not travel along inside it.
                const std::size_t kept = std::min<std::size_t>(body.size(), platform::cloud::kCloudErrorBodyLimit);
                completion(platform::cloud::httpStatusError("Google Drive", status, std::string(reinterpret_cast<const char*>(body.data()), kept)));
                return;
            }
            // What remains, such as a 200, brought no redirection and so no address to give.
            completion(serviceError(kDriveServiceNoRedirectionError, "The Drive service answered the download without its address."));
        });
    if (!task) {
        completion(serviceError(kDriveServiceNoAddressError, "The Drive download address cannot be asked for."));
        return;
    }
    // Set before the task starts, so a cancel finds it from the first moment. On the repeat it
    // replaces the stop of the first attempt.
    DriveTicket::Access::setStop(*ticket, [task] { task->cancel(); });
    task->resume();
}

std::optional<URL> DriveService::exportAddress(const std::string& identifier, const std::string& mimeType) const
{
    auto base = URL::parse(m_endpoints.apiBaseURL);
    if (!base)
        return std::nullopt;
    // The qualified name is needed: inside the class the plain name finds this member, not the
    // free function.
    return platform::google::exportAddress(*base, identifier, mimeType);
}

// Uploads in two steps: a POST with the name as JSON opens an upload session, whose address comes
// back in Location, then a PUT sends the file's bytes there. The PUT's answer is decoded as the
// new file's entry.
std::shared_ptr<DriveTicket> DriveService::createFile(const std::string& name, const std::string& sourcePath, const std::string& mimeType, FileCompletion completion)
{
    m_thread.check();
    auto ticket = std::make_shared<DriveTicket>();
    // The document must open for reading, as a file, before anything is
    // asked of the service.
    const int descriptor = ::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    // Opening alone is not enough, since a directory can be opened for reading too; fstat tells
    // whether it is a regular file.
    const bool readable = descriptor >= 0 && ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    // errno is read before close(), which may change it. Whatever opened but did not pass as a
    // regular file is reported as EISDIR.
    const int code = descriptor < 0 ? errno : (readable ? 0 : EISDIR);
    if (descriptor >= 0)
        ::close(descriptor);
    if (!readable) {
        completion(serviceError(kDriveServiceUnreadableFileError, "The document cannot be read.").withUnderlyingError(posixError(code, sourcePath)));
        return ticket;
    }
    std::string text = m_endpoints.uploadBaseURL;
    text += "/upload/drive/v3/files?uploadType=resumable";
    auto address = URL::parse(text);
    // Serialising instead of joining strings keeps a name with quotes or backslashes valid JSON.
    auto metadata = JSON::serialize(Value::dictionary({ { "name", Value(name) } }));
    if (!address || !metadata) {
        completion(serviceError(kDriveServiceNoAddressError, "The Drive upload address cannot be made."));
        return ticket;
    }
    URLRequest start(*address);
    start.setHTTPMethod("POST");
    start.setValue(std::string("application/json; charset=UTF-8"), "Content-Type");
    // Announces the type of the bytes to come, since Content-Type here describes the JSON body.
    start.setValue(mimeType, "X-Upload-Content-Type");
    start.setHTTPBody(Data(metadata->begin(), metadata->end()));
    std::weak_ptr<DriveService> weakSelf = weak_from_this();
    auto uploadBase = URL::parse(m_endpoints.uploadBaseURL);
    auto task = m_requests->sendData(std::move(start),
        [weakSelf, ticket, sourcePath, mimeType, uploadBase, completion](const Result<Data>& answer, const std::shared_ptr<HTTPURLResponse>& response) {
            auto self = weakSelf.lock();
            if (!self || ticket->isCancelled())
                return;
            if (!answer) {
                completion(answer.error());
                return;
            }
            auto location = response ? response->valueForHTTPHeaderField("Location") : std::nullopt;
            auto session = location && uploadBase ? URL::parse(*location, *uploadBase) : std::nullopt;
            if (!session || !uploadBase || !sameOrigin(*session, *uploadBase)) {
                completion(serviceError(kDriveServiceBadAnswerError, "The Drive service named no upload address on its upload host."));
                return;
            }
            URLRequest put(*session);
            put.setHTTPMethod("PUT");
            put.setValue(mimeType, "Content-Type");
            // The file is opened again by path for this step; the check at the start kept no
            // descriptor.
            auto bytes = self->m_requests->uploadFile(std::move(put), sourcePath, fileAnswer(weakSelf, ticket, completion));
            // From here on cancelling the ticket stops the sending of the bytes, no longer the
            // finished first request.
            DriveTicket::Access::setTask(*ticket, std::move(bytes));
        });
    DriveTicket::Access::setTask(*ticket, std::move(task));
    return ticket;
}

std::shared_ptr<DriveTicket> DriveService::fetchToFile(const URL& address, const std::string& destinationPath, FetchCompletion completion)
{
    m_thread.check();
    auto ticket = std::make_shared<DriveTicket>();
    platform::cloud::CloudRequestOptions options;
    // The user's authorization goes along only to the service's own origins. A download address on
    // another host is fetched without it, so the token does not leave the service.
    options.authorized = isServiceAddress(address);
    std::weak_ptr<DriveService> weakSelf = weak_from_this();
    auto task = m_requests->download(URLRequest(address), destinationPath,
        [weakSelf, ticket, completion](const Status& outcome, const std::shared_ptr<HTTPURLResponse>&) {
            // A cancelled fetch reports nothing, not even an error, so the caller must not wait
            // for the completion after cancelling.
            if (weakSelf.expired() || ticket->isCancelled())
                return;
            completion(outcome);
        },
        {}, options);
    DriveTicket::Access::setTask(*ticket, std::move(task));
    return ticket;
}

} // namespace platform::google
