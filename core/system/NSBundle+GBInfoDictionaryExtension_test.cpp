/*
 * Writes small Info.plist files into temporary folders and opens the folders as bundles, to check
 * present values, an absent key and the choice of icon. The idiom is forced on the shared current
 * device, so the test clears it again after each use.
 */
#include "core/system/NSBundle+GBInfoDictionaryExtension.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/testing/TemporaryFolder.h"

namespace {

TEST(BundleFacts, InfoDictionaryValuesAndTheIconByInterface)
{
    platform::testing::TemporaryFolder folder;
    // The stream is a temporary object, so the file is flushed and closed at the end of this
    // statement, before the bundle reads it.
    std::ofstream(folder.file("Info.plist")) << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleName</key><string>Steward</string>
<key>CFBundleShortVersionString</key><string>4.2</string>
<key>CFBundleIconFile</key><string>Icon</string>
<key>CFBundleIconFile~iphone</key><string>Icon-Phone</string>
</dict></plist>)";
    platform::Bundle bundle(folder.path());
    using namespace NSBundle_GBInfoDictionaryExtension;
    EXPECT_EQ(gb_bundleNameString(bundle), "Steward");
    EXPECT_EQ(gb_shortVersion(bundle), "4.2");
    EXPECT_EQ(gb_copyright(bundle), std::nullopt);

    auto device = platform::Device::currentDevice();
    device->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
    EXPECT_EQ(gb_applicationIconName(bundle), "Icon-Phone");
    device->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
    EXPECT_EQ(gb_applicationIconName(bundle), "Icon");
    // An empty optional withdraws the forced idiom.
    device->setUserInterfaceIdiom(std::nullopt);

    // This second bundle has only the general icon key, which a phone must then fall back to.
    platform::testing::TemporaryFolder plain;
    std::ofstream(plain.file("Info.plist")) << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleIconFile</key><string>Icon</string></dict></plist>)";
    device->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
    EXPECT_EQ(gb_applicationIconName(platform::Bundle(plain.path())), "Icon");
    device->setUserInterfaceIdiom(std::nullopt);
}

} // namespace
