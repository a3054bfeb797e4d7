/*
 * Carries out data-model requests for one printer, one HTTP exchange at a time.
 * scheduleNextRequest looks at the oldest queued operation and takes the next missing step: fetch
 * the discovery tree, locate the resource through the tree or a manifest, then send the request
 * itself. Answers from the session and from the cache meet in
 * handleDidFinishLoadingWithResponseData, which decodes, stores and goes on to the next step.
 * Results leave through tellDelegate, which keeps them in request order. The queue, the task and
 * the caches have no lock, so the calls that change them belong on one thread.
 */
#include "tova/MPTOVARequestProcessor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

#include "core/http/GBHTTPRequest.h"
#include "core/http/MPURLSessionConfiguration.h"
#include "core/xml/MPXMLCoder.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/URL.h"
#include "core/network/GBNetworkSettings.h"
#include "platform/net/URLAuthentication.h"
#include "platform/net/URLResponse.h"
#include "platform/net/URLSession.h"
#include "tova/MPTOVADiscoveryTree.h"
#include "tova/MPTOVAErrors.h"
#include "tova/MPTOVAManifest.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/MPTOVATree.h"
#include "tova/MPTOVATreesCacher.h"

namespace {

// Atomic because tests set it from their own thread while processors read it on theirs.
std::atomic<unsigned> gHTTPPort { 80 };

// The idle limit of an exchange unless the request sets its own.
constexpr double kSessionTimeout = 60;

double now()
{
    return platform::Date::now().timeIntervalSince1970();
}

// Any other status fails the request. An answer that is not HTTP is given status 0 by the caller
// and so fails here too.
bool isValidStatus(int status)
{
    return status == 200 || status == 201 || status == 202 || status == 204;
}

// Nothing for the data model's own port 80.
void appendPort(std::string& url)
{
    unsigned port = MPTOVARequestProcessor::HTTPPort();
    if (port == 80)
        return;
    url += ':';
    url += std::to_string(port);
}

// Null covers missing data, a document that cannot be parsed and a root of another class; callers
// treat all three alike, as an undecodable answer.
template <class T>
std::shared_ptr<T> decodeRoot(const std::optional<platform::Data>& data)
{
    if (!data)
        return nullptr;
    auto coder = MPXMLCoder::initWithXMLData(*data);
    if (!coder)
        return nullptr;
    return std::dynamic_pointer_cast<T>((*coder)->deserializeRootObjectOfClass(T::staticClass()));
}

std::shared_ptr<platform::Object> decodeRootOfClass(const std::optional<platform::Data>& data,
    const platform::ClassObject& cls)
{
    if (!data)
        return nullptr;
    auto coder = MPXMLCoder::initWithXMLData(*data);
    return coder ? (*coder)->deserializeRootObjectOfClass(cls) : nullptr;
}

} // namespace

// Forwards the session's events to its processor, without keeping the
// processor alive (the session holds its delegate strongly). Each event
// names its exchange by the task's number, which no other task shares.
class MPTOVARequestProcessorSessionDelegate : public platform::URLSessionDelegate {
public:
    explicit MPTOVARequestProcessorSessionDelegate(std::weak_ptr<MPTOVARequestProcessor> processor)
        : m_processor(std::move(processor))
    {
    }

    void willPerformHTTPRedirection(platform::URLSession&, platform::URLSessionTask& task,
        const std::shared_ptr<platform::HTTPURLResponse>&, const std::shared_ptr<platform::URLRequest>& newRequest,
        std::function<void(std::shared_ptr<platform::URLRequest>)> completion) override
    {
        auto processor = m_processor.lock();
        // The completion must be called even if the processor is gone, or the task would wait for
        // a decision. The redirection is then followed as it came.
        completion(processor ? processor->redirectedRequest(task.originalRequest(), newRequest) : newRequest);
    }
    // Hosts whose any certificate the application accepts are honoured as
    // everywhere else; every other challenge gets the default handling (a
    // 401 arrives as the answer).
    void didReceiveChallenge(platform::URLSession&, platform::URLSessionTask&, const platform::URLAuthenticationChallenge& challenge,
        std::function<void(platform::URLSessionAuthChallengeDisposition, std::shared_ptr<platform::URLCredential>)> completion) override
    {
        if (!MPURLSessionConfiguration::answeredChallengeOfAnyCertificateHost(challenge, completion))
            completion(platform::URLSessionAuthChallengeDisposition::PerformDefaultHandling, nullptr);
    }
    void didReceiveResponse(platform::URLSession&, platform::URLSessionDataTask& task,
        const std::shared_ptr<platform::URLResponse>& response,
        std::function<void(platform::URLSessionResponseDisposition)> completion) override
    {
        if (auto processor = m_processor.lock())
            processor->didReceiveResponse(task.taskIdentifier(), response);
        // Given even when the processor has just ended this exchange over its status: data that
        // still arrives is dropped there by the exchange check.
        completion(platform::URLSessionResponseDisposition::Allow);
    }
    void didReceiveData(platform::URLSession&, platform::URLSessionDataTask& task, const platform::Data& data) override
    {
        // This chunk belongs to the session, so it is copied; the owned variant below hands its
        // bytes over without a copy.
        if (auto processor = m_processor.lock())
            processor->didReceiveData(task.taskIdentifier(), platform::Data(data));
    }
    void didReceiveOwnedData(platform::URLSession&, platform::URLSessionDataTask& task, platform::Data&& data) override
    {
        if (auto processor = m_processor.lock())
            processor->didReceiveData(task.taskIdentifier(), std::move(data));
    }
    // Nothing is done with upload progress: a request body sent costs no
    // turn of the data-model thread's run loop.
    bool observesBodySent() const override { return false; }
    void didCompleteWithError(platform::URLSession&, platform::URLSessionTask& task, const std::optional<platform::Error>& error) override
    {
        if (auto processor = m_processor.lock())
            processor->didCompleteWithError(task.taskIdentifier(), error);
    }

private:
    std::weak_ptr<MPTOVARequestProcessor> m_processor;
};

// ---- Identity

std::string MPTOVARequestProcessor::requestProcessorIdentifierWithHost(const MPIPAddress& host)
{
    std::string identifier = host.addressString();
    if (auto network = GBNetworkSettings::currentWiFiSSID())
        identifier += *network;
    return identifier;
}

void MPTOVARequestProcessor::setHTTPPortForTesting(unsigned port)
{
    gHTTPPort = port;
}

unsigned MPTOVARequestProcessor::HTTPPort()
{
    return gHTTPPort;
}

MPTOVARequestProcessor::MPTOVARequestProcessor(std::shared_ptr<MPIPAddress> host)
    : MPTOVARequestProcessor(host, host ? requestProcessorIdentifierWithHost(*host) : std::string())
{
}

MPTOVARequestProcessor::MPTOVARequestProcessor(std::shared_ptr<MPIPAddress> host, std::string identifier)
    : m_host(std::move(host))
    , m_identifier(std::move(identifier))
    , m_inactivityStartTimestamp(now())
{
}

MPTOVARequestProcessor::~MPTOVARequestProcessor()
{
    // The session holds its delegate until it is invalidated, so letting go of the pointer alone
    // would not end a running task.
    if (m_session)
        m_session->invalidateAndCancel();
}

// Made on first use, so a processor that never reads or stores an answer opens no folder. The
// result can be null; callers then work without a cache.
MPTOVATreesCacher* MPTOVARequestProcessor::cacher()
{
    if (!m_cacher)
        m_cacher = MPTOVATreesCacher::initWithDirectoryName(m_identifier);
    return m_cacher.get();
}

// ---- Queue

void MPTOVARequestProcessor::scheduleRequest(const std::shared_ptr<MPTOVARequest>& request)
{
    m_threadAffinity.check();
    if (!request)
        return;
    // New operations enter at the front and the current one is at the back, so requests are served
    // in the order they were scheduled.
    m_unhandledOperations.push_front(MPTOVAOperation::operationWithTOVARequest(request));
    scheduleNextRequest();
}

void MPTOVARequestProcessor::cancelRequest(const std::shared_ptr<MPTOVARequest>& request)
{
    m_threadAffinity.check();
    // Searches from the oldest to the newest and compares pointers: an equal-looking request made
    // separately is not the one meant. A request no longer queued is ignored.
    for (auto operation = m_unhandledOperations.rbegin(); operation != m_unhandledOperations.rend(); ++operation) {
        if ((*operation)->TOVARequest() != request)
            continue;
        // Has to be worked out before the erase, which invalidates the iterator.
        bool isCurrent = operation == m_unhandledOperations.rbegin();
        // A reverse iterator's base() lies one place after its element. In [C, B, A] the first
        // reverse position is A with its base at the end, and the base of the next one points at A
        // itself.
        m_unhandledOperations.erase(std::next(operation).base());
        if (isCurrent) {
            // The exchange belongs to the current operation alone, so cancelling a waiting one
            // leaves it running. It must end before the next step, because scheduleNextRequest
            // does nothing while a task exists.
            endExchange();
            scheduleNextRequest();
        }
        return;
    }
}

void MPTOVARequestProcessor::cancel()
{
    m_threadAffinity.check();
    // Drops everything without telling the delegate; nothing is scheduled afterwards, as the queue
    // is empty.
    m_unhandledOperations.clear();
    endExchange();
}

void MPTOVARequestProcessor::clearCaches()
{
    m_threadAffinity.check();
    // Uses the member and not cacher(), which would create a cache just to empty it.
    if (m_cacher)
        m_cacher->clearCaches();
    m_decodedManifests.clear();
    m_parsedAnswers.clear();
}

void MPTOVARequestProcessor::validatePersistentCaches()
{
    m_threadAffinity.check();
    if (m_cacher)
        m_cacher->validatePersistentCaches();
}

double MPTOVARequestProcessor::idleTime() const
{
    // Queued work counts as activity, however long the printer takes over it.
    if (!m_unhandledOperations.empty())
        return 0;
    // The clock is wall time and may be set back. With a start of 1000 and a present time of 940
    // the result is 60 and not -60.
    return std::fabs(now() - m_inactivityStartTimestamp);
}

std::shared_ptr<MPTOVAOperation> MPTOVARequestProcessor::currentOperation() const
{
    return m_unhandledOperations.empty() ? nullptr : m_unhandledOperations.back();
}

void MPTOVARequestProcessor::removeCurrentOperation()
{
    if (!m_unhandledOperations.empty())
        m_unhandledOperations.pop_back();
}

// ---- Steps

void MPTOVARequestProcessor::scheduleNextRequest()
{
    // Safe to call at any time in the sense that it does at most one step: it returns when the
    // queue is empty or a task is running, and the end of that task calls it again.
    auto operation = currentOperation();
    if (!operation) {
        m_inactivityStartTimestamp = now();
        return;
    }
    if (m_task)
        return;
    // The tree comes first even for a request with an explicit path. The operation stays in the
    // queue and is looked at again once the tree is there.
    if (!m_discoveryTree) {
        sendGET(MPTOVADiscoveryTree::kPath);
        return;
    }
    const auto& request = operation->TOVARequest();
    // Either path is enough to send. An operation whose path was found through a manifest gets
    // here without a second search.
    if (request->resourcePath() || operation->resolvedPath()) {
        sendFinalRequestForCurrentOperation();
        return;
    }
    const platform::ClassObject* cls = request->responseObjectClass();
    if (!cls) {
        // A request for the tree itself.
        auto self = shared_from_this();
        tellDelegate({ News::Kind::DiscoveryTree, request, nullptr, m_discoveryTree, std::nullopt });
        removeCurrentOperation();
        scheduleNextRequest();
        return;
    }
    // Null means that the class does not say where it lives in the data model, so there is nothing
    // to search for.
    const MPTOVATree* location = MPTOVATree::ofClass(*cls);
    if (!location) {
        notifyDidFailWithError(MPTOVAError(kMPTOVAErrorResolving));
        return;
    }
    // A class names a manifest type when its resource is listed in a manifest. It then costs up to
    // three GETs: the tree, the manifest and the resource.
    if (auto manifestType = location->manifestResourceType()) {
        auto interface = m_discoveryTree->interfaceForResourceType(*manifestType);
        if (!interface || !interface->manifestURI()) {
            notifyDidFailWithError(MPTOVAError(kMPTOVAErrorResolving));
            return;
        }
        // When a manifest itself is wanted, the tree's entry already is the answer; any other
        // class needs the manifest fetched and searched by resolvePathThroughManifest.
        if (cls->isSubclassOf(MPTOVAManifest::staticClass()))
            resolvedPathFound(*interface->manifestURI());
        else
            sendGET(*interface->manifestURI());
        return;
    }
    // Without a manifest type the tree must list the resource directly. A missing type, entry or
    // address all end as a resolving error.
    auto type = location->resourceType();
    auto tree = type ? m_discoveryTree->treeForResourceType(*type) : nullptr;
    if (!tree || !tree->resourceURI()) {
        notifyDidFailWithError(MPTOVAError(kMPTOVAErrorResolving));
        return;
    }
    resolvedPathFound(*tree->resourceURI());
}

void MPTOVARequestProcessor::resolvedPathFound(const std::string& path)
{
    // The local pointer keeps the operation, and with it the request referred to below, alive
    // after it has left the queue.
    auto operation = currentOperation();
    operation->setResolvedPath(path);
    const auto& request = operation->TOVARequest();
    if (!request->shouldResolve()) {
        sendFinalRequestForCurrentOperation();
        return;
    }
    auto self = shared_from_this();
    auto response = MPTOVAResponse::responseWithResolvedPath(path, m_host);
    // Taken off the queue before the delegate hears of it, so a request scheduled from within that
    // call does not find the finished one still current.
    removeCurrentOperation();
    tellDelegate({ News::Kind::Response, request, response, nullptr, std::nullopt });
    scheduleNextRequest();
}

std::string MPTOVARequestProcessor::URLForPath(const std::string& path) const
{
    std::string url("http://");
    url += m_host->hostString();
    appendPort(url);
    if (path.empty() || path.front() != '/')
        url += '/';
    url += path;
    return url;
}

std::optional<platform::URL> MPTOVARequestProcessor::parsedURLForPath(const std::string& path)
{
    // Enough for the resources a printer's client goes round (a set-up
    // reads and writes a dozen or more, one after another), so that each
    // is parsed once.
    constexpr std::size_t kRecentURLs = 32;
    std::string host = m_host->hostString();
    // The kept URLs contain the host, so a changed host text makes all of them useless.
    if (host != m_recentURLsHost) {
        m_recentURLs.clear();
        m_recentURLsHost = std::move(host);
    }
    const unsigned port = HTTPPort();
    auto found = std::find_if(m_recentURLs.begin(), m_recentURLs.end(),
        [&](const RecentURL& entry) { return entry.port == port && entry.path == path; });
    if (found == m_recentURLs.end()) {
        // The list is ordered by last use, so the entry at the end is the one unused for longest.
        if (m_recentURLs.size() >= kRecentURLs)
            m_recentURLs.pop_back();
        m_recentURLs.insert(m_recentURLs.begin(), RecentURL { path, port, platform::URL::parse(URLForPath(path)) });
    } else if (found != m_recentURLs.begin()) {
        // Brings the hit to the front and keeps the order of the others: with C found, [A, B, C]
        // becomes [C, A, B].
        std::rotate(m_recentURLs.begin(), found, found + 1);
    }
    // Both branches leave the wanted entry in front. A path that did not parse is remembered as
    // well, and its empty result is what makes the callers fail.
    return m_recentURLs.front().parsed;
}

void MPTOVARequestProcessor::sendGET(const std::string& path)
{
    auto request = GBHTTPRequest::requestWithURL(parsedURLForPath(path), "GET");
    if (!request) {
        notifyDidFailWithError(MPTOVAError(kMPTOVAErrorResolving));
        return;
    }
    double timeout = currentOperation()->TOVARequest()->timeout();
    if (timeout > 0)
        request->setTimeoutInterval(timeout);
    // The tree and the manifests may come from the cache even if the request itself asks to bypass
    // it; that wish applies to the final request alone.
    sendRequest(std::move(request), false);
}

void MPTOVARequestProcessor::sendFinalRequestForCurrentOperation()
{
    auto operation = currentOperation();
    const auto& TOVARequest = operation->TOVARequest();
    // A path given by the caller takes precedence over one that was located.
    std::string path = TOVARequest->resourcePath() ? *TOVARequest->resourcePath() : operation->resolvedPath().value_or("");
    auto request = GBHTTPRequest::requestWithURL(parsedURLForPath(path), TOVARequest->method());
    if (!request) {
        notifyDidFailWithError(MPTOVAError(kMPTOVAErrorResolving));
        return;
    }
    request->setValue(std::string("text/xml"), "Content-Type");
    if (const auto& object = TOVARequest->requestObject()) {
        auto coding = std::dynamic_pointer_cast<MPXMLCoding>(object);
        auto location = std::dynamic_pointer_cast<MPTOVATree>(object);
        // A body needs two things from the object: the coding that writes it and the name of its
        // root element. Without both, no body is set.
        auto root = location ? location->name() : std::nullopt;
        if (coding && root)
            request->setHTTPBody(MPXMLCoder().serializeRootObject(*coding, *root));
    }
    if (TOVARequest->timeout() > 0)
        request->setTimeoutInterval(TOVARequest->timeout());
    sendRequest(std::move(request), TOVARequest->shouldBypassObjectCache());
}

void MPTOVARequestProcessor::sendRequest(std::shared_ptr<platform::URLRequest> request, bool bypassingCache)
{
    endExchange();
    // Method and URL are noted first because the request is handed over to the session further
    // down, and the answer is judged and stored by them.
    m_answer.method = request->httpMethod();
    m_answer.URL = request->urlString();
    // A location left from the exchange before would otherwise be reported for this one.
    m_objectLocation.reset();
    // Only a GET reads what it would fetch: a POST, PUT or DELETE must reach
    // the printer, or the change it asks for would be reported done and
    // never made.
    if (!bypassingCache && m_answer.method == "GET") {
        // An answer of the same URL still waiting to be decoded is stored
        // (or a bad cached one dropped) before the cache is read.
        for (DeferredAnswer* deferred : m_deferredAnswers)
            if (deferred->answer.URL == m_answer.URL)
                settleDeferredAnswer(*deferred);
        if (auto* cache = cacher()) {
            // A manifest decoded before from the very bytes the cache holds
            // resolves the path as it is, without a copy of the bytes.
            if (auto manifest = keptManifestForCachedAnswer(*cache)) {
                m_answer.fromCache = true;
                resolvePathThroughManifest(*manifest);
                return;
            }
            if (auto data = cache->responseDataForURL(m_answer.URL)) {
                m_answer.fromCache = true;
                // A cached answer takes the same way as one from the printer, within this call. It
                // can therefore finish the operation and start the next before sendRequest
                // returns.
                handleDidFinishLoadingWithResponseData(std::move(data));
                return;
            }
        }
    }
    m_answer.fromCache = false;
    m_responseBuffer.clear();
    // One session serves the processor's exchanges one after another, so
    // its connection to the printer is kept alive between them. Its events
    // arrive on this thread's run loop.
    if (!m_session)
        m_session = platform::URLSession::create(MPURLSessionConfiguration::sessionConfigurationWithTimeoutInterval(kSessionTimeout),
            std::make_shared<MPTOVARequestProcessorSessionDelegate>(weak_from_this()));
    // Handed over: the session needs no copy of a request nobody else holds.
    m_task = m_session->dataTaskWithRequest(std::move(request));
    if (!m_task) {
        notifyDidFailWithError(MPTOVAError(kMPTOVAErrorResolving));
        return;
    }
    // Noted before the task starts, since events are accepted by this number and those with
    // another are dropped.
    m_exchangeNumber = m_task->taskIdentifier();
    m_task->resume();
}

void MPTOVARequestProcessor::endExchange()
{
    m_responseBuffer.clear();
    if (!m_task)
        return;
    // The member is emptied before the cancel, so an event that the cancel itself sets off already
    // finds no task and is ignored.
    auto task = std::move(m_task);
    m_task.reset();
    // None of its events reach this processor any more.
    task->cancel();
}

// ---- HTTP events

void MPTOVARequestProcessor::didReceiveResponse(std::uint64_t exchange,
    const std::shared_ptr<platform::URLResponse>& response)
{
    m_threadAffinity.check();
    // An event can still arrive for an exchange that was cancelled or replaced; it must not touch
    // the state of the one now running.
    if (!m_task || exchange != m_exchangeNumber)
        return;
    auto http = std::dynamic_pointer_cast<platform::HTTPURLResponse>(response);
    int status = http ? http->statusCode() : 0;
    if (!isValidStatus(status)) {
        // Ended before the failure is told, because that also schedules the next request, which
        // would not start while this task is set.
        endExchange();
        notifyDidFailWithError(MPTOVAError(status == 401 ? kMPTOVAErrorUnauthorized : kMPTOVAErrorResolving));
        return;
    }
    m_responseBuffer.clear();
    // Read now, as the later events bring just the body or the end. The response is known to be
    // HTTP here, since anything else had status 0.
    m_objectLocation = http->valueForHTTPHeaderField("Location");
    auto operation = currentOperation();
    // The headers are enough for such a POST: it counts as finished now, and handling it ends the
    // exchange before a body is read.
    if (operation && m_answer.method == "POST" && operation->TOVARequest()->skipsPostRequestResponseBody()) {
        handleDidFinishLoadingWithResponseData(std::nullopt);
        return;
    }
    // The limit is made signed, so a negative length is not taken for a huge one and the answer is
    // left to the running count.
    if (http->expectedContentLength() > std::int64_t(kMaximumResponseSize))
        refuseOversizedAnswer();
}

void MPTOVARequestProcessor::didReceiveData(std::uint64_t exchange, platform::Data&& data)
{
    m_threadAffinity.check();
    if (!m_task || exchange != m_exchangeNumber)
        return;
    // Without an announced length (chunked) the running count decides.
    if (data.size() > kMaximumResponseSize - m_responseBuffer.size()) {
        // The buffer never exceeds the limit, so the subtraction above cannot wrap. With 10 bytes
        // of room left, a chunk of 10 is taken and one of 11 ends the exchange.
        refuseOversizedAnswer();
        return;
    }
    // A small answer mostly comes as one chunk: the first is taken over.
    if (m_responseBuffer.empty())
        m_responseBuffer = std::move(data);
    else
        m_responseBuffer.insert(m_responseBuffer.end(), data.begin(), data.end());
}

void MPTOVARequestProcessor::didCompleteWithError(std::uint64_t exchange, const std::optional<platform::Error>& error)
{
    m_threadAffinity.check();
    if (!m_task || exchange != m_exchangeNumber)
        return;
    // The task is over; nothing is left to cancel.
    m_task.reset();
    if (error) {
        // There is no task left at this point; the call throws away the part of the body that did
        // arrive.
        endExchange();
        notifyDidFailWithError(*error);
        return;
    }
    // Kept in the cache only once it decoded (handleDidFinishLoadingWithResponseData).
    platform::Data data = std::move(m_responseBuffer);
    // A moved-from buffer has no promised content, and the next answer relies on an empty one.
    m_responseBuffer.clear();
    handleDidFinishLoadingWithResponseData(std::move(data));
}

// A printer may redirect to a name the client cannot look up. If the target's host differs from
// the one asked, it is replaced by the address already in use, with the processor's port; scheme
// and path stay.
std::shared_ptr<platform::URLRequest> MPTOVARequestProcessor::redirectedRequest(
    const std::shared_ptr<platform::URLRequest>& originalRequest, const std::shared_ptr<platform::URLRequest>& newRequest) const
{
    m_threadAffinity.check();
    if (!originalRequest || !newRequest)
        return newRequest;
    const auto& original = originalRequest->url();
    const auto& target = newRequest->url();
    if (!original || !target || original->host() == target->host())
        return newRequest;
    std::string url(target->scheme());
    url += "://";
    url += m_host->hostString();
    appendPort(url);
    url += target->percentEncodedPath().empty() ? "/" : target->percentEncodedPath();
    // Works on a copy, so method, headers and body of the redirected request are kept and the
    // session's own object is not changed.
    auto rebuilt = newRequest->copy();
    rebuilt->setURL(platform::URL::parse(url));
    return rebuilt;
}

// ---- Answers

void MPTOVARequestProcessor::handleDidFinishLoadingWithResponseData(std::optional<platform::Data> data)
{
    // Delegates are told further down and may drop their last reference to the processor during
    // that.
    auto self = shared_from_this();
    endExchange();
    // A write the printer accepted makes the kept answer of that URL stale
    // (as an HTTP cache drops it on an unsafe method): the next read asks
    // the printer, before the next request goes out.
    if (!m_answer.fromCache && m_answer.method != "GET" && m_answer.method != "HEAD" && !m_answer.URL.empty() && m_cacher)
        m_cacher->removeResponseDataForURL(m_answer.URL);
    auto operation = currentOperation();
    // Nothing else is asked for until the tree is known, so without one this answer has to be the
    // tree.
    if (!m_discoveryTree) {
        auto tree = decodeRoot<MPTOVADiscoveryTree>(data);
        if (!tree) {
            forgetCachedAnswer(m_answer);
            failForUndecodableTree();
            return;
        }
        // Stored after decoding, so that bytes which cannot be read do not enter the cache.
        storeAnswer(std::move(data), m_answer);
        m_discoveryTree = tree;
        if (operation)
            tellDelegate({ News::Kind::DiscoveryTree, operation->TOVARequest(), nullptr, tree, std::nullopt });
        // The operation is still queued: fetching the tree was a step on its way, and this call
        // takes the next one.
        scheduleNextRequest();
        return;
    }
    if (!operation)
        return;
    const auto& request = operation->TOVARequest();
    // The same test as in scheduleNextRequest: an operation with neither path was waiting for a
    // manifest, not for its own answer.
    if (!request->resourcePath() && !operation->resolvedPath()) {
        auto manifest = manifestForAnswer(data, m_answer);
        if (!manifest) {
            forgetCachedAnswer(m_answer);
            notifyDidFailWithError(MPTOVAError(kMPTOVAErrorDecoding));
            return;
        }
        storeAnswer(std::move(data), m_answer);
        resolvePathThroughManifest(*manifest);
        return;
    }
    // The operation is over whatever the answer holds: the next request
    // goes out now, and this answer is decoded while the printer works on
    // that one. News of the next requests (from the cache, or failures)
    // waits for this answer's.
    bool holding = m_holdingNews;
    // A cached answer to the next request re-enters this method from scheduleNextRequest below.
    // The earlier value of the flag tells the outermost call, which alone delivers the news, from
    // the nested ones.
    m_holdingNews = true;
    DeferredAnswer deferred;
    deferred.operation = operation;
    deferred.data = std::move(data);
    deferred.answer = m_answer;
    deferred.objectLocation = std::move(m_objectLocation);
    // Reserves this answer's place before any later news is added. If A takes place 0 and B, read
    // from the cache, place 1, B may be decoded first and A is still told first.
    deferred.place = m_heldNews.size();
    m_heldNews.emplace_back();
    m_objectLocation.reset();
    removeCurrentOperation();
    // The list holds a pointer to a local object, so the entry must be removed again before this
    // method returns.
    m_deferredAnswers.push_back(&deferred);
    scheduleNextRequest();
    // Does nothing if sendRequest has already settled this answer because the next request reads
    // the same URL.
    settleDeferredAnswer(deferred);
    std::erase(m_deferredAnswers, &deferred);
    if (holding)
        return;
    m_holdingNews = false;
    std::vector<News> news;
    // Delivery runs over a separate list, since a delegate may schedule requests whose answers
    // fill the member again.
    news.swap(m_heldNews);
    for (const auto& item : news)
        deliverNews(item);
    // The list's room is kept for the next answer.
    news.clear();
    if (m_heldNews.empty())
        m_heldNews.swap(news);
}

void MPTOVARequestProcessor::resolvePathThroughManifest(const MPTOVAManifest& manifest)
{
    // The operation is still at the back of the queue and keeps the request alive while its path
    // is looked up.
    const auto& request = currentOperation()->TOVARequest();
    const MPTOVATree* location = request->responseObjectClass() ? MPTOVATree::ofClass(*request->responseObjectClass()) : nullptr;
    auto path = location ? manifest.locatedPathForResourceType(location->resourceType()) : std::nullopt;
    if (!path) {
        notifyDidFailWithError(MPTOVAError(kMPTOVAErrorResolving));
        return;
    }
    resolvedPathFound(*path);
}

std::shared_ptr<MPTOVAManifest> MPTOVARequestProcessor::keptManifestForCachedAnswer(const MPTOVATreesCacher& cache) const
{
    // Only a GET for the manifest of the current operation's resource.
    auto operation = currentOperation();
    if (!m_discoveryTree || !operation || operation->TOVARequest()->resourcePath() || operation->resolvedPath())
        return nullptr;
    auto kept = m_decodedManifests.find(m_answer.URL);
    if (kept == m_decodedManifests.end())
        return nullptr;
    // The decoded manifest counts only as long as the bytes in memory equal those it was decoded
    // from; after a change the ordinary way decodes it again.
    const platform::Data* bytes = cache.memoryResponseDataForURL(m_answer.URL);
    return bytes && *bytes == kept->second.data ? kept->second.manifest : nullptr;
}

void MPTOVARequestProcessor::settleDeferredAnswer(DeferredAnswer& deferred)
{
    if (deferred.settled)
        return;
    // Marked first, so the answer is decoded and its place filled once, whether sendRequest or the
    // method that deferred it gets here first.
    deferred.settled = true;
    // The place is kept as an index because the list may have grown, and moved in memory, since it
    // was reserved.
    m_heldNews[deferred.place] = finishOperationWithAnswer(deferred.operation, std::move(deferred.data),
        deferred.answer, deferred.objectLocation);
}

// Makes the result of a finished operation without telling it, so that the caller can put it in
// its place. With a response class the body must decode; without one the answer is the location
// and the raw bytes.
MPTOVARequestProcessor::News MPTOVARequestProcessor::finishOperationWithAnswer(
    const std::shared_ptr<MPTOVAOperation>& operation, std::optional<platform::Data> data, const Answer& answer,
    const std::optional<std::string>& objectLocation)
{
    const auto& request = operation->TOVARequest();
    std::shared_ptr<MPTOVAResponse> response;
    if (const platform::ClassObject* cls = request->responseObjectClass()) {
        auto object = objectForAnswer(data, answer, *cls);
        if (!object) {
            forgetCachedAnswer(answer);
            return { News::Kind::Failure, request, nullptr, nullptr, MPTOVAError(kMPTOVAErrorDecoding) };
        }
        storeAnswer(std::move(data), answer);
        response = MPTOVAResponse::responseWithObject(object, m_host);
    } else {
        std::optional<std::string> path;
        if (objectLocation) {
            auto location = platform::URL::parse(*objectLocation);
            path = location ? location->path() : *objectLocation;
        }
        response = MPTOVAResponse::responseWithResolvedPath(path, m_host);
        // Stored by copy, since the bytes are still needed for the response; in the branch above
        // the object has been made and they can be moved.
        storeAnswer(data, answer);
        if (data && !data->empty())
            response->setData(std::move(data));
    }
    return { News::Kind::Response, request, response, nullptr, std::nullopt };
}

void MPTOVARequestProcessor::failForUndecodableTree()
{
    // Nothing can be located without a tree: every queued request fails
    // rather than waiting for ever.
    auto self = shared_from_this();
    // The queue is emptied before anyone is told. A request scheduled from within the delegate
    // then starts on a clean queue, asks for the tree again and is not failed along with the old
    // ones.
    auto failed = std::move(m_unhandledOperations);
    m_unhandledOperations.clear();
    m_inactivityStartTimestamp = now();
    // From the back, so failures are told in the order the requests were made.
    for (auto entry = failed.rbegin(); entry != failed.rend(); ++entry)
        tellDelegate({ News::Kind::Failure, (*entry)->TOVARequest(), nullptr, nullptr, MPTOVAError(kMPTOVAErrorResolving) });
}

// An answer too large to keep counts as one that cannot be decoded; the
// exchange ends at once, so the rest of it is never read.
void MPTOVARequestProcessor::refuseOversizedAnswer()
{
    auto self = shared_from_this();
    endExchange();
    // Before the tree is known the refused answer was the tree, on which every queued request
    // depends; afterwards just the current one fails.
    if (!m_discoveryTree)
        failForUndecodableTree();
    else
        notifyDidFailWithError(MPTOVAError(kMPTOVAErrorDecoding));
}

std::shared_ptr<MPTOVAManifest> MPTOVARequestProcessor::manifestForAnswer(const std::optional<platform::Data>& data,
    const Answer& answer)
{
    if (!data)
        return nullptr;
    const bool keepable = answer.method == "GET" && !answer.URL.empty();
    if (keepable) {
        auto kept = m_decodedManifests.find(answer.URL);
        if (kept != m_decodedManifests.end()) {
            // Equal bytes give the manifest decoded earlier. Different ones mean that the
            // printer's manifest has changed, and the old entry makes way.
            if (kept->second.data == *data)
                return kept->second.manifest;
            m_decodedManifests.erase(kept);
        }
    }
    auto manifest = decodeRoot<MPTOVAManifest>(data);
    if (manifest && keepable)
        m_decodedManifests.emplace(answer.URL, DecodedManifest { *data, manifest });
    return manifest;
}

std::shared_ptr<platform::Object> MPTOVARequestProcessor::objectForAnswer(const std::optional<platform::Data>& data,
    const Answer& answer, const platform::ClassObject& cls)
{
    if (!data)
        return nullptr;
    // Larger documents are decoded without being kept, as an entry holds both the bytes and the
    // parsed document.
    const bool keepable = answer.method == "GET" && !answer.URL.empty() && data->size() <= kKeptDocumentBytes;
    if (!keepable)
        return decodeRootOfClass(data, cls);
    auto kept = m_parsedAnswers.find(answer.URL);
    if (kept != m_parsedAnswers.end()) {
        if (kept->second.data == *data) {
            // The parsed document is read again, possibly into another class than last time;
            // parsing is saved, but the caller gets a newly decoded object.
            auto object = kept->second.coder->deserializeRootObjectOfClass(cls);
            // An object that took a node of the document leaves it to that
            // object alone.
            if (!kept->second.coder->readsRecordAtRootOnly())
                m_parsedAnswers.erase(kept);
            return object;
        }
        m_parsedAnswers.erase(kept);
    }
    auto coder = MPXMLCoder::initWithXMLData(*data);
    if (!coder)
        return nullptr;
    auto object = (*coder)->deserializeRootObjectOfClass(cls);
    // Kept just when decoding succeeded and left the document whole, so that a later reading finds
    // everything still in it.
    if (object && (*coder)->readsRecordAtRootOnly()) {
        // Makes room by dropping the entry that comes first in the container; how recently it was
        // used plays no part.
        if (m_parsedAnswers.size() >= kKeptDocuments)
            m_parsedAnswers.erase(m_parsedAnswers.begin());
        m_parsedAnswers.emplace(answer.URL, ParsedAnswer { *data, std::shared_ptr<MPXMLCoder>(std::move(*coder)) });
    }
    return object;
}

// Only answers of GET describe the resource at that URL; an answer read
// from the cache is there already.
void MPTOVARequestProcessor::storeAnswer(const std::optional<platform::Data>& data, const Answer& answer)
{
    // The conditions are checked before copying, so an answer that will not be stored costs no
    // copy.
    std::optional<platform::Data> copy;
    if (!answer.fromCache && answer.method == "GET" && data && !data->empty() && !answer.URL.empty())
        copy = data;
    storeAnswer(std::move(copy), answer);
}

void MPTOVARequestProcessor::storeAnswer(std::optional<platform::Data>&& data, const Answer& answer)
{
    // Checked here again because callers that can give up their bytes come straight to this
    // overload.
    if (answer.fromCache || answer.method != "GET" || !data || data->empty() || answer.URL.empty())
        return;
    if (auto* cache = cacher())
        cache->cacheResponseData(std::move(*data), answer.URL);
}

// A cached answer that does not decode would fail every later request the
// same way; the next one asks the printer again.
void MPTOVARequestProcessor::forgetCachedAnswer(const Answer& answer)
{
    // An answer fresh from the printer has not been stored at this point, so there is nothing of
    // it to remove.
    if (answer.fromCache && m_cacher)
        m_cacher->removeResponseDataForURL(answer.URL);
}

void MPTOVARequestProcessor::notifyDidFailWithError(const platform::Error& error)
{
    auto self = shared_from_this();
    auto operation = currentOperation();
    // Removed, then told, then continued: the failed operation must be gone before the delegate
    // acts, and without the last step the rest of the queue would stand still.
    removeCurrentOperation();
    tellDelegate({ News::Kind::Failure, operation ? operation->TOVARequest() : nullptr, nullptr, nullptr, error });
    scheduleNextRequest();
}

void MPTOVARequestProcessor::tellDelegate(News news)
{
    // While an answer is being decoded, later news lines up behind the place reserved for it.
    if (m_holdingNews) {
        m_heldNews.push_back(std::move(news));
        return;
    }
    deliverNews(news);
}

void MPTOVARequestProcessor::deliverNews(const News& news)
{
    // The delegate is not kept alive by the processor; news for one that is gone is dropped.
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    switch (news.kind) {
    case News::Kind::None:
        break;
    case News::Kind::Response:
        delegate->TOVARequestProcessorDidReceiveResponse(this, news.response, news.request);
        break;
    case News::Kind::DiscoveryTree:
        delegate->TOVARequestProcessorDidObtainDiscoveryTree(this, news.tree, news.request);
        break;
    case News::Kind::Failure:
        // Each failure is created with an error, and the dereference relies on that; new code that
        // reports one has to supply it too.
        delegate->TOVARequestProcessorDidFailWithError(this, *news.error, news.request);
        break;
    }
}
