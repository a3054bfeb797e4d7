/*
 * Sends Dropbox requests over HTTP and reports their answers to a delegate. Each request method
 * first enters the request in the m_running table, then builds its address, hands it to m_requests
 * with a completion, and attaches the returned task to the table entry. The completion goes
 * through answeringFor, which takes the entry out again, so a request missing from the table
 * reports nothing. Cancelling rests on that rule: entries leave the table before their tasks are
 * cancelled. Failures pass through requestError, which adds the path and sorts them into Dropbox
 * or transport errors.
 */
#include "platform/cloud/dropbox/DropboxRESTClient.h"

#include <algorithm>

#include "platform/cloud/CloudError.h"
#include "platform/cloud/CloudRequests.h"
#include "platform/cloud/CloudServiceSettings.h"
#include "platform/cloud/OAuth2Client.h"
#include "platform/cloud/dropbox/DropboxSession.h"
#include "platform/net/URLError.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"

namespace platform::dropbox {

namespace {

constexpr const char* kServiceName = "Dropbox";
// Listings of very large folders are the largest answers.
constexpr std::size_t kMaximumAnswerBytes = 64 * 1024 * 1024;

URLRequest requestFor(const std::string& address, const char* method = "GET")
{
    URLRequest request(URL::parse(address));
    request.setHTTPMethod(method);
    return request;
}

// A trailing "/" aside, as the search cancel compares.
std::string withoutTrailingSlash(std::string path)
{
    // The size test keeps the root "/" whole. "/A/" becomes "/A", and just one slash goes, so
    // "/A//" becomes "/A/".
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

// Cuts the path at its slashes and encodes the pieces between them, so the separators survive
// while reserved characters inside a name are escaped. "/A/B" gives an empty piece, "A" and "B",
// joined again as "/A/B". A trailing slash yields a last empty piece and is kept; an empty path
// gives an empty string.
std::string encodedDropboxPath(std::string_view path)
{
    std::string encoded;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        const auto component = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        encoded.append(cloud::formEncoded(component));
        if (slash == std::string_view::npos)
            break;
        encoded.push_back('/');
        start = slash + 1;
    }
    return encoded;
}

std::shared_ptr<DropboxRESTClient> DropboxRESTClient::create(std::shared_ptr<DropboxSession> session, std::optional<std::string> userId)
{
    // The constructor is private, so std::make_shared cannot reach it. The client has to be owned
    // by a shared_ptr because the request methods take weak_from_this(), and without an owner that
    // would be empty and no answer would be delivered.
    return std::shared_ptr<DropboxRESTClient>(new DropboxRESTClient(std::move(session), std::move(userId)));
}

// The authorizer is asked for through m_session and m_userId, not the parameters, which have been
// moved from by then. This relies on the header declaring both members before m_requests, since
// members are initialised in declaration order. Without a session the requests get a null
// authorizer.
DropboxRESTClient::DropboxRESTClient(std::shared_ptr<DropboxSession> session, std::optional<std::string> userId)
    : m_session(std::move(session))
    , m_userId(std::move(userId))
    , m_requests(std::make_unique<cloud::CloudRequests>(kServiceName, m_session ? m_session->authorizerForUserId(m_userId) : nullptr))
{
}

// By now the completions' weak pointers no longer lock, so cancelling here stops the transfers and
// no delegate hears of it.
DropboxRESTClient::~DropboxRESTClient()
{
    cancelAllRequests();
}

std::string DropboxRESTClient::apiURL(std::string_view operation, const std::string& path) const
{
    std::string address = cloud::CloudServiceSettings::forService(cloud::CloudService::Dropbox).apiBaseURL;
    // Trailing slashes of the configured base go first, so that exactly one separates it from the
    // operation whether or not the setting ends in "/".
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    address.push_back('/');
    address.append(operation);
    if (!operation.empty() && m_session) {
        address.push_back('/');
        address.append(m_session->root());
        address.append(encodedDropboxPath(path));
    }
    return address;
}

// Joins base, operation, root and encoded path. With the operation "files" and the path "/A/b.txt"
// the address ends in "/files/", the root, then "/A/b.txt"; the path brings its own leading slash,
// so none is added before it. Without a session the root falls back to kDropboxRootDropbox.
std::string DropboxRESTClient::contentURL(std::string_view operation, const std::string& path) const
{
    std::string address = cloud::CloudServiceSettings::forService(cloud::CloudService::Dropbox).contentBaseURL;
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    address.push_back('/');
    address.append(operation);
    address.push_back('/');
    address.append(m_session ? m_session->root() : std::string(kDropboxRootDropbox));
    address.append(encodedDropboxPath(path));
    return address;
}

std::uint64_t DropboxRESTClient::begin(Kind kind, std::string path)
{
    // Identifiers rise from 1 and are not reused, so a late completion cannot be mistaken for a
    // newer request of the same kind and path. The task stays null until attach is called.
    const std::uint64_t identifier = m_nextIdentifier++;
    m_running.push_back({ identifier, kind, std::move(path), nullptr });
    return identifier;
}

// Removing the entry and learning whether it was there are one step, so an identifier answers true
// once at most. A second call, or one after a cancel, gives false.
bool DropboxRESTClient::end(std::uint64_t identifier)
{
    auto found = std::find_if(m_running.begin(), m_running.end(), [identifier](const Running& running) { return running.identifier == identifier; });
    if (found == m_running.end())
        return false;
    m_running.erase(found);
    return true;
}

// If the request has already left the table when its task arrives, nothing matches and the task is
// simply let go.
void DropboxRESTClient::attach(std::uint64_t identifier, std::shared_ptr<cloud::CloudRequestTask> task)
{
    for (auto& running : m_running)
        if (running.identifier == identifier)
            running.task = std::move(task);
}

// The gate at the head of the completions. The entry is removed before the delegate is looked up,
// so a finished request leaves the table even when nobody listens. The result holds strong
// references to client and delegate, which keeps both alive through the callback even if the
// delegate drops its last reference to the client there.
std::optional<DropboxRESTClient::Answering> DropboxRESTClient::answeringFor(const std::weak_ptr<DropboxRESTClient>& weak, std::uint64_t identifier)
{
    auto self = weak.lock();
    if (!self || !self->end(identifier))
        return std::nullopt;
    auto delegate = self->delegate();
    if (!delegate)
        return std::nullopt;
    return Answering { std::move(self), std::move(delegate) };
}

// Takes out the entries whose kind and path both match, so two downloads of the same path are
// cancelled together while a metadata load of that path goes on. No match is no error.
void DropboxRESTClient::cancelWhere(Kind kind, const std::string& path)
{
    m_thread.check();
    std::vector<std::shared_ptr<cloud::CloudRequestTask>> cancelled;
    std::erase_if(m_running, [&](const Running& running) {
        if (running.kind != kind || running.path != path)
            return false;
        // Tasks are collected here and cancelled after the erase, because a completion run from
        // cancel() could change m_running while it is still being walked.
        cancelled.push_back(running.task);
        return true;
    });
    // Out of the table first: their completions find nothing to report.
    for (const auto& task : cancelled)
        if (task)
            task->cancel();
}

void DropboxRESTClient::cancelAllRequests()
{
    // The table is emptied into a local before any task is cancelled: completions then find no
    // entry, and the loop does not depend on m_running staying unchanged.
    auto running = std::move(m_running);
    m_running.clear();
    for (const auto& request : running)
        if (request.task)
            request.task->cancel();
}

Error DropboxRESTClient::requestError(const Error& error, const std::string& path, const std::optional<std::string>& keyword)
{
    // The path and keyword need a dictionary to go into, so user information of another shape is
    // replaced by an empty one.
    Value info = error.userInfo().isDictionary() ? error.userInfo() : Value::dictionary();
    info.set(kErrorPathKey, path);
    if (keyword)
        info.set(kErrorKeywordKey, *keyword);
    // The HTTP status is looked for first and becomes the error code: a 404 gives code 404 in
    // kDropboxErrorDomain. A description already present is kept; the generic text for the status
    // fills in only when there is none.
    if (auto status = cloud::httpStatusOfError(error)) {
        if (!info.contains(Error::kLocalizedDescriptionKey))
            info.set(Error::kLocalizedDescriptionKey, HTTPURLResponse::localizedStringForStatusCode(*status));
        return Error(kDropboxErrorDomain, *status, info);
    }
    // Unreadable and oversized answers share one code, so a delegate sees both as an answer that
    // could not be used.
    if (cloud::isCloudError(error, cloud::kCloudServiceErrorBadAnswer) || cloud::isCloudError(error, cloud::kCloudServiceErrorAnswerTooLarge))
        return Error(kDropboxErrorDomain, kBadAnswerErrorCode, info);
    // Other errors keep their domain and code and gain just the added keys. Errors made by
    // badAnswerError take this way too and stay kBadAnswerErrorCode.
    return Error(error.domain(), error.code(), info);
}

// ---- Requests

void DropboxRESTClient::loadAccountInfo()
{
    m_thread.check();
    const auto identifier = begin(Kind::AccountInfo, std::string());
    cloud::CloudRequestOptions options;
    // 1 MiB is enough for a single account record; listings and searches are given 64 MiB.
    options.maximumAnswerBytes = 1024 * 1024;
    // The completion captures the client weakly, so a pending request does not keep it alive. The
    // identifier is what finds the table entry again when the answer comes.
    auto task = m_requests->sendJSON(requestFor(apiURL("account/info", {})), [weak = weak_from_this(), identifier](const Result<Value>& answer, const std::shared_ptr<HTTPURLResponse>&) {
        auto answering = answeringFor(weak, identifier);
        if (!answering)
            return;
        auto& [self, delegate] = *answering;
        if (!answer) {
            delegate->restClientLoadAccountInfoFailedWithError(*self, self->requestError(answer.error(), {}));
            return;
        }
        auto info = DropboxAccountInfo::fromValue(*answer);
        if (!info)
            delegate->restClientLoadAccountInfoFailedWithError(*self, info.error());
        else
            delegate->restClientLoadedAccountInfo(*self, *info);
    }, options);
    attach(identifier, std::move(task));
}

void DropboxRESTClient::loadMetadata(const std::string& path)
{
    m_thread.check();
    // The entry uses the path exactly as given, and cancelMetadataLoad compares with that same
    // text: a load of "/A/" is not cancelled by "/A".
    const auto identifier = begin(Kind::Metadata, path);
    std::string address = apiURL("metadata", path);
    address.append("?list=true");
    cloud::CloudRequestOptions options;
    options.maximumAnswerBytes = kMaximumAnswerBytes;
    auto task = m_requests->sendJSON(requestFor(address), [weak = weak_from_this(), identifier, path](const Result<Value>& answer, const std::shared_ptr<HTTPURLResponse>& response) {
        auto answering = answeringFor(weak, identifier);
        if (!answering)
            return;
        auto& [self, delegate] = *answering;
        if (!answer) {
            // A 304 arrives on the error side but means that nothing changed, so it must be caught
            // before requestError would turn it into a failure with code 304.
            if (cloud::httpStatusOfError(answer.error()) == 304) {
                delegate->restClientMetadataUnchangedAtPath(*self, path);
                return;
            }
            delegate->restClientLoadMetadataFailedWithError(*self, self->requestError(answer.error(), path));
            return;
        }
        auto metadata = DropboxMetadata::fromValue(*answer);
        if (!metadata) {
            delegate->restClientLoadMetadataFailedWithError(*self, self->requestError(metadata.error(), path));
            return;
        }
        delegate->restClientLoadedMetadata(*self, *metadata);
    }, options);
    attach(identifier, std::move(task));
}

void DropboxRESTClient::loadFile(const std::string& path, const std::string& destinationPath)
{
    m_thread.check();
    const auto identifier = begin(Kind::File, path);
    // The destination path is captured because the success callback names the local file, while
    // the failure callback carries the Dropbox path in its error.
    auto task = m_requests->download(requestFor(contentURL("files", path)), destinationPath,
        [weak = weak_from_this(), identifier, path, destinationPath](const Status& outcome, const std::shared_ptr<HTTPURLResponse>& response) {
            auto answering = answeringFor(weak, identifier);
            if (!answering)
                return;
            auto& [self, delegate] = *answering;
            if (outcome) {
                delegate->restClientLoadFileFailedWithError(*self, self->requestError(outcome.error(), path));
                return;
            }
            std::optional<std::string> contentType;
            if (response) {
                if (auto field = response->valueForHTTPHeaderField("Content-Type")) {
                    // Parameters after the semicolon are cut off, then spaces left before it:
                    // "text/plain ; charset=utf-8" becomes "text/plain ", then "text/plain". A
                    // missing or emptied field is reported as no content type.
                    std::string type = *field;
                    if (auto semicolon = type.find(';'); semicolon != std::string::npos)
                        type.resize(semicolon);
                    while (!type.empty() && type.back() == ' ')
                        type.pop_back();
                    if (!type.empty())
                        contentType = type;
                }
            }
            delegate->restClientLoadedFile(*self, destinationPath, contentType);
        });
    attach(identifier, std::move(task));
}

void DropboxRESTClient::cancelFileLoad(const std::string& path)
{
    cancelWhere(Kind::File, path);
}

void DropboxRESTClient::searchPath(const std::string& path, const std::string& keyword)
{
    m_thread.check();
    // Table and address use the path without its trailing slash, so cancelSearchOfPath finds the
    // search under either spelling. The delegate gets the path back as the caller wrote it.
    const auto identifier = begin(Kind::Search, withoutTrailingSlash(path));
    std::string address = apiURL("search", withoutTrailingSlash(path));
    address.append("?query=");
    address.append(cloud::formEncoded(keyword));
    cloud::CloudRequestOptions options;
    options.maximumAnswerBytes = kMaximumAnswerBytes;
    auto task = m_requests->sendJSON(requestFor(address), [weak = weak_from_this(), identifier, path, keyword](const Result<Value>& answer, const std::shared_ptr<HTTPURLResponse>&) {
        auto answering = answeringFor(weak, identifier);
        if (!answering)
            return;
        auto& [self, delegate] = *answering;
        if (!answer) {
            delegate->restClientSearchFailedWithError(*self, self->requestError(answer.error(), path, keyword));
            return;
        }
        // An answer that is not an array fails the whole search; a single bad entry further down
        // is merely left out.
        if (!answer->isArray()) {
            delegate->restClientSearchFailedWithError(*self, self->requestError(badAnswerError("the search results are not an array"), path, keyword));
            return;
        }
        std::vector<DropboxMetadata> results;
        results.reserve(answer->count());
        for (std::size_t index = 0; index < answer->count(); ++index) {
            auto entry = DropboxMetadata::fromValue(answer->at(index));
            // Entries that cannot be read are skipped, and so are those that carry a contents list
            // of their own, even an empty one. The delegate can therefore receive fewer results
            // than the service sent.
            if (entry && !entry->contents)
                results.push_back(std::move(*entry));
        }
        delegate->restClientLoadedSearchResults(*self, results, path, keyword);
    }, options);
    attach(identifier, std::move(task));
}

void DropboxRESTClient::uploadFile(const std::string& filename, const std::string& folderPath, const std::optional<std::string>& parentRevision, const std::string& sourcePath)
{
    m_thread.check();
    // The joined path serves as table key, address and reported destination. "/A" and "/A/" with
    // "b.txt" both give "/A/b.txt", which is the text cancelFileUpload has to be given.
    const std::string destination = joinDropboxPath(folderPath, filename);
    const auto identifier = begin(Kind::Upload, destination);
    std::string address = contentURL("files_put", destination);
    address.append("?overwrite=false");
    // Without a parent revision the parameter is left out altogether, not sent empty.
    if (parentRevision) {
        address.append("&parent_rev=");
        address.append(cloud::formEncoded(*parentRevision));
    }
    URLRequest request = requestFor(address, "PUT");
    request.setValue(std::string("application/octet-stream"), "Content-Type");
    auto task = m_requests->uploadFile(std::move(request), sourcePath,
        [weak = weak_from_this(), identifier, destination, sourcePath](const Result<Value>& answer, const std::shared_ptr<HTTPURLResponse>&) {
            auto answering = answeringFor(weak, identifier);
            if (!answering)
                return;
            auto& [self, delegate] = *answering;
            if (!answer) {
                delegate->restClientUploadFileFailedWithError(*self, self->requestError(answer.error(), destination));
                return;
            }
            // The service answers with the metadata of the stored file. If that cannot be read,
            // the upload is reported as failed although the HTTP request itself succeeded.
            auto metadata = DropboxMetadata::fromValue(*answer);
            if (!metadata) {
                delegate->restClientUploadFileFailedWithError(*self, self->requestError(metadata.error(), destination));
                return;
            }
            delegate->restClientUploadedFile(*self, destination, sourcePath, *metadata);
        });
    attach(identifier, std::move(task));
}

void DropboxRESTClient::cancelFileUpload(const std::string& destinationPath)
{
    cancelWhere(Kind::Upload, destinationPath);
}

void DropboxRESTClient::cancelMetadataLoad(const std::string& path)
{
    cancelWhere(Kind::Metadata, path);
}

// Strips the slash just as searchPath did for its table entry; without that, cancelling "/A/"
// would miss the search stored as "/A".
void DropboxRESTClient::cancelSearchOfPath(const std::string& path)
{
    cancelWhere(Kind::Search, withoutTrailingSlash(path));
}

} // namespace platform::dropbox
