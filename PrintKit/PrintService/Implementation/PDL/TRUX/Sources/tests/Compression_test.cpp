// Byte-exact expectations for every raster compression method, round trips
// through the decoders of the test tree, and worst-case expansion bounds.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Mode10.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Mode2.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Mode3.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Mode9.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/MesquiteCompression.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PScript.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/Decoders.h"

#include <gtest/gtest.h>

#include <random>

using namespace trux;
using namespace trux::testing;

namespace {

// Checks the row encoders against hand-computed bytes, then feeds pseudo-random rows through
// encoder and decoder and compares the result with the input. The Encode helpers give an encoder a
// generous buffer and shrink it to the returned size, so a test sees just the encoded bytes. The
// delta methods code a row against a seed row; encoder and decoder must hold matching seeds, so
// the round trip carries both from row to row. The stage tests drive Process directly and read
// outputRow and compressedSize, which describe the latest row only.
Bytes Encode2(const Bytes& row)
{
    Bytes out(row.size() + row.size() / 3 + 2);
    out.resize(EncodeMode2(row.data(), row.size(), out.data(), out.size()));
    return out;
}

// Seed and row must have the same length, because only the row's size is passed on. An empty
// result is valid and means that the row equals its seed.
Bytes Encode3(const Bytes& row, const Bytes& seed)
{
    Bytes out(row.size() * 2 + 8);
    out.resize(EncodeMode3(row.data(), seed.data(), row.size(), out.data(), out.size()));
    return out;
}

// The seed is a pointer so that a caller can also pass none, which reaches the encoder as a null
// pointer.
Bytes Encode9(const Bytes& row, const Bytes* seed)
{
    Bytes out(row.size() * 2 + 8);
    out.resize(EncodeMode9(row.data(), seed ? seed->data() : nullptr, row.size(), out.data(), out.size()));
    return out;
}

Bytes Encode10(const Bytes& row, const Bytes& seed)
{
    Bytes out(row.size() * 2 + 16);
    out.resize(EncodeMode10(row.data(), seed.data(), row.size(), out.data(), out.size()));
    return out;
}

Bytes Repeat(uint8_t b, size_t n) { return Bytes(n, b); }

// Splits 0xRRGGBB values into three bytes with red first, so 0x102030 becomes 10 20 30 whatever
// the byte order of the host.
Bytes Pixels(std::initializer_list<uint32_t> rgb)
{
    Bytes row;
    for (uint32_t v : rgb) {
        row.push_back(uint8_t(v >> 16));
        row.push_back(uint8_t(v >> 8));
        row.push_back(uint8_t(v));
    }
    return row;
}

// Rows with runs, smooth ramps, noise and repeats of the previous row.
Bytes SampleRow(std::mt19937& rng, size_t n, const Bytes& previous)
{
    Bytes row(n);
    size_t i = 0;
    while (i < n) {
        // A span is 1 to 40 bytes long, cut to what is left of the row, so the inner loop cannot
        // write past the end.
        size_t len = std::min<size_t>(n - i, 1 + rng() % 40);
        int kind = rng() % 4;
        uint8_t base = uint8_t(rng());
        for (size_t k = 0; k < len; ++k, ++i) {
            switch (kind) {
            case 0: row[i] = base; break;
            case 1: row[i] = uint8_t(base + k); break;
            case 2: row[i] = uint8_t(rng()); break;
            // The previous row is copied only if its length matches; an empty or differently sized
            // one turns the span into a run of base.
            default: row[i] = previous.size() == n ? previous[i] : base; break;
            }
        }
    }
    return row;
}

} // namespace

// A command byte above 128 repeats the next byte 257 minus command times: 0x81 gives 128 copies
// and 0xFF gives 2, together the 130 of the first case. A command below 128 is followed by command
// plus one literal bytes, so 0x02 introduces three.
TEST(Mode2Compression, HandWorkedRows)
{
    const struct {
        Bytes row;
        Bytes expected;
    } cases[] = {
        { Repeat(0x42, 130), { 0x81, 0x42, 0xFF, 0x42 } },
        { { 0x17 }, { 0x00, 0x17 } },
        { { 0x0A, 0x0B, 0x0B, 0x0B }, { 0x00, 0x0A, 0xFE, 0x0B } },
        { { 1, 2, 3 }, { 0x02, 1, 2, 3 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Encode2(c.row), c.expected);
}

// The top three bits of a command hold the number of replaced bytes minus one, the low five the
// offset from the current position. An offset field of 31 continues in the next byte: 0x1F, 0x09
// means one byte at 31 + 9 = 40.
TEST(Mode3Compression, HandWorkedRows)
{
    Bytes seed = Repeat(7, 60);
    EXPECT_TRUE(Encode3(seed, seed).empty());
    Bytes row = seed;
    row[40] = 0x99;
    EXPECT_EQ(Encode3(row, seed), (Bytes { 0x1F, 0x09, 0x99 }));
    Bytes nine = seed;
    for (int i = 0; i < 9; ++i)
        nine[i] = uint8_t(i + 100);
    Bytes encoded = Encode3(nine, seed);
    ASSERT_GE(encoded.size(), 2u);
    EXPECT_EQ(encoded[0], 0xE0); // eight bytes at offset 0
    // The first command takes index 0 and its eight bytes take 1 to 8, so the second command
    // stands at index 9. Its offset of 0 counts from the end of the first replacement.
    EXPECT_EQ(encoded[9], 0x00); // then one more
}

// Bit 7 separates runs from literals, and the two divide the remaining bits differently. The run
// command 0x9F has offset 0 and a full count field of 31; the byte 0 extends it, and 31 + 0 + 2
// gives 33 copies.
TEST(Mode9Compression, HandWorkedRows)
{
    Bytes zero(40, 0);
    Bytes row = Repeat(0x55, 33);
    Bytes seed33(33, 0);
    EXPECT_EQ(Encode9(row, &seed33), (Bytes { 0x9F, 0x00, 0x55 }));

    Bytes literal(28, 0);
    for (int i = 0; i < 8; ++i)
        literal[20 + i] = uint8_t(0x10 + i);
    Bytes seed28(28, 0);
    // The literal command 0x7F fills both fields: offset 15 goes on with 5 to reach byte 20, and
    // count 7 goes on with 0 to mean 7 + 0 + 1 = 8 bytes. Offset extensions come before count
    // extensions.
    Bytes expected { 0x7F, 0x05, 0x00 };
    for (int i = 0; i < 8; ++i)
        expected.push_back(uint8_t(0x10 + i));
    EXPECT_EQ(Encode9(literal, &seed28), expected);
}

TEST(Mode9Compression, BlackPlanePacksBitsAndClearsAfterBlack)
{
    DefaultSystemServices services;
    Mode9 black(&services, 2, 1);
    black.plane = Processor::planeBlack;
    // One byte stands for one dot. Packing puts the first dot in the highest bit and pads the last
    // byte with zeros: 10000001 and 10 become 0x81 and 0x80.
    uint8_t dots[10] = { 1, 0, 0, 0, 0, 0, 0, 1, 1, 0 };
    black.input.blackData = dots;
    black.input.blackSize = 10;
    ASSERT_EQ(black.Process(&black.input), 1);
    ASSERT_NE(black.NextOutputRow(Processor::planeBlack), nullptr);
    Bytes bits(2, 0);
    ASSERT_TRUE(DecodeMode9(black.outputRow(), black.compressedSize(), bits));
    EXPECT_EQ(bits, (Bytes { 0x81, 0x80 }));

    uint8_t rgb[3] = { 0, 0, 0 };
    // This record carries colour but sets no black data. The stage must still report a row,
    // because the printer would otherwise go on from the black dots of the row before.
    RowRecord colourOnly;
    colourOnly.colorData = rgb;
    colourOnly.colorSize = 3;
    black.input = colourOnly;
    ASSERT_EQ(black.Process(&black.input), 1);
    // Starting from 0xEE shows that the command really writes zeros to both bytes; a byte it
    // skipped would keep 0xEE.
    Bytes cleared(2, 0xEE);
    ASSERT_GT(black.compressedSize(), 0u);
    ASSERT_TRUE(DecodeMode9(black.outputRow(), black.compressedSize(), cleared));
    EXPECT_EQ(cleared, (Bytes { 0, 0 }));
}

// Pixels rather than bytes are counted here. The run case ends in a white pixel that differs from
// the run and equals the seed, which stops the run at nine: count field 7 plus the VLI 0 plus 2.
TEST(Mode10Compression, HandWorkedRows)
{
    Bytes white = Repeat(0xFF, 30);
    EXPECT_TRUE(Encode10(white, white).empty());

    // A literal of exactly eight new pixels ends with a count byte of 0.
    Bytes seed = Repeat(0xFF, 8 * 3);
    Bytes literal = Pixels({ 0x102030, 0x405060, 0x708090, 0xA0B0C0, 0x112233, 0x445566, 0x778899, 0xAABBCC });
    Bytes encoded = Encode10(literal, seed);
    ASSERT_FALSE(encoded.empty());
    EXPECT_EQ(encoded[0], 0x07);
    EXPECT_EQ(encoded.back(), 0x00);
    Bytes decoded = seed;
    ASSERT_TRUE(DecodeMode10(encoded.data(), encoded.size(), decoded));
    EXPECT_TRUE(SamePixels10(decoded.data(), literal.data(), 8));

    // A run of nine pixels: count field 7 and a VLI of 0.
    Bytes run = Pixels({ 0x123456, 0x123456, 0x123456, 0x123456, 0x123456, 0x123456, 0x123456, 0x123456, 0x123456, 0xFFFFFF });
    Bytes runSeed = Repeat(0xFF, run.size());
    encoded = Encode10(run, runSeed);
    ASSERT_GE(encoded.size(), 5u);
    EXPECT_EQ(encoded[0] & 0x87, 0x87);
    // The command and a three-byte pixel fill indexes 0 to 3, so the count extension follows at
    // index 4.
    EXPECT_EQ(encoded[4], 0x00);
}

// The top bit of a pixel's first byte tells the forms apart: set for a two-byte difference, clear
// for a full pixel. In the full form this leaves 23 bits for 24 bits of colour, which is why round
// trips compare with SamePixels10 and not byte by byte.
TEST(Mode10Compression, DeltaAndFullPixelForms)
{
    // Differences (+15, -16, +30) fit the two-byte form; (+16, 0, 0) not.
    Bytes seed = Pixels({ 0x808080 });
    // Against 0x80 the channels differ by 0x8F - 0x80 = 15, 0x70 - 0x80 = -16 and 0x9E - 0x80 =
    // 30, the edges of what the short form can hold.
    Bytes row = Pixels({ 0x8F709E });
    Bytes encoded = Encode10(row, seed);
    ASSERT_EQ(encoded.size(), 3u); // command + two bytes
    EXPECT_NE(encoded[1] & 0x80, 0);
    row = Pixels({ 0x908080 });
    encoded = Encode10(row, seed);
    ASSERT_EQ(encoded.size(), 4u); // command + three bytes
    EXPECT_EQ(encoded[1] & 0x80, 0);
}

// Unlike the other delta methods, this one sends a command even for a row equal to its seed. In
// 0x18, 6 the offset is 3 + 6 = 9 pixels, and the tenth and last pixel follows in full although it
// also matches the cached colour.
TEST(MesquiteCompression, HandWorkedRows)
{
    uint32_t cached = 0xFFFFFF;
    Bytes white = Repeat(0xFF, 10 * 3);
    Bytes out(64);
    size_t n = MesquiteEncodeRow(white.data(), cached, white.data(), out.data(), white.size(), 3, out.size());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + n), (Bytes { 0x18, 6, 0xFF, 0xFF, 0xFF }));

    Bytes seed = Pixels({ 0x010203, 0x040506 });
    Bytes row = Pixels({ 0x010203, 0x0A0B0C });
    // The encoder updates the cached colour through this argument, so it is set back to white
    // before an unrelated row.
    cached = 0xFFFFFF;
    n = MesquiteEncodeRow(seed.data(), cached, row.data(), out.data(), row.size(), 3, out.size());
    // 0x08 is an offset of one pixel and a literal of one new pixel, followed by its three bytes.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + n), (Bytes { 0x08, 0x0A, 0x0B, 0x0C }));
}

TEST(MesquiteCompression, RunInCachedColourCarriesNoPixelBytes)
{
    // The literal leaves its last pixel cached; the run that follows in the
    // same colour names the cached colour.
    Bytes seed = Repeat(0xFF, 6 * 3);
    Bytes row = Pixels({ 0x111111, 0x222222, 0x222222, 0x222222, 0x333333, 0x444444 });
    uint32_t cached = 0xFFFFFF;
    Bytes out(64);
    size_t n = MesquiteEncodeRow(seed.data(), cached, row.data(), out.data(), row.size(), 3, out.size());
    ASSERT_GT(n, 5u);
    EXPECT_EQ(out[0], 0x00);      // literal, one new pixel
    // The literal took four bytes and left 0x111111 cached. The run is in 0x222222, so it has to
    // bring its colour along.
    EXPECT_EQ(out[4] & 0xE0, 0x80); // then a run of new colour
    Bytes decoded = seed;
    uint32_t decodeCached = 0xFFFFFF;
    ASSERT_TRUE(DecodeMesquite(out.data(), n, decoded, decodeCached));
    EXPECT_EQ(decoded, row);

    Bytes second = Pixels({ 0x444444, 0x444444, 0x999999, 0x999999, 0x999999, 0x999999 });
    // The cached colour survives from one row to the next: the first row ended in 0x444444, and
    // the second starts with a run of it. The first row now serves as the seed, and the decoder's
    // own cached colour is carried along in the same way.
    n = MesquiteEncodeRow(row.data(), cached, second.data(), out.data(), second.size(), 3, out.size());
    EXPECT_EQ(out[0] & 0xE0, 0xE0); // run, source cached
    Bytes decoded2 = decoded;
    ASSERT_TRUE(DecodeMesquite(out.data(), n, decoded2, decodeCached));
    EXPECT_EQ(decoded2, second);
}

// Ten pixels of 0x10 are followed by a row of four white ones. If the old seed stayed in use, the
// narrow row would differ from it in all four pixels and would not shrink to the single closing
// command.
TEST(MesquiteCompression, WidthChangeRefillsSeedWithWhite)
{
    DefaultSystemServices services;
    MesquiteCompression m(&services, 30);
    Bytes first = Repeat(0x10, 30);
    m.input.colorData = first.data();
    m.input.colorSize = 30;
    m.Process(&m.input);
    Bytes narrow = Repeat(0xFF, 12);
    m.input.colorData = narrow.data();
    m.input.colorSize = 12;
    m.Process(&m.input);
    // Against a white seed a white row is one final command: 0x18, VLI 0,
    // the last pixel.
    EXPECT_EQ(m.compressedSize(), 5u);
}

TEST(PostScriptEncoding, ASCII85AndRunLength)
{
    char text[32];
    uint8_t zeros[4] = {};
    // Four zero bytes have a short form of one character instead of five.
    EXPECT_EQ(std::string(text, EncodeASCII85(zeros, 4, text, sizeof text)), "z");
    uint8_t one[4] = { 0, 0, 0, 1 };
    // The value 1 has the base-85 digits 0, 0, 0, 0, 1; adding 33 to them gives four exclamation
    // marks and a double quote.
    EXPECT_EQ(std::string(text, EncodeASCII85(one, 4, text, sizeof text)), "!!!!\"");
    uint8_t six[6] = { 1, 2, 3, 4, 5, 6 };
    // A full group of four bytes becomes five characters and the two bytes left over become three,
    // eight in total.
    EXPECT_EQ(EncodeASCII85(six, 6, text, sizeof text), 8u);

    RunLengthEncoder rle;
    // Compare an incompressible row's bound with the worst case.
    Bytes distinct(300);
    for (size_t i = 0; i < distinct.size(); ++i)
        distinct[i] = uint8_t(i * 7);
    // Neighbouring bytes differ by 7, so there is nothing to repeat. At one command per 128
    // literals, 300 bytes may grow by at most 3.
    EXPECT_LE(Encode2(distinct).size(), distinct.size() + (distinct.size() + 127) / 128);

    Bytes out;
    Bytes run129 = Repeat(9, 129);
    // Encode appends to out, and the true argument closes the data with the end marker 128. A
    // repeat holds at most 128 bytes, so the 129th goes out as a literal of one.
    rle.Encode(run129.data(), run129.size(), true, out);
    EXPECT_EQ(out, (Bytes { 129, 9, 0, 9, 128 }));
    out.clear();
    rle.Reset();
    Bytes two { 5, 5, 6 };
    rle.Encode(two.data(), two.size(), true, out);
    EXPECT_EQ(out, (Bytes { 255, 5, 0, 6, 128 }));
}

TEST(CompressionRoundTrip, RandomRowsDecodeToTheirInputWithinBounds)
{
    // The fixed start value makes the generator deliver the same rows on each execution, so a
    // failure can be repeated.
    std::mt19937 rng(1234);
    DefaultSystemServices services;
    // 129 is one more than the longest Mode 2 packet, and the small widths make the command bytes
    // weigh most against the bounds.
    for (size_t width : { 1u, 2u, 3u, 7u, 64u, 129u, 1000u }) {
        SCOPED_TRACE(width);
        Bytes previous;
        Bytes seed3(width, 0), seed9(width, 0), seed10(width * 3, 0xFF), seedM(width * 3, 0xFF);
        uint32_t cachedEnc = 0xFFFFFF, cachedDec = 0xFFFFFF;
        Bytes encSeed10(width * 3, 0xFF), encSeedM(width * 3, 0xFF);
        RunLengthEncoder rle;
        Bytes rleImage;
        Bytes rleInput;
        for (int row = 0; row < 30; ++row) {
            Bytes r = SampleRow(rng, width, previous);
            Bytes r3 = SampleRow(rng, width * 3, previous.size() == width * 3 ? previous : Bytes());

            Bytes e2 = Encode2(r);
            // The bound is tight at width 1, where 1 + 3 / 3 = 2 is exactly a command and its
            // byte.
            EXPECT_LE(e2.size(), width + (width + 2) / 3);
            Bytes d2;
            ASSERT_TRUE(DecodeMode2(e2.data(), e2.size(), d2, width));
            EXPECT_EQ(d2, r);

            Bytes e3 = Encode3(r, seed3);
            EXPECT_LE(e3.size(), width + width / 2 + 8);
            // Decoding in place turns the seed into the decoded row, which then is the seed for
            // the next pass. The encoder must therefore run before this line.
            ASSERT_TRUE(DecodeMode3(e3.data(), e3.size(), seed3));
            EXPECT_EQ(seed3, r);

            Bytes e9 = Encode9(r, &seed9);
            EXPECT_LE(e9.size(), 2 * width);
            Bytes d9 = seed9;
            ASSERT_TRUE(DecodeMode9(e9.data(), e9.size(), d9));
            EXPECT_EQ(d9, r);
            seed9 = r;

            Bytes e10 = Encode10(r3, encSeed10);
            EXPECT_LE(e10.size(), r3.size() + r3.size() / 2);
            ASSERT_TRUE(DecodeMode10(e10.data(), e10.size(), seed10));
            EXPECT_TRUE(SamePixels10(seed10.data(), r3.data(), width));
            // The encoder goes on from the true row while the decoder goes on from its own decoded
            // one, which may differ in the bit that the full pixel form drops.
            encSeed10 = r3;

            Bytes eM(r3.size() * 2 + 16);
            eM.resize(MesquiteEncodeRow(encSeedM.data(), cachedEnc, r3.data(), eM.data(), r3.size(), 3, eM.size()));
            EXPECT_LE(eM.size(), r3.size() + r3.size() / 2);
            ASSERT_TRUE(DecodeMesquite(eM.data(), eM.size(), seedM, cachedDec));
            // Pixels travel here as three whole bytes, so the comparison can be exact.
            EXPECT_EQ(seedM, r3);
            encSeedM = r3;

            rle.Encode(r.data(), r.size(), false, rleImage);
            rleInput.insert(rleInput.end(), r.begin(), r.end());
            // Only the three-byte rows repeat parts of this one; the one-byte rows have another
            // length and get runs of base instead.
            previous = r3;
        }
        // No row was marked as the last, so an empty call finishes the data. The decoder then has
        // to return the rows joined together as one image.
        rle.Encode(nullptr, 0, true, rleImage);
        Bytes decoded;
        ASSERT_TRUE(DecodeRunLength(rleImage.data(), rleImage.size(), decoded));
        EXPECT_EQ(decoded, rleInput);
    }
}

TEST(CompressionRoundTrip, ASCII85OfEveryLength)
{
    std::mt19937 rng(99);
    for (size_t n = 0; n < 40; ++n) {
        Bytes in(n);
        // About a third of the bytes are zero, so that groups of four zeros, which have their own
        // short form, can turn up among ordinary ones.
        for (auto& b : in)
            b = uint8_t(rng() % 3 == 0 ? 0 : rng());
        std::string text(ASCII85Size(n), '\0');
        // ASCII85Size gives room for the longest result; the text is then cut to what was written,
        // since leftover zero characters would reach the decoder.
        text.resize(EncodeASCII85(in.data(), n, text.data(), text.size()));
        Bytes out;
        ASSERT_TRUE(DecodeASCII85(text, out));
        EXPECT_EQ(out, in);
    }
}

// A stage keeps the row it has just coded as the seed for the next. An equal row therefore yields
// size 0, until FlushPending puts the seed back to its starting state.
TEST(CompressorStages, SeedResetsAtFlushSendTheSeedCommand)
{
    DefaultSystemServices services;
    Mode3 m3(&services, nullptr, 8);
    m3.plane = Processor::planeColor;
    Bytes row = Repeat(3, 8);
    m3.input.colorData = row.data();
    m3.input.colorSize = 8;
    m3.Process(&m3.input);
    EXPECT_GT(m3.compressedSize(), 0u);
    m3.Process(&m3.input);
    EXPECT_EQ(m3.compressedSize(), 0u); // equal to its seed
    m3.FlushPending();
    m3.Process(&m3.input);
    EXPECT_GT(m3.compressedSize(), 0u); // the seed went back to zero

    Mode10 m10(&services, nullptr, 9);
    m10.plane = Processor::planeColor;
    Bytes px = Repeat(0x40, 9);
    m10.input.colorData = px.data();
    m10.input.colorSize = 9;
    m10.Process(&m10.input);
    uint32_t first = m10.compressedSize();
    m10.Process(&m10.input);
    EXPECT_EQ(m10.compressedSize(), 0u);
    m10.FlushPending();
    m10.Process(&m10.input);
    // The same size as for the first row shows that the seed is back where it began and not merely
    // changed.
    EXPECT_EQ(m10.compressedSize(), first);
}
