// Photos of a folder-backed album printed through the photo job processor,
// one job per photo, to the demo printer and to a simulated network
// printer whose raw port keeps the print data (decoded back to pages); a
// printer that drops the connection half way fails the run, and a stalled
// one can be cancelled.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPPHAssetCollection.h"
#include "ContentProviders/DocumentsStorage/PhotoLibraryTesting.h"
#include "PrintKit/PrintService/Settings/GBPaper.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/NetworkFacts.h"
#include "printui/jobs/MPImagesPrintJobProcessor.h"
#include "printui/testing/DemoPrinterSession.h"
#include "printui/testing/RawJobDecoding.h"
#include "printui/testing/SimulatedRawPrinter.h"

namespace mp_images_end_to_end_test {

using platform::testing::spinUntil;

struct RunRecorder : MPJobProcessorDelegate, MPJobProcessorProgressStateDelegate {
    int starts { 0 };
    int jobChanges { 0 };
    int completions { 0 };
    void jobProcessorDidStartPrinting(MPJobProcessor&) override { ++starts; }
    void jobProcessorDidChangeCurrentPrintJob(MPJobProcessor&) override { ++jobChanges; }
    void jobProcessorDidComplete(MPJobProcessor&) override { ++completions; }
};

// An album "Trip" of a landscape and a portrait photo.
class AlbumPrinting : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home"));
        using photo_library_testing::kBlue;
        using photo_library_testing::kRed;
        photos_testing::writeFile(library.file("Trip/wide.jpg"), photos_testing::jpegBytes(240, 160, kRed, kBlue));
        photos_testing::writeFile(library.file("Trip/tall.jpg"), photos_testing::jpegBytes(160, 240, kBlue, kRed));
        album = MPPHAssetCollection::initWithAssetsCollection(
            { "Trip", "Trip", platform::PhotoAlbumType::Regular, platform::kPhotoAlbumSubtypeRegular }, 90300);
        auto walked = std::make_shared<photo_library_testing::RecordingGroupDelegate>();
        album->addDelegate(walked);
        album->setEnumerationRequired(true);
        album->enumerate();
        ASSERT_TRUE(spinUntil([&] { return walked->finished > 0; }));
        ASSERT_EQ(album->assets().size(), 2u);
    }
    void TearDown() override { platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt); }

    // Settings for the printer's first paper, the photo fitted whole. A
    // printer that offers no paper fails the test: a paper from elsewhere
    // would print onto whatever the kit kept.
    static std::shared_ptr<GBPrintInfo> settingsFor(const std::shared_ptr<GBPrinter>& printer)
    {
        auto info = std::make_shared<GBPrintInfo>();
        info->setPrinter(printer);
        auto papers = printer->papers();
        EXPECT_FALSE(papers.empty()) << "the printer offers no papers";
        if (!papers.empty())
            info->setPaper(papers.front());
        info->setQuality("draft");
        info->setMediaType("plain-paper");
        info->setContentMode(1);
        return info;
    }

    // Prints the album's photos and waits for the end of the run.
    void printAlbum(const std::shared_ptr<GBPrinter>& printer, std::vector<MPAssetRef> photos = {})
    {
        info = settingsFor(printer);
        processor->setDelegate(recorder);
        processor->setProgressDelegate(recorder);
        processor->printImages(photos.empty() ? album->assets() : photos, info);
        ASSERT_TRUE(spinUntil([&] { return recorder->completions > 0; }, 300)) << "the run never ended";
    }

    platform::testing::TemporaryContainer container;
    photo_library_testing::FreshPhotoLibrary library;
    std::shared_ptr<MPPHAssetCollection> album;
    std::shared_ptr<GBPrintInfo> info;
    std::shared_ptr<MPImagesPrintJobProcessor> processor = std::make_shared<MPImagesPrintJobProcessor>();
    std::shared_ptr<RunRecorder> recorder = std::make_shared<RunRecorder>();
};

TEST_F(AlbumPrinting, TheDemoPrinterPrintsOneJobPerPhoto)
{
    printui_testing::DemoPrinterSession demo;
    ASSERT_TRUE(demo.isStarted());
    auto printer = demo.printer();
    ASSERT_TRUE(printer);
    printAlbum(printer);
    EXPECT_EQ(recorder->starts, 1);
    EXPECT_EQ(recorder->jobChanges, 2);
    EXPECT_TRUE(processor->isCompletedSuccessfully());
    EXPECT_EQ(processor->printedPageCount(), 2u);
}

TEST_F(AlbumPrinting, TheSimulatedPrinterReceivesOneDecodablePagePerPhoto)
{
    printui_testing::SimulatedRawPrinter simulated;
    ASSERT_TRUE(simulated.start()) << simulated.failure();
    auto printer = simulated.registerAsCurrentDevice();
    ASSERT_TRUE(printer) << simulated.failure();
    ASSERT_EQ(MPDevicesManager::defaultManager()->currentDevice(), simulated.device());
    printAlbum(printer);
    EXPECT_TRUE(processor->isCompletedSuccessfully());
    EXPECT_EQ(processor->printedPageCount(), 2u);
    EXPECT_EQ(recorder->jobChanges, 2);
    ASSERT_TRUE(spinUntil([&] { return simulated.listener().completeJobCount() == 2; }, 60));
    auto jobs = simulated.listener().jobs();
    ASSERT_EQ(jobs.size(), 2u);
    for (const auto& job : jobs) {
        auto decoded = printui_testing::decodeRawJob(job);
        EXPECT_TRUE(decoded.error.empty()) << decoded.error;
        ASSERT_EQ(decoded.pageCount, 1u);
        // Rows down the whole printable height: the photo was drawn on the page.
        EXPECT_GT(decoded.rowCounts[0], 1000u);
        EXPECT_GT(decoded.rowBytes[0], 0u);
    }
    // Both photos on the same paper: pages of the same raster width.
    EXPECT_EQ(printui_testing::decodeRawJob(jobs[0]).rowBytes, printui_testing::decodeRawJob(jobs[1]).rowBytes);
}

TEST_F(AlbumPrinting, APrinterThatDropsTheConnectionMidJobFailsTheRun)
{
    printui_testing::SimulatedRawPrinter simulated({ "127.0.0.1", printui_testing::RawJobListener::Behaviour::CloseMidJob, 2048 });
    ASSERT_TRUE(simulated.start()) << simulated.failure();
    auto printer = simulated.registerAsCurrentDevice();
    ASSERT_TRUE(printer) << simulated.failure();
    printAlbum(printer, { album->assets().front() });
    EXPECT_FALSE(processor->isCompletedSuccessfully());
    EXPECT_EQ(processor->printedPageCount(), 0u);
    auto jobs = simulated.listener().jobs();
    ASSERT_FALSE(jobs.empty());
    EXPECT_FALSE(jobs.front().complete);
}

TEST_F(AlbumPrinting, AJobOnAStalledPrinterCanBeCancelled)
{
    printui_testing::SimulatedRawPrinter simulated({ "127.0.0.1", printui_testing::RawJobListener::Behaviour::Stall, 0 });
    ASSERT_TRUE(simulated.start()) << simulated.failure();
    auto printer = simulated.registerAsCurrentDevice();
    ASSERT_TRUE(printer) << simulated.failure();
    info = settingsFor(printer);
    processor->setDelegate(recorder);
    processor->setProgressDelegate(recorder);
    processor->printImages(album->assets(), info);
    ASSERT_TRUE(spinUntil([&] { return simulated.listener().connectionCount() == 1 && processor->currentJob(); }, 120));
    EXPECT_EQ(recorder->completions, 0) << "the job ended although the printer read nothing";
    processor->currentJob()->cancel();
    ASSERT_TRUE(spinUntil([&] { return recorder->completions > 0; }, 60));
    EXPECT_FALSE(processor->isCompletedSuccessfully());
    EXPECT_EQ(recorder->jobChanges, 1) << "no photo after a cancelled one";
}

} // namespace mp_images_end_to_end_test
