// Device icons without a printer: the icon file's name and place, the
// choice among a printer's icons, and the manager's bookkeeping of fetches
// and failures.

#include <gtest/gtest.h>

#include "devices/MPDevice.h"
#include "devices/screens/MPDeviceIconFile.h"
#include "devices/screens/MPDeviceIconManager.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"

namespace device_icon_test {

// Shows the escaping by example: letters, digits, spaces and `-_.+()` stay, while separators, the
// percent sign and non-ASCII bytes become % and two hex digits.
TEST(MPDeviceIconFile, NamesTheFileAfterTheModelWithoutLeavingTheFolder)
{
    struct Case {
        const char* model;
        const char* file;
    };
    // The percent sign is escaped too, so "50%/x" gives "50%25%2Fx_icon" and a model that already
    // contains "%2F" cannot share a file with one that contains a slash. ".." needs no escape,
    // since the suffix turns it into an ordinary name. The accented letter is two UTF-8 bytes and
    // so gives two escapes.
    const Case cases[] = {
        { "VQ Rowlite Pro T77dn", "VQ Rowlite Pro T77dn_icon" },
        { "A-1_b.2+(c)", "A-1_b.2+(c)_icon" },
        { "../../etc/passwd", "..%2F..%2Fetc%2Fpasswd_icon" },
        { "..", ".._icon" },
        { "50%/x", "50%25%2Fx_icon" },
        { "a\\b:c", "a%5Cb%3Ac_icon" },
        { "Caf\xC3\xA9", "Caf%C3%A9_icon" },
    };
    for (const auto& c : cases) {
        auto name = MPDeviceIconFile::iconFileNameForModelName(c.model);
        ASSERT_TRUE(name) << c.model;
        EXPECT_EQ(*name, c.file) << c.model;
    }
    EXPECT_FALSE(MPDeviceIconFile::iconFileNameForModelName(""));
    // A hundred slashes would become 300 characters, 305 with the suffix, which is more than the
    // 255 bytes common file systems allow for a name. The result is then empty, not a shortened
    // name.
    EXPECT_FALSE(MPDeviceIconFile::iconFileNameForModelName(std::string(100, '/')));
}

TEST(MPDeviceIconFile, KeepsTheFileInTheCachesFolder)
{
    platform::testing::TemporaryFolder root;
    platform::Container::setRoot(root.path());
    auto path = MPDeviceIconFile::iconFilePathForModelName("../../Outside/T1");
    ASSERT_TRUE(path);
    // Parent and last component are checked separately: had a slash survived in the name, the
    // parent would no longer be the caches folder itself.
    EXPECT_EQ(platform::FileManager::deletingLastPathComponent(*path), platform::Container::cachesDirectory());
    EXPECT_EQ(platform::FileManager::lastPathComponent(*path), "..%2F..%2FOutside%2FT1_icon");
    platform::Container::setRoot("");
}

TEST(MPDeviceIconFile, TakesTheLargeOfThreeIconsElseTheFirst)
{
    using platform::Value;
    const std::string a = "https://printer.example.com/a.png", b = "http://printer.example.com/b.png",
                      c = "https://printer.example.com/c.png", d = "https://printer.example.com/d.png";
    struct Case {
        Value icons;
        std::optional<std::string> expected;
    };
    // The middle icon is taken only from a list of exactly three: a, b, c gives b, while two or
    // four entries give a. A bare string counts like a list of one. An empty list, a number or
    // text that is no address gives nothing.
    const Case cases[] = {
        { Value(Value::Array { Value(a), Value(b), Value(c) }), b },
        { Value(Value::Array { Value(a), Value(b) }), a },
        { Value(Value::Array { Value(a), Value(b), Value(c), Value(d) }), a },
        { Value(Value::Array { Value(b) }), b },
        { Value(a), a },
        { Value(Value::Array {}), std::nullopt },
        { Value(42), std::nullopt },
        { Value("not a url"), std::nullopt },
        // Only web addresses: a printer must not make us copy a local file.
        { Value("file:///etc/passwd"), std::nullopt },
        { Value(Value::Array { Value("file:///etc/passwd"), Value(a), Value(c) }), a },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MPDeviceIconFile::iconURLFromPrinterIcons(c.icons), c.expected) << c.icons.description();
}

// Keeps the device pointers in order of arrival, so tests can check both how often the manager
// reported and for which device.
struct Recorder : MPDeviceIconManagerDelegate {
    void deviceIconManagerDidObtainIconForDevice(MPDeviceIconManager&, const std::shared_ptr<MPDevice>& device) override { obtained.push_back(device); }
    void deviceIconManagerFailedObtainIconForDevice(MPDeviceIconManager&, const std::shared_ptr<MPDevice>& device) override { failed.push_back(device); }
    std::vector<std::shared_ptr<MPDevice>> obtained, failed;
};

class DeviceIconManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Container::setRoot(root.path());
        manager->addDelegate(recorder);
        // The lambda reads the member at each call, so assigning to `clock` moves the manager's
        // time without any waiting.
        manager->setClockForTesting([this] { return clock; });
    }
    void TearDown() override { platform::Container::setRoot(""); }

    platform::testing::TemporaryFolder root;
    std::shared_ptr<MPDeviceIconManager> manager = MPDeviceIconManager::create();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    platform::Date clock { 1000000 };
};

// Walks the fake clock from the failure at 1000000 to 1000005, where the failure is only repeated,
// and on to 1000011, where a new fetch begins.
TEST_F(DeviceIconManagerTest, AFailedFetchIsRepeatedOnlyAfterTenSeconds)
{
    // Without addresses and without a kept file both retrievers fail.
    auto device = MPDevice::initWithModelName("Model Z", "Printer Z", "SN-Z1");
    ASSERT_TRUE(device);
    ASSERT_TRUE(manager->iconForDevice(device));
    EXPECT_EQ(manager->iconProviders().size(), 1u);
    ASSERT_TRUE(manager->iconForDevice(device));
    EXPECT_EQ(manager->iconProviders().size(), 1u) << "a second call starts no second fetch";

    // The cached retriever does its check in a later step of the main run loop, so nothing fails
    // until the loop runs.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !recorder->failed.empty(); }));
    EXPECT_TRUE(manager->iconProviders().empty());
    EXPECT_TRUE(recorder->obtained.empty());
    ASSERT_EQ(recorder->failed.size(), 1u);
    EXPECT_EQ(recorder->failed.front(), device);

    clock = clock.addingTimeInterval(5);
    ASSERT_TRUE(manager->iconForDevice(device));
    // The run loop is not spun in between, so this second report has to come from within
    // `iconForDevice` itself.
    EXPECT_EQ(recorder->failed.size(), 2u) << "told of the failure again";
    EXPECT_TRUE(manager->iconProviders().empty()) << "without a new fetch";

    clock = clock.addingTimeInterval(6);
    ASSERT_TRUE(manager->iconForDevice(device));
    EXPECT_EQ(manager->iconProviders().size(), 1u);
    // Entries are keyed by the device's name. The new fetch has taken the place of the remembered
    // failure, so further calls wait for it.
    EXPECT_TRUE(std::holds_alternative<MPDeviceIconManager::Fetching>(manager->deviceIcons().at("Printer Z")));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->failed.size() == 3; }));
}

// State is kept by device name, so a device without one gets neither an entry nor a fetch. The
// caller still receives an image.
TEST_F(DeviceIconManagerTest, ADeviceWithoutANameIsNeverFetched)
{
    auto device = MPDevice::initWithModelName("Model Z", std::nullopt, "SN-Z2");
    ASSERT_TRUE(device);
    ASSERT_TRUE(manager->iconForDevice(device));
    EXPECT_TRUE(manager->iconProviders().empty());
    EXPECT_TRUE(manager->deviceIcons().empty());
}

} // namespace device_icon_test
