/*
 * Runs an upload as a chain of asynchronous steps: list the parent folder, pick a free name from
 * the answer, copy and serialize on a background queue, then send the PUT from the main queue.
 * m_dependedOperation marks the listing phase and m_deleting the phase after a cancel; the
 * callbacks and cancel() read them to tell which step is current. Steps that outlive the operation
 * hold it weakly. Only the cancelling DELETE makes the operation own itself, until its running
 * state ends.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVUploadOperation.h"

#include <string>
#include <string_view>
#include <unordered_set>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPDeleteHTTPRequest.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPPutHTTPRequest.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMProperty.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMResourceType.h"
#include "core/files/NSFileManager+MPExtension.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileManager.h"

namespace upload_operation_detail {

// The response's properties that came with status 200.
template <class Visit>
void forEachAcceptedProperty(const MPWebDAVOMResponse& response, Visit visit)
{
    // Without a propstat list nothing is visited, so callers keep their starting value: not a
    // collection, not lacking a length.
    if (!response.propstat())
        return;
    for (const auto& stat : *response.propstat())
        if (stat && stat->status() == 200 && stat->property())
            visit(*stat->property());
}

bool responseIsCollection(const MPWebDAVOMResponse& response)
{
    bool collection = false;
    forEachAcceptedProperty(response, [&](const MPWebDAVOMProperty& property) {
        if (auto type = property.resourceType(); type && type->isCollection())
            collection = true;
    });
    return collection;
}

// The href's last path segment as written (escapes kept), without the
// slash a collection's href ends with.
std::string_view lastSegmentAsWritten(std::string_view href)
{
    // The query or fragment goes first, as a slash inside it would otherwise be taken for a path
    // separator. "/dav/a%20b/?x" becomes "/dav/a%20b/", then "/dav/a%20b", and yields "a%20b". An
    // href of "/" yields an empty segment.
    if (auto query = href.find_first_of("?#"); query != std::string_view::npos)
        href = href.substr(0, query);
    while (!href.empty() && href.back() == '/')
        href.remove_suffix(1);
    const auto slash = href.rfind('/');
    return slash == std::string_view::npos ? href : href.substr(slash + 1);
}

// A name as it reads: escapes decoded (one that does not decode stays as
// written).
std::string decodedName(std::string_view segment)
{
    if (segment.find('%') == std::string_view::npos)
        return std::string(segment);
    auto decoded = platform::percentDecode(segment);
    return decoded ? std::move(*decoded) : std::string(segment);
}

// Deletes the folder around the copy, not just the file. The block captures the folder's path by
// value and nothing of the operation, so the destructor can start it.
void removeTemporaryCopy(const std::optional<platform::URL>& copy)
{
    if (!copy)
        return;
    // The copy was made in a folder of its own.
    platform::DispatchQueue::global()->async([folder = platform::FileManager::deletingLastPathComponent(copy->path())] {
        platform::FileManager::removeItem(folder).ignore("best effort: the copy sits in the temporary folder");
    });
}

} // namespace upload_operation_detail

using namespace upload_operation_detail;

MPWebDAVUploadOperation::MPWebDAVUploadOperation(platform::URL resourceURL, platform::URL repositoryURL, platform::URL inputFileURL)
    : MPWebDAVOperation(std::move(resourceURL), std::move(repositoryURL))
    , m_inputFileURL(std::move(inputFileURL))
{
}

MPWebDAVUploadOperation::~MPWebDAVUploadOperation()
{
    // The PUT streams from the copy, so it has to last as long as the operation and is removed
    // only here.
    removeTemporaryCopy(m_tempFileURL);
}

std::shared_ptr<MPWebDAVUploadOperation> MPWebDAVUploadOperation::create(platform::URL resourceURL, platform::URL repositoryURL,
    platform::URL inputFileURL)
{
    return std::shared_ptr<MPWebDAVUploadOperation>(
        new MPWebDAVUploadOperation(std::move(resourceURL), std::move(repositoryURL), std::move(inputFileURL)));
}

// ---- listing ---------------------------------------------------------------------------

void MPWebDAVUploadOperation::prepareRequest()
{
    auto listing = MPWebDAVListOperation::create(resourceURL().deletingLastPathComponent(), repositoryURL());
    // shared_from_this() yields the base type, and the cast is what reaches the delegate
    // interface. The operation must therefore be held by a shared_ptr, as create() provides.
    listing->setDelegate(std::weak_ptr<MPWebDAVOperationDelegate>(
        std::static_pointer_cast<MPWebDAVUploadOperation>(shared_from_this())));
    listing->setupCredential(credential());
    // Stored before start(), because both listing callbacks ignore an operation that is not
    // m_dependedOperation.
    m_dependedOperation = listing;
    listing->start();
}

void MPWebDAVUploadOperation::listOperationDidFailWithError(MPWebDAVListOperation& operation, const platform::Error& error)
{
    m_thread.check();
    // A listing that has been replaced or cancelled must not move this upload on.
    if (&operation != m_dependedOperation.get())
        return;
    operation.setDelegate(std::weak_ptr<MPWebDAVOperationDelegate>());
    m_dependedOperation.reset();
    notifyOperationDidFailWithError(error);
    setRunning(false);
}

void MPWebDAVUploadOperation::listOperationDidFinishSuccessfully(MPWebDAVListOperation& operation)
{
    m_thread.check();
    if (&operation != m_dependedOperation.get())
        return;
    operation.setDelegate(std::weak_ptr<MPWebDAVOperationDelegate>());
    // An answer without a multistatus or responses leaves the list empty, and the requested name
    // is then used as it is.
    Responses responses;
    if (operation.multistatus() && operation.multistatus()->responses())
        responses = *operation.multistatus()->responses();
    // The target is worked out before the reset below, which may release the listing that
    // `operation` refers to.
    auto target = uniqueResourceURLInResponses(filteredResponsesWithResponses(responses));
    m_dependedOperation.reset();
    preparePut(std::move(target));
}

MPWebDAVUploadOperation::Responses MPWebDAVUploadOperation::filteredResponsesWithResponses(const Responses& responses)
{
    Responses kept;
    kept.reserve(responses.size());
    for (const auto& response : responses) {
        if (!response)
            continue;
        // One status 200 propstat without a length is enough to drop the response, even if another
        // has one. A response with no status 200 propstat at all is kept.
        bool lengthless = false;
        forEachAcceptedProperty(*response, [&](const MPWebDAVOMProperty& property) {
            if (!property.contentLength())
                lengthless = true;
        });
        if (!lengthless)
            kept.push_back(response);
    }
    return kept;
}

// ---- the name ----------------------------------------------------------------------------

std::optional<platform::URL> MPWebDAVUploadOperation::matchedResourceURLInResponses(const Responses& responses) const
{
    // Names are compared decoded: servers spell escapes differently. The
    // href's last segment, resolved against the resource's folder, names
    // the resource exactly when it reads as the resource's own name.
    const std::string wanted = resourceURL().lastPathComponent();
    for (const auto& response : responses) {
        if (!response || !response->href())
            continue;
        const std::string_view segment = lastSegmentAsWritten(*response->href());
        // An empty segment comes from an href that is only slashes and names no file.
        if (segment.empty() || decodedName(segment) != wanted || responseIsCollection(*response))
            continue;
        // "./" keeps a name with a colon from reading as a scheme.
        std::string relative = "./";
        relative += segment;
        if (auto candidate = platform::URL::parse(relative, resourceURL().deletingLastPathComponent()))
            return candidate;
    }
    return std::nullopt;
}

platform::URL MPWebDAVUploadOperation::uniqueResourceURLInResponses(const Responses& responses) const
{
    // Only whether there is a match counts here; the matched URL itself is not used. With no match
    // the requested URL is returned unchanged.
    if (!matchedResourceURLInResponses(responses))
        return resourceURL();
    // Every listed name is taken (the last segment of an absolute href and
    // of one resolved against the repository is the same).
    std::unordered_set<std::string> taken;
    taken.reserve(responses.size());
    for (const auto& response : responses)
        if (response && response->href())
            taken.insert(decodedName(lastSegmentAsWritten(*response->href())));
    const std::string name = resourceURL().lastPathComponent();
    const std::string extension = platform::FileManager::pathExtension(name);
    // The extra 1 is the dot: "report.pdf" has 10 characters and the extension 3, so 10 - 3 - 1 =
    // 6 leaves "report", and the first candidate is "report (1).pdf".
    const std::string base = extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
    const platform::URL parent = resourceURL().deletingLastPathComponent();
    std::string candidate;
    // Ends without an upper bound on n, since the set is finite and each n gives a different name.
    for (long n = 1;; ++n) {
        candidate = base;
        candidate += " (";
        candidate += std::to_string(n);
        candidate += ')';
        if (!extension.empty()) {
            candidate += '.';
            candidate += extension;
        }
        if (!taken.contains(candidate))
            return parent.appendingPathComponent(candidate);
    }
}

// ---- the PUT -----------------------------------------------------------------------------

void MPWebDAVUploadOperation::preparePut(platform::URL targetURL)
{
    // Weak, so that a slow copy does not keep alive an operation its owner has dropped. The block
    // works on its own copies of the URLs and touches no member off the main thread.
    std::weak_ptr<MPWebDAVOperation> weakSelf = weak_from_this();
    platform::DispatchQueue::global()->async([weakSelf, targetURL = std::move(targetURL), input = m_inputFileURL]() mutable {
        std::optional<platform::URL> copy;
        if (auto made = NSFileManager_MPExtension::createTemporaryFile(input.path()))
            copy = platform::URL::fileURLWithPath(made->path);
        // If the copy could not be made, the input file itself is streamed.
        const platform::URL source = copy.value_or(input);
        auto put = MPPutHTTPRequest::create(targetURL, source);
        // A request that could not be created becomes an error here, so both failures take the
        // same path on the main queue.
        platform::Status serialized = put ? put->serializeWithError()
                                          : platform::Status(platform::Error(kMPWebDAVErrorDomain, -1));
        platform::DispatchQueue::main()->async([weakSelf, copy, source, put = std::move(put), serialized]() mutable {
            auto self = std::static_pointer_cast<MPWebDAVUploadOperation>(weakSelf.lock());
            if (!self) {
                // With the operation gone its destructor can no longer remove the copy, so it is
                // done here.
                removeTemporaryCopy(copy);
                return;
            }
            // Set before the check for a cancel, so the destructor finds and removes the copy in
            // that case too.
            self->m_tempFileURL = copy;
            self->m_sourceUrl = source;
            // Cancelled meanwhile: it has ended and reports nothing.
            if (!self->isRunning() || self->m_deleting)
                return;
            // A Status that tests true carries an error.
            if (serialized) {
                self->notifyOperationDidFailWithError(serialized.error());
                self->setRunning(false);
                return;
            }
            self->setHTTPRequest(std::move(put));
            self->onRequestPrepared();
        });
    });
}

void MPWebDAVUploadOperation::processRequest(const std::shared_ptr<MPBaseHTTPRequest>& request)
{
    // The cancelling DELETE goes without a body.
    if (request->httpMethod() != MPPutHTTPRequest::HTTPMethod() || !m_sourceUrl) {
        MPWebDAVOperation::processRequest(request);
        return;
    }
    session()->addUploadTaskWithRequestFromFile(request, m_sourceUrl->path(), sessionTaskDelegate());
}

// ---- cancelling --------------------------------------------------------------------------

void MPWebDAVUploadOperation::cancel()
{
    m_thread.check();
    // Emptying the member and detaching the delegate first means a late report from the listing
    // cannot reach preparePut() or fail the upload.
    if (auto listing = std::exchange(m_dependedOperation, nullptr)) {
        listing->setDelegate(std::weak_ptr<MPWebDAVOperationDelegate>());
        listing->cancel();
        MPWebDAVOperation::cancel();
        return;
    }
    // Only an upload under way has something to take back: a finished one
    // keeps its file, and a second cancel sends nothing more.
    const bool uploading = isRunning() && !m_deleting;
    MPWebDAVOperation::cancel();
    if (uploading)
        cancelUploading();
}

void MPWebDAVUploadOperation::cancelUploading()
{
    // Taken from the PUT's request, since the chosen name may differ from resourceURL(): for
    // "report (1).pdf" the DELETE must not hit "report.pdf". It is read before setHTTPRequest()
    // below replaces that request.
    std::optional<platform::URL> target = HTTPRequest() ? HTTPRequest()->url() : std::nullopt;
    m_dependedOperation.reset();
    // Never cleared again: it stops a second cancel from sending another DELETE and makes a late
    // block of preparePut() return, although isRunning() is true again.
    m_deleting = true;
    std::shared_ptr<MPDeleteHTTPRequest> request = target ? MPDeleteHTTPRequest::create(target, "DELETE") : nullptr;
    // A true result is an error, and a request that failed to serialize is dropped.
    if (request && request->serializeWithError())
        request.reset();
    setHTTPRequest(request);
    m_selfWhileDeleting = shared_from_this();
    // The observer needs its own token to unregister, but the token exists only once
    // addRunningObserver() has returned, hence the shared slot filled afterwards. Capturing plain
    // `this` works because m_selfWhileDeleting holds the operation until the observer lets go.
    auto token = std::make_shared<RunningObserverToken>(0);
    *token = addRunningObserver([this, token](MPWebDAVOperation&, bool running) {
        if (running)
            return;
        removeRunningObserver(*token);
        // Last: this may let the operation go.
        auto keep = std::exchange(m_selfWhileDeleting, nullptr);
    });
    // Comes after the observer is in place, so the later change to not running is seen and the
    // self-reference released.
    setRunning(true);
    onRequestPrepared();
}

// ---- reports -----------------------------------------------------------------------------

void MPWebDAVUploadOperation::notifyOperationDidFinish()
{
    MPWebDAVOperation::notifyOperationDidFinish();
    // Only a delegate of the upload kind gets this second report; for another kind, or none, the
    // cast gives null.
    if (auto delegate = std::dynamic_pointer_cast<MPWebDAVUploadOperationDelegate>(this->delegate()))
        delegate->uploadOperationDidFinishSuccessfully(*this);
}

void MPWebDAVUploadOperation::notifyOperationDidFailWithError(const platform::Error& error)
{
    MPWebDAVOperation::notifyOperationDidFailWithError(error);
    if (auto delegate = std::dynamic_pointer_cast<MPWebDAVUploadOperationDelegate>(this->delegate()))
        delegate->uploadOperationDidFailWithError(*this, error);
}
