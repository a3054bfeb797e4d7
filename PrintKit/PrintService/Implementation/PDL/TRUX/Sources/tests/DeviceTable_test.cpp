// The device-name table turns a device index into a printer: every index
// that names a registered family builds that family; the others build none.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/DeviceRegistry.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Printer.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/CapturingConsumer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

using namespace trux;
using namespace trux::testing;

namespace device_table_test {

// Index → family name, as the device table lists them.
const std::map<int32_t, std::string> kFamilies = {
    { 2, "KTBirch" }, { 3, "KTRowan" }, { 4, "KTRowanPhoto" }, { 5, "KTPoplar" }, { 8, "KTWillow" }, { 9, "KTWillowVIP" },
    { 10, "KTCedar" }, { 11, "CVWalnut" }, { 12, "CVTeak" }, { 13, "CVSpruce" }, { 14, "KTAsh" }, { 15, "KTPine" },
    { 16, "NBAlder" }, { 17, "NBYew" }, { 19, "GenericVIP" }, { 20, "KTOak" }, { 21, "YMProHolly" }, { 22, "Mono Laser" },
    { 23, "ColorLaser" }, { 24, "PostScript" }, { 35, "Basalt" },
};

// Covers the route from index to object: SetDeviceIndex stores the choice, and BuildPrinter then
// creates the printer through its first argument and gives the family name through its third.
TEST(DeviceTable, EveryListedIndexBuildsItsFamily)
{
    CapturingConsumer consumer;
    AConsumerIOSystemServices services(&consumer);
    for (const auto& [index, family] : kFamilies) {
        SCOPED_TRACE(index);
        ASSERT_EQ(services.registry().SetDeviceIndex(index), 0);
        Printer* made = nullptr;
        const char* name = nullptr;
        EXPECT_EQ(services.registry().BuildPrinter(made, &services, name), 0);
        // BuildPrinter hands over ownership, so the pointer is wrapped at once. The check before
        // it is an EXPECT, which lets a failing status still reach this line.
        std::unique_ptr<Printer> printer(made);
        EXPECT_NE(printer, nullptr);
        // A std::string must not be built from a null pointer, so a missing name is compared as an
        // empty one.
        EXPECT_EQ(name ? std::string(name) : std::string(), family);
    }
}

// Choosing an index and building from it fail separately. An unlisted index such as 18 is accepted
// by SetDeviceIndex, and only BuildPrinter answers 16.
TEST(DeviceTable, OtherIndicesBuildNothing)
{
    CapturingConsumer consumer;
    AConsumerIOSystemServices services(&consumer);
    for (int32_t index = 0; index < DeviceRegistry::kDeviceNames; ++index) {
        if (kFamilies.count(index))
            continue;
        SCOPED_TRACE(index);
        ASSERT_EQ(services.registry().SetDeviceIndex(index), 0);
        Printer* made = nullptr;
        EXPECT_EQ(services.registry().BuildPrinter(made, &services), 16);
        EXPECT_EQ(made, nullptr);
        // Deleting null does nothing; the line matters only if a printer was built against
        // expectation.
        delete made;
    }
}

} // namespace device_table_test
