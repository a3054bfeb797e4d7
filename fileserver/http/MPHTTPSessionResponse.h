#pragma once
// The answer to one request: a status line with the service fields
// ("Server", "Date", "Connection: close", "Content-Length"), filled by a
// processor, then written to the connection portion by portion. Every
// setter refuses once writing has started. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "fileserver/http/MPHTTPServerMessages.h"
#include "platform/net/HTTPMessage.h"
#include "platform/net/Stream.h"

class MPHTTPSessionResponse : public MPHTTPServerResponse {
public:
    // Body bytes taken from a file per write.
    static constexpr std::size_t kBodyPortion = 64 * 1024;

    ~MPHTTPSessionResponse() override;

    bool setStatusCode(int code, const std::optional<std::string>& reason) override;
    bool setHeaderFieldValue(const std::string& value, const std::string& name) override;
    bool setBodyData(const platform::Data& data, const std::optional<std::string>& mimeType,
        const std::optional<std::string>& charset) override;
    bool setupHeaderForBodyData(const platform::Data& data, const std::optional<std::string>& mimeType,
        const std::optional<std::string>& charset) override;
    bool setBodyDataWithFile(const std::string& path, const std::optional<std::string>& mimeType,
        const std::optional<std::string>& charset) override;
    bool setupHeaderForBodyDataWithFile(const std::string& path, const std::optional<std::string>& mimeType,
        const std::optional<std::string>& charset) override;

    // The message, made as 501 "Not Implemented" on first use.
    platform::HTTPResponseHead& responseMessage();
    [[nodiscard]] bool hasResponseMessage() const { return static_cast<bool>(m_message); }

    void startContentWriting();
    // Writes what the stream takes of the next portion; false on a write
    // failure (writing then ends).
    [[nodiscard]] bool writeNextPortionToStream(platform::OutputStream& stream);
    void completeContentWriting();
    [[nodiscard]] bool isWriteCompleted() const { return m_writeCompleted; }
    [[nodiscard]] bool isWritePending() const { return m_writePending; }

    [[nodiscard]] std::string description() const;

private:
    [[nodiscard]] bool canChange() const { return !m_writePending && !m_writeCompleted; }
    void setContentFields(std::uint64_t length, const std::optional<std::string>& mimeType,
        const std::optional<std::string>& charset);
    // Refills `m_pending` from the body; false on a read error.
    [[nodiscard]] bool readBodyPortion();

    std::unique_ptr<platform::HTTPResponseHead> m_message;
    std::optional<platform::Data> m_bodyData;
    std::optional<std::string> m_bodyPath;
    int m_bodyFile { -1 };
    std::string m_pending;
    std::size_t m_pendingOffset { 0 };
    bool m_headerWritten { false };
    bool m_writeCompleted { false };
    bool m_writePending { false };
};
