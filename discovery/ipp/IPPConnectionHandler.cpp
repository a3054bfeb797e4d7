#include "discovery/ipp/IPPText.h"
#include "discovery/ipp/IPPConnectionHandler.h"

#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "discovery/ipp/IPPMessageStream.h"
#include "discovery/ipp/IPPRequest.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/URL.h"

namespace discovery {

namespace {

constexpr int kMaximumUpgrades = 1;

// URL error codes of the platform's transport, as the IPP mapping reads them.
constexpr std::int64_t kURLErrorTimedOut = -1001;
constexpr std::int64_t kURLErrorCancelled = -999;
constexpr std::int64_t kURLErrorCannotConnectToHost = -1004;
constexpr std::int64_t kURLErrorUserCancelledAuthentication = -1012;
constexpr std::int64_t kURLErrorUserAuthenticationRequired = -1013;
constexpr std::int64_t kURLErrorUnknown = -1;
constexpr const char* kURLErrorDomain = "NSURLErrorDomain";

platform::Error ippError(int status, std::optional<platform::Error> underlying = std::nullopt)
{
    platform::Value info = platform::Value::dictionary();
    info.set(platform::Error::kLocalizedDescriptionKey, IPPResponse::statusDescriptionForStatusCode(status).value_or(""));
    platform::Error error(kIPPErrorDomain, status, info);
    return underlying ? error.withUnderlyingError(*underlying) : error;
}

} // namespace

// One HTTP POST, performed by libcurl on a thread of its own; the outcome is
// handed back through `deliver`, which the handler points at its delivery
// context. Cancelling aborts the transfer and drops the outcome.
class IPPHTTPExchange : public std::enable_shared_from_this<IPPHTTPExchange> {
public:
    struct Outcome {
        std::optional<platform::Error> error;
        int status { 0 };
        platform::Data body;
        std::optional<IPPAuthenticationChallenge> challenge;
    };
    using Deliver = std::function<void(std::function<void()>)>;

    IPPHTTPExchange(std::string url, platform::Data body, std::shared_ptr<IPPInputStream> bodyStream, double timeout)
        : m_url(std::move(url)), m_body(std::move(body)), m_bodyStream(std::move(bodyStream)), m_timeout(timeout) { }

    void start(Deliver deliver, std::function<void(Outcome)> done)
    {
        auto self = shared_from_this();
        std::thread([self, deliver = std::move(deliver), done = std::move(done)]() mutable {
            Outcome outcome = self->perform();
            if (self->m_cancelled)
                return;
            deliver([self, outcome = std::move(outcome), done = std::move(done)]() mutable {
                if (!self->m_cancelled)
                    done(std::move(outcome));
            });
        }).detach();
    }

    void cancel() { m_cancelled = true; }

private:
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* context)
    {
        auto* self = static_cast<IPPHTTPExchange*>(context);
        const std::size_t n = size * count;
        if (self->m_received.size() + n > IPPConnectionHandler::kMaximumResponseBodySize) {
            self->m_tooLarge = true;
            return 0;
        }
        self->m_received.insert(self->m_received.end(), data, data + n);
        return n;
    }

    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* context)
    {
        auto* self = static_cast<IPPHTTPExchange*>(context);
        std::string_view line(data, size * count);
        constexpr std::string_view kAuth = "www-authenticate:";
        if (line.size() > kAuth.size()) {
            std::string lower(line.substr(0, kAuth.size()));
            for (auto& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lower == kAuth) {
                auto value = line.substr(kAuth.size());
                while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
                    value.remove_prefix(1);
                while (!value.empty() && (value.back() == '\r' || value.back() == '\n'))
                    value.remove_suffix(1);
                IPPAuthenticationChallenge challenge;
                challenge.scheme = std::string(value.substr(0, value.find(' ')));
                if (auto realm = value.find("realm=\""); realm != std::string_view::npos) {
                    auto end = value.find('"', realm + 7);
                    challenge.realm = std::string(value.substr(realm + 7, end == std::string_view::npos ? std::string_view::npos : end - realm - 7));
                }
                self->m_challenge = challenge;
            }
        }
        if (line.starts_with("HTTP/"))
            self->m_received.clear(); // a new header part empties the body so far
        return size * count;
    }

    static std::size_t onRead(char* buffer, std::size_t size, std::size_t count, void* context)
    {
        auto* self = static_cast<IPPHTTPExchange*>(context);
        const long n = self->m_bodyStream->read(reinterpret_cast<std::uint8_t*>(buffer), size * count);
        if (n < 0)
            return CURL_READFUNC_ABORT;
        return static_cast<std::size_t>(n);
    }

    static int onProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<IPPHTTPExchange*>(context)->m_cancelled ? 1 : 0;
    }

    Outcome perform()
    {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        Outcome outcome;
        CURL* curl = curl_easy_init();
        if (!curl) {
            outcome.error = platform::Error(kURLErrorDomain, kURLErrorUnknown);
            return outcome;
        }
        curl_slist* headers = nullptr;
        headers = curl_slist_append(headers, "Content-Type: application/ipp");
        headers = curl_slist_append(headers, "Expect:");
        headers = curl_slist_append(headers, "Cache-Control: no-cache");
        curl_easy_setopt(curl, CURLOPT_URL, m_url.c_str());
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        if (m_timeout > 0)
            curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_timeout * 1000));
        if (m_bodyStream) {
            headers = curl_slist_append(headers, "Transfer-Encoding: chunked");
            m_bodyStream->open();
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, onRead);
            curl_easy_setopt(curl, CURLOPT_READDATA, this);
        } else {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, reinterpret_cast<const char*>(m_body.data()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_body.size()));
        }
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

        const CURLcode result = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        if (m_bodyStream)
            m_bodyStream->close();

        outcome.challenge = m_challenge;
        if (m_tooLarge) {
            outcome.status = static_cast<int>(status);
            outcome.error = platform::Error(kIPPErrorDomain, 0x0500);
            return outcome;
        }
        if (result != CURLE_OK) {
            std::int64_t code = kURLErrorCannotConnectToHost;
            if (result == CURLE_OPERATION_TIMEDOUT)
                code = kURLErrorTimedOut;
            else if (result == CURLE_ABORTED_BY_CALLBACK)
                code = kURLErrorCancelled;
            platform::Value info = platform::Value::dictionary();
            info.set(platform::Error::kLocalizedDescriptionKey, curl_easy_strerror(result));
            outcome.error = platform::Error(kURLErrorDomain, code, info);
            return outcome;
        }
        outcome.status = static_cast<int>(status);
        outcome.body = std::move(m_received);
        return outcome;
    }

    std::string m_url;
    platform::Data m_body;
    std::shared_ptr<IPPInputStream> m_bodyStream;
    double m_timeout;
    std::atomic<bool> m_cancelled { false };
    bool m_tooLarge { false };
    platform::Data m_received;
    std::optional<IPPAuthenticationChallenge> m_challenge;
};

std::shared_ptr<IPPConnectionHandler> IPPConnectionHandler::connectionForRequest(const std::shared_ptr<IPPRequest>& request, std::string target)
{
    return std::make_shared<IPPConnectionHandler>(request, std::move(target));
}

IPPConnectionHandler::IPPConnectionHandler(const std::shared_ptr<IPPRequest>& request, std::string target)
    : m_request(request), m_targetURI(std::move(target))
{
}

IPPConnectionHandler::~IPPConnectionHandler()
{
    if (m_exchange)
        m_exchange->cancel();
}

std::optional<std::string> IPPConnectionHandler::HTTPURLForIPPTargetURL(const std::string& target, bool useEncryption)
{
    auto url = platform::URL::parse(target);
    if (!url || !url->host())
        return std::nullopt;
    const int port = url->port().value_or(0) != 0 ? *url->port() : 631;
    std::string path = platform::percentEncode(url->path(), platform::URLCharacters::PathAllowed);
    if (path.empty() || (target.ends_with("/") && !path.ends_with("/")))
        path += "/";
    const std::string& scheme = url->scheme();
    const bool secure = scheme == "https" || scheme == "ipps" || useEncryption;
    std::string host = platform::percentEncode(*url->host(), platform::URLCharacters::HostAllowed);
    if (url->host()->find(':') != std::string::npos)
        host = joinText({ "[", *url->host(), "]" });
    return std::string(secure ? "https" : "http") + "://" + host + ":" + std::to_string(port) + path;
}

platform::Error IPPConnectionHandler::IPPErrorForHTTPErrorCode(int httpStatus)
{
    int status = 0x0502;
    switch (httpStatus) {
    case 400: status = 0x0400; break;
    case 401: status = 0x0403; break;
    case 403: status = 0x0401; break;
    case 404: status = 0x0406; break;
    case 407: status = 0x0403; break;
    case 408: status = 0x0405; break;
    case 410: status = 0x0407; break;
    default: break;
    }
    return ippError(status, platform::Error(kIPPHTTPErrorDomain, httpStatus));
}

platform::Error IPPConnectionHandler::IPPErrorForNSURLError(const platform::Error& transportError)
{
    int status = 0x0502;
    if (transportError.code() == kURLErrorUserAuthenticationRequired || transportError.code() == kURLErrorUserCancelledAuthentication)
        status = 0x0402;
    else if (transportError.code() == kURLErrorTimedOut)
        status = 0x0405;
    return ippError(status, transportError);
}

void IPPConnectionHandler::start()
{
    if (m_exchange)
        return;
    auto request = m_request.lock();
    if (!request)
        return;
    auto url = HTTPURLForIPPTargetURL(m_targetURI, m_useEncryption);
    auto self = shared_from_this();
    // Where events are delivered.
    IPPHTTPExchange::Deliver deliver;
    if (m_delegateQueue) {
        deliver = [queue = m_delegateQueue](std::function<void()> block) { queue->addOperation(std::move(block)); };
    } else {
        auto loop = m_runLoop && !m_runLoopMode.empty() ? m_runLoop : platform::RunLoop::current();
        std::string mode = m_runLoop && !m_runLoopMode.empty() ? m_runLoopMode : std::string(platform::kDefaultRunLoopMode);
        deliver = [loop, mode](std::function<void()> block) { loop->perform(std::move(block), mode); };
    }
    if (!url) {
        m_exchange = std::make_shared<IPPHTTPExchange>("", platform::Data {}, nullptr, 0);
        std::weak_ptr<IPPConnectionHandler> weak = self;
        deliver([weak, exchange = m_exchange] {
            auto handler = weak.lock();
            if (handler && handler->m_exchange == exchange)
                handler->onDidFinishWithError(platform::Error(kURLErrorDomain, -1000));
        });
        return;
    }
    auto stream = request->messageStream();
    platform::Data body = stream ? platform::Data {} : request->dataRepresentation();
    m_exchange = std::make_shared<IPPHTTPExchange>(*url, std::move(body), stream, request->timeoutInterval());
    std::weak_ptr<IPPConnectionHandler> weak = self;
    auto exchange = m_exchange;
    // The delegate keeps the handler alive through `self` until the outcome.
    exchange->start(deliver, [weak, exchange](IPPHTTPExchange::Outcome outcome) {
        auto handler = weak.lock();
        if (!handler || handler->m_exchange != exchange)
            return;
        if (outcome.challenge && handler->m_delegate && outcome.status == 401)
            handler->m_delegate->connectionHandlerDidReceiveAuthenticationChallenge(*handler, *outcome.challenge);
        if (outcome.error && outcome.error->domain() == kIPPErrorDomain) {
            handler->notifyIPPError(*outcome.error);
            handler->stop();
            return;
        }
        if (outcome.error) {
            handler->onDidFinishWithError(*outcome.error);
            return;
        }
        handler->onFinishLoadingWithHTTPStatusCode(outcome.status, outcome.body);
    });
    m_selfWhileRunning = self;
}

void IPPConnectionHandler::stop()
{
    auto keep = std::move(m_selfWhileRunning);
    if (m_exchange) {
        m_exchange->cancel();
        m_exchange.reset();
    }
    m_delegate.reset();
}

void IPPConnectionHandler::onDidFinishWithError(const platform::Error& error)
{
    auto keep = shared_from_this();
    notifyIPPError(IPPErrorForNSURLError(error));
    stop();
}

void IPPConnectionHandler::onFinishLoadingWithHTTPStatusCode(int status, const platform::Data& body)
{
    auto keep = shared_from_this();
    if (status == 200) {
        decodeIPPMessageFromData(body);
        stop();
        return;
    }
    if (status == 426 && m_upgrades < kMaximumUpgrades) {
        auto delegate = m_delegate;
        stop();
        ++m_upgrades;
        m_useEncryption = true;
        m_delegate = std::move(delegate);
        start();
        return;
    }
    notifyIPPError(IPPErrorForHTTPErrorCode(status));
    stop();
}

void IPPConnectionHandler::decodeIPPMessageFromData(const platform::Data& body)
{
    auto reader = IPPBytesReader::readerWithBytes(body.data(), body.size());
    std::size_t consumed = 0;
    std::shared_ptr<IPPResponse> response;
    if (reader) {
        // Count what the message takes so the rest of the body can follow it.
        struct CountingReader : IPPBytesReader {
            std::unique_ptr<IPPBytesReader> inner;
            std::size_t* count;
            long readData(std::uint8_t* b, std::size_t n) override
            {
                const long got = inner->readData(b, n);
                if (got > 0)
                    *count += static_cast<std::size_t>(got);
                return got;
            }
            const std::uint8_t* borrow(std::size_t n, std::size_t& got) override
            {
                const std::uint8_t* at = inner->borrow(n, got);
                *count += got;
                return at;
            }
        };
        auto counting = std::make_unique<CountingReader>();
        counting->inner = std::move(reader);
        counting->count = &consumed;
        response = IPPMessage::messageWithReader<IPPResponse>(std::move(counting));
    }
    if (!response) {
        notifyIPPError(platform::Error(kIPPErrorDomain, 0x0500));
        return;
    }
    std::optional<platform::Error> error;
    if (!response->successfulOk())
        error = response->status();
    auto delegate = m_delegate;
    if (!delegate)
        return;
    delegate->connectionHandlerDidReceiveResponse(*this, response, error);
    auto output = delegate->connectionHandlerDataStreamForResponse(*this, response);
    if (output) {
        output->open();
        IPPDataInputStream rest(platform::Data(body.begin() + static_cast<std::ptrdiff_t>(consumed), body.end()));
        transferContentsTo(rest, output.get());
        output->close();
    }
    delegate->connectionHandlerDidReceiveDataStream(*this, output, response);
}

void IPPConnectionHandler::notifyIPPError(const platform::Error& error)
{
    if (auto delegate = m_delegate)
        delegate->connectionHandlerDidReceiveResponse(*this, nullptr, error);
}

} // namespace discovery
