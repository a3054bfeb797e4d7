/*
 * Serves an encoded message from memory and then a document stream as one input stream, with a
 * cursor marking how much of the message is out. Opening, closing and the reported status are
 * those of the document stream alone.
 */
#include "discovery/ipp/IPPMessageStream.h"

#include <cstring>

std::shared_ptr<IPPMessageStream> IPPMessageStream::create(platform::Data header, std::shared_ptr<platform::InputStream> data)
{
    if (header.empty())
        return nullptr;
    // The header becomes the data stream, so m_header is empty and reads go straight through.
    if (!data)
        return std::shared_ptr<IPPMessageStream>(new IPPMessageStream({}, platform::InputStream::withData(std::move(header))));
    return std::shared_ptr<IPPMessageStream>(new IPPMessageStream(std::move(header), std::move(data)));
}

void IPPMessageStream::open()
{
    m_dataStream->open();
    setStatus(m_dataStream->streamStatus());
}

void IPPMessageStream::close()
{
    m_dataStream->close();
    setStatus(m_dataStream->streamStatus());
}

long IPPMessageStream::read(std::uint8_t* buffer, std::size_t maxLength)
{
    const std::size_t left = bytesLeftInMessage();
    if (left > 0) {
        // Stops at the end of the header even if the buffer has room: with 10 bytes left and a
        // 4096 byte buffer, this read gives 10 and the next one starts the document.
        const std::size_t n = maxLength < left ? maxLength : left;
        std::memcpy(buffer, m_header.data() + m_cursor, n);
        m_cursor += n;
        return static_cast<long>(n);
    }
    return m_dataStream->read(buffer, maxLength);
}

bool IPPMessageStream::hasBytesAvailable() const { return bytesLeftInMessage() > 0 || m_dataStream->hasBytesAvailable(); }

void transferContentsTo(platform::InputStream& input, platform::OutputStream* output)
{
    if (!output)
        return;
    std::uint8_t buffer[4096];
    while (true) {
        const long n = input.read(buffer, sizeof buffer);
        // The end of the input and a read error both end the copy, and the caller is not told
        // which.
        if (n <= 0)
            return;
        std::size_t written = 0;
        // A short write is continued from where it stopped, before the next read overwrites the
        // buffer.
        while (written < static_cast<std::size_t>(n)) {
            const long w = output->write(buffer + written, static_cast<std::size_t>(n) - written);
            if (w <= 0)
                return;
            written += static_cast<std::size_t>(w);
        }
    }
}
