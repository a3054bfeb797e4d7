/*
 * Tries the weighting rule on sample texts, then checks that the kept device number equals the
 * same rule applied to the device's version text.
 */
#include "core/system/GBSystemVersion.h"

#include <gtest/gtest.h>

#include "platform/foundation/Device.h"

namespace {

TEST(SystemVersion, EveryPartIsWeightedAndMissingPartsCountZero)
{
    struct Case {
        const char* text;
        unsigned number;
    };
    // "x.y" gives 0 because neither part starts with a digit.
    for (const Case& c : { Case { "8", 80000 }, Case { "8.0", 80000 }, Case { "8.1.2", 80102 }, Case { "9.3.0", 90300 },
             Case { "10.12", 101200 }, Case { "", 0 }, Case { "x.y", 0 } })
        EXPECT_EQ(GBSystemVersion::versionNumber(c.text), c.number) << c.text;
    EXPECT_EQ(GBSystemVersion::systemVersion(),
        GBSystemVersion::versionNumber(platform::Device::currentDevice()->systemVersion()));
}

} // namespace
