// Printer language and region codes against the tables among the resources.

#include <gtest/gtest.h>

#include "devices/MPDeviceLocaleInfo.h"

namespace device_locale_info_test {

TEST(DeviceLocaleInfo, ReadableAndISOFormsComeFromEachKindsTable)
{
    struct Case {
        std::shared_ptr<MPDeviceLocaleInfo> info;
        const char* readable;
        const char* iso;
    };
    const Case cases[] = {
        { MPDeviceLanguageInfo::initWithDeviceLocaleRep("french"), "French", "fr" },
        { MPDeviceLanguageInfo::initWithDeviceLocaleRep("klingon"), "klingon", "klingon" },
        { MPDeviceRegionInfo::initWithDeviceLocaleRep("germany"), "Germany", "DE" },
        { MPDeviceRegionInfo::initWithDeviceLocaleRep("unitedKingdom"), "United Kingdom", "unitedKingdom" }, // no ISOFormat
        { MPDeviceRegionInfo::initWithDeviceLocaleRep("french"), "french", "french" }, // a language code in the region table
        // The codes the demo printer reports and offers.
        { MPDeviceLanguageInfo::initWithDeviceLocaleRep("en"), "English", "en" },
        { MPDeviceLanguageInfo::initWithDeviceLocaleRep("de"), "German", "de" },
        { MPDeviceLanguageInfo::initWithDeviceLocaleRep("fr"), "French", "fr" },
        { MPDeviceLanguageInfo::initWithDeviceLocaleRep("es"), "Spanish", "es" },
        { MPDeviceLanguageInfo::initWithDeviceLocaleRep("it"), "Italian", "it" },
        { MPDeviceRegionInfo::initWithDeviceLocaleRep("unitedStates"), "United States", "US" },
        { MPDeviceRegionInfo::initWithDeviceLocaleRep("en"), "en", "en" }, // a language code in the region table
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.info);
        EXPECT_EQ(c.info->humanReadableRep(), c.readable) << c.info->deviceRep();
        EXPECT_EQ(c.info->ISOCodedRep(), c.iso) << c.info->deviceRep();
    }
    EXPECT_FALSE(MPDeviceLanguageInfo::initWithDeviceLocaleRep(std::nullopt));
    EXPECT_TRUE(MPDeviceLocaleInfo("x").deviceLocaleRepresentationsMap().isNull());
}

} // namespace device_locale_info_test
