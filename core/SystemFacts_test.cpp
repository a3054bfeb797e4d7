/*
 * Checks code that reports on its surroundings: system version, device model, bundle information,
 * memory use and the error stream. Where the answer depends on the machine, a test either
 * overrides the shared device object or an environment variable, or settles for comparing two
 * routes to the same value. These overrides outlast the test body, so each test that sets them
 * clears them again before it ends. The log test redirects the real standard error of the process
 * and proves afterwards that it came back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "core/GBMemoryInfo.h"
#include "core/GBSystemVersion.h"
#include "core/MPSystemLogRedirector.h"
#include "core/NSBundle+GBInfoDictionaryExtension.h"
#include "core/UIDevice+MPExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/testing/TemporaryFolder.h"

namespace {

// A file that cannot be opened reads as an empty string, so a missing log shows up as a mismatch
// in the comparison.
std::string read(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SystemVersion, EveryPartIsWeightedAndMissingPartsCountZero)
{
    struct Case {
        const char* text;
        unsigned number;
    };
    // The parts weigh 10000, 100 and 1: "8.1.2" is 80000 + 100 + 2 = 80102. Text that is not a
    // number counts as zero and is not an error.
    for (const Case& c : { Case { "8", 80000 }, Case { "8.0", 80000 }, Case { "8.1.2", 80102 }, Case { "9.3.0", 90300 },
             Case { "10.12", 101200 }, Case { "", 0 }, Case { "x.y", 0 } })
        EXPECT_EQ(GBSystemVersion::versionNumber(c.text), c.number) << c.text;
    EXPECT_EQ(GBSystemVersion::systemVersion(),
        GBSystemVersion::versionNumber(platform::Device::currentDevice()->systemVersion()));
}

TEST(DeviceFacts, ModelTypeFollowsTheIdiomAndTheModelName)
{
    auto device = platform::Device::currentDevice();
    device->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
    EXPECT_TRUE(UIDevice_MPExtension::iPadInterface());
    EXPECT_EQ(UIDevice_MPExtension::modelType(), "iPad");
    device->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
    EXPECT_FALSE(UIDevice_MPExtension::iPadInterface());
    // With the phone idiom the model name decides: "iPod touch" is shortened to its family, and a
    // name outside the known ones gets a fixed fallback.
    for (auto [model, type] : { std::pair { "iPod touch", "iPod" }, std::pair { "iPhone", "iPhone" },
             std::pair { "Pixel", "UnknownDeviceModelType" } }) {
        setenv("STEWARD_DEVICE_MODEL", model, 1);
        EXPECT_EQ(UIDevice_MPExtension::modelType(), type) << model;
    }
    // The checks above are EXPECT, not ASSERT, so a failure still reaches this cleanup.
    unsetenv("STEWARD_DEVICE_MODEL");
    device->setUserInterfaceIdiom(std::nullopt);

    std::string identifier = UIDevice_MPExtension::uniqueApplicationIdentifier();
    EXPECT_EQ(identifier, device->identifierForVendor() + "-" + platform::Bundle::mainBundle()->bundleIdentifier());
    EXPECT_EQ(UIDevice_MPExtension::uniqueApplicationIdentifier(), identifier);
}

TEST(BundleFacts, InfoDictionaryValuesAndTheIconByInterface)
{
    platform::testing::TemporaryFolder folder;
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // bundle is opened.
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
    // A key missing from the dictionary gives no value, not an empty string.
    EXPECT_EQ(gb_copyright(bundle), std::nullopt);

    auto device = platform::Device::currentDevice();
    device->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
    EXPECT_EQ(gb_applicationIconName(bundle), "Icon-Phone");
    device->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
    // There is an icon key for ~iphone but none for the iPad, so the plain key answers here.
    EXPECT_EQ(gb_applicationIconName(bundle), "Icon");
    device->setUserInterfaceIdiom(std::nullopt);

    platform::testing::TemporaryFolder plain;
    std::ofstream(plain.file("Info.plist")) << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleIconFile</key><string>Icon</string></dict></plist>)";
    device->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
    // The phone falls back to the plain key as well when its own is absent.
    EXPECT_EQ(gb_applicationIconName(platform::Bundle(plain.path())), "Icon");
    device->setUserInterfaceIdiom(std::nullopt);
}

TEST(MemoryInfo, FiguresAreReadable)
{
    auto info = GBMemoryInfo::sharedMemoryInfo();
    EXPECT_EQ(info, GBMemoryInfo::sharedMemoryInfo());
    // The figures change from run to run, so only being above zero can be checked.
    EXPECT_GT(info->amountOfFreeMemory(), 0u);
    EXPECT_GT(info->amountOfMemoryUsedByCurrentTask(), 0u);
}

TEST(LogRedirector, TwoRedirectionsAndOneRestoreBringBackTheOriginalStream)
{
    platform::testing::TemporaryFolder folder;
    struct stat before;
    fstat(STDERR_FILENO, &before);
    MPSystemLogRedirector redirector;
    // Restoring without a redirection must do nothing; -1 marks that no original stream is being
    // held.
    redirector.restoreLog(); // nothing to restore
    EXPECT_EQ(redirector.originalLogDescriptor(), -1);
    // The folder does not exist, so the file cannot be opened, and the failed attempt must not
    // leave a saved descriptor behind.
    EXPECT_FALSE(redirector.redirectLog(folder.file("missing/dir/log.txt")));
    EXPECT_EQ(redirector.originalLogDescriptor(), -1);

    ASSERT_TRUE(redirector.redirectLog(folder.file("a.txt")));
    int saved = redirector.originalLogDescriptor();
    // stderr is unbuffered, so the text reaches the current file at once and needs no flush before
    // the next switch.
    std::fputs("to a\n", stderr);
    ASSERT_TRUE(redirector.redirectLog(folder.file("b.txt")));
    // The second redirection must keep the first saved descriptor. Saving again would store a.txt
    // as the original, and restoring would lead back there.
    EXPECT_EQ(redirector.originalLogDescriptor(), saved);
    std::fputs("to b\n", stderr);
    redirector.restoreLog();
    EXPECT_EQ(redirector.originalLogDescriptor(), -1);

    struct stat after;
    fstat(STDERR_FILENO, &after);
    // Inode numbers are unique only within one device, so both fields are needed to show it is the
    // same stream.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_dev, after.st_dev);
    EXPECT_EQ(read(folder.file("a.txt")), "to a\n");
    EXPECT_EQ(read(folder.file("b.txt")), "to b\n");
}

} // namespace
