// Device traits: kinds, combination, equality and the archive.

#include <gtest/gtest.h>

#include "devices/MPDeviceTraits.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

namespace device_traits_test {

// Reads keys from a dictionary: enough to decode one object by hand.
class DictionaryDecoder : public platform::Decoder {
public:
    // Takes the whole dictionary up front. Lookups read from this copy, so a test controls exactly
    // which keys are present.
    explicit DictionaryDecoder(platform::Value values) : m_values(std::move(values)) { }
    bool containsValueForKey(std::string_view key) const override { return m_values.contains(key); }
    // The argument is the fallback: a flag whose key is absent reads as false, which the partial
    // archive test below depends on.
    bool decodeBool(std::string_view key) override { return m_values[key].boolValue(false); }
    std::int64_t decodeInt(std::string_view key) override { return m_values[key].integerValue(0); }
    double decodeDouble(std::string_view key) override { return m_values[key].realValue(0); }
    std::optional<std::string> decodeString(std::string_view key) override
    {
        // asString gives a null pointer when the value is not a string, and that becomes an empty
        // optional rather than an empty string.
        const std::string* text = m_values[key].asString();
        return text ? std::optional<std::string>(*text) : std::nullopt;
    }
    // Data and dates are reported as absent even if the key exists, since device traits use
    // neither.
    std::optional<platform::Data> decodeData(std::string_view) override { return std::nullopt; }
    std::optional<platform::Date> decodeDate(std::string_view) override { return std::nullopt; }
    platform::Value decodeValue(std::string_view key) override { return m_values[key]; }
    std::shared_ptr<platform::Object> decodeObject(std::string_view key) override { return m_values[key].asObject(); }
    int classVersion() const override { return 0; }
    void failWithError(const platform::Error& error) override
    {
        // Keeps the first error; later ones do not overwrite it.
        if (!m_error)
            m_error = error;
    }
    const std::optional<platform::Error>& error() const override { return m_error; }

private:
    platform::Value m_values;
    std::optional<platform::Error> m_error;
};

TEST(DeviceTraits, InterfaceKindsFollowTheTraits)
{
    struct Case {
        MPDeviceTraits::TraitSet traits;
        const char* kind;
        bool supported;
    };
    // Each row pairs a trait set with one kind. The negative rows matter most: scan traits must
    // not enable printing, copying must not enable scanning, and an unknown kind is refused even
    // with a trait present.
    const Case cases[] = {
        { {}, kMPInterfaceKindPrint, false },
        { { kMPRESTScanDeviceTrait, kMPSOAPScanDeviceTrait }, kMPInterfaceKindPrint, false },
        { { kMPTRUXPrintDeviceTrait }, kMPInterfaceKindPrint, true },
        { { kMPBasicCopyDeviceTrait }, kMPInterfaceKindBasicCopy, true },
        { { kMPESCLScanDeviceTrait }, kMPInterfaceKindScan, true },
        { { kMPSOAPScanDeviceTrait }, kMPInterfaceKindScan, true },
        { { kMPBasicCopyDeviceTrait }, kMPInterfaceKindScan, false },
        { { kMPRESTScanDeviceTrait }, "kMPInterfaceKindOther", false },
    };
    // The kind is streamed into the failure message because the loop shares one source line
    // between all rows.
    for (const auto& c : cases)
        EXPECT_EQ(MPDeviceTraits(c.traits, false, false).isInterfaceKindSupported(c.kind), c.supported) << c.kind;
}

TEST(DeviceTraits, CombiningUnitesSetsAndFlagsIntoAnImmutableObject)
{
    // The two objects differ in every field: REST with true/false against SOAP with false/true.
    // Both flags can only come out true if each is ORed, and the set only matches if both sides
    // contribute.
    MPDeviceTraits rest({ kMPRESTScanDeviceTrait }, true, false);
    MPMutableDeviceTraits soap({ kMPSOAPScanDeviceTrait }, false, true);
    auto combined = rest.traitsCombinedWithTraits(soap);
    // Compares the exact class, which a dynamic cast could not do: a mutable result would also
    // cast to MPDeviceTraits. The argument here is mutable, so its class must not carry over.
    EXPECT_EQ(&combined->objectClass(), &MPDeviceTraits::staticClass());
    EXPECT_TRUE(combined->isWendraSupported());
    EXPECT_TRUE(combined->isConsumableSubscriptionSupported());
    EXPECT_EQ(combined->traits(), (MPDeviceTraits::TraitSet { kMPRESTScanDeviceTrait, kMPSOAPScanDeviceTrait }));
}

TEST(DeviceTraits, MutableAndImmutableNeverCompareEqual)
{
    MPDeviceTraits plain({ kMPRESTScanDeviceTrait }, true, false);
    MPMutableDeviceTraits mutableTraits({ kMPRESTScanDeviceTrait }, true, false);
    // Checked in both directions, because a test based on "is a kind of" would accept the subclass
    // from one side only.
    EXPECT_FALSE(plain.isEqual(mutableTraits));
    EXPECT_FALSE(mutableTraits.isEqual(plain));
    EXPECT_TRUE(plain.isEqual(MPDeviceTraits({ kMPRESTScanDeviceTrait }, true, false)));
    EXPECT_EQ(plain.hash(), MPDeviceTraits({ kMPRESTScanDeviceTrait }, true, false).hash());
    // Same class and same set, so the one differing flag must decide.
    EXPECT_FALSE(plain.isEqual(MPDeviceTraits({ kMPRESTScanDeviceTrait }, false, false)));
}

TEST(DeviceTraits, ArchiveKeepsFlagsAndSetAndMissingSetIsEmpty)
{
    auto traits = MPDeviceTraits::initWithTraits({ kMPESCLScanDeviceTrait, kMPBasicCopyDeviceTrait }, true, true);
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(traits);
    ASSERT_TRUE(data);
    auto decoded = platform::KeyedUnarchiver::unarchiveObjectWithData(*data);
    ASSERT_TRUE(decoded);
    // The unarchiver returns a general object, so the cast also checks that the stored class came
    // back as device traits.
    auto back = std::dynamic_pointer_cast<MPDeviceTraits>(*decoded);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(*traits));

    // An archive without "Traits" decodes as an empty set.
    device_traits_test::DictionaryDecoder decoder(platform::Value::dictionary({ { "kMPDeviceTraitsIsWendraSupportedKey", true } }));
    // Starts with a SOAP trait on purpose. If decode did not clear the set first, that trait would
    // survive and the final check for an empty set would fail.
    MPDeviceTraits partial({ kMPSOAPScanDeviceTrait }, false, false);
    ASSERT_TRUE(partial.decode(decoder));
    EXPECT_TRUE(partial.isWendraSupported());
    // The dictionary has no key for this flag, so false comes from the decoder's fallback.
    EXPECT_FALSE(partial.isConsumableSubscriptionSupported());
    EXPECT_TRUE(partial.traits().empty());
}

// Discovery builds changeable traits; a device carrying them is remembered
// as the current device, so they archive too and come back changeable.
TEST(DeviceTraits, MutableTraitsArchive)
{
    auto traits = std::make_shared<MPMutableDeviceTraits>();
    traits->addDeviceTrait(kMPESCLScanDeviceTrait);
    traits->setWendraSupported(true);
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(traits);
    ASSERT_TRUE(data);
    auto decoded = platform::KeyedUnarchiver::unarchiveObjectWithData(*data);
    ASSERT_TRUE(decoded);
    // This cast yields null if the archive restores the plain base class, so it proves that the
    // concrete class is kept and the setters remain usable after a round trip.
    auto back = std::dynamic_pointer_cast<MPMutableDeviceTraits>(*decoded);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isDeviceTraitSupported(kMPESCLScanDeviceTrait));
    EXPECT_TRUE(back->isWendraSupported());
    // This flag was never set, so the default false must survive the archive as well.
    EXPECT_FALSE(back->isConsumableSubscriptionSupported());
}

} // namespace device_traits_test
