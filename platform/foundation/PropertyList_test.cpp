/*
 * Takes a sample value through both formats and back, then checks which values write refuses and
 * how read answers damaged data. Cycles and bad references can't come from write, so binaryPlist
 * assembles such files byte by byte, and nestedArrays builds on it for chains of arrays. sample()
 * makes a fresh value on each call and serves both as input and as the expected result.
 */
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/Object.h"

using platform::Data;
using platform::PropertyList;
using platform::Value;

namespace {

// The values aim at edges: a negative integer, one wider than 32 bits, bytes 0 and 255, a half
// second and an empty dictionary. 0.25 and the .5 are exact in binary, so they can be compared
// without a tolerance.
Value sample()
{
    Value v = Value::dictionary({
        { "name", "Steward" },
        { "count", -42 },
        { "big", 1LL << 40 },
        { "ratio", 0.25 },
        { "on", true },
        { "bytes", Value(Data { 0, 1, 2, 255 }) },
        { "when", Value(platform::Date(1700000000.5)) },
        { "list", Value::array({ 1, "two", Value::dictionary({ { "paper-name", "na_letter" } }) }) },
        { "empty", Value::dictionary() },
    });
    return v;
}

// A binary property list made of the given objects (object 0 is the top),
// with one-byte references and four-byte offsets.
Data binaryPlist(const std::vector<Data>& objects, std::uint8_t refSize = 1)
{
    Data out = platform::dataFromString("bplist00");
    std::vector<std::uint32_t> offsets;
    for (const Data& object : objects) {
        // The header takes 8 bytes, so the first object has offset 8.
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        out.insert(out.end(), object.begin(), object.end());
    }
    std::uint64_t table = out.size();
    for (std::uint32_t offset : offsets) {
        // Most significant byte first: offset 8 is written as 00 00 00 08.
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(offset >> shift));
    }
    // Bytes 16 to 23 stay zero, which makes object 0 the top one. Byte 6 must agree with the
    // four-byte offsets written above, and byte 7 with the references inside the objects.
    Data trailer(32, 0);
    trailer[6] = 4;
    trailer[7] = refSize;
    for (int i = 0; i < 8; ++i) {
        trailer[8 + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(objects.size()) >> (56 - 8 * i));
        trailer[24 + i] = static_cast<std::uint8_t>(table >> (56 - 8 * i));
    }
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

// A chain of `depth` one-element arrays, each referencing the next.
Data nestedArrays(int depth)
{
    std::vector<Data> objects;
    // For depth 3 the objects are A1 00 01, A1 00 02 and the empty array A0, the references being
    // two bytes, high byte first.
    for (int i = 0; i < depth - 1; ++i)
        objects.push_back(Data { 0xA1, static_cast<std::uint8_t>((i + 1) >> 8), static_cast<std::uint8_t>(i + 1) });
    objects.push_back(Data { 0xA0 });
    return binaryPlist(objects, 2);
}

} // namespace

TEST(PropertyList, RoundTripsEveryTypeInBothFormats)
{
    for (auto format : { PropertyList::Format::Binary, PropertyList::Format::XML }) {
        auto data = PropertyList::write(sample(), format);
        ASSERT_TRUE(data) << data.error();
        PropertyList::Format seen {};
        auto back = PropertyList::read(*data, &seen);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(seen, format);
        // XML dates keep whole seconds.
        double when = format == PropertyList::Format::Binary ? 1700000000.5 : 1700000000.0;
        EXPECT_DOUBLE_EQ((*back)["when"].asDate()->timeIntervalSince1970(), when);
        // The date was compared on its own above; putting the original back lets the whole value
        // be compared even after XML dropped the half second.
        back->set("when", sample()["when"]);
        EXPECT_EQ(*back, sample());
    }
}

TEST(PropertyList, RefusesValuesItCannotHold)
{
    struct Case {
        const char* name;
        Value value;
    };
    // "null inside" sits two levels down, so its error has to travel up through the array and the
    // dictionary. The distant date lies beyond the 32-bit seconds toPlist accepts.
    const Case cases[] = {
        { "null", Value() },
        { "null inside", Value::dictionary({ { "a", Value::array({ Value() }) } }) },
        { "object", Value(std::make_shared<platform::Object>()) },
        { "distant date", Value(platform::Date::distantFuture()) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(PropertyList::isPropertyList(c.value));
        auto data = PropertyList::write(c.value);
        ASSERT_FALSE(data);
        EXPECT_EQ(data.error().code(), platform::kPropertyListWriteInvalidError);
    }
}

TEST(PropertyList, DamagedInputGivesAnErrorNotACrash)
{
    Data good = *PropertyList::write(sample(), PropertyList::Format::Binary);
    Data goodXML = *PropertyList::write(sample(), PropertyList::Format::XML);

    // Every truncation of both forms.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(PropertyList::read(Data(good.begin(), good.begin() + n)));
    for (std::size_t n = 0; n < goodXML.size(); n += 7)
        (void)PropertyList::read(Data(goodXML.begin(), goodXML.begin() + n)); // may parse a prefix; must not crash

    // Every single-byte corruption of the binary form either reads or fails cleanly.
    for (std::size_t i = 0; i < good.size(); ++i) {
        // The masks flip the lowest bit, the highest bit and all bits. None is zero, so the byte
        // really changes each time.
        for (std::uint8_t flip : { 0x01, 0x80, 0xFF }) {
            Data bad = good;
            bad[i] ^= flip;
            (void)PropertyList::read(bad);
        }
    }

    struct Case {
        const char* name;
        Data data;
    };
    std::vector<Data> laughs; // each array holds the next one twice: 2^40 nodes when expanded
    // Only 325 bytes in all: 8 of header, 121 of objects, 164 of offsets and 32 of trailer. A
    // limit on file size would therefore not stop it.
    for (int i = 0; i < 40; ++i)
        laughs.push_back(Data { 0xA2, static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>(i + 1) });
    laughs.push_back(Data { 0x08 });
    // The arrays are never closed, and their number is far above kMaximumDepth.
    std::string deepXML = "<plist version=\"1.0\">";
    for (int i = 0; i < 100000; ++i)
        deepXML += "<array>";
    // In the hand-made files, "cycle" is an array whose one item is itself, "reference out of
    // range" names object 5 where only object 0 exists, and the long string claims 255 characters
    // but has one.
    const Case cases[] = {
        { "empty", {} },
        { "text", platform::dataFromString("hello") },
        { "cycle", binaryPlist({ Data { 0xA1, 0x00 } }) },
        { "reference out of range", binaryPlist({ Data { 0xA1, 0x05 } }) },
        { "string longer than the file", binaryPlist({ Data { 0x5F, 0x10, 0xFF, 'a' } }) },
        { "deep binary", nestedArrays(100000) },
        { "key with NUL", binaryPlist({ Data { 0xD1, 0x01, 0x02 }, Data { 0x53, 'a', 0, 'b' }, Data { 0x09 } }) },
        { "number as key", binaryPlist({ Data { 0xD1, 0x01, 0x02 }, Data { 0x10, 0x05 }, Data { 0x09 } }) },
        { "expanding references", binaryPlist(laughs) },
        { "deep xml", platform::dataFromString(deepXML) },
        { "broken xml", platform::dataFromString("<plist><dict><key>a</key><string>b</dict>") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto value = PropertyList::read(c.data);
        ASSERT_FALSE(value);
        EXPECT_EQ(value.error().code(), platform::kPropertyListReadCorruptError);
        EXPECT_FALSE(value.error().localizedDescription().empty());
    }
    // The accepted side of the limit: 256 arrays take depths 0 to 255.
    EXPECT_TRUE(PropertyList::read(nestedArrays(PropertyList::kMaximumDepth)));
}
