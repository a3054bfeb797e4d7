#pragma once
// An input stream that yields an encoded IPP request and then the document
// data that follows it in one HTTP body. A single read never mixes the two.
// Lives on the thread that made it until the request hands it to the
// URL session, which reads it on its own thread (Stream.h).

#include <memory>

#include "platform/foundation/Data.h"
#include "platform/net/Stream.h"

class IPPMessageStream : public platform::InputStream {
public:
    // Null for an empty header. Without a data stream the header itself is
    // the data and the header part is empty.
    static std::shared_ptr<IPPMessageStream> create(platform::Data messageHeader, std::shared_ptr<platform::InputStream> dataStream);

    void open() override;
    void close() override;
    long read(std::uint8_t* buffer, std::size_t maxLength) override;
    bool hasBytesAvailable() const override;

    std::size_t bytesLeftInMessage() const { return m_header.size() - m_cursor; }
    const std::shared_ptr<platform::InputStream>& dataStream() const { return m_dataStream; }

private:
    IPPMessageStream(platform::Data header, std::shared_ptr<platform::InputStream> data)
        : m_header(std::move(header)), m_dataStream(std::move(data)) { }

    platform::Data m_header;
    std::shared_ptr<platform::InputStream> m_dataStream;
    std::size_t m_cursor { 0 };
};

// Copies an input stream into an output stream in reads of up to 4096
// bytes, until a read gives nothing or a write takes nothing.
void transferContentsTo(platform::InputStream& input, platform::OutputStream* output);
