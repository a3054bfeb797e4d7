#pragma once
// The requests for one printer address on one Wi-Fi network, one at a
// time. The processor fetches the printer's discovery tree once, turns a
// wanted resource class into a path through the tree and, where needed, a
// manifest, sends the HTTP request, decodes the XML answer and reports the
// result to its delegate (the scheduler). It keeps the printer's answers in
// a cache (MPTOVATreesCacher); only GET requests are answered from it and
// only GET answers are offered to it, once they decoded into what was asked
// for. A cached answer that no longer decodes is dropped from the cache.
// A manifest is decoded once: the decoded form is kept beside the bytes it
// came from and reused only while the answer read (from the cache or the
// printer) holds exactly those bytes.
// Answers larger than kMaximumResponseSize are refused as undecodable, from
// their announced length or, without one, as soon as they grow past it.
//
// An answer that ends its operation frees the processor for the next one:
// the next request goes out first and the answer is decoded while the
// printer works on it. The delegate still hears of the requests in the
// order they were answered.
//
// Lives on the data-model thread, the one that makes it: every call and
// every HTTP event happens there (Debug builds check). No retries, no timers.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/network/MPIPAddress.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/URL.h"
#include "tova/MPTOVAOperation.h"
#include "tova/MPTOVARequestProcessorDelegate.h"

class MPTOVADiscoveryTree;
class MPTOVAManifest;
class MPXMLCoder;
class MPTOVARequest;
class MPTOVAResponse;
class MPTOVATreesCacher;
namespace platform {
class URLRequest;
class URLResponse;
class URLSession;
class URLSessionDataTask;
}

class MPTOVARequestProcessor : public std::enable_shared_from_this<MPTOVARequestProcessor> {
public:
    // Answer bodies larger than this are refused rather than kept in memory.
    static constexpr std::size_t kMaximumResponseSize = 16 * 1024 * 1024;

    // The identifier is computed now (address and current network name).
    explicit MPTOVARequestProcessor(std::shared_ptr<MPIPAddress> host);
    MPTOVARequestProcessor(std::shared_ptr<MPIPAddress> host, std::string identifier);
    ~MPTOVARequestProcessor();
    MPTOVARequestProcessor(const MPTOVARequestProcessor&) = delete;
    MPTOVARequestProcessor& operator=(const MPTOVARequestProcessor&) = delete;

    // The address text (IPv6 without brackets) followed directly by the
    // current Wi-Fi network name when one is known.
    static std::string requestProcessorIdentifierWithHost(const MPIPAddress& host);
    // The port the data model is asked on: 80. Tests point it at a
    // simulator; set it before the first request.
    static void setHTTPPortForTesting(unsigned port);
    static unsigned HTTPPort();

    const std::shared_ptr<MPIPAddress>& host() const { return m_host; }
    const std::string& identifier() const { return m_identifier; }
    void setDelegate(std::weak_ptr<MPTOVARequestProcessorDelegate> delegate) { m_delegate = std::move(delegate); }

    void scheduleRequest(const std::shared_ptr<MPTOVARequest>& request);
    void cancelRequest(const std::shared_ptr<MPTOVARequest>& request);
    void cancel();
    void clearCaches();
    void validatePersistentCaches();
    // 0 while work is queued, else seconds since the queue ran empty.
    double idleTime() const;
    // Seconds since 1970 when the queue last ran empty.
    double inactivityStartTimestamp() const { return m_inactivityStartTimestamp; }
    void setInactivityStartTimestampForTesting(double seconds) { m_inactivityStartTimestamp = seconds; }
    std::shared_ptr<MPTOVAOperation> currentOperation() const;
    const std::shared_ptr<MPTOVADiscoveryTree>& discoveryTree() const { return m_discoveryTree; }

    // HTTP events of the exchange `exchange` (its task's number), forwarded
    // by the session's delegate; those of an ended one are ignored.
    void didReceiveResponse(std::uint64_t exchange, const std::shared_ptr<platform::URLResponse>& response);
    // The chunk is taken over.
    void didReceiveData(std::uint64_t exchange, platform::Data&& data);
    void didCompleteWithError(std::uint64_t exchange, const std::optional<platform::Error>& error);
    std::shared_ptr<platform::URLRequest> redirectedRequest(const std::shared_ptr<platform::URLRequest>& originalRequest,
        const std::shared_ptr<platform::URLRequest>& newRequest) const;

private:
    // What the delegate is to hear of one request.
    struct News {
        enum class Kind { None, Response, DiscoveryTree, Failure };
        Kind kind { Kind::None };
        std::shared_ptr<MPTOVARequest> request;
        std::shared_ptr<MPTOVAResponse> response;
        std::shared_ptr<MPTOVADiscoveryTree> tree;
        std::optional<platform::Error> error;
    };
    // What the answer being received or handled was asked with.
    struct Answer {
        std::string method;
        std::string URL;
        bool fromCache { false };
    };

    // An answer that ended its operation, decoded once the next request has
    // gone out; its news goes to `place` in m_heldNews. Lives on the stack
    // of the call handling the answer.
    struct DeferredAnswer {
        std::shared_ptr<MPTOVAOperation> operation;
        std::optional<platform::Data> data;
        Answer answer;
        std::optional<std::string> objectLocation;
        std::size_t place { 0 };
        bool settled { false };
    };

    void scheduleNextRequest();
    void sendFinalRequestForCurrentOperation();
    void sendGET(const std::string& path);
    void sendRequest(std::shared_ptr<platform::URLRequest> request, bool bypassingCache);
    std::string URLForPath(const std::string& path) const;
    // URLForPath parsed; the last few are kept, as a printer is mostly asked
    // for the same few resources in turn (a capability, then its job).
    std::optional<platform::URL> parsedURLForPath(const std::string& path);
    void handleDidFinishLoadingWithResponseData(std::optional<platform::Data> data);
    // Decodes and keeps the answer that ends `operation` (taken off the
    // queue already); the news for the delegate is returned.
    [[nodiscard]] News finishOperationWithAnswer(const std::shared_ptr<MPTOVAOperation>& operation, std::optional<platform::Data> data,
        const Answer& answer, const std::optional<std::string>& objectLocation);
    void settleDeferredAnswer(DeferredAnswer& deferred);
    void failForUndecodableTree();
    void refuseOversizedAnswer();
    // The manifest the answer holds: the one kept for its URL when the bytes
    // are the same, else decoded (and kept when it decoded). Null when it
    // does not decode.
    std::shared_ptr<MPTOVAManifest> manifestForAnswer(const std::optional<platform::Data>& data, const Answer& answer);
    // The manifest kept for the GET being sent (m_answer) when the cache's
    // memory holds exactly the bytes it was decoded from; else null.
    [[nodiscard]] std::shared_ptr<MPTOVAManifest> keptManifestForCachedAnswer(const MPTOVATreesCacher& cache) const;
    // The current operation's path, from the manifest of its resource.
    void resolvePathThroughManifest(const MPTOVAManifest& manifest);
    // The object of the class the answer holds, made from the document
    // kept for its URL when the bytes are the same, else from the bytes
    // parsed now (kept when that parse can serve again). Null when it
    // does not decode.
    std::shared_ptr<platform::Object> objectForAnswer(const std::optional<platform::Data>& data, const Answer& answer,
        const platform::ClassObject& cls);
    void storeAnswer(const std::optional<platform::Data>& data, const Answer& answer);
    // The same for a body not needed afterwards: the cache takes it over.
    void storeAnswer(std::optional<platform::Data>&& data, const Answer& answer);
    void forgetCachedAnswer(const Answer& answer);
    void resolvedPathFound(const std::string& path);
    void notifyDidFailWithError(const platform::Error& error);
    // Tells the delegate now, or, while an answer's news is held back
    // (m_holdingNews), after it in the order asked.
    void tellDelegate(News news);
    void deliverNews(const News& news);
    void removeCurrentOperation();
    void endExchange();
    MPTOVATreesCacher* cacher();

    std::shared_ptr<MPIPAddress> m_host;
    std::string m_identifier;
    std::weak_ptr<MPTOVARequestProcessorDelegate> m_delegate;
    // The platform's session itself, made on first use: the processor keeps
    // to one exchange at a time and needs no queue of the application's
    // HTTP client in between.
    std::shared_ptr<platform::URLSession> m_session;
    std::shared_ptr<platform::URLSessionDataTask> m_task; // the HTTP exchange in flight
    std::uint64_t m_exchangeNumber { 0 };
    std::shared_ptr<MPTOVADiscoveryTree> m_discoveryTree;
    // Newest at the front; the back is the current operation.
    std::deque<std::shared_ptr<MPTOVAOperation>> m_unhandledOperations;
    std::optional<std::string> m_objectLocation;
    std::shared_ptr<MPTOVATreesCacher> m_cacher;
    // Manifests decoded from GET answers, by URL, with the bytes they came
    // from; only path resolution reads them, on this thread.
    struct DecodedManifest {
        platform::Data data;
        std::shared_ptr<MPTOVAManifest> manifest;
    };
    std::unordered_map<std::string, DecodedManifest> m_decodedManifests;
    // Documents parsed from GET answers of resources, by URL, with the
    // bytes they came from: a printer asked again mostly answers the same
    // bytes (a status polled), and each request's object is then made from
    // the parsed document without parsing it anew. Only documents whose
    // objects took nothing from them but copies are kept (see
    // MPXMLCoder::readsRecordAtRootOnly), up to kKeptDocuments of up to
    // kKeptDocumentBytes each.
    static constexpr std::size_t kKeptDocuments = 16;
    static constexpr std::size_t kKeptDocumentBytes = 64 * 1024;
    struct ParsedAnswer {
        platform::Data data;
        std::shared_ptr<MPXMLCoder> coder;
    };
    std::unordered_map<std::string, ParsedAnswer> m_parsedAnswers;
    platform::Data m_responseBuffer;
    double m_inactivityStartTimestamp { 0 };
    // Most recently used first, by path and port, for the host text
    // m_recentURLsHost: the URL text is made and parsed only for a path not
    // among them.
    struct RecentURL {
        std::string path;
        unsigned port;
        std::optional<platform::URL> parsed;
    };
    std::vector<RecentURL> m_recentURLs;
    std::string m_recentURLsHost;
    // The answer being received or handled.
    Answer m_answer;
    // While m_holdingNews, news for the delegate waits in m_heldNews: an
    // answer decoded after the next request went out keeps its place
    // before that request's news. An entry of kind None is a place kept for
    // news to come.
    bool m_holdingNews { false };
    std::vector<News> m_heldNews;
    // Answers not decoded yet, innermost last.
    std::vector<DeferredAnswer*> m_deferredAnswers;
    platform::ThreadAffinity m_threadAffinity;
};
