#include "platform/net/URLSession.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <glib.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <future>
#include <list>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/Timer.h"
#include "platform/net/Stream.h"
#include "platform/net/private/CookieShare.h"
#include "platform/net/private/PeerCertificates.h"
#include "platform/net/private/TrustStore.h"

namespace platform {

namespace url_session_trust {

std::mutex& mutex()
{
    static std::mutex* lock = new std::mutex(); // lives for the whole process
    return *lock;
}

std::string& stored()
{
    static std::string* pem = new std::string(); // lives for the whole process
    return *pem;
}

// Whether any are set: most processes never set them, and every request
// asks.
std::atomic<bool>& anyStored()
{
    static std::atomic<bool> any { false };
    return any;
}

std::string additionalCertificates()
{
    if (!anyStored().load(std::memory_order_acquire))
        return {};
    std::lock_guard lock(mutex());
    return stored();
}

} // namespace url_session_trust

PLATFORM_DEFINE_ABSTRACT_CLASS(URLSessionTask);
PLATFORM_DEFINE_CLASS(URLSessionDataTask);
PLATFORM_DEFINE_CLASS(URLSessionUploadTask);
PLATFORM_DEFINE_CLASS(URLSessionDownloadTask);

std::shared_ptr<URLCredential> URLCredential::withUser(std::string user, std::string password, URLCredentialPersistence persistence)
{
    auto credential = std::make_shared<URLCredential>();
    credential->m_user = std::move(user);
    credential->m_password = std::move(password);
    credential->m_persistence = persistence;
    return credential;
}

std::shared_ptr<URLCredential> URLCredential::forTrust(std::shared_ptr<ServerTrust> trust)
{
    auto credential = std::make_shared<URLCredential>();
    credential->m_trust = std::move(trust);
    return credential;
}

namespace {

enum TaskKind { kDataTask = 0, kDownloadTask = 1, kUploadTask = 2 };

constexpr int kMaximumRedirections = 16;
constexpr std::size_t kHeldBodyLimit = 1 << 20;
// The receive buffer of a download into a file.
constexpr long kDownloadBufferSize = 128 * 1024;

std::atomic<std::uint64_t> g_nextTaskIdentifier { 1 };

struct URLParts {
    std::string scheme;
    std::string host;
    int port { 0 };
};

std::optional<URLParts> partsOf(const std::optional<URL>& url)
{
    if (!url)
        return std::nullopt;
    URLParts parts;
    parts.scheme = url->scheme();
    parts.host = url->host().value_or("");
    parts.port = url->port().value_or(parts.scheme == "https" ? 443 : 80);
    return parts;
}

long urlErrorCodeForCurl(CURLcode code)
{
    switch (code) {
    // The scheme was checked before the transfer: here it means a reply
    // that is no HTTP (curl calls it HTTP/0.9).
    case CURLE_UNSUPPORTED_PROTOCOL: return kURLErrorBadServerResponse;
    case CURLE_URL_MALFORMAT: return kURLErrorBadURL;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST: return kURLErrorCannotFindHost;
    case CURLE_COULDNT_CONNECT: return kURLErrorCannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT: return kURLErrorTimedOut;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: return kURLErrorNetworkConnectionLost;
    case CURLE_WEIRD_SERVER_REPLY: return kURLErrorBadServerResponse;
    case CURLE_SSL_CONNECT_ERROR: return kURLErrorSecureConnectionFailed;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return kURLErrorServerCertificateUntrusted;
    case CURLE_BAD_CONTENT_ENCODING: return kURLErrorCannotDecodeContentData;
    case CURLE_WRITE_ERROR: return kURLErrorCannotWriteToFile;
    case CURLE_TOO_MANY_REDIRECTS: return kURLErrorHTTPTooManyRedirects;
    case CURLE_ABORTED_BY_CALLBACK: return kURLErrorCancelled;
    default: return kURLErrorUnknown;
    }
}

std::string lowercased(std::string text);

// "scheme://host:port" of a URL, the host in lower case; empty without one.
std::string serverOf(const std::optional<URL>& url)
{
    auto parts = partsOf(url);
    if (!parts)
        return {};
    return parts->scheme + "://" + lowercased(parts->host) + ":" + std::to_string(parts->port);
}

std::string lowercased(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string_view trimmedView(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    return text;
}

std::string trimmed(std::string_view text)
{
    return std::string(trimmedView(text));
}

// Whether libcurl decodes a body sent in `coding`, one entry of a
// Content-Encoding list.
bool curlDecodes(std::string_view coding)
{
    static const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    const std::string name = lowercased(trimmed(coding));
    if (name.empty() || name == "identity")
        return true;
    if (name == "gzip" || name == "x-gzip" || name == "deflate")
        return info->features & CURL_VERSION_LIBZ;
    if (name == "br")
        return info->features & CURL_VERSION_BROTLI;
    if (name == "zstd")
        return info->features & CURL_VERSION_ZSTD;
    return false;
}

bool curlDecodesAll(std::string_view codings)
{
    while (!codings.empty()) {
        auto comma = codings.find(',');
        if (!curlDecodes(codings.substr(0, comma)))
            return false;
        codings = comma == std::string_view::npos ? std::string_view() : codings.substr(comma + 1);
    }
    return true;
}

struct AuthOffer {
    std::string method; // kURLAuthenticationMethod..., empty when none we speak
    std::string realm;
};

// Picks Digest over Basic from the WWW-Authenticate fields of a 401.
AuthOffer authOfferFrom(const std::vector<std::pair<std::string, std::string>>& headers)
{
    AuthOffer offer;
    for (const auto& [name, value] : headers) {
        if (lowercased(name) != "www-authenticate")
            continue;
        std::string lower = lowercased(value);
        std::string method;
        if (lower.rfind("digest", 0) == 0)
            method = kURLAuthenticationMethodHTTPDigest;
        else if (lower.rfind("basic", 0) == 0)
            method = kURLAuthenticationMethodHTTPBasic;
        else
            continue;
        if (!offer.method.empty() && offer.method == kURLAuthenticationMethodHTTPDigest)
            continue;
        offer.method = method;
        offer.realm.clear();
        auto realm = lower.find("realm=");
        if (realm != std::string::npos) {
            std::string rest = value.substr(realm + 6);
            if (!rest.empty() && rest.front() == '"') {
                auto end = rest.find('"', 1);
                offer.realm = rest.substr(1, end == std::string::npos ? std::string::npos : end - 1);
            } else {
                offer.realm = trimmed(rest.substr(0, rest.find(',')));
            }
        }
    }
    return offer;
}

std::string temporaryDownloadPath(int& fd)
{
    std::string pattern = std::string(g_get_tmp_dir()) + "/URLDownload-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    fd = mkostemp(buffer.data(), O_CLOEXEC);
    return fd < 0 ? std::string() : std::string(buffer.data());
}

} // namespace

// ---- the task's shared state ---------------------------------------------

struct URLSessionTask::Core {
    std::mutex mutex;
    std::shared_ptr<URLSession> session; // kept until the completion is delivered
    // Both set when the task is made and never changed.
    std::shared_ptr<RunLoop> loop; // runs the transfer; receives the events unless a queue does
    std::shared_ptr<OperationQueue> queue;
    // Events waiting for the queue, in order; a list, which allocates
    // nothing for the many tasks that deliver on a run loop instead.
    std::list<std::function<void()>> queued;
    bool queueDraining { false };
    int kind { kDataTask };
    URLSessionTaskState state { URLSessionTaskState::Suspended };
    bool started { false };
    bool finished { false }; // completion queued
    std::shared_ptr<URLRequest> currentRequest;
    std::shared_ptr<URLResponse> response;
    std::optional<Error> error;

    std::optional<Data> uploadData;
    std::string uploadPath;
    bool streamedUpload { false };

    URLSession::DataCompletion dataCompletion;
    URLSession::DownloadCompletion downloadCompletion;
    Data collected;

    std::shared_ptr<URLProtocol> protocol;
    std::atomic<bool> progressPending { false };
    bool reportsBodySent { true }; // the delegate's observesBodySent, when the task was made
};

struct URLTaskAccess {
    static std::shared_ptr<URLSessionTask::Core> core(URLSessionTask& task) { return task.m_core; }
    static URLSessionTask::Core& coreOf(URLSessionTask& task) { return *task.m_core; }
    static URLSessionTask& task(URLSessionTask& t) { return t; }
    static void addReceived(URLSessionTask& task, std::int64_t n) { task.m_bytesReceived += n; }
    static void setSent(URLSessionTask& task, std::int64_t sent, std::int64_t expected)
    {
        task.m_bytesSent = sent;
        task.m_bytesExpectedToSend = expected;
    }
    static void setExpectedToReceive(URLSessionTask& task, std::int64_t n) { task.m_bytesExpectedToReceive = n; }
    static void ended(URLSession& session, std::uint64_t id) { session.taskEnded(id); }
    // A task counts for finishTasksAndInvalidate once it is resumed.
    static void started(URLSession& session, std::uint64_t id)
    {
        std::lock_guard lock(session.m_mutex);
        session.m_liveTasks.insert(id);
    }
};

namespace {

using TaskRef = std::shared_ptr<URLSessionTask>;

// Events the transfer thread produces during one pass are handed to each
// run loop as one block: a small request's response, data and completion
// then cost the receiving thread one wake-up, not three.
struct Outbox {
    std::vector<std::pair<std::shared_ptr<RunLoop>, std::vector<std::function<void()>>>> batches;
};
thread_local Outbox* t_outbox = nullptr;

void runOnLoop(const std::shared_ptr<RunLoop>& loop, std::function<void()> block)
{
    if (!t_outbox) {
        loop->perform(std::move(block));
        return;
    }
    for (auto& [target, blocks] : t_outbox->batches) {
        if (target == loop) {
            blocks.push_back(std::move(block));
            return;
        }
    }
    t_outbox->batches.push_back({ loop, {} });
    auto& blocks = t_outbox->batches.back().second;
    blocks.reserve(4); // a small request's response, data and completion: one allocation
    blocks.push_back(std::move(block));
}

void flushOutbox(Outbox& outbox, bool deliverHere)
{
    auto batches = std::move(outbox.batches);
    outbox.batches.clear();
    for (auto& [loop, blocks] : batches) {
        if (deliverHere && loop->isCurrent()) {
            // Already on the receiving thread, outside libcurl: no need to
            // go round the run loop.
            for (const auto& block : blocks)
                block();
            continue;
        }
        loop->perform([blocks = std::move(blocks)] {
            for (const auto& block : blocks)
                block();
        });
    }
}

// Queues `call` on the task's delivery run loop with its session and delegate.
// `call` (a callable taking URLSession&, URLSessionDelegate*, URLSessionTask&)
// is wrapped once, with the task, into the block queued.
template <class Call>
void deliver(const TaskRef& task, Call call)
{
    URLSessionTask::Core& core = URLTaskAccess::coreOf(*task);
    // Set when the task was made, before anyone else could reach it, and
    // never changed: read without the lock, and without copies.
    const std::shared_ptr<RunLoop>& loop = core.loop;
    const std::shared_ptr<OperationQueue>& queue = core.queue;
    // The task keeps its core alive.
    std::function<void()> event = [task, call = std::move(call)]() mutable {
        URLSessionTask::Core& core = URLTaskAccess::coreOf(*task);
        std::shared_ptr<URLSession> session;
        {
            std::lock_guard lock(core.mutex);
            session = core.session;
        }
        if (!session)
            return;
        auto delegate = session->delegate();
        call(*session, delegate.get(), *task);
    };
    if (!queue) {
        runOnLoop(loop, std::move(event));
        return;
    }
    // One operation at a time drains the task's events, so they keep their
    // order whatever the queue's width.
    bool startDrain = false;
    {
        std::lock_guard lock(core.mutex);
        core.queued.push_back(std::move(event));
        if (!core.queueDraining)
            startDrain = core.queueDraining = true;
    }
    if (!startDrain)
        return;
    queue->addOperation([core = URLTaskAccess::core(*task)] {
        for (;;) {
            std::function<void()> next;
            {
                std::lock_guard lock(core->mutex);
                if (core->queued.empty()) {
                    core->queueDraining = false;
                    return;
                }
                next = std::move(core->queued.front());
                core->queued.pop_front();
            }
            next();
        }
    });
}

// Queues the completion: last event of every task.
void deliverCompletion(const TaskRef& task, std::optional<Error> error, std::string downloadedFile = {})
{
    auto core = URLTaskAccess::core(*task);
    {
        std::lock_guard lock(core->mutex);
        if (core->finished) {
            if (!downloadedFile.empty())
                ::unlink(downloadedFile.c_str());
            return;
        }
        core->finished = true;
        core->error = error;
    }
    deliver(task, [core, error, downloadedFile](URLSession& session, URLSessionDelegate* delegate, URLSessionTask& task) {
        std::shared_ptr<URLResponse> response;
        {
            std::lock_guard lock(core->mutex);
            core->state = URLSessionTaskState::Completed;
            response = core->response;
        }
        if (core->kind == kDownloadTask) {
            if (core->downloadCompletion) {
                std::optional<URL> location;
                if (!error && !downloadedFile.empty())
                    location = URL::fileURLWithPath(downloadedFile);
                core->downloadCompletion(location, response, error);
            } else {
                if (!error && !downloadedFile.empty() && delegate)
                    delegate->didFinishDownloadingToURL(session, static_cast<URLSessionDownloadTask&>(task), URL::fileURLWithPath(downloadedFile));
                if (delegate)
                    delegate->didCompleteWithError(session, task, error);
            }
        } else if (core->dataCompletion) {
            Data body;
            body.swap(core->collected);
            core->dataCompletion(body, response, error);
        } else if (delegate) {
            delegate->didCompleteWithError(session, task, error);
        }
        if (!downloadedFile.empty())
            ::unlink(downloadedFile.c_str());
        core->dataCompletion = nullptr;
        core->downloadCompletion = nullptr;
        URLTaskAccess::ended(session, task.taskIdentifier());
        std::lock_guard lock(core->mutex);
        core->session.reset();
        core->protocol.reset();
    });
}

void deliverResponse(const TaskRef& task, std::shared_ptr<URLResponse> response, std::function<void(URLSessionResponseDisposition)> onDisposition)
{
    auto core = URLTaskAccess::core(*task);
    {
        std::lock_guard lock(core->mutex);
        core->response = response;
    }
    URLTaskAccess::setExpectedToReceive(*task, response ? response->expectedContentLength() : -1);
    if (core->kind == kDownloadTask || core->dataCompletion)
        return;
    // The delegate may answer from any thread, but only its first answer
    // counts. The answer's handler and its flag share one allocation, so
    // the handler given to the delegate holds a single pointer.
    struct Answer {
        std::atomic<bool> given { false };
        std::function<void(URLSessionResponseDisposition)> onDisposition;
    };
    auto answer = std::make_shared<Answer>();
    answer->onDisposition = std::move(onDisposition);
    deliver(task, [response = std::move(response), answer = std::move(answer)](URLSession& session,
                      URLSessionDelegate* delegate, URLSessionTask& task) {
        if (!delegate)
            return;
        delegate->didReceiveResponse(session, static_cast<URLSessionDataTask&>(task), response,
            [answer](URLSessionResponseDisposition disposition) {
                if (answer->given.exchange(true))
                    return;
                if (answer->onDisposition)
                    answer->onDisposition(disposition);
            });
    });
}

void deliverData(const TaskRef& task, Data chunk)
{
    auto core = URLTaskAccess::core(*task);
    URLTaskAccess::addReceived(*task, static_cast<std::int64_t>(chunk.size()));
    if (core->dataCompletion) {
        std::lock_guard lock(core->mutex);
        core->collected.insert(core->collected.end(), chunk.begin(), chunk.end());
        return;
    }
    // The event runs once: the delegate may keep the chunk.
    deliver(task, [chunk = std::move(chunk)](URLSession& session, URLSessionDelegate* delegate, URLSessionTask& task) mutable {
        if (delegate)
            delegate->didReceiveOwnedData(session, static_cast<URLSessionDataTask&>(task), std::move(chunk));
    });
}

// ---- the protocol thread -------------------------------------------------

// The thread whose run loop runs the transfers of sessions that deliver to
// an operation queue.
// The worker run loops and the shared session are never destroyed: threads
// of their own (and other background threads, e.g. the data-model thread)
// may still use them while the process exits and statics are torn down.
std::shared_ptr<RunLoop> loadingRunLoop()
{
    static const auto* loop = new std::shared_ptr<RunLoop>([] {
        std::promise<std::shared_ptr<RunLoop>> ready;
        auto future = ready.get_future();
        std::thread([&ready] {
            auto current = RunLoop::current();
            ready.set_value(current);
            for (;;)
                current->run();
        }).detach();
        return future.get();
    }());
    return *loop;
}

std::shared_ptr<RunLoop> protocolRunLoop()
{
    static const auto* loop = new std::shared_ptr<RunLoop>([] {
        std::promise<std::shared_ptr<RunLoop>> ready;
        auto future = ready.get_future();
        std::thread([&ready] {
            auto current = RunLoop::current();
            ready.set_value(current);
            for (;;)
                current->run();
        }).detach();
        return future.get();
    }());
    return *loop;
}

class ProtocolClient final : public URLProtocolClient {
public:
    explicit ProtocolClient(TaskRef task) : m_task(std::move(task)) { }

    void didReceiveResponse(URLProtocol&, std::shared_ptr<URLResponse> response, URLCacheStoragePolicy) override
    {
        std::lock_guard lock(m_mutex);
        if (m_done)
            return;
        std::weak_ptr<URLSessionTask> weakTask = m_task;
        deliverResponse(m_task, std::move(response), [weakTask](URLSessionResponseDisposition disposition) {
            if (disposition == URLSessionResponseDisposition::Cancel)
                if (auto task = weakTask.lock())
                    task->cancel();
        });
    }

    void didLoadData(URLProtocol&, const Data& data) override
    {
        std::lock_guard lock(m_mutex);
        if (m_done || data.empty())
            return;
        auto core = URLTaskAccess::core(*m_task);
        if (core->kind != kDownloadTask) {
            deliverData(m_task, data);
            return;
        }
        if (!openFile())
            return;
        std::size_t offset = 0;
        while (offset < data.size()) {
            ssize_t n = ::write(m_fd, data.data() + offset, data.size() - offset);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                m_writeFailed = true;
                return;
            }
            offset += static_cast<std::size_t>(n);
        }
        URLTaskAccess::addReceived(*m_task, static_cast<std::int64_t>(data.size()));
    }

    void didFinishLoading(URLProtocol&) override
    {
        std::lock_guard lock(m_mutex);
        if (m_done)
            return;
        m_done = true;
        auto core = URLTaskAccess::core(*m_task);
        if (core->kind == kDownloadTask) {
            if (!openFile() || m_writeFailed) {
                deliverCompletion(m_task, urlError(kURLErrorCannotWriteToFile, "the downloaded data could not be written"), m_path);
                return;
            }
            ::close(m_fd);
            m_fd = -1;
            deliverCompletion(m_task, std::nullopt, m_path);
            return;
        }
        deliverCompletion(m_task, std::nullopt);
    }

    void didFailWithError(URLProtocol&, const Error& error) override
    {
        std::lock_guard lock(m_mutex);
        if (m_done)
            return;
        m_done = true;
        closeAndRemove();
        deliverCompletion(m_task, error);
    }

    void abandon()
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
        closeAndRemove();
    }

    ~ProtocolClient() override { closeAndRemove(); }

private:
    bool openFile()
    {
        if (m_fd >= 0)
            return true;
        if (!m_path.empty())
            return false;
        m_path = temporaryDownloadPath(m_fd);
        if (m_fd < 0)
            m_writeFailed = true;
        return m_fd >= 0;
    }
    void closeAndRemove()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
            if (!m_path.empty())
                ::unlink(m_path.c_str());
        }
    }

    std::mutex m_mutex;
    TaskRef m_task;
    bool m_done { false };
    int m_fd { -1 };
    std::string m_path;
    bool m_writeFailed { false };
};

// ---- the transfer engine -------------------------------------------------

class Engine;

// How the handle of a plain request (a GET, or a body held in memory; no
// credential, no exception for a certificate) was set up: its method, its
// time-outs, cookie handling, header lines and the certificates trusted
// besides the system's. A kept handle set up the same way needs only the
// transfer's URL, pointers and body (see Engine::configure).
struct PlainSetup {
    bool plain { false }; // false: the handle goes back reset
    bool hasBody { false };
    bool download { false };
    bool cookies { false };
    long connectMs { 0 };
    long lowSpeedSeconds { 0 };
    long resourceMs { 0 };
    std::string method; // of a request with a body (else a GET)
    std::string certificates;
    // The header lines sent, each "name<separator>value\n". Written only
    // when a handle is set up afresh: matched against a kept handle's in
    // place.
    std::string lines;

    bool sameSettings(const PlainSetup& other) const
    {
        return plain == other.plain && hasBody == other.hasBody && download == other.download && cookies == other.cookies
            && connectMs == other.connectMs && lowSpeedSeconds == other.lowSpeedSeconds && resourceMs == other.resourceMs
            && method == other.method && certificates == other.certificates;
    }
};

struct Transfer {
    Engine* engine { nullptr };
    TaskRef task;
    std::shared_ptr<URLSessionTask::Core> core;
    // The session's configuration, read where it lies: it never changes
    // once the session is made, and the task holds its session until its
    // completion, which is queued only when the transfer ends.
    const URLSessionConfiguration* sessionConfiguration { nullptr };
    const URLSessionConfiguration& configuration() const { return *sessionConfiguration; }
    CURL* easy { nullptr };
    curl_slist* headerList { nullptr };
    // For a plain request, every option its handle was set up with but the
    // transfer's own pointers, URL and body (see Engine::configure).
    PlainSetup plainSetup;
    char errorBuffer[CURL_ERROR_SIZE] {};
    std::shared_ptr<URLRequest> request;
    int redirections { 0 };
    bool active { false }; // in the multi handle

    // The response being read.
    int status { 0 };
    std::string httpVersion;
    std::vector<std::pair<std::string, std::string>> headers;
    enum class Body { Pass, Swallow, Hold } bodyMode { Body::Pass };
    bool responseDelivered { false };
    bool decodesBody { true }; // false for a Content-Encoding libcurl does not know
    Data held;

    // Authentication.
    std::shared_ptr<URLCredential> credential;
    std::string authMethod;
    long failures { 0 };
    // A trust the delegate accepted: the server (scheme, host, port) it
    // was asked for and its leaf certificate (SHA-256 hex). Connections of
    // the task to that server accept exactly that certificate, as a pinned
    // request does, and fail on any other; `trustApplies`: this try goes
    // to that server.
    bool trustAccepted { false };
    std::string acceptedServer;
    std::string acceptedLeaf;
    bool trustApplies { false };
    // The certificates the server presented, while the handshake verifies
    // them.
    std::vector<std::string> peerChain;
    // The request's pinned certificate (SHA-256 hex) the connection must
    // show, for this try; empty: none. `pinRefused`: the server showed
    // another, so the task goes on verified as if it had no pin.
    // `pinMismatch`: a connection (kept or resumed) failed the pin before
    // the request went out. `pinnedTrust`: the trust of the connection
    // that showed the pinned certificate.
    std::string pin;
    bool pinRefused { false };
    bool pinMismatch { false };
    std::shared_ptr<const ServerTrust> pinnedTrust;

    // The request body: an upload task's data is read where the task keeps
    // it (`core` holds it for the transfer's life and never changes it),
    // a request's body from the copy in `ownBody`.
    Data ownBody;
    const Data* body { &ownBody };
    std::size_t bodyOffset { 0 };
    int bodyFd { -1 };
    std::shared_ptr<InputStream> bodyStream;
    bool streamConsumed { false }; // some of the stream went out
    std::int64_t bodyLength { -1 };
    bool hasBody { false };
    std::int64_t lastSent { 0 };
    std::int64_t unreportedSent { 0 };

    // The download file.
    int fileFd { -1 };
    std::string filePath;
    std::int64_t written { 0 };
    std::int64_t unreportedWritten { 0 };

    ~Transfer()
    {
        if (headerList)
            curl_slist_free_all(headerList);
        if (easy)
            curl_easy_cleanup(easy);
        if (bodyFd >= 0)
            ::close(bodyFd);
        if (fileFd >= 0)
            ::close(fileFd);
    }
};

// Transfers run on the run loop that receives their events: one libcurl
// multi handle per run loop, its sockets and timer served by that loop in
// the common modes. Events then need no hop between threads; connections
// are kept alive and reused by the tasks of every session on that loop.
class Engine {
public:
    // The engine of a run loop, made on first use; engines live as long
    // as the process.
    static Engine& forLoop(const std::shared_ptr<RunLoop>& loop)
    {
        static std::mutex mutex;
        static auto* engines = new std::map<RunLoop*, Engine*>();
        std::lock_guard lock(mutex);
        Engine*& engine = (*engines)[loop.get()];
        if (!engine)
            engine = new Engine(loop);
        return *engine;
    }

    // Runs the command on the engine's run loop: at once when called there
    // outside the engine's own processing, else queued.
    void post(std::function<void(Engine&)> command)
    {
        // Called from the caller's own code (resume, cancel, a delegate's
        // answer): the work starts at once, but its events wait for the run
        // loop, so no delegate is called back from inside the call.
        if (m_loop->isCurrent() && !m_processing) {
            drive(CURL_SOCKET_TIMEOUT, 0, false, &command, false);
            return;
        }
        m_loop->perform([this, command = std::move(command)] {
            drive(CURL_SOCKET_TIMEOUT, 0, false, &command);
        }, kRunLoopCommonModes);
    }

    void start(TaskRef task, const URLSessionConfiguration& configuration);
    void cancel(std::uint64_t identifier);

private:
    explicit Engine(std::shared_ptr<RunLoop> loop)
        : m_loop(std::move(loop))
    {
        URLSession::initializeLibraries();
        m_multi = curl_multi_init();
        curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
        curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, 64L);
        curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &Engine::onSocket);
        curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &Engine::onTimer);
        curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
        m_timer = Timer::create(1e9, true, [this](Timer&) { drive(CURL_SOCKET_TIMEOUT, 0, true); });
        m_timer->setFireDate(Date::distantFuture());
        m_loop->addTimer(m_timer, kRunLoopCommonModes);
    }

    // During a pass libcurl's wishes are noted and applied when it ends:
    // a socket often goes from writing to reading within one pass, and every
    // change of a run-loop source wakes the loop once more.
    static int onSocket(CURL*, curl_socket_t fd, int what, void* context, void*)
    {
        auto* self = static_cast<Engine*>(context);
        if (self->m_processing)
            self->noteSocketWish(fd, what);
        else
            self->applySocket(fd, what);
        return 0;
    }

    // The last wish of each socket counts. A pass touches a socket or
    // two: a short list, kept with its room, allocates nothing.
    void noteSocketWish(curl_socket_t fd, int what)
    {
        for (auto& wish : m_socketWishes) {
            if (wish.first == fd) {
                wish.second = what;
                return;
            }
        }
        m_socketWishes.emplace_back(fd, what);
    }

    void applySocketWishes()
    {
        m_applyingWishes.swap(m_socketWishes);
        for (const auto& [fd, what] : m_applyingWishes)
            applySocket(fd, what);
        m_applyingWishes.clear();
    }

    // A socket libcurl stops watching (a kept-alive connection between two
    // requests) keeps its run-loop source, waiting for nothing, for when
    // the next request takes the connection again; the source only goes
    // when libcurl closes the descriptor or it reports an error while idle.
    void applySocket(curl_socket_t fd, int what)
    {
        auto it = m_sockets.find(fd);
        if (what == CURL_POLL_REMOVE) {
            if (it != m_sockets.end()) {
                it->second.source->setEvents(0);
                it->second.parked = true;
            }
            return;
        }
        unsigned events = (what & CURL_POLL_IN ? kIORead : 0u) | (what & CURL_POLL_OUT ? kIOWrite : 0u);
        if (it != m_sockets.end()) {
            it->second.parked = false;
            it->second.source->setEvents(events);
            return;
        }
        m_sockets[fd].source = m_loop->addFileDescriptor(fd, events, [this, fd](unsigned ready) {
            onSocketReady(fd, ready);
        }, kRunLoopCommonModes);
    }

    // libcurl closes its descriptors through here. The source goes first:
    // the number is free for the next socket, and readiness the loop saw
    // for the old connection (a refusal, a hang-up, a closed descriptor)
    // must never reach libcurl as news about the new one.
    static int onCloseSocket(void* context, curl_socket_t fd)
    {
        static_cast<Engine*>(context)->forgetSocket(fd);
        return ::close(fd);
    }

    void forgetSocket(curl_socket_t fd)
    {
        std::erase_if(m_socketWishes, [fd](const auto& wish) { return wish.first == fd; });
        auto it = m_sockets.find(fd);
        if (it == m_sockets.end())
            return;
        it->second.source->invalidate();
        m_sockets.erase(it);
    }

    void onSocketReady(curl_socket_t fd, unsigned ready)
    {
        auto it = m_sockets.find(fd);
        if (it != m_sockets.end() && it->second.parked) {
            // An idle connection the peer reset, or a descriptor libcurl
            // closed other than through onCloseSocket: stop watching;
            // libcurl asks again if it takes the number anew.
            it->second.source->invalidate();
            m_sockets.erase(it);
            return;
        }
        int mask = (ready & kIORead ? CURL_CSELECT_IN : 0) | (ready & kIOWrite ? CURL_CSELECT_OUT : 0)
            | (ready & kIOError ? CURL_CSELECT_ERR : 0);
        drive(fd, mask, false);
    }

    // libcurl's wish is noted here and applied when drive() ends, so that
    // the many updates of one pass cost at most one change of the timer.
    static int onTimer(CURLM*, long milliseconds, void* context)
    {
        auto* self = static_cast<Engine*>(context);
        self->m_timeoutMs = milliseconds;
        self->m_deadline = milliseconds < 0 ? Date::distantFuture() : Date::now().addingTimeInterval(milliseconds / 1000.0);
        return 0;
    }

    // The timer is only ever brought forward: one that fires later than
    // libcurl needs just lets it look at its timeouts early and find none
    // due (it then asks again), while moving the timer at every request
    // would wake the run loop each time.
    void applyTimer()
    {
        if (m_deadline.timeIntervalSince(m_appliedFire) > -0.001)
            return;
        // A deadline libcurl did not renew after acting on it is one it
        // still finds a little ahead: look again shortly, without spinning.
        Date soon = Date::now().addingTimeInterval(0.001);
        Date fire = m_deadline.timeIntervalSince(soon) < 0 ? soon : m_deadline;
        m_appliedFire = fire;
        m_timer->setFireDate(fire);
    }

    // Lets libcurl act on a socket or its timer, then handles the
    // transfers that ended and hands the events out.
    // A command, when given, runs first inside the same pass, so that every
    // event reaches the delegate through the same outbox, in order.
    void drive(curl_socket_t fd, int mask, bool fromTimer, const std::function<void(Engine&)>* command = nullptr,
        bool deliverHere = true)
    {
        if (m_processing)
            return;
        m_processing = true;
        Outbox outbox;
        Outbox* outer = t_outbox;
        t_outbox = &outbox;
        if (command)
            (*command)(*this);
        int running = 0;
        if (fromTimer)
            m_appliedFire = Date::distantFuture(); // the timer has fired; it waits again
        curl_multi_socket_action(m_multi, fd, mask, &running);
        // Work libcurl wants done at once is done now, not a loop pass later.
        for (int pass = 0; pass < 8 && m_timeoutMs == 0; ++pass) {
            m_timeoutMs = -1;
            m_deadline = Date::distantFuture();
            curl_multi_socket_action(m_multi, CURL_SOCKET_TIMEOUT, 0, &running);
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            CURLcode result = message->data.result;
            if (transfer)
                finish(*transfer, result);
        }
        t_outbox = outer;
        m_processing = false;
        applySocketWishes();
        applyTimer();
        flushOutbox(outbox, deliverHere);
    }

    void configure(Transfer& t);
    void restart(Transfer& t);
    void finish(Transfer& t, CURLcode result);
    void complete(std::uint64_t identifier, std::optional<Error> error, std::string file = {});
    void detach(Transfer& t);
    void askServerTrust(Transfer& t);
    void askForNewBodyStream(Transfer& t);
    void askRedirection(Transfer& t);
    void askCredentials(Transfer& t);
    void deliverHeldResponse(Transfer& t);
    // `takingLines`: the response is the transfer's last use of the lines
    // read (it is delivered and the body follows), so it takes them.
    std::shared_ptr<HTTPURLResponse> currentResponse(Transfer& t, bool takingLines = false);

    static size_t onHeader(char* data, size_t size, size_t count, void* context);
    static size_t onBody(char* data, size_t size, size_t count, void* context);
    static size_t onRead(char* buffer, size_t size, size_t count, void* context);
    static int onSeek(void* context, curl_off_t offset, int origin);
    static int onProgress(void* context, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow);
    static void reportSent(Transfer& t, std::int64_t expected, bool pending);
    static CURLcode onSSLContext(CURL* easy, void* sslContext, void* unused);
    static int onPrerequest(void* context, char* primaryIP, char* localIP, int primaryPort, int localPort);
    void headersComplete(Transfer& t);

    // Finished handles are kept for the next transfers (the connections
    // themselves are pooled by the multi handle). A handle that served a
    // plain request (a GET, or a body in memory) keeps its options and
    // header list: the next plain request set up the same way (mostly the
    // same kind of request again, to the same or another printer) only
    // changes the URL, the transfer's own pointers and the body. Any other
    // handle is reset to libcurl's defaults.
    struct IdleHandle {
        CURL* easy;
        PlainSetup setup; // not plain: reset
        curl_slist* headerList;
    };

    // A handle set up as t.plainSetup says, its header lines those
    // `forEachHeaderLine` gives (`setUp`, with its header list in
    // t.headerList and its lines in t.plainSetup), else a reset one (and
    // the lines of a plain set-up written out).
    template <class ForEachHeaderLine>
    CURL* takeHandle(Transfer& t, const ForEachHeaderLine& forEachHeaderLine, bool& setUp)
    {
        setUp = false;
        PlainSetup& wanted = t.plainSetup;
        if (wanted.plain) {
            for (auto idle = m_idleHandles.rbegin(); idle != m_idleHandles.rend(); ++idle) {
                if (!idle->setup.sameSettings(wanted) || !sameLines(idle->setup.lines, forEachHeaderLine))
                    continue;
                CURL* easy = idle->easy;
                t.headerList = idle->headerList;
                wanted.lines = std::move(idle->setup.lines);
                m_idleHandles.erase(std::next(idle).base());
                setUp = true;
                return easy;
            }
            forEachHeaderLine([&wanted](std::string_view name, std::string_view separator, std::string_view value) {
                wanted.lines += name;
                wanted.lines += separator;
                wanted.lines += value;
                wanted.lines += '\n';
            });
        }
        // A handle already back at the defaults first. Failing that, a new
        // one while few set-ups are kept, so that kinds of request taking
        // turns (a read, then a write) each keep theirs; else the set-up
        // kept longest is given up.
        for (auto idle = m_idleHandles.rbegin(); idle != m_idleHandles.rend(); ++idle) {
            if (idle->setup.plain)
                continue;
            CURL* easy = idle->easy;
            m_idleHandles.erase(std::next(idle).base());
            return easy;
        }
        if (m_idleHandles.size() < kKeptSetups)
            return curl_easy_init();
        IdleHandle idle = std::move(m_idleHandles.front());
        m_idleHandles.erase(m_idleHandles.begin());
        resetHandle(idle.easy, idle.headerList);
        return idle.easy;
    }
    // Whether the lines `forEachHeaderLine` gives are `kept`, compared in
    // place.
    template <class ForEachHeaderLine>
    static bool sameLines(std::string_view kept, const ForEachHeaderLine& forEachHeaderLine)
    {
        bool same = true;
        auto take = [&](std::string_view piece) {
            if (same && kept.starts_with(piece))
                kept.remove_prefix(piece.size());
            else
                same = false;
        };
        forEachHeaderLine([&](std::string_view name, std::string_view separator, std::string_view value) {
            take(name);
            take(separator);
            take(value);
            take(std::string_view("\n"));
        });
        return same && kept.empty();
    }
    static constexpr std::size_t kKeptSetups = 8;
    void returnHandle(Transfer& t)
    {
        if (!t.easy)
            return;
        IdleHandle idle { t.easy, {}, nullptr };
        // A body whose coding libcurl did not know switched its decoding off.
        if (t.plainSetup.plain && t.decodesBody) {
            idle.setup = std::move(t.plainSetup);
            idle.headerList = std::exchange(t.headerList, nullptr);
        } else {
            cookie_share::detach(t.easy);
            curl_easy_reset(t.easy);
        }
        t.easy = nullptr;
        if (m_idleHandles.size() < 32) {
            m_idleHandles.push_back(std::move(idle));
            return;
        }
        curl_easy_cleanup(idle.easy);
        if (idle.headerList)
            curl_slist_free_all(idle.headerList);
    }
    static void resetHandle(CURL* easy, curl_slist* headerList)
    {
        cookie_share::detach(easy);
        curl_easy_reset(easy);
        if (headerList)
            curl_slist_free_all(headerList);
    }

    std::shared_ptr<RunLoop> m_loop;
    CURLM* m_multi { nullptr };
    std::shared_ptr<Timer> m_timer;
    long m_timeoutMs { -1 };
    Date m_deadline { Date::distantFuture() };
    Date m_appliedFire { Date::distantFuture() };
    std::vector<std::pair<curl_socket_t, int>> m_socketWishes; // noted during a pass
    std::vector<std::pair<curl_socket_t, int>> m_applyingWishes;
    struct Socket {
        std::shared_ptr<FileDescriptorSource> source;
        bool parked { false };
    };
    std::map<curl_socket_t, Socket> m_sockets;
    bool m_processing { false };
    std::vector<IdleHandle> m_idleHandles;
    // The transfers running, by task number: a vector kept in order, which
    // keeps its room (a map took a node from the heap for every request).
    class TransferTable {
    public:
        using Entry = std::pair<std::uint64_t, std::unique_ptr<Transfer>>;
        using iterator = std::vector<Entry>::iterator;
        iterator begin() { return m_entries.begin(); }
        iterator end() { return m_entries.end(); }
        iterator find(std::uint64_t id)
        {
            auto at = lowerBound(id);
            return at != m_entries.end() && at->first == id ? at : m_entries.end();
        }
        void insert(std::uint64_t id, std::unique_ptr<Transfer> transfer)
        {
            auto at = lowerBound(id);
            if (at != m_entries.end() && at->first == id)
                at->second = std::move(transfer);
            else
                m_entries.emplace(at, id, std::move(transfer));
        }
        void erase(iterator at) { m_entries.erase(at); }

    private:
        iterator lowerBound(std::uint64_t id)
        {
            return std::lower_bound(m_entries.begin(), m_entries.end(), id,
                [](const Entry& entry, std::uint64_t key) { return entry.first < key; });
        }
        std::vector<Entry> m_entries;
    };
    TransferTable m_transfers;
};

void Engine::start(TaskRef task, const URLSessionConfiguration& configuration)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->engine = this;
    transfer->task = task;
    transfer->core = URLTaskAccess::core(*task);
    transfer->sessionConfiguration = &configuration;
    {
        std::lock_guard lock(transfer->core->mutex);
        transfer->request = transfer->core->currentRequest;
        if (transfer->core->uploadData) {
            transfer->body = &*transfer->core->uploadData;
            transfer->bodyLength = static_cast<std::int64_t>(transfer->body->size());
            transfer->hasBody = true;
        } else if (!transfer->core->uploadPath.empty()) {
            transfer->bodyFd = ::open(transfer->core->uploadPath.c_str(), O_RDONLY | O_CLOEXEC);
            if (transfer->bodyFd < 0) {
                deliverCompletion(task, urlError(kURLErrorUnknown, "the file to upload could not be read", transfer->request->urlString()));
                return;
            }
            off_t size = ::lseek(transfer->bodyFd, 0, SEEK_END);
            ::lseek(transfer->bodyFd, 0, SEEK_SET);
            transfer->bodyLength = size;
            transfer->hasBody = true;
        } else if (transfer->request->httpBodyStream()) {
            transfer->bodyStream = transfer->request->httpBodyStream();
            transfer->bodyStream->rebindToCurrentThread(); // the transfer's thread reads it from now on
            transfer->hasBody = true;
        } else if (transfer->request->httpBody()) {
            transfer->ownBody = *transfer->request->httpBody();
            transfer->bodyLength = static_cast<std::int64_t>(transfer->ownBody.size());
            transfer->hasBody = true;
        }
    }
    if (transfer->bodyStream)
        transfer->bodyStream->open();
    URLTaskAccess::setSent(*task, 0, transfer->hasBody ? transfer->bodyLength : 0);
    std::uint64_t id = task->taskIdentifier();
    Transfer& t = *transfer;
    m_transfers.insert(id, std::move(transfer));
    restart(t);
}

void Engine::cancel(std::uint64_t identifier)
{
    auto it = m_transfers.find(identifier);
    if (it == m_transfers.end())
        return;
    complete(identifier, urlError(kURLErrorCancelled, "cancelled", it->second->request->urlString()));
}

void Engine::detach(Transfer& t)
{
    if (t.active) {
        curl_multi_remove_handle(m_multi, t.easy);
        t.active = false;
    }
}

void Engine::complete(std::uint64_t identifier, std::optional<Error> error, std::string file)
{
    auto it = m_transfers.find(identifier);
    if (it == m_transfers.end())
        return;
    std::unique_ptr<Transfer> transfer = std::move(it->second);
    m_transfers.erase(it);
    detach(*transfer);
    returnHandle(*transfer);
    if (transfer->fileFd >= 0) {
        ::close(transfer->fileFd);
        transfer->fileFd = -1;
    }
    if (error && !transfer->filePath.empty()) {
        ::unlink(transfer->filePath.c_str());
        file.clear();
    }
    if (transfer->bodyStream)
        transfer->bodyStream->close();
    deliverCompletion(transfer->task, std::move(error), std::move(file));
}

void Engine::restart(Transfer& t)
{
    detach(t);
    if (t.bodyStream && t.streamConsumed) {
        askForNewBodyStream(t);
        return;
    }
    // Our URL type has judged the text; libcurl takes it from here.
    const std::optional<std::string> host = t.request->url() ? t.request->url()->host() : std::nullopt;
    if (!host || host->empty()) {
        complete(t.task->taskIdentifier(), urlError(kURLErrorBadURL, "unsupported or malformed URL", t.request->urlString()));
        return;
    }
    const std::string& scheme = t.request->url()->scheme();
    if (scheme != "http" && scheme != "https") {
        complete(t.task->taskIdentifier(), urlError(kURLErrorUnsupportedURL, "unsupported URL", t.request->urlString()));
        return;
    }
    {
        std::lock_guard lock(t.core->mutex);
        t.core->currentRequest = t.request;
    }
    t.status = 0;
    t.headers.clear();
    t.bodyMode = Transfer::Body::Pass;
    t.held.clear();
    t.bodyOffset = 0;
    if (t.bodyFd >= 0)
        ::lseek(t.bodyFd, 0, SEEK_SET);
    configure(t);
    curl_multi_add_handle(m_multi, t.easy);
    t.active = true;
}

void Engine::configure(Transfer& t)
{
    const URLRequest& request = *t.request;
    double timeout = request.timeoutInterval() > 0 ? request.timeoutInterval() : t.configuration().timeoutIntervalForRequest;
    if (t.configuration().timeoutIntervalForRequest > 0)
        timeout = std::min(timeout, t.configuration().timeoutIntervalForRequest);
    const long connectMs = static_cast<long>(timeout * 1000);
    const long lowSpeedSeconds = static_cast<long>(std::max(1.0, std::ceil(timeout)));
    const long resourceMs = t.configuration().timeoutIntervalForResource > 0
        ? static_cast<long>(t.configuration().timeoutIntervalForResource * 1000)
        : -1;
    const bool handlesCookies = request.httpShouldHandleCookies() && t.configuration().httpShouldSetCookies;

    // The header lines sent: the request's fields, the configuration's
    // fields the request lacks, and with a body an empty Expect (no
    // 100-continue; libcurl asks for one only before a body, so a request
    // without one goes out the same without the line, and libcurl has one
    // line fewer to look through for each field it adds).
    auto forEachHeaderLine = [&](auto&& line) {
        for (const auto& [name, value] : request.headerFieldList())
            line(name, value.empty() ? std::string_view(";") : std::string_view(": "), value);
        if (const Dictionary* extra = t.configuration().httpAdditionalHeaders.asDictionary()) {
            for (const auto& [name, value] : *extra) {
                if (request.valueForHTTPHeaderField(name))
                    continue;
                line(name, std::string_view(": "), value.stringValue());
            }
        }
        if (t.hasBody)
            line(std::string_view("Expect:"), std::string_view(), std::string_view());
    };

    // The pinned certificate this try checks the server against.
    t.pin.clear();
    t.pinMismatch = false;
    t.pinnedTrust.reset();
    t.trustApplies = false;
    if (request.url() && request.url()->scheme() == "https") {
        if (t.trustAccepted && serverOf(request.url()) == t.acceptedServer) {
            t.pin = t.acceptedLeaf;
            t.trustApplies = true;
        } else if (!t.pinRefused) {
            t.pin = request.pinnedServerCertificateSHA256();
        }
    }

    // A plain request (a GET, or a body held in memory; no credential, no
    // exception for a certificate) is described whole by its method, its
    // timeouts, cookie handling, header lines and the certificates trusted
    // besides the system's: a kept handle set up the same way needs only
    // this transfer's URL, pointers and body.
    const std::string& method = request.httpMethod();
    std::string extraCertificates = url_session_trust::additionalCertificates();
    const bool bodyInMemory = t.hasBody && t.bodyFd < 0 && !t.bodyStream;
    PlainSetup& plain = t.plainSetup;
    plain.plain = false;
    plain.lines.clear();
    if (((!t.hasBody && method == "GET") || bodyInMemory) && !t.credential && !t.trustAccepted && t.pin.empty()) {
        plain.plain = true;
        plain.hasBody = t.hasBody;
        plain.download = t.core->kind == kDownloadTask;
        plain.cookies = handlesCookies;
        plain.connectMs = connectMs;
        plain.lowSpeedSeconds = lowSpeedSeconds;
        plain.resourceMs = resourceMs;
        if (t.hasBody)
            plain.method = method;
        else
            plain.method.clear();
        plain.certificates = extraCertificates;
    }

    bool setUp = false;
    if (t.easy) {
        cookie_share::detach(t.easy);
        curl_easy_reset(t.easy);
        if (plain.plain)
            forEachHeaderLine([&plain](std::string_view name, std::string_view separator, std::string_view value) {
                plain.lines += name;
                plain.lines += separator;
                plain.lines += value;
                plain.lines += '\n';
            });
    } else {
        t.easy = takeHandle(t, forEachHeaderLine, setUp);
    }
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(e, CURLOPT_URL, request.urlString().c_str());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    // The body, as set up below: its size first, as libcurl asks.
    static const char kEmptyBody[] = "";
    auto setBodyInMemory = [&] {
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.bodyLength));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.body->empty() ? kEmptyBody : reinterpret_cast<const char*>(t.body->data()));
    };
    if (setUp) {
        if (t.hasBody) {
            curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
            setBodyInMemory();
        }
        return;
    }

    if (t.headerList) {
        curl_slist_free_all(t.headerList);
        t.headerList = nullptr;
    }
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, &Engine::onCloseSocket);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, this);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Engine::onHeader);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Engine::onBody);
    if (t.core->kind == kDownloadTask) // a file: fewer and larger writes, as curl's own tool does
        curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kDownloadBufferSize);
    if (t.hasBody) { // progress is reported for bodies sent
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Engine::onProgress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    }
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, lowSpeedSeconds);
    if (resourceMs >= 0)
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, resourceMs);

    if (t.hasBody) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        if (bodyInMemory) {
            // A body in memory is handed over whole: libcurl then sends a
            // small one in the same write as the request's head (read
            // through the callback, head and body leave in two writes and
            // the peer wakes twice), and sends it again itself when a
            // redirection or an authentication repeats the request.
            setBodyInMemory();
        } else {
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.bodyLength));
            curl_easy_setopt(e, CURLOPT_READFUNCTION, &Engine::onRead);
            curl_easy_setopt(e, CURLOPT_READDATA, &t);
            curl_easy_setopt(e, CURLOPT_SEEKFUNCTION, &Engine::onSeek);
            curl_easy_setopt(e, CURLOPT_SEEKDATA, &t);
        }
        if (method != "POST")
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (method == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, 0L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, "");
    } else {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    std::string headerLine;
    forEachHeaderLine([&](std::string_view name, std::string_view separator, std::string_view value) {
        headerLine.assign(name);
        headerLine += separator;
        headerLine += value;
        t.headerList = curl_slist_append(t.headerList, headerLine.c_str());
    });
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);
    // A body in an encoding libcurl knows (gzip, deflate, ...) arrives
    // decoded whoever asked for it. An Accept-Encoding of the caller's (or
    // the configuration's) goes out as written: libcurl offers its own
    // list only when the request has none.
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    // Cookies live in the process-wide store shared by every handle.
    if (handlesCookies)
        cookie_share::attach(e);
    // The authorities are not read for each connection: a verifying
    // handshake takes the process's shared store (onSSLContext), which holds
    // the same default CA file and folder. The additional certificates'
    // blob stays an option as well, so that connections made trusting them
    // are never taken again by a request that does not.
    curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    if (!extraCertificates.empty()) {
        std::string extra = extraCertificates;
        curl_blob blob { extra.data(), extra.size(), CURL_BLOB_COPY };
        curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
    }
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &Engine::onSSLContext);
    if (!t.pin.empty()) {
        // The handshake accepts exactly the pinned certificate (see
        // onSSLContext), whatever name it bears; a connection kept from an
        // earlier request or a resumed session is checked against the pin
        // again before anything is sent (onPrerequest). Connections made so
        // (peer verified, host name not) are taken again only by pinned
        // requests: libcurl matches kept connections and sessions on those
        // settings.
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &Engine::onPrerequest);
        curl_easy_setopt(e, CURLOPT_PREREQDATA, &t);
    }
    if (t.credential) {
        curl_easy_setopt(e, CURLOPT_USERNAME, t.credential->user().c_str());
        curl_easy_setopt(e, CURLOPT_PASSWORD, t.credential->password().c_str());
        long authMethod = t.authMethod == kURLAuthenticationMethodHTTPDigest ? CURLAUTH_DIGEST : CURLAUTH_BASIC;
        curl_easy_setopt(e, CURLOPT_HTTPAUTH, authMethod);
    }
}

size_t Engine::onHeader(char* data, size_t size, size_t count, void* context)
{
    auto& t = *static_cast<Transfer*>(context);
    std::string_view line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        t.headers.clear();
        // A small answer's lines in one allocation rather than four growths.
        t.headers.reserve(12);
        t.status = 0;
        if (!t.decodesBody) {
            t.decodesBody = true;
            curl_easy_setopt(t.easy, CURLOPT_HTTP_CONTENT_DECODING, 1L);
        }
        auto space = line.find(' ');
        t.httpVersion.assign(line.substr(0, space));
        if (space != std::string_view::npos) {
            // The status: the number the next three characters start
            // with, read as atoi would (leading space and a plus sign
            // allowed).
            std::string_view code = line.substr(space + 1, 3);
            while (!code.empty() && std::isspace(static_cast<unsigned char>(code.front())))
                code.remove_prefix(1);
            if (code.size() > 1 && code.front() == '+' && code[1] >= '0' && code[1] <= '9')
                code.remove_prefix(1);
            int status = 0;
            std::from_chars(code.data(), code.data() + code.size(), status);
            t.status = status;
        }
        return size * count;
    }
    if (line == "\r\n" || line == "\n") {
        if (t.status >= 100 && t.status < 200)
            return size * count;
        t.engine->headersComplete(t);
        return size * count;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return size * count;
    // Name and value made in place, without temporaries.
    t.headers.emplace_back(std::piecewise_construct, std::forward_as_tuple(trimmedView(line.substr(0, colon))),
        std::forward_as_tuple(trimmedView(line.substr(colon + 1))));
    const auto& [name, value] = t.headers.back();
    if (t.decodesBody && strcasecmp(name.c_str(), "Content-Encoding") == 0 && !curlDecodesAll(value)) {
        // A coding libcurl does not know reaches the caller as it came,
        // as it would on the platform, rather than failing the task.
        // libcurl reads this setting when it writes the body.
        t.decodesBody = false;
        curl_easy_setopt(t.easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    }
    return size * count;
}

std::shared_ptr<HTTPURLResponse> Engine::currentResponse(Transfer& t, bool takingLines)
{
    char* effective = nullptr;
    curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &effective);
    // Mostly the URL asked for, already parsed.
    std::optional<URL> url;
    if (effective && t.request->urlString() != effective)
        url = URL::parse(effective);
    if (!url)
        url = t.request->url();
    // A decoded body's length is not the transferred length: the fields
    // then go without Content-Length. Judged on the lines read, so the
    // response and its fields are built once.
    bool dropsLength = false;
    if (t.decodesBody)
        for (const auto& header : t.headers)
            if (strcasecmp(header.first.c_str(), "Content-Encoding") == 0)
                dropsLength = true;
    // The fields go as received; their dictionary is made only if asked for.
    auto response = std::make_shared<HTTPURLResponse>(std::move(url), t.status, t.httpVersion,
        takingLines ? std::move(t.headers) : HTTPURLResponse::HeaderLines(t.headers),
        dropsLength ? std::string_view("Content-Length") : std::string_view());
    if (takingLines)
        t.headers.clear();
    response->setPinnedServerTrust(t.pinnedTrust);
    return response;
}

void Engine::headersComplete(Transfer& t)
{
    bool isRedirect = (t.status == 301 || t.status == 302 || t.status == 303 || t.status == 307 || t.status == 308);
    bool hasLocation = false;
    for (const auto& header : t.headers)
        if (strcasecmp(header.first.c_str(), "Location") == 0)
            hasLocation = true;
    if (isRedirect && hasLocation) {
        t.bodyMode = Transfer::Body::Swallow;
        return;
    }
    if (t.status == 401 && !authOfferFrom(t.headers).method.empty()) {
        t.bodyMode = Transfer::Body::Hold;
        return;
    }
    t.bodyMode = Transfer::Body::Pass;
    if (t.responseDelivered)
        return;
    t.responseDelivered = true;
    std::uint64_t id = t.task->taskIdentifier();
    Engine* engine = this;
    deliverResponse(t.task, currentResponse(t, true), [id, engine](URLSessionResponseDisposition disposition) {
        if (disposition == URLSessionResponseDisposition::Cancel)
            engine->post([id](Engine& e) { e.cancel(id); });
    });
}

size_t Engine::onBody(char* data, size_t size, size_t count, void* context)
{
    auto& t = *static_cast<Transfer*>(context);
    size_t length = size * count;
    if (t.bodyMode == Transfer::Body::Swallow)
        return length;
    if (t.bodyMode == Transfer::Body::Hold) {
        if (t.held.size() < kHeldBodyLimit) {
            const auto* bytes = reinterpret_cast<const Data::value_type*>(data);
            t.held.insert(t.held.end(), bytes, bytes + std::min(length, kHeldBodyLimit - t.held.size()));
        }
        return length;
    }
    if (t.core->kind != kDownloadTask) {
        // Copied as bytes of the data's own type: from chars, the copy
        // would go a byte at a time.
        const auto* bytes = reinterpret_cast<const Data::value_type*>(data);
        deliverData(t.task, Data(bytes, bytes + length));
        return length;
    }
    if (t.fileFd < 0) {
        t.filePath = temporaryDownloadPath(t.fileFd);
        if (t.fileFd < 0)
            return 0;
    }
    size_t offset = 0;
    while (offset < length) {
        ssize_t n = ::write(t.fileFd, data + offset, length - offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return 0;
        offset += static_cast<size_t>(n);
    }
    t.written += static_cast<std::int64_t>(length);
    t.unreportedWritten += static_cast<std::int64_t>(length);
    URLTaskAccess::addReceived(*t.task, static_cast<std::int64_t>(length));
    if (!t.core->downloadCompletion && !t.core->progressPending.exchange(true)) {
        std::int64_t chunk = t.unreportedWritten;
        std::int64_t total = t.written;
        std::int64_t expected = t.task->countOfBytesExpectedToReceive();
        t.unreportedWritten = 0;
        auto core = t.core;
        deliver(t.task, [core, chunk, total, expected](URLSession& session, URLSessionDelegate* delegate, URLSessionTask& task) {
            core->progressPending = false;
            if (delegate)
                delegate->didWriteData(session, static_cast<URLSessionDownloadTask&>(task), chunk, total, expected);
        });
    }
    return length;
}

size_t Engine::onRead(char* buffer, size_t size, size_t count, void* context)
{
    auto& t = *static_cast<Transfer*>(context);
    size_t capacity = size * count;
    if (t.bodyFd >= 0) {
        ssize_t n;
        do {
            n = ::read(t.bodyFd, buffer, capacity);
        } while (n < 0 && errno == EINTR);
        return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
    }
    if (t.bodyStream) {
        long n = t.bodyStream->read(reinterpret_cast<std::uint8_t*>(buffer), capacity);
        if (n > 0)
            t.streamConsumed = true;
        return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
    }
    size_t n = std::min(capacity, t.body->size() - t.bodyOffset);
    std::memcpy(buffer, t.body->data() + t.bodyOffset, n);
    t.bodyOffset += n;
    return n;
}

int Engine::onSeek(void* context, curl_off_t offset, int origin)
{
    auto& t = *static_cast<Transfer*>(context);
    if (origin != SEEK_SET)
        return CURL_SEEKFUNC_CANTSEEK;
    if (t.bodyFd >= 0)
        return ::lseek(t.bodyFd, offset, SEEK_SET) < 0 ? CURL_SEEKFUNC_FAIL : CURL_SEEKFUNC_OK;
    if (t.bodyStream)
        return CURL_SEEKFUNC_CANTSEEK;
    if (offset < 0 || static_cast<size_t>(offset) > t.body->size())
        return CURL_SEEKFUNC_FAIL;
    t.bodyOffset = static_cast<size_t>(offset);
    return CURL_SEEKFUNC_OK;
}

int Engine::onProgress(void* context, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow)
{
    auto& t = *static_cast<Transfer*>(context);
    if (!t.hasBody || ulnow <= t.lastSent)
        return 0;
    t.unreportedSent += ulnow - t.lastSent;
    t.lastSent = ulnow;
    std::int64_t expected = t.bodyLength >= 0 ? t.bodyLength : ultotal;
    URLTaskAccess::setSent(*t.task, ulnow, expected);
    if (!t.core->reportsBodySent)
        return 0;
    // One report on its way at a time: the bytes sent meanwhile go with the
    // next one (or the last, when the transfer ends).
    if (t.core->progressPending.exchange(true))
        return 0;
    reportSent(t, expected, true);
    return 0;
}

void Engine::reportSent(Transfer& t, std::int64_t expected, bool pending)
{
    std::int64_t delta = t.unreportedSent;
    std::int64_t sent = t.lastSent;
    t.unreportedSent = 0;
    auto core = t.core;
    deliver(t.task, [core, delta, sent, expected, pending](URLSession& session, URLSessionDelegate* delegate, URLSessionTask& task) {
        if (pending)
            core->progressPending = false;
        if (delegate)
            delegate->didSendBodyData(session, task, delta, sent, expected);
    });
}

void Engine::finish(Transfer& t, CURLcode result)
{
    detach(t);
    std::uint64_t id = t.task->taskIdentifier();
    if (result == CURLE_SEND_FAIL_REWIND && t.bodyStream) {
        askForNewBodyStream(t);
        return;
    }
    if (t.trustApplies && (result == CURLE_PEER_FAILED_VERIFICATION || (result == CURLE_ABORTED_BY_CALLBACK && t.pinMismatch))) {
        // The server no longer shows the certificate the delegate accepted.
        complete(id, urlError(kURLErrorServerCertificateUntrusted,
            "The certificate for this server is not the one accepted for it.", t.request->urlString()));
        return;
    }
    if (!t.pin.empty() && (result == CURLE_PEER_FAILED_VERIFICATION || (result == CURLE_ABORTED_BY_CALLBACK && t.pinMismatch))) {
        // Another certificate than the pinned one: verified as usual.
        t.pinRefused = true;
        restart(t);
        return;
    }
    if (result == CURLE_PEER_FAILED_VERIFICATION) {
        askServerTrust(t);
        return;
    }
    if (result != CURLE_OK) {
        std::string text = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(result);
        complete(id, urlError(urlErrorCodeForCurl(result), text, t.request->urlString()));
        return;
    }
    if (t.bodyMode == Transfer::Body::Swallow) {
        askRedirection(t);
        return;
    }
    if (t.bodyMode == Transfer::Body::Hold) {
        askCredentials(t);
        return;
    }
    if (!t.responseDelivered && t.status > 0)
        headersComplete(t);
    if (t.core->kind == kDownloadTask && t.fileFd < 0)
        t.filePath = temporaryDownloadPath(t.fileFd);
    if (t.hasBody && t.unreportedSent > 0 && t.core->reportsBodySent)
        reportSent(t, t.bodyLength >= 0 ? t.bodyLength : t.lastSent, false);
    if (t.core->kind == kDownloadTask && t.unreportedWritten > 0 && !t.core->downloadCompletion) {
        std::int64_t chunk = t.unreportedWritten, total = t.written, expected = t.task->countOfBytesExpectedToReceive();
        deliver(t.task, [chunk, total, expected](URLSession& session, URLSessionDelegate* delegate, URLSessionTask& task) {
            if (delegate)
                delegate->didWriteData(session, static_cast<URLSessionDownloadTask&>(task), chunk, total, expected);
        });
    }
    complete(id, std::nullopt, t.filePath);
}

CURLcode Engine::onSSLContext(CURL* easy, void* sslContext, void*)
{
    Transfer* t = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &t);
    if (t && !t->pin.empty()) {
        peer_certificates::acceptOnlyPinnedLeaf(sslContext, t->pin);
    } else if (t) {
        // Without the store (the CA file cannot be read) the connection
        // fails as libcurl's own reading of it would.
        if (!trust_store::useSharedStore(sslContext, url_session_trust::additionalCertificates()))
            return CURLE_SSL_CACERT_BADFILE;
        peer_certificates::recordChain(sslContext, &t->peerChain);
    }
    return CURLE_OK;
}

int Engine::onPrerequest(void* context, char*, char*, int, int)
{
    auto& t = *static_cast<Transfer*>(context);
    curl_tlssessioninfo* session = nullptr;
    std::vector<std::string> chain;
    if (curl_easy_getinfo(t.easy, CURLINFO_TLS_SSL_PTR, &session) == CURLE_OK && session && session->backend == CURLSSLBACKEND_OPENSSL)
        chain = peer_certificates::connectionChain(session->internals);
    if (chain.empty() || peer_certificates::sha256Hex(chain.front()) != t.pin) {
        t.pinMismatch = true;
        return CURL_PREREQFUNC_ABORT;
    }
    if (t.trustApplies)
        return CURL_PREREQFUNC_OK; // the accepted trust, not a pin the request carried
    auto parts = partsOf(t.request->url());
    auto trust = std::make_shared<ServerTrust>();
    trust->host = parts ? parts->host : std::string();
    trust->port = parts ? parts->port : 0;
    trust->leafCertificateSHA256 = t.pin;
    trust->certificateChain = std::move(chain);
    t.pinnedTrust = std::move(trust);
    return CURL_PREREQFUNC_OK;
}

void Engine::askServerTrust(Transfer& t)
{
    auto parts = partsOf(t.request->url());
    auto trust = std::make_shared<ServerTrust>();
    trust->host = parts ? parts->host : std::string();
    trust->port = parts ? parts->port : 0;
    trust->failureReason = t.errorBuffer;
    trust->certificateChain = t.peerChain;
    if (!trust->certificateChain.empty())
        trust->leafCertificateSHA256 = peer_certificates::sha256Hex(trust->certificateChain.front());
    URLAuthenticationChallenge challenge;
    challenge.protectionSpace.host = trust->host;
    challenge.protectionSpace.port = trust->port;
    challenge.protectionSpace.protocol = parts ? parts->scheme : std::string();
    challenge.protectionSpace.authenticationMethod = kURLAuthenticationMethodServerTrust;
    challenge.protectionSpace.serverTrust = trust;
    std::uint64_t id = t.task->taskIdentifier();
    std::string url = t.request->urlString();
    std::string reason = trust->failureReason;
    std::string server = serverOf(t.request->url());
    Engine* self = this;
    deliver(t.task, [self, challenge, id, url, reason, server](URLSession& session, URLSessionDelegate* delegate, URLSessionTask& task) {
        auto answer = [self, id, url, reason, server](URLSessionAuthChallengeDisposition disposition, std::shared_ptr<URLCredential> credential) {
            self->post([=](Engine& engine) {
                auto it = engine.m_transfers.find(id);
                if (it == engine.m_transfers.end())
                    return;
                // Accepting a trust accepts its leaf certificate only: a
                // trust without one accepts nothing.
                if (disposition == URLSessionAuthChallengeDisposition::UseCredential && credential && credential->serverTrust()
                    && !credential->serverTrust()->certificateChain.empty()) {
                    it->second->trustAccepted = true;
                    it->second->acceptedServer = server;
                    it->second->acceptedLeaf = peer_certificates::sha256Hex(credential->serverTrust()->certificateChain.front());
                    engine.restart(*it->second);
                    return;
                }
                if (disposition == URLSessionAuthChallengeDisposition::CancelAuthenticationChallenge) {
                    engine.complete(id, urlError(kURLErrorCancelled, "cancelled", url));
                    return;
                }
                engine.complete(id, urlError(kURLErrorServerCertificateUntrusted,
                    "The certificate for this server is invalid: " + reason, url));
            });
        };
        auto once = std::make_shared<std::atomic<bool>>(false);
        auto guarded = [once, answer](URLSessionAuthChallengeDisposition d, std::shared_ptr<URLCredential> c) {
            if (!once->exchange(true))
                answer(d, std::move(c));
        };
        if (delegate)
            delegate->didReceiveChallenge(session, task, challenge, guarded);
        else
            guarded(URLSessionAuthChallengeDisposition::PerformDefaultHandling, nullptr);
    });
}

// A streamed body that must go out again comes from the delegate; without
// one the task fails.
void Engine::askForNewBodyStream(Transfer& t)
{
    std::uint64_t id = t.task->taskIdentifier();
    std::string url = t.request->urlString();
    Engine* self = this;
    deliver(t.task, [self, id, url](URLSession& session, URLSessionDelegate* delegate, URLSessionTask& task) {
        auto once = std::make_shared<std::atomic<bool>>(false);
        auto answer = [self, id, url, once](std::shared_ptr<InputStream> stream) {
            if (once->exchange(true))
                return;
            self->post([id, url, stream](Engine& engine) {
                auto it = engine.m_transfers.find(id);
                if (it == engine.m_transfers.end())
                    return;
                Transfer& t = *it->second;
                if (!stream) {
                    engine.complete(id, urlError(kURLErrorRequestBodyStreamExhausted, "the request body stream is exhausted", url));
                    return;
                }
                t.bodyStream->close();
                t.bodyStream = stream;
                t.bodyStream->rebindToCurrentThread();
                t.bodyStream->open();
                t.streamConsumed = false;
                engine.restart(t);
            });
        };
        if (delegate)
            delegate->needNewBodyStream(session, task, answer);
        else
            answer(nullptr);
    });
}

void Engine::askRedirection(Transfer& t)
{
    std::uint64_t id = t.task->taskIdentifier();
    if (++t.redirections > kMaximumRedirections) {
        complete(id, urlError(kURLErrorHTTPTooManyRedirects, "too many HTTP redirects", t.request->urlString()));
        return;
    }
    char* target = nullptr;
    curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &target);
    auto response = currentResponse(t);
    if (!target) {
        t.bodyMode = Transfer::Body::Pass;
        headersComplete(t);
        complete(id, std::nullopt);
        return;
    }
    auto targetURL = URL::parse(target);
    if (!targetURL) {
        // A Location that is no URL: the redirection itself is the answer.
        t.bodyMode = Transfer::Body::Pass;
        headersComplete(t);
        complete(id, std::nullopt);
        return;
    }
    auto next = t.request->copy();
    next->setURL(targetURL);
    // The pin belongs to the server the request named.
    auto from = partsOf(t.request->url());
    auto to = partsOf(next->url());
    if (!from || !to || from->scheme != to->scheme || lowercased(from->host) != lowercased(to->host) || from->port != to->port)
        next->setPinnedServerCertificateSHA256({});
    const std::string method = next->httpMethod();
    if ((t.status == 303 && method != "HEAD") || ((t.status == 301 || t.status == 302) && method == "POST")) {
        next->setHTTPMethod("GET");
        next->setHTTPBody(std::nullopt);
        next->setHTTPBodyStream(nullptr);
        next->setValue(std::nullopt, "Content-Type");
        next->setValue(std::nullopt, "Content-Length");
        t.hasBody = false;
    }
    Engine* self = this;
    deliver(t.task, [self, id, response, next](URLSession& session, URLSessionDelegate* delegate, URLSessionTask& task) {
        auto once = std::make_shared<std::atomic<bool>>(false);
        auto answer = [self, id, response, once](std::shared_ptr<URLRequest> request) {
            if (once->exchange(true))
                return;
            self->post([id, response, request](Engine& engine) {
                auto it = engine.m_transfers.find(id);
                if (it == engine.m_transfers.end())
                    return;
                Transfer& t = *it->second;
                if (request) {
                    // A credential answered for one server never goes to
                    // another: a redirection elsewhere asks again.
                    if (serverOf(request->url()) != serverOf(t.request->url())) {
                        t.credential.reset();
                        t.authMethod.clear();
                        t.failures = 0;
                    }
                    t.request = request;
                    engine.restart(t);
                    return;
                }
                // Refused: the redirection response is the answer.
                t.responseDelivered = true;
                deliverResponse(t.task, response, nullptr);
                engine.complete(id, std::nullopt);
            });
        };
        if (delegate)
            delegate->willPerformHTTPRedirection(session, task, response, next, answer);
        else
            answer(next);
    });
}

void Engine::deliverHeldResponse(Transfer& t)
{
    t.bodyMode = Transfer::Body::Pass;
    if (!t.responseDelivered) {
        t.responseDelivered = true;
        deliverResponse(t.task, currentResponse(t), nullptr);
    }
    if (!t.held.empty()) {
        if (t.core->kind == kDownloadTask) {
            if (t.fileFd < 0)
                t.filePath = temporaryDownloadPath(t.fileFd);
            if (t.fileFd >= 0 && ::write(t.fileFd, t.held.data(), t.held.size()) < 0)
                t.held.clear();
        } else {
            deliverData(t.task, t.held);
        }
    }
    if (t.core->kind == kDownloadTask && t.fileFd < 0)
        t.filePath = temporaryDownloadPath(t.fileFd);
    complete(t.task->taskIdentifier(), std::nullopt, t.filePath);
}

void Engine::askCredentials(Transfer& t)
{
    AuthOffer offer = authOfferFrom(t.headers);
    auto parts = partsOf(t.request->url());
    URLAuthenticationChallenge challenge;
    challenge.protectionSpace.host = parts ? parts->host : std::string();
    challenge.protectionSpace.port = parts ? parts->port : 0;
    challenge.protectionSpace.protocol = parts ? parts->scheme : std::string();
    challenge.protectionSpace.realm = offer.realm;
    challenge.protectionSpace.authenticationMethod = offer.method;
    challenge.previousFailureCount = t.failures;
    challenge.proposedCredential = t.credential;
    challenge.failureResponse = currentResponse(t);
    std::uint64_t id = t.task->taskIdentifier();
    std::string url = t.request->urlString();
    std::string method = offer.method;
    Engine* self = this;
    deliver(t.task, [self, challenge, id, url, method](URLSession& session, URLSessionDelegate* delegate, URLSessionTask& task) {
        auto once = std::make_shared<std::atomic<bool>>(false);
        auto answer = [self, once, id, url, method](URLSessionAuthChallengeDisposition disposition, std::shared_ptr<URLCredential> credential) {
            if (once->exchange(true))
                return;
            self->post([=](Engine& engine) {
                auto it = engine.m_transfers.find(id);
                if (it == engine.m_transfers.end())
                    return;
                Transfer& t = *it->second;
                if (disposition == URLSessionAuthChallengeDisposition::UseCredential && credential && credential->hasPassword()) {
                    t.credential = credential;
                    t.authMethod = method;
                    ++t.failures;
                    engine.restart(t);
                    return;
                }
                if (disposition == URLSessionAuthChallengeDisposition::CancelAuthenticationChallenge) {
                    engine.complete(id, urlError(kURLErrorCancelled, "cancelled", url));
                    return;
                }
                engine.deliverHeldResponse(t);
            });
        };
        if (delegate)
            delegate->didReceiveChallenge(session, task, challenge, answer);
        else
            answer(URLSessionAuthChallengeDisposition::PerformDefaultHandling, nullptr);
    });
}

} // namespace

// ---- tasks ---------------------------------------------------------------

URLSessionTask::~URLSessionTask() = default;

std::shared_ptr<URLRequest> URLSessionTask::currentRequest() const
{
    std::lock_guard lock(m_core->mutex);
    return m_core->currentRequest;
}

std::shared_ptr<URLResponse> URLSessionTask::response() const
{
    std::lock_guard lock(m_core->mutex);
    return m_core->response;
}

Status URLSessionTask::error() const
{
    std::lock_guard lock(m_core->mutex);
    return m_core->error;
}

URLSessionTaskState URLSessionTask::state() const
{
    std::lock_guard lock(m_core->mutex);
    return m_core->state;
}

void URLSessionTask::resume()
{
    auto self = std::static_pointer_cast<URLSessionTask>(shared_from_this());
    std::shared_ptr<URLSession> session;
    std::shared_ptr<URLRequest> request;
    {
        std::lock_guard lock(m_core->mutex);
        if (m_core->started || m_core->finished)
            return;
        m_core->started = true;
        m_core->state = URLSessionTaskState::Running;
        session = m_core->session;
        request = m_core->currentRequest;
    }
    if (!session || !request) {
        deliverCompletion(self, urlError(kURLErrorBadURL, "no request"));
        return;
    }
    URLTaskAccess::started(*session, m_identifier);
    std::vector<const URLProtocolClass*> registered;
    const std::vector<const URLProtocolClass*>* classes = &session->configuration().protocolClasses;
    if (session == URLSession::shared()) {
        registered = URLProtocol::registeredClasses();
        classes = &registered;
    }
    if (const URLProtocolClass* cls = URLProtocol::classForRequest(*classes, *request)) {
        auto canonical = cls->canonicalRequestForRequest ? cls->canonicalRequestForRequest(request) : request;
        if (!canonical)
            canonical = request;
        if (m_core->uploadData)
            canonical = canonical->copy(), canonical->setHTTPBody(m_core->uploadData);
        auto client = std::make_shared<ProtocolClient>(self);
        auto protocol = cls->create(canonical, client);
        {
            std::lock_guard lock(m_core->mutex);
            m_core->protocol = protocol;
        }
        protocolRunLoop()->perform([protocol] { protocol->startLoading(); });
        return;
    }
    std::shared_ptr<RunLoop> loop;
    {
        std::lock_guard lock(m_core->mutex);
        loop = m_core->loop;
    }
    // The command runs once: it hands its copies over.
    Engine::forLoop(loop).post([self = std::move(self), session = std::move(session)](Engine& engine) mutable {
        engine.start(std::move(self), session->configuration());
    });
}

void URLSessionTask::cancel()
{
    auto self = std::static_pointer_cast<URLSessionTask>(shared_from_this());
    std::shared_ptr<URLProtocol> protocol;
    bool started;
    std::string url;
    {
        std::lock_guard lock(m_core->mutex);
        if (m_core->finished || m_core->state == URLSessionTaskState::Canceling)
            return;
        m_core->state = URLSessionTaskState::Canceling;
        protocol = m_core->protocol;
        started = m_core->started;
        url = m_core->currentRequest ? m_core->currentRequest->urlString() : std::string();
    }
    if (protocol) {
        if (auto client = std::dynamic_pointer_cast<ProtocolClient>(protocol->client()))
            client->abandon();
        protocolRunLoop()->perform([protocol] { protocol->stopLoading(); });
        deliverCompletion(self, urlError(kURLErrorCancelled, "cancelled", url));
        return;
    }
    if (!started) {
        deliverCompletion(self, urlError(kURLErrorCancelled, "cancelled", url));
        return;
    }
    std::uint64_t id = m_identifier;
    std::shared_ptr<RunLoop> loop;
    {
        std::lock_guard lock(m_core->mutex);
        loop = m_core->loop;
    }
    Engine::forLoop(loop).post([id](Engine& engine) { engine.cancel(id); });
}

std::string URLSessionTask::description() const
{
    std::ostringstream out;
    out << "<" << objectClass().name() << " " << m_identifier << " " << (m_originalRequest ? m_originalRequest->urlString() : std::string()) << ">";
    return out.str();
}

// ---- sessions ------------------------------------------------------------

void URLSession::setAdditionalTrustedCertificatesForTesting(std::string pem)
{
    std::lock_guard lock(url_session_trust::mutex());
    url_session_trust::stored() = std::move(pem);
    url_session_trust::anyStored().store(!url_session_trust::stored().empty(), std::memory_order_release);
}

void URLSession::initializeLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::shared_ptr<URLSession> URLSession::shared()
{
    static const auto* session = new std::shared_ptr<URLSession>([] {
        auto s = std::shared_ptr<URLSession>(new URLSession());
        s->m_isShared = true;
        return s;
    }());
    return *session;
}

std::shared_ptr<URLSession> URLSession::create(URLSessionConfiguration configuration,
    std::shared_ptr<URLSessionDelegate> delegate, std::shared_ptr<RunLoop> delegateRunLoop)
{
    auto session = std::shared_ptr<URLSession>(new URLSession());
    session->m_configuration = std::move(configuration);
    session->m_delegate = std::move(delegate);
    session->m_delegateRunLoop = std::move(delegateRunLoop);
    return session;
}

std::shared_ptr<URLSession> URLSession::create(URLSessionConfiguration configuration,
    std::shared_ptr<URLSessionDelegate> delegate, std::shared_ptr<OperationQueue> delegateQueue)
{
    if (!delegateQueue || delegateQueue == OperationQueue::mainQueue())
        return create(std::move(configuration), std::move(delegate), delegateQueue ? RunLoop::main() : nullptr);
    auto session = create(std::move(configuration), std::move(delegate), loadingRunLoop());
    session->m_delegateQueue = std::move(delegateQueue);
    return session;
}

URLSession::~URLSession() = default;

std::shared_ptr<URLSessionDelegate> URLSession::delegate() const
{
    std::lock_guard lock(m_mutex);
    return m_delegate;
}

template <class T>
std::shared_ptr<T> URLSession::makeTask(std::shared_ptr<URLRequest> request, int kind)
{
    if (!request)
        return nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (m_invalidating || m_invalidated)
            return nullptr;
    }
    // A request handed over (the caller kept no reference) is the task's
    // own already: no copy is made for the transfer.
    const bool handedOver = request.use_count() == 1;
    auto task = std::make_shared<T>();
    task->m_identifier = g_nextTaskIdentifier++;
    task->m_originalRequest = request;
    task->m_core = std::make_shared<URLSessionTask::Core>();
    task->m_core->session = shared_from_this();
    task->m_core->loop = m_delegateRunLoop ? m_delegateRunLoop : RunLoop::current();
    task->m_core->queue = m_delegateQueue;
    task->m_core->kind = kind;
    task->m_core->currentRequest = handedOver ? std::move(request) : request->copy();
    // Asked outside the lock: the answer is the delegate's own code.
    if (auto listener = delegate())
        task->m_core->reportsBodySent = listener->observesBodySent();
    std::lock_guard lock(m_mutex);
    m_tasks.erase(std::remove_if(m_tasks.begin(), m_tasks.end(), [](const auto& weak) { return weak.expired(); }), m_tasks.end());
    m_tasks.push_back(task);
    return task;
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTaskWithRequest(std::shared_ptr<URLRequest> request)
{
    return makeTask<URLSessionDataTask>(std::move(request), kDataTask);
}

std::shared_ptr<URLSessionDownloadTask> URLSession::downloadTaskWithRequest(std::shared_ptr<URLRequest> request)
{
    return makeTask<URLSessionDownloadTask>(std::move(request), kDownloadTask);
}

std::shared_ptr<URLSessionUploadTask> URLSession::uploadTaskWithRequest(std::shared_ptr<URLRequest> request, Data body)
{
    auto task = makeTask<URLSessionUploadTask>(std::move(request), kUploadTask);
    if (task)
        task->m_core->uploadData = std::move(body);
    return task;
}

std::shared_ptr<URLSessionUploadTask> URLSession::uploadTaskWithRequestFromFile(std::shared_ptr<URLRequest> request, std::string path)
{
    if (path.empty())
        return nullptr;
    auto task = makeTask<URLSessionUploadTask>(std::move(request), kUploadTask);
    if (task)
        task->m_core->uploadPath = std::move(path);
    return task;
}

std::shared_ptr<URLSessionUploadTask> URLSession::uploadTaskWithStreamedRequest(std::shared_ptr<URLRequest> request)
{
    auto task = makeTask<URLSessionUploadTask>(std::move(request), kUploadTask);
    if (task)
        task->m_core->streamedUpload = true;
    return task;
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTaskWithRequest(std::shared_ptr<URLRequest> request, DataCompletion completion)
{
    auto task = dataTaskWithRequest(std::move(request));
    if (task)
        task->m_core->dataCompletion = std::move(completion);
    return task;
}

std::shared_ptr<URLSessionDownloadTask> URLSession::downloadTaskWithRequest(std::shared_ptr<URLRequest> request, DownloadCompletion completion)
{
    auto task = downloadTaskWithRequest(std::move(request));
    if (task)
        task->m_core->downloadCompletion = std::move(completion);
    return task;
}

std::shared_ptr<URLSessionUploadTask> URLSession::uploadTaskWithRequest(std::shared_ptr<URLRequest> request, Data body, DataCompletion completion)
{
    auto task = uploadTaskWithRequest(std::move(request), std::move(body));
    if (task)
        task->m_core->dataCompletion = std::move(completion);
    return task;
}

std::shared_ptr<URLSessionUploadTask> URLSession::uploadTaskWithRequestFromFile(std::shared_ptr<URLRequest> request, std::string path, DataCompletion completion)
{
    auto task = uploadTaskWithRequestFromFile(std::move(request), std::move(path));
    if (task)
        task->m_core->dataCompletion = std::move(completion);
    return task;
}

void URLSession::taskEnded(std::uint64_t identifier)
{
    bool finishNow = false;
    {
        std::lock_guard lock(m_mutex);
        m_liveTasks.erase(identifier);
        finishNow = m_invalidating && !m_invalidated && m_liveTasks.empty();
    }
    if (finishNow)
        finishInvalidation();
}

void URLSession::finishInvalidation()
{
    std::shared_ptr<URLSessionDelegate> delegate;
    {
        std::lock_guard lock(m_mutex);
        if (m_invalidated)
            return;
        m_invalidated = true;
        delegate = std::move(m_delegate);
    }
    auto self = shared_from_this();
    auto tell = [self, delegate] {
        if (delegate)
            delegate->didBecomeInvalidWithError(*self, std::nullopt);
    };
    if (m_delegateQueue) {
        m_delegateQueue->addOperation(tell);
        return;
    }
    auto loop = m_delegateRunLoop ? m_delegateRunLoop : RunLoop::current();
    loop->perform(tell);
}

void URLSession::finishTasksAndInvalidate()
{
    if (m_isShared)
        return;
    bool finishNow;
    {
        std::lock_guard lock(m_mutex);
        if (m_invalidating)
            return;
        m_invalidating = true;
        finishNow = m_liveTasks.empty();
    }
    if (finishNow)
        finishInvalidation();
}

void URLSession::invalidateAndCancel()
{
    if (m_isShared)
        return;
    std::vector<std::shared_ptr<URLSessionTask>> tasks;
    {
        std::lock_guard lock(m_mutex);
        for (auto& weak : m_tasks)
            if (auto task = weak.lock())
                tasks.push_back(task);
    }
    finishTasksAndInvalidate();
    for (auto& task : tasks)
        task->cancel();
}

} // namespace platform
