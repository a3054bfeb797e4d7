/*
 * Unpacks compressed raster rows and text-coded data so that a test can compare the result with
 * what was encoded. The raster decoders walk the input with a bounds-checked Reader, one command
 * at a time. Those that take a seed expect the previous row in it and overwrite it with the new
 * one, so rows must be decoded in order; pixels or bytes that a command skips keep their old
 * value. The others append to their output. A false answer means malformed or truncated input, and
 * the output may then be partly written.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/Decoders.h"

namespace trux::testing {

namespace {

// A cursor whose failure sticks: a read past the end gives 0 and clears ok, which is never set
// again. Decoders can therefore read a whole command first and check ok once afterwards.
struct Reader {
    const uint8_t* p;
    size_t n;
    size_t at = 0;
    bool ok = true;

    bool more() const { return at < n; }
    uint8_t byte()
    {
        if (at >= n) {
            ok = false;
            return 0;
        }
        return p[at++];
    }
    // Adds up bytes until one is below 255: 255, 255, 3 gives 513. An exact 255 needs a closing 0,
    // and input that stops after a 255 clears ok.
    uint32_t vli()
    {
        uint32_t sum = 0;
        uint8_t b;
        do {
            b = byte();
            sum += b;
        } while (ok && b == 255);
        return sum;
    }
};

// Reads five bits as two's complement: 15 stays 15, 16 becomes -16 and 31 becomes -1. The caller
// must mask v to five bits first.
int Sign5(uint32_t v)
{
    return (v & 16) ? int(v) - 32 : int(v);
}

} // namespace

bool DecodeMode2(const uint8_t* in, size_t n, Bytes& out, size_t limit)
{
    Reader r { in, n };
    while (r.more()) {
        int8_t control = static_cast<int8_t>(r.byte());
        // 0 to 127 announce control + 1 literal bytes. Negative values repeat the next byte 1 -
        // control times, so -1 gives 2 copies and -127 gives 128; -128 does nothing.
        if (control >= 0) {
            for (int i = 0; i <= control; ++i)
                out.push_back(r.byte());
        } else if (control != -128) {
            uint8_t b = r.byte();
            for (int i = 0; i < 1 - control; ++i)
                out.push_back(b);
        }
        // The limit applies to the whole of out, including what it held before the call, and is
        // checked after each command, so out can pass it by up to 128 bytes before the refusal.
        if (!r.ok || out.size() > limit)
            return false;
    }
    return true;
}

bool DecodeMode3(const uint8_t* in, size_t n, Bytes& seed)
{
    Reader r { in, n };
    size_t pos = 0;
    while (r.more()) {
        uint8_t cmd = r.byte();
        // The top three bits hold the count less one and the low five the offset: 0x45 replaces 3
        // bytes after skipping 5. An offset of 31 continues in extra bytes.
        size_t count = (cmd >> 5) + 1;
        size_t offset = cmd & 31;
        if (offset == 31)
            offset += r.vli();
        // Offsets count from the end of the previous replacement, not from the start of the row.
        pos += offset;
        for (size_t i = 0; i < count; ++i) {
            uint8_t b = r.byte();
            if (pos >= seed.size())
                return false;
            seed[pos++] = b;
        }
        if (!r.ok)
            return false;
    }
    return true;
}

bool DecodeMode9(const uint8_t* in, size_t n, Bytes& seed)
{
    Reader r { in, n };
    size_t pos = 0;
    while (r.more()) {
        uint8_t cmd = r.byte();
        // The top bit chooses between a repeated byte and literal bytes, and the two forms divide
        // the other bits differently. 0xA3 skips 1 and repeats a byte 5 times; 0x1A skips 3 and
        // copies 3 literals.
        if (cmd & 0x80) {
            size_t offset = (cmd >> 5) & 3;
            size_t count = (cmd & 31) + 2;
            // The extra offset bytes come before the extra count bytes, and both before the data,
            // so these reads must stay in this order.
            if (offset == 3)
                offset += r.vli();
            if ((cmd & 31) == 31)
                count += r.vli();
            uint8_t b = r.byte();
            pos += offset;
            for (size_t i = 0; i < count; ++i) {
                if (pos >= seed.size())
                    return false;
                seed[pos++] = b;
            }
        } else {
            size_t offset = (cmd >> 3) & 15;
            size_t count = (cmd & 7) + 1;
            if (offset == 15)
                offset += r.vli();
            if ((cmd & 7) == 7)
                count += r.vli();
            pos += offset;
            for (size_t i = 0; i < count; ++i) {
                uint8_t b = r.byte();
                if (pos >= seed.size())
                    return false;
                seed[pos++] = b;
            }
        }
        if (!r.ok)
            return false;
    }
    return true;
}

namespace {

// The first byte of a pixel becomes the highest, the reverse of the get helper in DecodeMesquite.
uint32_t Get(const Bytes& row, size_t i)
{
    return uint32_t(row[3 * i]) << 16 | uint32_t(row[3 * i + 1]) << 8 | row[3 * i + 2];
}

void Put(Bytes& row, size_t i, uint32_t v)
{
    row[3 * i] = uint8_t(v >> 16);
    row[3 * i + 1] = uint8_t(v >> 8);
    row[3 * i + 2] = uint8_t(v);
}

uint32_t Pixel10(Reader& r, uint32_t seedPixel)
{
    uint8_t b0 = r.byte();
    // A set top bit marks a two-byte difference from the seed pixel, five signed bits per channel.
    // 0x87E2 means red + 1, green - 1 and blue + 4, as blue moves in steps of 2.
    if (b0 & 0x80) {
        uint32_t word = uint32_t(b0) << 8 | r.byte();
        int R = int(seedPixel >> 16) + Sign5(word >> 10 & 31);
        int G = int(seedPixel >> 8 & 255) + Sign5(word >> 5 & 31);
        int B = int(seedPixel & 0xFE) + 2 * Sign5(word & 31);
        // The sums wrap within a byte, so 255 + 1 becomes 0 and does not spill into the next
        // channel.
        return uint32_t(R & 255) << 16 | uint32_t(G & 255) << 8 | uint32_t(B & 255);
    }
    uint32_t v = uint32_t(b0) << 16 | uint32_t(r.byte()) << 8;
    v |= r.byte();
    // The three-byte form has 23 bits left: 8 red, 8 green and 7 blue. Blue returns with its low
    // bit clear, so 7F FF FF becomes FFFFFE.
    return (v >> 15 & 255) << 16 | (v >> 7 & 255) << 8 | (v & 127) << 1;
}

} // namespace

bool DecodeMode10(const uint8_t* in, size_t n, Bytes& seed)
{
    // Seed is overwritten from left to right, while differences and the upper-right source need
    // the old row, hence the copy.
    const Bytes previous = seed;
    const size_t pixels = seed.size() / 3;
    Reader r { in, n };
    size_t p = 0;
    // Starts each row as white with the low blue bit clear; nothing is carried over from the row
    // before.
    uint32_t cached = 0xFFFFFE;
    while (r.more()) {
        uint8_t cmd = r.byte();
        bool run = cmd & 0x80;
        int source = cmd >> 5 & 3;
        size_t s = cmd >> 3 & 3;
        size_t field = cmd & 7;
        if (s == 3)
            s += r.vli();
        p += s;
        if (p >= pixels || !r.ok)
            return false;
        // Finds a command's first pixel: from the stream, the left neighbour in the new row, the
        // upper-right one in the old row, or the cache. A neighbour outside the row counts as 0.
        // Source 0 consumes input, so it must be called once per command.
        auto sourcePixel = [&](size_t at) -> uint32_t {
            switch (source) {
            case 1:
                return at > 0 ? Get(seed, at - 1) : 0;
            case 2:
                return at + 1 < pixels ? Get(previous, at + 1) : 0;
            case 3:
                return cached;
            default: {
                uint32_t v = Pixel10(r, Get(previous, at));
                cached = v;
                return v;
            }
            }
        };
        if (run) {
            // The pixel is read before the extra count bytes because that is their order in the
            // stream.
            uint32_t v = sourcePixel(p);
            size_t count = field + 2;
            if (field == 7)
                count += r.vli();
            for (size_t i = 0; i < count; ++i) {
                if (p >= pixels)
                    return false;
                Put(seed, p++, v);
            }
        } else {
            size_t total = field + 1;
            for (size_t u = 1; u <= total; ++u) {
                if (p >= pixels)
                    return false;
                // Later pixels of a literal command come straight from the stream and leave the
                // cache alone.
                uint32_t v = u == 1 ? sourcePixel(p) : Pixel10(r, Get(previous, p));
                Put(seed, p++, v);
                // A full count field means 8 pixels and then a length byte mixed in with the data:
                // 3 extends the total to 11. 255 extends it to 263, where another length byte is
                // read; 0 ends the command.
                if (field == 7 && u >= 8 && (u - 8) % 255 == 0)
                    total = u + r.byte();
            }
        }
        if (!r.ok)
            return false;
    }
    return true;
}

// Uses the same command layout as DecodeMode10 but with plain three-byte pixels. The cache belongs
// to the caller and carries on from row to row, so the same variable must be passed for each row
// of a page.
bool DecodeMesquite(const uint8_t* in, size_t n, Bytes& seed, uint32_t& cached)
{
    const Bytes previous = seed;
    const size_t pixels = seed.size() / 3;
    auto get = [](const Bytes& row, size_t i) { return uint32_t(row[3 * i]) | uint32_t(row[3 * i + 1]) << 8 | uint32_t(row[3 * i + 2]) << 16; };
    auto put = [](Bytes& row, size_t i, uint32_t v) {
        row[3 * i] = uint8_t(v);
        row[3 * i + 1] = uint8_t(v >> 8);
        row[3 * i + 2] = uint8_t(v >> 16);
    };
    Reader r { in, n };
    auto pixel = [&]() {
        // Separate statements fix the order of the three reads; within one expression the order
        // would be unspecified.
        uint32_t v = r.byte();
        v |= uint32_t(r.byte()) << 8;
        v |= uint32_t(r.byte()) << 16;
        return v;
    };
    size_t p = 0;
    while (r.more()) {
        uint8_t cmd = r.byte();
        bool run = cmd & 0x80;
        int source = cmd >> 5 & 3;
        size_t s = cmd >> 3 & 3;
        size_t field = cmd & 7;
        if (s == 3)
            s += r.vli();
        p += s;
        if (p >= pixels || !r.ok)
            return false;
        auto first = [&](size_t at) -> uint32_t {
            switch (source) {
            case 1:
                return at > 0 ? get(seed, at - 1) : 0;
            case 2:
                return at + 1 < pixels ? get(previous, at + 1) : 0;
            case 3:
                return cached;
            default:
                return pixel();
            }
        };
        if (run) {
            uint32_t v = first(p);
            size_t count = field + 2;
            if (field == 7)
                count += r.vli();
            for (size_t i = 0; i < count; ++i) {
                if (p >= pixels)
                    return false;
                put(seed, p++, v);
            }
            // Here the cache takes the last pixel of each command whatever its source, unlike in
            // DecodeMode10.
            cached = v;
        } else {
            size_t total = field + 1;
            uint32_t v = 0;
            for (size_t u = 1; u <= total; ++u) {
                if (p >= pixels)
                    return false;
                v = u == 1 ? first(p) : pixel();
                put(seed, p++, v);
                if (field == 7 && u >= 8 && (u - 8) % 255 == 0)
                    total = u + r.byte();
            }
            cached = v;
        }
        if (!r.ok)
            return false;
    }
    return true;
}

bool DecodeASCII85(const std::string& text, Bytes& out)
{
    uint32_t group = 0;
    int count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '~')
            break;
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        // The letter z stands for four zero bytes, but only between groups; inside a group it
        // fails the range check below.
        if (c == 'z' && count == 0) {
            for (int k = 0; k < 4; ++k)
                out.push_back(0);
            continue;
        }
        if (c < '!' || c > 'u')
            return false;
        group = group * 85 + uint32_t(c - '!');
        if (++count == 5) {
            for (int k = 3; k >= 0; --k)
                out.push_back(uint8_t(group >> (8 * k)));
            group = 0;
            count = 0;
        }
    }
    // One character left over carries less than a byte, so the text cannot be complete.
    if (count == 1)
        return false;
    if (count > 1) {
        // A short group is filled up with the highest digit, 84, and gives one byte fewer than it
        // has characters. "5l" has the digits 20 and 75 and yields the single byte 0x41.
        for (int k = count; k < 5; ++k)
            group = group * 85 + 84;
        for (int k = 0; k < count - 1; ++k)
            out.push_back(uint8_t(group >> (8 * (3 - k))));
    }
    return true;
}

bool DecodeRunLength(const uint8_t* in, size_t n, Bytes& out)
{
    Reader r { in, n };
    while (r.more()) {
        uint8_t length = r.byte();
        // Success needs this end mark; what follows it is not read.
        if (length == 128)
            return true;
        if (length < 128) {
            for (int i = 0; i <= length; ++i)
                out.push_back(r.byte());
        } else {
            uint8_t b = r.byte();
            // Lengths above 128 repeat one byte 257 - length times: 255 gives 2 copies and 129
            // gives 128.
            for (int i = 0; i < 257 - length; ++i)
                out.push_back(b);
        }
        if (!r.ok)
            return false;
    }
    return false; // no end-of-data byte
}

// Ignores the lowest bit of the third byte, which the three-byte pixels of DecodeMode10 cannot
// carry; the other bits must match.
bool SamePixels10(const uint8_t* a, const uint8_t* b, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i)
        if (a[3 * i] != b[3 * i] || a[3 * i + 1] != b[3 * i + 1] || (a[3 * i + 2] & 0xFE) != (b[3 * i + 2] & 0xFE))
            return false;
    return true;
}

} // namespace trux::testing
