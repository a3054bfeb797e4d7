#pragma once
// One request read from a connection: the head first, then the body into
// the storage its owner names once the head is known. A request that is
// not HTTP, too large or whose body cannot be kept fails with the status
// to answer. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "fileserver/http/MPHTTPServerMessages.h"
#include "fileserver/http/MPHTTPSessionRequestBodyStorage.h"
#include "platform/net/HTTPMessage.h"

class MPHTTPSessionRequest;

class MPHTTPSessionRequestDelegate {
public:
    virtual ~MPHTTPSessionRequestDelegate() = default;
    // The head is complete (before anything of the body is kept).
    virtual void HTTPSessionRequestDidReceiveHead(MPHTTPSessionRequest&) { }
    // The head is complete and a body follows: where it goes (none: memory).
    virtual std::optional<platform::URL> URLforSessionRequestBody(MPHTTPSessionRequest&) { return std::nullopt; }
    // The head is complete and asked for "100-continue" before its body.
    virtual void sessionRequestWantsContinue(MPHTTPSessionRequest&) { }
    virtual void HTTPSessionRequestDidCompleteLoad(MPHTTPSessionRequest&) { }
    // The request cannot be read or kept: answer `statusCode` and close.
    virtual void HTTPSessionRequestDidFail(MPHTTPSessionRequest&, int statusCode) { }
};

class MPHTTPSessionRequest : public MPHTTPServerRequest {
public:
    // A body held in memory, or in a temporary file because nobody named a
    // place for it, may be this long.
    static constexpr std::uint64_t kMaximumMemoryBodyLength = 1024 * 1024;

    explicit MPHTTPSessionRequest(std::weak_ptr<MPHTTPSessionRequestDelegate> delegate);
    ~MPHTTPSessionRequest() override;

    // Takes bytes from the connection; those after the request's end are
    // ignored.
    void appendData(const std::uint8_t* bytes, std::size_t length);
    // The connection ended or failed before the request was whole.
    void abandon();
    // The request is over: a body kept in a temporary file (one nobody
    // named a place for) is removed. Also done when the request goes.
    void discardTemporaryBody();

    // Stays true once the head has arrived, even when the body then fails:
    // the request keeps its method and target for whoever cleans up after it.
    [[nodiscard]] bool isHeaderCompleted() const { return m_headCompleted; }
    [[nodiscard]] bool isRequestCompleted() const { return m_requestCompleted; }
    // The whole request has arrived (its body may still be going to disk).
    [[nodiscard]] bool hasArrived() const { return m_requestCompleted || m_completing; }
    [[nodiscard]] bool hasFailed() const { return m_failureStatus != 0; }
    [[nodiscard]] const MPHTTPSessionRequestBodyStorage* bodyStorage() const { return m_bodyStorage.get(); }
    // The request target as sent (empty before the head is complete).
    [[nodiscard]] const std::string& requestTarget() const { return m_parser.target(); }

    std::optional<platform::URL> URL() const override;
    std::optional<std::string> method() const override;
    const platform::HTTPHeaderFields& headerFields() const override { return m_parser.headerFields(); }
    std::optional<std::string> headerField(std::string_view name) const override { return m_parser.headerField(name); }
    bool isBodyStoredInFile() const override { return m_bodyStorage && m_bodyStorage->isBodyStoredInFile(); }
    std::optional<platform::URL> bodyFileURL() const override;
    std::optional<platform::Data> bodyData() const override;

    [[nodiscard]] std::string description() const;

private:
    void setupBodyStorage();
    void completeRequest();
    void fail(int statusCode);

    std::weak_ptr<MPHTTPSessionRequestDelegate> m_delegate;
    platform::HTTPRequestParser m_parser;
    std::unique_ptr<MPHTTPSessionRequestBodyStorage> m_bodyStorage;
    // The temporary file of a body nobody named a place for, and how much
    // of that body arrived.
    std::optional<std::string> m_temporaryBodyPath;
    std::uint64_t m_temporaryBodyLength { 0 };
    bool m_temporaryBodyTooLong { false };
    bool m_headCompleted { false };
    bool m_requestCompleted { false };
    bool m_completing { false };
    int m_failureStatus { 0 };
    std::shared_ptr<bool> m_alive { std::make_shared<bool>(true) };
};
