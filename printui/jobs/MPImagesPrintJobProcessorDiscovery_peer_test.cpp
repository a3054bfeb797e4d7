// A printer on the network of a private service-discovery daemon (run
// through tests/support/netns-avahi.sh): ippeveprinter announces its IPP
// side, the test announces "_pdl-datastream._tcp" for the same address with
// the port of its raw listener, and the printer simulator answers the data
// model there. The devices manager finds the printer, makes it current,
// and a photo of an album prints over the announced raw port; nothing
// reaches the IPP side.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ContentProviders/DocumentsStorage/MPPHAssetCollection.h"
#include "ContentProviders/DocumentsStorage/PhotoLibraryTesting.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/NetworkFacts.h"
#include "printui/jobs/MPImagesPrintJobProcessor.h"
#include "printui/testing/DemoPrinterSession.h"
#include "printui/testing/RawJobDecoding.h"
#include "printui/testing/SimulatedRawPrinter.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ServiceDiscoveryFixture.h"

namespace mp_images_discovery_peer_test {

using platform::testing::spinUntil;

using testsupport::kNamespaceAddress;


struct RunEnd : MPJobProcessorProgressStateDelegate {
    int completions { 0 };
    void jobProcessorDidComplete(MPJobProcessor&) override { ++completions; }
};

// Files ippeveprinter keeps in its spool folder (jobs sent over IPP).
std::size_t spooledFiles(const std::string& folder)
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        count += entry.is_regular_file() ? 1 : 0;
    return count;
}

TEST(ImagesPrintingOverDiscovery, TheAnnouncedRawPortPrintsThePhotoAndNothingGoesOverIPP)
{
    if (auto reason = testsupport::serviceDiscoveryUnavailableReason())
        GTEST_SKIP() << *reason;
    platform::testing::TemporaryContainer container;
    platform::NetworkFacts::setConnectivityOverrideForTesting(testsupport::namespaceWiFi());
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home"));

    photo_library_testing::FreshPhotoLibrary library;
    photos_testing::writeFile(library.file("Trip/wide.jpg"),
        photos_testing::jpegBytes(240, 160, photo_library_testing::kRed, photo_library_testing::kBlue));
    auto album = MPPHAssetCollection::initWithAssetsCollection(
        { "Trip", "Trip", platform::PhotoAlbumType::Regular, platform::kPhotoAlbumSubtypeRegular }, 90300);
    auto walked = std::make_shared<photo_library_testing::RecordingGroupDelegate>();
    album->addDelegate(walked);
    album->setEnumerationRequired(true);
    album->enumerate();
    ASSERT_TRUE(spinUntil([&] { return walked->finished > 0; }));
    ASSERT_EQ(album->assets().size(), 1u);

    // The printer's IPP side, announced by itself.
    testsupport::TemporaryDirectory spool("ippeve-spool");
    testsupport::TemporaryDirectory logs("ippeve-log");
    const int ippPort = testsupport::freeLoopbackPort();
    testsupport::ChildProcess ipp;
    ASSERT_TRUE(ipp.start({ "ippeveprinter", "-p", std::to_string(ippPort), "-d", spool.path(), "-k", "-M", "Example", "-m",
                              "Office Printer", "Office Printer" },
        logs.file("ippeveprinter.log")));
    ASSERT_TRUE(ipp.waitForPort(ippPort, 30)) << testsupport::readFile(logs.file("ippeveprinter.log"));

    // Its data model and raw port, on the same address.
    printui_testing::SimulatedRawPrinter simulated({ kNamespaceAddress, printui_testing::RawJobListener::Behaviour::Keep, 0 });
    ASSERT_TRUE(simulated.start()) << simulated.failure();
    std::vector<std::string> txt { "ty=Steward Demo Printer 100 series" };
    for (const auto& [key, value] : printui_testing::simulatedPrinterAnnouncement())
        if (key.starts_with("usb_"))
            txt.push_back(key + "=" + value);
    testsupport::PublishedService announced("Office Printer", "_pdl-datastream._tcp", simulated.listener().port(), txt);
    ASSERT_TRUE(announced.publish());

    auto manager = MPDevicesManager::defaultManager();
    manager->start();
    ASSERT_TRUE(spinUntil([&] {
        return manager->currentDevice() && manager->currentDevice()->serialNumber() == printui_testing::SimulatedRawPrinter::kSerialNumber;
    }, 120)) << "the announced printer never became current";
    auto printer = printui_testing::waitForPrinterOfDevice(manager->currentDevice(), 60);
    ASSERT_TRUE(printer);
    ASSERT_TRUE(printui_testing::resolvePrinter(*printer, 60));

    auto info = std::make_shared<GBPrintInfo>();
    info->setPrinter(printer);
    auto papers = printer->papers();
    ASSERT_FALSE(papers.empty()) << "the printer offers no papers";
    info->setPaper(papers.front());
    info->setQuality("draft");
    info->setMediaType("plain-paper");
    info->setContentMode(1);
    auto processor = std::make_shared<MPImagesPrintJobProcessor>();
    auto end = std::make_shared<RunEnd>();
    processor->setProgressDelegate(end);
    processor->printImages(album->assets(), info);
    ASSERT_TRUE(spinUntil([&] { return end->completions > 0; }, 300)) << "the run never ended";
    EXPECT_TRUE(processor->isCompletedSuccessfully());

    ASSERT_TRUE(spinUntil([&] { return simulated.listener().completeJobCount() == 1; }, 60));
    auto decoded = printui_testing::decodeRawJob(simulated.listener().jobs().front());
    EXPECT_TRUE(decoded.error.empty()) << decoded.error;
    EXPECT_EQ(decoded.pageCount, 1u);
    EXPECT_EQ(spooledFiles(spool.path()), 0u) << "a job went over IPP";
    EXPECT_TRUE(ipp.isRunning());

    manager->stop();
    // The shared manager outlives the test: its status observer must not
    // reach the data-model client at exit.
    manager->setCurrentDevice(nullptr);
    manager->resetStatusObserver();
    printui_testing::resetDataModelClient();
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
    platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
}

} // namespace mp_images_discovery_peer_test
