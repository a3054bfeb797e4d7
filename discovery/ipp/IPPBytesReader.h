#pragma once
// Byte sources the IPP decoder reads from: in-memory bytes, a file
// descriptor, or a caller's read function (an input stream).
// Not thread-safe: used on one thread at a time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/foundation/Data.h"

class IPPBytesReader {
public:
    virtual ~IPPBytesReader() = default;
    // Fills up to `length` bytes; answers the count given (-1 on error).
    virtual long readData(std::uint8_t* buffer, std::size_t length);
    // Readers over memory hand out their own bytes without a copy: a pointer
    // to up to `length` bytes, advancing past them, with the count in `got`.
    virtual const std::uint8_t* borrow(std::size_t length, std::size_t& got)
    {
        got = 0;
        return nullptr;
    }

    // Null for empty data.
    static std::unique_ptr<IPPBytesReader> readerWithData(platform::Data data);
    // Reads in place; the bytes must outlive the reader. Null for no bytes.
    static std::unique_ptr<IPPBytesReader> readerWithBytes(const std::uint8_t* bytes, std::size_t length);
    // One read(2) per request; null for a negative descriptor.
    static std::unique_ptr<IPPBytesReader> readerWithFileHandle(int fd);
    // One call of the read function per request; null for none.
    using ReadFunction = std::function<long(std::uint8_t*, std::size_t)>;
    static std::unique_ptr<IPPBytesReader> readerWithStream(ReadFunction read);
};
