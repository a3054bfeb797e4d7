// The settings record and the empty settings constraints.

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Settings/GBPrintSettingsConstrains.h"
#include "PrintKit/PrintService/Settings/MPServiceInfo.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

namespace mp_service_info_test {

// An object with no value comparison of its own, put inside a record so that its address shows
// whether a copy shares it or has made another.
class ListObject : public platform::Object {
    PLATFORM_CLASS(ListObject, platform::Object)
public:
    std::vector<int> items;
};

// A coder that is not keyed: it records whether anything was written.
class SequenceCoder : public platform::Coder {
public:
    bool allowsKeyedCoding() const override { return false; }
    void encodeBool(bool, std::string_view) override { wrote = true; }
    void encodeInt(std::int64_t, std::string_view) override { wrote = true; }
    void encodeDouble(double, std::string_view) override { wrote = true; }
    void encodeString(std::string_view, std::string_view) override { wrote = true; }
    void encodeData(const platform::Data&, std::string_view) override { wrote = true; }
    void encodeDate(platform::Date, std::string_view) override { wrote = true; }
    void encodeValue(const platform::Value&, std::string_view) override { wrote = true; }
    void encodeObject(const std::shared_ptr<platform::Object>&, std::string_view) override { wrote = true; }
    bool wrote { false };
};

// The reading counterpart, also without keys. It still answers each request, and decodeValue
// returns one entry, so a decode that skipped the allowsKeyedCoding check would end up with a
// count of 1 instead of 0.
class SequenceDecoder : public platform::Decoder {
public:
    bool allowsKeyedCoding() const override { return false; }
    bool containsValueForKey(std::string_view) const override { return true; }
    bool decodeBool(std::string_view) override { return true; }
    std::int64_t decodeInt(std::string_view) override { return 1; }
    double decodeDouble(std::string_view) override { return 1; }
    std::optional<std::string> decodeString(std::string_view) override { return "x"; }
    std::optional<platform::Data> decodeData(std::string_view) override { return std::nullopt; }
    std::optional<platform::Date> decodeDate(std::string_view) override { return std::nullopt; }
    platform::Value decodeValue(std::string_view) override { return platform::Value::dictionary({ { "a", 1 } }); }
    std::shared_ptr<platform::Object> decodeObject(std::string_view) override { return nullptr; }
    int classVersion() const override { return 0; }
    void failWithError(const platform::Error& error) override { m_error = error; }
    const std::optional<platform::Error>& error() const override { return m_error; }

private:
    std::optional<platform::Error> m_error;
};

// Covers both sides of the coding: a keyed archive brings back the same class and entries, while a
// coder without keys is left untouched and gives an empty record.
TEST(MPServiceInfo, ArchiveRoundTripAndCoderWithoutKeys)
{
    auto info = MPServiceInfo::initWithDictionary(platform::Value::dictionary({ { "quality", "best" }, { "copies", 3 } }));
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(info);
    ASSERT_TRUE(data);
    auto decoded = platform::KeyedUnarchiver::unarchiveObjectOfClass<MPServiceInfo>(*data);
    ASSERT_TRUE(decoded);
    // Class objects are compared by address, so a decoded subclass would not pass for the base
    // class.
    EXPECT_EQ(&(*decoded)->objectClass(), &MPServiceInfo::staticClass());
    EXPECT_EQ((*decoded)->attributes(), info->attributes());

    SequenceCoder coder;
    info->encode(coder);
    EXPECT_FALSE(coder.wrote);
    MPServiceInfo fromSequence;
    SequenceDecoder decoder;
    // Decoding without keys counts as success, not as an error; only the entries are absent.
    EXPECT_TRUE(fromSequence.decode(decoder));
    EXPECT_EQ(fromSequence.attributes().count(), 0u);
    // A null dictionary adds nothing, yet the attributes must remain a dictionary rather than
    // become null.
    EXPECT_TRUE(MPServiceInfo::initWithDictionary(platform::Value()) ->attributes().isDictionary());
}

// The copy has a dictionary of its own, but the values in it are shared with the source record.
TEST(MPServiceInfo, CopyIsShallow)
{
    auto shared = std::make_shared<ListObject>();
    // The cast to the base pointer lets the list be stored as an object value.
    auto info = MPServiceInfo::initWithDictionary(platform::Value::dictionary(
        { { "name", "a" }, { "list", platform::Value(std::static_pointer_cast<platform::Object>(shared)) } }));
    auto copy = info->copy();
    // Changing an entry of the copy must not reach the original, whose name is still "a" below.
    copy->mutableAttributes().set("name", "b");
    EXPECT_EQ(info->attributes()["name"], platform::Value("a"));
    // Compares pointers: the same list object has to sit in both records.
    EXPECT_EQ(copy->attributes()["list"].asObject(), shared);
    // The base class knows no names or selection types, so its answers are null and not empty
    // dictionaries.
    EXPECT_FALSE(info->localizedSettingNames().isDictionary());
    EXPECT_TRUE(info->settingSelectionTypes().isNull());
}

// The empty constraints are one shared instance, which is why it must not remember anything a
// caller sets.
TEST(GBPrintSettingsConstrains, EmptyConstrainsAreSharedAndConstrainNothing)
{
    auto empty = GBPrintSettingsConstrains::emptyConstrains();
    EXPECT_EQ(empty, GBPrintSettingsConstrains::emptyConstrains());
    EXPECT_TRUE(empty->isEmpty());
    // Given a real value set on purpose: were it kept, every other holder of the shared instance
    // would see it.
    empty->setCurrentValueSet(platform::Value::dictionary({ { "media", "plain-paper" } }));
    EXPECT_TRUE(empty->currentValueSet().isNull());
    EXPECT_TRUE(empty->availableValuesForSetting("quality").isNull());
}

PLATFORM_DEFINE_CLASS(ListObject);

} // namespace mp_service_info_test
