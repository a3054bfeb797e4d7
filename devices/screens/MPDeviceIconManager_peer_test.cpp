// Device icons fetched from a real IPP printer: CUPS's ippeveprinter on
// port 631 of the private network namespace of the service-discovery
// fixture (it needs a DNS-SD daemon), serving icons the test makes.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/http/NSURLRequest+MPRequestCompatibility.h"
#include "core/network/MPIPAddress.h"
#include "devices/MPDevice.h"
#include "devices/screens/MPDeviceIconFile.h"
#include "devices/screens/MPDeviceIconManager.h"
#include "devices/screens/MPIPPDeviceIconRetriever.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/graphics/RGBBitmap.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ServiceDiscoveryFixture.h"

namespace device_icon_peer_test {

// The printer's `-p` argument and the address given to the devices both come from this constant,
// so the two cannot drift apart.
constexpr int kIPPPort = 631;
// Colours are written as alpha, red, green, blue. `writeIcon` uses only the lower three bytes, but
// `centre` is compared with the whole value, so the top byte has to stay FF. The three must
// differ, because the colour is how a test tells which icon was downloaded.
constexpr std::uint32_t kRed = 0xFFC81414, kGreen = 0xFF14A028, kBlue = 0xFF1428C8;

// Writes a PNG of one flat colour, replacing the file if it is there, so a single pixel is enough
// to recognise it.
void writeIcon(const std::string& path, std::uint32_t colour)
{
    const int side = 16;
    std::vector<std::uint8_t> rgb;
    // Three bytes for each of 256 pixels, 768 in all. For `kGreen` (0xFF14A028) each pixel is 20,
    // 160, 40.
    for (int i = 0; i < side * side; ++i)
        rgb.insert(rgb.end(), { std::uint8_t(colour >> 16), std::uint8_t(colour >> 8), std::uint8_t(colour) });
    auto image = platform::imageFromRGB(side, side, rgb.data());
    auto png = image->pngData();
    testsupport::writeFile(path, std::string(png.begin(), png.end()));
}

// Keeps both outcomes apart, so a test can check that the right one came and the other did not.
// `ended` accepts either, which lets a failed fetch stop the wait at once instead of running into
// the timeout.
struct Recorder : MPDeviceIconManagerDelegate {
    void deviceIconManagerDidObtainIconForDevice(MPDeviceIconManager&, const std::shared_ptr<MPDevice>& device) override { obtained.push_back(device); }
    void deviceIconManagerFailedObtainIconForDevice(MPDeviceIconManager&, const std::shared_ptr<MPDevice>& device) override { failed.push_back(device); }
    bool ended() const { return !obtained.empty() || !failed.empty(); }
    std::vector<std::shared_ptr<MPDevice>> obtained, failed;
};

class DeviceIconPeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip leaves `SetUp` here and the test body does not run, but GoogleTest still calls
        // `TearDown`, then with a printer that was never started.
        if (auto reason = testsupport::serviceDiscoveryUnavailableReason())
            GTEST_SKIP() << *reason;
        // Kept icon files are placed below this root, so it has to be set before a test asks for
        // an icon path.
        platform::Container::setRoot(dir.file("container"));
        // ippeveprinter serves IPP Everywhere's path, not ours.
        MPIPPDeviceIconRetriever::setPrinterResourcePathForTesting("/ipp/print");
        // Its icons are https addresses (on the host the request named) with a
        // certificate it makes itself.
        NSURLRequest_MPRequestCompatibility::setAllowsAnyHTTPSCertificates(true, { "localhost", "127.0.0.1" });
        // Only the first pair is spelled out; the list takes its element type from it and the
        // other two are converted.
        for (auto [name, colour] : { std::pair { "small.png", kRed }, { "large.png", kGreen }, { "xlarge.png", kBlue } })
            writeIcon(dir.file(name), colour);
    }

    void TearDown() override
    {
        // The printer is stopped here, before the members are destroyed and its directory goes.
        // The resource path and container root are set through static functions and would outlast
        // the fixture, so both are put back for later tests.
        printer.stop();
        MPIPPDeviceIconRetriever::setPrinterResourcePathForTesting("/ipp/printer");
        platform::Container::setRoot("");
    }

    void startPrinter()
    {
        // The order of the `-i` list matters: the manager is expected to take the second of three
        // icons, here the green one. The printer is given paths, not contents, which is why a test
        // can remove or rewrite the files while it runs.
        ASSERT_TRUE(printer.start({ "ippeveprinter", "-p", std::to_string(kIPPPort), "-n", "localhost", "-K", dir.path(),
                                      "-i", dir.file("small.png") + "," + dir.file("large.png") + "," + dir.file("xlarge.png"),
                                      "-M", "VQ", "-m", "Icon Model", "-d", dir.path(), "Icon Printer" },
            dir.file("printer.log")));
        // Without this wait a fetch could reach the port before the printer listens and be
        // recorded as a failure. The printer's log becomes the failure message.
        ASSERT_TRUE(printer.waitForPort(kIPPPort, 60)) << testsupport::readFile(dir.file("printer.log"));
    }

    static std::shared_ptr<MPDevice> deviceAtPrinter(const std::string& name, const std::string& model)
    {
        // The serial number follows from the name, so "Printer A" and "Printer B" are different
        // devices even when they share a model.
        auto device = MPDevice::initWithModelName(model, name, "SN-" + name);
        device->setIPAddresses({ MPIPAddress::addressWithString("127.0.0.1", kIPPPort) });
        return device;
    }

    // Asks a fresh manager for the device's icon and waits for the fetch.
    static std::pair<std::shared_ptr<Recorder>, std::shared_ptr<platform::Image>> fetch(const std::shared_ptr<MPDevice>& device)
    {
        // A failed fetch is held back for ten seconds by the manager that saw it. A new manager
        // has no such memory, so a test can fetch again at once for the same device.
        auto manager = MPDeviceIconManager::create();
        auto recorder = std::make_shared<Recorder>();
        manager->addDelegate(recorder);
        // An image is expected at once, before the fetch has ended. These are EXPECT checks
        // because the ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE(manager->iconForDevice(device));
        EXPECT_EQ(manager->iconProviders().size(), 1u);
        EXPECT_TRUE(manager->iconForDevice(device));
        EXPECT_EQ(manager->iconProviders().size(), 1u) << "a second call starts no second fetch";
        EXPECT_TRUE(platform::testing::spinUntil([&] { return recorder->ended(); }, 90));
        // Asked again only after the outcome is known, so on success this is the fetched icon and
        // not the image returned at the start.
        return { recorder, manager->iconForDevice(device) };
    }

    static std::uint32_t centre(const platform::Image& image) { return image.pixel(image.pixelWidth() / 2, image.pixelHeight() / 2); }

    // Declared before `printer`, so it is destroyed after it and the directory outlives the
    // process that uses it.
    testsupport::TemporaryDirectory dir { "device-icons" };
    testsupport::ChildProcess printer;
};

TEST_F(DeviceIconPeerTest, DownloadsTheLargeOfThreeIconsAndKeepsItForTheModel)
{
    startPrinter();
    auto first = deviceAtPrinter("Printer A", "Icon Model");
    auto [recorder, icon] = fetch(first);
    ASSERT_EQ(recorder->obtained.size(), 1u);
    EXPECT_EQ(recorder->obtained.front(), first);
    ASSERT_TRUE(icon);
    EXPECT_EQ(centre(*icon), kGreen);
    auto file = MPDeviceIconFile::iconFilePathForModelName("Icon Model");
    ASSERT_TRUE(file);
    // Compares bytes, not pixels: the download has to be kept exactly as served, without being
    // encoded again.
    EXPECT_EQ(platform::FileManager::contentsOfFile(*file).value(), platform::FileManager::contentsOfFile(dir.file("large.png")).value());

    // Another printer of the model gets the kept file without asking anyone.
    printer.stop();
    // A new device name with the same model. With the printer stopped, only the file kept under
    // the model's name can supply the icon.
    auto second = deviceAtPrinter("Printer B", "Icon Model");
    auto [again, kept] = fetch(second);
    ASSERT_EQ(again->obtained.size(), 1u);
    ASSERT_TRUE(kept);
    EXPECT_EQ(centre(*kept), kGreen);
}

TEST_F(DeviceIconPeerTest, AnErrorPageIsNotKeptAsTheIcon)
{
    startPrinter();
    // The printer still lists its icons but answers 404 for them.
    for (auto name : { "small.png", "large.png", "xlarge.png" })
        ASSERT_FALSE(platform::FileManager::removeItem(dir.file(name)));
    auto device = deviceAtPrinter("Printer C", "Icon Model");
    auto [recorder, icon] = fetch(device);
    EXPECT_FALSE(recorder->failed.empty());
    EXPECT_TRUE(recorder->obtained.empty());
    // The 404 answer's body must not be left under the model's name either, not just be reported
    // as a failure.
    EXPECT_FALSE(platform::FileManager::fileExists(*MPDeviceIconFile::iconFilePathForModelName("Icon Model")));

    // Once the printer serves its icons again, the next fetch gets one.
    writeIcon(dir.file("small.png"), kRed);
    writeIcon(dir.file("large.png"), kGreen);
    writeIcon(dir.file("xlarge.png"), kBlue);
    auto [later, fetched] = fetch(device);
    ASSERT_EQ(later->obtained.size(), 1u);
    ASSERT_TRUE(fetched);
    EXPECT_EQ(centre(*fetched), kGreen);
}

TEST_F(DeviceIconPeerTest, AKeptFileThatIsNoPictureIsReplacedFromThePrinter)
{
    auto file = MPDeviceIconFile::iconFilePathForModelName("Icon Model");
    ASSERT_TRUE(file);
    // Planted before the fetch, so the cached retriever finds a file that holds no image, fails,
    // and the provider moves on to the printer.
    testsupport::writeFile(*file, "404 - Not Found");
    startPrinter();
    auto [recorder, icon] = fetch(deviceAtPrinter("Printer D", "Icon Model"));
    ASSERT_EQ(recorder->obtained.size(), 1u);
    ASSERT_TRUE(icon);
    EXPECT_EQ(centre(*icon), kGreen);
    EXPECT_TRUE(MPDeviceIconFile::holdsImage(*file));
}

TEST_F(DeviceIconPeerTest, AModelNameWithSlashesKeepsItsIconInTheCachesFolder)
{
    startPrinter();
    // Used unescaped as a path, this name would climb two folders above the caches folder.
    const std::string model = "../../Outside/Icon Model";
    auto [recorder, icon] = fetch(deviceAtPrinter("Printer E", model));
    ASSERT_EQ(recorder->obtained.size(), 1u);
    EXPECT_EQ(centre(*icon), kGreen);
    // Each slash becomes %2F while the dots stay, so the whole model name is a single path
    // component.
    const auto inside = platform::FileManager::appendingPathComponent(platform::Container::cachesDirectory(), "..%2F..%2FOutside%2FIcon Model_icon");
    EXPECT_TRUE(MPDeviceIconFile::holdsImage(inside));
    // These two paths lie beside the container root and directly inside it, where a name with live
    // slashes could have put the file.
    EXPECT_FALSE(platform::FileManager::fileExists(dir.file("Outside/Icon Model_icon")));
    EXPECT_FALSE(platform::FileManager::fileExists(dir.file("container/Outside/Icon Model_icon")));
}

} // namespace device_icon_peer_test
