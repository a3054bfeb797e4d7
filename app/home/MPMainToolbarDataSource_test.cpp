// The home toolbar's tiles: which tiles, in which order, which are enabled
// for which device, and where URLs and dismiss requests go.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "app/home/MPMainToolbarDataSource.h"
#include "app/home/testing/HomeTestDoubles.h"
#include "app/tasks/MPTaskControllerFactory.h"
#include "devices/MPDevice.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/Image.h"

namespace toolbar_data_source_test {

using home_testing::ProbeInterface;

// Sets the interface idiom for one block and clears it on exit, also when a failed ASSERT returns
// early. It must be in place before create(), because the device-information section reads the
// idiom once, while the tiles are being built.
struct IdiomScope {
    explicit IdiomScope(platform::UserInterfaceIdiom idiom) { platform::Device::currentDevice()->setUserInterfaceIdiom(idiom); }
    ~IdiomScope() { platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt); }
};

// A service reached only through the cloud e-mail print service.
class EmailOnlyService final : public devices_testing::FakeRawService {
public:
    using FakeRawService::FakeRawService;
    int type() const override { return 2; }
};

// The kinds cover the device check in isAvailableItemAtIndex(): no device at all, two devices that
// must be refused, and one that passes.
enum class DeviceKind { None, Unavailable, EmailOnly, Available };

std::shared_ptr<MPDevice> makeDevice(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::None:
        return nullptr;
    case DeviceKind::Unavailable:
        // Made from plain names with no service behind it; the tests expect it to enable no more
        // tiles than having no device.
        return MPDevice::initWithModelName("Example Inkdesk 1", "Office", "SN-UNAVAILABLE");
    case DeviceKind::EmailOnly:
        return MPDevice::initWithService(std::make_shared<EmailOnlyService>("SN-EMAIL", "Office", MPDevice::IPAddressList {}));
    case DeviceKind::Available:
        return MPDevice::initWithService(devices_testing::FakeRawService::make("SN-OK", "Office", { "127.0.0.1" }));
    }
    return nullptr;
}

std::vector<std::string> titles(const MPMainToolbarDataSource& source)
{
    std::vector<std::string> result;
    // A tile without a title still takes its place in the list, so a mismatch shows up at the
    // right position.
    for (const auto& item : source.contentSourceItems())
        result.push_back(item->title().value_or("<none>"));
    return result;
}

// One flag per tile in display order, to be compared with a row of expected values.
std::vector<bool> enabled(const MPMainToolbarDataSource& source)
{
    std::vector<bool> result;
    for (std::size_t index = 0; index < source.numberOfItems(); ++index)
        result.push_back(source.isAvailableItemAtIndex(index));
    return result;
}

// The data source holds its delegate weakly, so a test must keep its own shared_ptr to this object
// for as long as it expects calls.
class RecordingDelegate final : public MPToolbarDataSourceDelegate {
public:
    void toolbarDataSourceShouldDismissItem(MPMainToolbarDataSource&, std::size_t index) override { dismissed.push_back(index); }
    void toolbarDataSourceDidUpdateState(MPMainToolbarDataSource&) override { ++updates; }
    std::vector<std::size_t> dismissed;
    int updates { 0 };
};

// No device is set here: the full list must exist straight after create(). The tablet differs only
// by Supplies, which comes before Printer settings.
TEST(MPMainToolbarDataSource, TilesArePrintScanCaptureThenDeviceTilesByIdiom)
{
    ASSERT_TRUE(home_testing::registered());
    {
        // Each idiom has its own block, so the first is cleared before the second is set.
        IdiomScope phone(platform::UserInterfaceIdiom::Phone);
        auto source = MPMainToolbarDataSource::create();
        EXPECT_EQ(titles(*source), (std::vector<std::string> { "Print", "Scan", "Capture", "Printer settings" }));
    }
    {
        IdiomScope pad(platform::UserInterfaceIdiom::Pad);
        auto source = MPMainToolbarDataSource::create();
        EXPECT_EQ(titles(*source), (std::vector<std::string> { "Print", "Scan", "Capture", "Supplies", "Printer settings" }));
    }
}

// The supplies and printer-settings tiles show their pictures and coloured
// footer even while the subsystem behind them has no holder of its own.
TEST(MPMainToolbarDataSource, DeviceTilesHaveTheirPicturesAndFooter)
{
    // The tablet idiom is needed because the Supplies tile is not made on a phone.
    IdiomScope pad(platform::UserInterfaceIdiom::Pad);
    auto source = MPMainToolbarDataSource::create();
    const std::vector<std::string> deviceTiles { "Supplies", "Printer settings" };
    // Counts the tiles really checked. Without it the test would pass with no picture looked at if
    // the titles ever changed.
    int seen = 0;
    for (const auto& item : source->contentSourceItems()) {
        const auto title = item->title().value_or("");
        if (std::find(deviceTiles.begin(), deviceTiles.end(), title) == deviceTiles.end())
            continue;
        ++seen;
        const std::pair<const char*, std::shared_ptr<platform::Image>> pictures[] = {
            { "icon", item->icon() }, { "pressed icon", item->highlightedIcon() },
            { "disabled icon", item->disabledIcon() }, { "footer", item->footerImage() } };
        for (const auto& [what, picture] : pictures) {
            // Must be an ASSERT: the next checks dereference the picture.
            ASSERT_TRUE(picture) << title << ": " << what;
            EXPECT_GT(picture->size().width, 0) << title << ": " << what;
            EXPECT_GT(picture->size().height, 0) << title << ": " << what;
        }
    }
    EXPECT_EQ(seen, 2);
}

// Print and Capture are expected to be enabled in every row, which only tiles that are always
// available can manage. Scan and Printer settings depend on the device: with None the device
// pointer is null and both give false, with Available both give true.
TEST(MPMainToolbarDataSource, EnabledTilesFollowTheDevice)
{
    IdiomScope phone(platform::UserInterfaceIdiom::Phone);
    struct Case {
        DeviceKind device;
        std::vector<bool> enabled; // print, scan, capture, printer settings
    };
    const Case cases[] = {
        { DeviceKind::None, { true, false, true, false } },
        { DeviceKind::Unavailable, { true, false, true, false } },
        { DeviceKind::EmailOnly, { true, false, true, false } },
        { DeviceKind::Available, { true, true, true, true } },
    };
    for (const auto& c : cases) {
        // A new source for each row keeps the device of the previous row from affecting the
        // result.
        auto source = MPMainToolbarDataSource::create();
        auto device = makeDevice(c.device);
        if (c.device != DeviceKind::None) {
            ASSERT_TRUE(device);
        }
        source->updateWithDevice(device);
        EXPECT_EQ(enabled(*source), c.enabled) << "device kind " << static_cast<int>(c.device);
    }
}

TEST(MPMainToolbarDataSource, TheTileCountStaysWhenTheDeviceChangesAndTasksTakeTheDevicesInterfaces)
{
    IdiomScope phone(platform::UserInterfaceIdiom::Phone);
    auto source = MPMainToolbarDataSource::create();
    auto delegate = std::make_shared<RecordingDelegate>();
    source->setDelegate(delegate);
    // Holds the tile pointers themselves. The later comparison therefore proves that the very same
    // tile objects remain, not just an equal number of them.
    auto before = source->contentSourceItems();

    auto printerOnly = makeDevice(DeviceKind::Available);
    source->updateWithDevice(printerOnly);
    auto scanner = makeDevice(DeviceKind::Available);
    auto scan = std::make_shared<home_testing::ProbeScanInterface>();
    scan->available = true;
    // Added before the device is handed over, because the section reads the device's interfaces
    // during the update.
    scanner->addInterface(scan);
    source->updateWithDevice(scanner);
    EXPECT_EQ(source->contentSourceItems(), before);
    // One notification for each of the two updateWithDevice() calls; creating the source and
    // setting the delegate add none.
    EXPECT_EQ(delegate->updates, 2);
    EXPECT_EQ(source->device(), scanner);

    // The reference stays usable across updates because the section changes its controllers in
    // place. Index 0 is print, 1 is scan and 2 is capture.
    const auto& controllers = source->interfaceSection().taskControllers();
    ASSERT_EQ(controllers.size(), 3u);
    // A size of 1 shows that the device's scan interface has replaced the device-less one rather
    // than joined it.
    ASSERT_EQ(controllers[1]->interfaces().size(), 1u);
    EXPECT_EQ(controllers[1]->interfaces()[0], scan) << "the scan task works through the device's own interface";
    EXPECT_TRUE(controllers[1]->isAvailable());

    // Back to no device: the scan task returns to a device-less interface.
    source->updateWithDevice(nullptr);
    ASSERT_EQ(controllers[1]->interfaces().size(), 1u);
    // Each update makes a new device-less scan interface, so the test can only check that the
    // device's own is gone.
    EXPECT_NE(controllers[1]->interfaces()[0], scan);
    EXPECT_FALSE(controllers[1]->isAvailable());
}

// The print interface brings in Print and then Files. When the scan interface arrives, the Files
// controller is already in the list, so it takes that interface as its second and no tile is
// added. Files keeps index 1, and Capture follows.
TEST(MPMainToolbarDataSource, AClassRegisteredForPrintAndScanGivesOneTileAtItsFirstPlace)
{
    IdiomScope phone(platform::UserInterfaceIdiom::Phone);
    // A second composite class for "print" and the only class for "scan":
    // it is considered for both and listed once, after the print task.
    home_testing::compositeFilesFlag() = true;
    MPTaskControllerFactory::unregisterTaskControllerForTesting(home_testing::ProbeScanTask::staticClass());
    MPTaskControllerFactory::registerTaskController(&home_testing::ProbePrintFilesTask::staticClass(), "scan");

    auto source = MPMainToolbarDataSource::create();
    EXPECT_EQ(titles(*source), (std::vector<std::string> { "Print", "Files", "Capture", "Printer settings" }));
    const auto& files = source->interfaceSection().taskControllers()[1];
    ASSERT_EQ(files->interfaces().size(), 2u);
    EXPECT_EQ(files->interfaces()[0]->identifier(), "print");
    EXPECT_EQ(files->interfaces()[1]->identifier(), "scan");

    // Back to the program's registrations.
    home_testing::compositeFilesFlag() = false;
    // Registrations last beyond this test, and other tests expect the Scan tile. The files class
    // is removed and registered again for print alone, so that its scan registration does not
    // remain.
    MPTaskControllerFactory::unregisterTaskControllerForTesting(home_testing::ProbePrintFilesTask::staticClass());
    MPTaskControllerFactory::registerTaskController(&home_testing::ProbePrintFilesTask::staticClass(), "print");
    MPTaskControllerFactory::registerTaskController(&home_testing::ProbeScanTask::staticClass(), "scan");
}

// With the photos class added, scan has two classes and neither is composite, so both are skipped.
// The list shrinks from four tiles to three, and the remaining tiles keep their order.
TEST(MPMainToolbarDataSource, AnIdentifierWithTwoPlainClassesGivesNoTile)
{
    IdiomScope phone(platform::UserInterfaceIdiom::Phone);
    MPTaskControllerFactory::registerTaskController(&home_testing::ProbePrintPhotosTask::staticClass(), "scan");
    auto source = MPMainToolbarDataSource::create();
    EXPECT_EQ(titles(*source), (std::vector<std::string> { "Print", "Capture", "Printer settings" }));
    // Puts the photos class back under print only, so that scan has a single class again for the
    // tests that follow.
    MPTaskControllerFactory::unregisterTaskControllerForTesting(home_testing::ProbePrintPhotosTask::staticClass());
    MPTaskControllerFactory::registerTaskController(&home_testing::ProbePrintPhotosTask::staticClass(), "print");
    MPTaskControllerFactory::unregisterTaskControllerForTesting(home_testing::ProbeScanTask::staticClass());
    MPTaskControllerFactory::registerTaskController(&home_testing::ProbeScanTask::staticClass(), "scan");
}

// A printer settings holder that also takes the scan task's URLs.
class GreedyHolder final : public MPDeviceInfoHolder {
public:
    std::string title() const override { return "cPrinterSettings"; }
    bool canHandleURL(const platform::URL& url) override { return url.host() == "scan" || url.host() == "settings"; }
};

TEST(MPMainToolbarDataSource, URLsGoToTheFirstTileThatTakesThem)
{
    IdiomScope phone(platform::UserInterfaceIdiom::Phone);
    // The maker has to be registered before create(), which is when the holders are made.
    MPDeviceInfoHolderRegistry::registerMaker(MPDeviceInfoHolderKind::GeneralSettings, [] { return std::make_shared<GreedyHolder>(); });
    auto source = MPMainToolbarDataSource::create();
    // The source already owns its holder, so the maker can be withdrawn at once and does not reach
    // later tests.
    MPDeviceInfoHolderRegistry::registerMaker(MPDeviceInfoHolderKind::GeneralSettings, nullptr);
    // On a phone the tiles are print 0, scan 1, capture 2 and printer settings 3.
    EXPECT_EQ(source->indexOfItemCanHandleURL(*platform::URL::parse("wexmoor://settings")), 3u);
    // Both the scan tile at 1 and the greedy holder at 3 accept this URL; the search runs upwards
    // from 0, so 1 wins.
    EXPECT_EQ(source->indexOfItemCanHandleURL(*platform::URL::parse("wexmoor://scan")), 1u);
    EXPECT_EQ(source->indexOfItemCanHandleURL(*platform::URL::parse("wexmoor://capture/page")), 2u);
    // No tile accepts this host, so the search runs to the end of the list.
    EXPECT_EQ(source->indexOfItemCanHandleURL(*platform::URL::parse("wexmoor://nobody")), MPMainToolbarDataSource::kNotFound);
    EXPECT_EQ(MPMainToolbarDataSource::kNotFound, static_cast<std::size_t>(PTRDIFF_MAX));
}

TEST(MPMainToolbarDataSource, DismissRequestsOfTilesAreRelayedWithTheirIndexOthersIgnored)
{
    IdiomScope phone(platform::UserInterfaceIdiom::Phone);
    auto source = MPMainToolbarDataSource::create();
    auto delegate = std::make_shared<RecordingDelegate>();
    source->setDelegate(delegate);
    // The request starts at the third task controller and has to pass through its tile to reach
    // the data source. Task tiles lead the list, so controller index 2 is also tile index 2.
    source->interfaceSection().taskControllers()[2]->postTaskControllerShouldDismiss();
    // A source that was not put into the list. Its request finds no match, so the delegate's
    // record must still hold the single entry 2.
    MPContentSource stranger;
    source->contentSourceShouldDismiss(stranger);
    EXPECT_EQ(delegate->dismissed, (std::vector<std::size_t> { 2 }));
}

} // namespace toolbar_data_source_test
