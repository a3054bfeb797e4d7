/*
 * Checks the TXT record codec and the argument checks of reconfirmRecord on hand-built bytes, with
 * no browsing or resolving. The decoding tests feed length-prefixed entries, good and broken, to
 * the dictionary conversion; another encodes a dictionary and decodes it again.
 */
#include <gtest/gtest.h>

#include "platform/net/NetService.h"

using namespace platform;

namespace {

// Puts a length byte before each entry, so "ab" becomes 2, 'a', 'b'. Entries must stay within 255
// bytes, or the cast would cut the length.
Data wire(std::initializer_list<std::string> entries)
{
    Data record;
    for (const std::string& entry : entries) {
        record.push_back(static_cast<std::uint8_t>(entry.size()));
        record.insert(record.end(), entry.begin(), entry.end());
    }
    return record;
}

TEST(NetServiceTXT, DecodesEntriesAsRFC6763Says)
{
    Value dict = NetService::dictionaryFromTXTRecordData(wire({ "ty=VQ Rowlite", "pdl=application/pdf,image/urf", "flag", "", "=orphan", "ty=second", "note=" }));
    ASSERT_TRUE(dict.isDictionary());
    // The four keys are ty, pdl, flag and note; the empty entry, the one without a key and the
    // second ty add nothing.
    EXPECT_EQ(dict.count(), 4u);
    EXPECT_EQ(stringFromData(*dict["ty"].asData()), "VQ Rowlite"); // the first occurrence wins
    EXPECT_EQ(stringFromData(*dict["pdl"].asData()), "application/pdf,image/urf");
    EXPECT_TRUE(dict["flag"].asData()->empty());
    EXPECT_TRUE(dict["note"].asData()->empty());
    EXPECT_TRUE(NetService::dictionaryFromTXTRecordData({}).isDictionary());
}

TEST(NetServiceTXT, BadLengthsGiveNoRecord)
{
    // The first announces 5 bytes and has 2. The second holds a whole "a=b" but then a length of 9
    // with nothing after it, which voids the entire record. The third is a length alone.
    for (const Data& bad : { Data { 5, 'a', 'b' }, Data { 3, 'a', '=', 'b', 9 }, Data { 255 } }) {
        EXPECT_TRUE(NetService::dictionaryFromTXTRecordData(bad).isNull());
        NetService service("local.", "_pdl-datastream._tcp.", "x", 9100);
        EXPECT_FALSE(service.setTXTRecordData(bad));
    }
}

TEST(NetServiceTXT, EncodingRoundTrips)
{
    // txtvers is given as a string, the others as bytes; all three come back as bytes.
    Value dict = Value::dictionary({ { "rp", Value(dataFromString("queue")) }, { "usb_MFG", Value(dataFromString("VQ")) }, { "txtvers", "1" } });
    Data record = NetService::dataFromTXTRecordDictionary(dict);
    Value back = NetService::dictionaryFromTXTRecordData(record);
    EXPECT_EQ(stringFromData(*back["rp"].asData()), "queue");
    EXPECT_EQ(stringFromData(*back["usb_MFG"].asData()), "VQ");
    EXPECT_EQ(stringFromData(*back["txtvers"].asData()), "1");
}

TEST(NetServiceReconfirm, OnlyWellFormedPointerRecordsAreTaken)
{
    Data ptr = { 4, 'T', 'e', 's', 't', 15, '_', 'p', 'd', 'l', '-', 'd', 'a', 't', 'a', 's', 't', 'r', 'e', 'a', 'm', 4, '_', 't', 'c', 'p', 5, 'l', 'o', 'c', 'a', 'l', 0 };
    EXPECT_FALSE(NetService::reconfirmRecord(0, "_pdl-datastream._tcp.local.", 16, 1, ptr)); // not a PTR
    // The label length says 9 but one byte follows.
    EXPECT_FALSE(NetService::reconfirmRecord(0, "_pdl-datastream._tcp.local.", 12, 1, Data { 9, 'a' }));
    // Without the closing zero byte the name never ends.
    EXPECT_FALSE(NetService::reconfirmRecord(0, "_pdl-datastream._tcp.local.", 12, 1, Data(ptr.begin(), ptr.end() - 1)));
}

} // namespace
