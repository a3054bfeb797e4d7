#pragma once
// One connection of the server: it reads one request, lets its delegate
// fill the response, writes it and is done ("Connection: close"). A request
// that cannot be read or kept gets its status (400, 413, 431, 500, 507)
// from the session itself. A head that does not arrive within the head
// time, a request not done within the request time (or, once the server
// has said it will refuse it, within the refusal time), or a connection
// where nothing moves for the idle time ends the session: 408 while no
// answer has started. Lives on the thread of the run loop its streams are
// scheduled in.

#include <memory>
#include <optional>
#include <string>

#include "fileserver/http/MPHTTPSessionRequest.h"
#include "fileserver/http/MPHTTPSessionResponse.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/Timer.h"
#include "platform/net/Stream.h"

class MPHTTPSession;

class MPHTTPSessionDelegate {
public:
    virtual ~MPHTTPSessionDelegate() = default;
    virtual void HTTPSessionDidReportError(MPHTTPSession&, const platform::Error&) { }
    virtual std::optional<platform::URL> fileURLForHTTPSession(MPHTTPSession&, MPHTTPSessionRequest&)
    {
        return std::nullopt;
    }
    // The head of the request is complete (nothing of its body is kept yet).
    virtual void HTTPSessionDidReceiveRequestHead(MPHTTPSession&, MPHTTPSessionRequest&) { }
    // Whether a request that asked for "100-continue" may send its body now
    // (the server's authorization decision); no answer sends nothing.
    virtual bool HTTPSessionShouldContinue(MPHTTPSession&, MPHTTPSessionRequest&) { return true; }
    virtual void HTTPSessionDidDownloadRequest(MPHTTPSession&, MPHTTPSessionRequest&, MPHTTPSessionResponse&) { }
    virtual void HTTPSessionDidFinishProcessingRequest(MPHTTPSession&, MPHTTPSessionRequest&) { }
};

// How long a head may take to arrive, how long nothing may move, how long
// a whole request may take from the connection on (its answer included),
// and how long a request the server refuses may go on once that is known.
struct MPHTTPSessionTimeouts {
    double head { 30 };
    double idle { 60 };
    double request { 3600 };
    double refused { 30 };
};

class MPHTTPSession : public MPHTTPSessionRequestDelegate,
                      public platform::StreamDelegate,
                      public std::enable_shared_from_this<MPHTTPSession> {
public:
    using Timeouts = MPHTTPSessionTimeouts;
    static constexpr std::size_t kReadBufferSize = 64 * 1024;

    // None when a stream is missing. Schedules and opens both streams.
    [[nodiscard]] static std::shared_ptr<MPHTTPSession> create(std::shared_ptr<platform::InputStream> input,
        std::shared_ptr<platform::OutputStream> output, std::shared_ptr<platform::RunLoop> runLoop = nullptr,
        std::string mode = {}, MPHTTPSessionTimeouts timeouts = MPHTTPSessionTimeouts());
    ~MPHTTPSession() override;

    std::shared_ptr<MPHTTPSessionDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPHTTPSessionDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<MPHTTPSessionRequest>& request();
    const std::shared_ptr<MPHTTPSessionResponse>& response() const { return m_response; }

    // Closes and unschedules both streams; the delegate hears nothing more.
    void close();
    // The server will refuse the request: it gets the refusal time to end.
    void markRefused();
    [[nodiscard]] bool isRefused() const { return m_refused; }

    void stream(platform::Stream& stream, platform::StreamEvent event) override;
    std::optional<platform::URL> URLforSessionRequestBody(MPHTTPSessionRequest& request) override;
    void sessionRequestWantsContinue(MPHTTPSessionRequest& request) override;
    void HTTPSessionRequestDidReceiveHead(MPHTTPSessionRequest& request) override;
    void HTTPSessionRequestDidCompleteLoad(MPHTTPSessionRequest& request) override;
    void HTTPSessionRequestDidFail(MPHTTPSessionRequest& request, int statusCode) override;

private:
    MPHTTPSession() = default;
    void readRequestData();
    void writeResponseData();
    void startResponse(std::shared_ptr<MPHTTPSessionResponse> response);
    void finish();
    void notifyError(const platform::Error& error);
    void restartIdleTimer();
    void stopTimers();
    [[nodiscard]] std::shared_ptr<platform::Timer> addTimer(double seconds, void (MPHTTPSession::*fire)());
    // A time limit passed: 408 while no answer has started, else the end.
    void timeOut();
    void headTimedOut();

    platform::ThreadAffinity m_thread;
    std::weak_ptr<MPHTTPSessionDelegate> m_delegate;
    std::shared_ptr<platform::InputStream> m_input;
    std::shared_ptr<platform::OutputStream> m_output;
    std::shared_ptr<platform::RunLoop> m_runLoop;
    std::string m_mode;
    Timeouts m_timeouts;
    std::shared_ptr<MPHTTPSessionRequest> m_request;
    std::shared_ptr<MPHTTPSessionResponse> m_response;
    std::string m_interim;
    std::size_t m_interimOffset { 0 };
    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::shared_ptr<platform::Timer> m_headTimer;
    std::shared_ptr<platform::Timer> m_idleTimer;
    std::shared_ptr<platform::Timer> m_requestTimer;
    std::shared_ptr<platform::Timer> m_refusedTimer;
    bool m_refused { false };
    bool m_finished { false };
    bool m_closed { false };
};

// The reason phrase the session writes with its own statuses.
[[nodiscard]] std::string MPHTTPSessionReasonPhrase(int statusCode);
