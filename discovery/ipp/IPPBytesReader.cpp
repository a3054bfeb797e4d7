/*
 * Provides the three byte sources behind the reader interface, each made by a factory that answers
 * null for unusable input. The memory reader keeps a cursor and can lend its bytes; the descriptor
 * and stream readers pass each request on and keep the default borrow(), which lends nothing.
 */
#include "discovery/ipp/IPPBytesReader.h"

#include <unistd.h>

#include <cstring>

// A reader that does not override this reports an error, not an end of data.
long IPPBytesReader::readData(std::uint8_t*, std::size_t) { return -1; }

namespace {

class IPPDataReader final : public IPPBytesReader {
public:
    // m_owned must stay declared before m_bytes and m_length: members initialise in declaration
    // order, and these two read from it after the move.
    IPPDataReader(platform::Data owned) : m_owned(std::move(owned)), m_bytes(m_owned.data()), m_length(m_owned.size()) { }
    IPPDataReader(const std::uint8_t* bytes, std::size_t length) : m_bytes(bytes), m_length(length) { }

    long readData(std::uint8_t* buffer, std::size_t length) override
    {
        std::size_t got = 0;
        // Going through borrow() keeps one cursor for both ways of reading.
        const std::uint8_t* from = borrow(length, got);
        if (got)
            std::memcpy(buffer, from, got);
        return static_cast<long>(got);
    }

    const std::uint8_t* borrow(std::size_t length, std::size_t& got) override
    {
        // m_pos never passes m_length, so this cannot wrap. With 10 bytes and m_pos at 8, a
        // request for 4 gives 2, and the next gives 0.
        const std::size_t left = m_length - m_pos;
        got = length < left ? length : left;
        const std::uint8_t* at = m_bytes + m_pos;
        m_pos += got;
        return at;
    }

private:
    platform::Data m_owned;
    const std::uint8_t* m_bytes;
    std::size_t m_length;
    std::size_t m_pos { 0 };
};

class IPPFileHandleReader final : public IPPBytesReader {
public:
    explicit IPPFileHandleReader(int fd) : m_fd(fd) { }
    long readData(std::uint8_t* buffer, std::size_t length) override
    {
        ssize_t n;
        // A read interrupted by a signal is repeated; other errors go back as -1, and end of file
        // as 0.
        do {
            n = ::read(m_fd, buffer, length);
        } while (n < 0 && errno == EINTR);
        return static_cast<long>(n);
    }

private:
    // Not closed here; that stays with the caller.
    int m_fd;
};

class IPPStreamReader final : public IPPBytesReader {
public:
    explicit IPPStreamReader(ReadFunction read) : m_read(std::move(read)) { }
    long readData(std::uint8_t* buffer, std::size_t length) override { return m_read(buffer, length); }

private:
    ReadFunction m_read;
};

} // namespace

std::unique_ptr<IPPBytesReader> IPPBytesReader::readerWithData(platform::Data data)
{
    if (data.empty())
        return nullptr;
    return std::make_unique<IPPDataReader>(std::move(data));
}

std::unique_ptr<IPPBytesReader> IPPBytesReader::readerWithBytes(const std::uint8_t* bytes, std::size_t length)
{
    if (!bytes || length == 0)
        return nullptr;
    return std::make_unique<IPPDataReader>(bytes, length);
}

std::unique_ptr<IPPBytesReader> IPPBytesReader::readerWithFileHandle(int fd)
{
    if (fd < 0)
        return nullptr;
    return std::make_unique<IPPFileHandleReader>(fd);
}

std::unique_ptr<IPPBytesReader> IPPBytesReader::readerWithStream(ReadFunction read)
{
    // Calling an empty std::function would throw at the first read.
    if (!read)
        return nullptr;
    return std::make_unique<IPPStreamReader>(std::move(read));
}
