// The photo job processor: single and list modes, invalid and unreadable
// photos, the whole run's progress, roll paper, the job name and transform,
// the resolution event, the background activity of the device environment,
// and the two mended faults (an earlier failure read as success; a run of
// unreadable photos that left the toolbar waiting).

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Documents/DocumentTestSettings.h"
#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "PrintKit/PrintService/Settings/GBSettingsValue.h"
#include "PrintKit/PrintService/testing/PrintJobTestDoubles.h"
#include "app/analytics/MPGANEnvironment.h"
#include "devices/MPDeviceEnvironment.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "printui/jobs/MPImagesPrintJobProcessor.h"

namespace mp_images_print_job_processor_test {

using printservice_testing::ManualPrintJob;

// A photo of a fixed size; `readable` false gives no image at print time.
class PhotoAsset : public MPAsset {
public:
    PhotoAsset(std::string id, int width, int height) : m_id(std::move(id)), m_image(platform::Image::blank(width, height)) { }
    const std::string& identifier() const override { return m_id; }
    platform::ImageRef thumbnail() const override { return m_image; }
    platform::ImageRef fullScreenImage() const override { return m_image; }
    // The thumbnail and full-screen image stay available when `readable` is false, so just the
    // full-resolution request shows that the photo can't be read.
    platform::ImageRef fullResolutionImage() const override { return readable ? m_image : nullptr; }
    bool isPhoto() const override { return true; }
    void invalidate() override { setValidFlag(false); }
    // Separate from the valid flag: an unreadable photo still counts as valid, so it stays in the
    // processor's list and fails when its turn comes. Tests flip it after the list is built.
    bool readable { true };

private:
    std::string m_id;
    platform::ImageRef m_image;
};

// One object takes both delegate roles, and PhotoKit registers it twice. Each callback has its own
// counter, so a test can tell a completed run from one that ended without printing, and see when
// each call came.
struct Listener : MPJobProcessorDelegate, MPJobProcessorProgressStateDelegate {
    std::vector<platform::Value> states;
    int starts { 0 };
    int completions { 0 };
    int withoutPrinting { 0 };
    void jobProcessorDidStartPrinting(MPJobProcessor&) override { ++starts; }
    void jobProcessorDidCompleteWithoutPrinting(MPJobProcessor&) override { ++withoutPrinting; }
    void jobProcessorStateDidChange(MPJobProcessor&, const platform::Value& state) override { states.push_back(state); }
    void jobProcessorDidComplete(MPJobProcessor&) override { ++completions; }
};

// What the printer was handed for one job.
struct Submitted {
    std::shared_ptr<ManualPrintJob> job;
    // Name, transform and paper size are copied when the job is made. A list run changes the same
    // settings object from photo to photo, so reading it afterwards would show just the last
    // photo's values.
    std::optional<std::string> jobName;
    platform::AffineTransform transform;
    platform::Size paperSize;
};

struct PhotoKit {
    std::shared_ptr<printservice_testing::ManualPrintService> service = printservice_testing::ManualPrintService::make();
    // Members are initialised in declaration order, so `service` has to stay above `printer`.
    std::shared_ptr<GBPrinter> printer = GBPrinter::initWithPrintService(service);
    std::shared_ptr<GBPrintInfo> info = document_test_settings::settingsWithPaper("Letter");
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
    std::shared_ptr<MPImagesPrintJobProcessor> processor = std::make_shared<MPImagesPrintJobProcessor>();
    std::vector<Submitted> submitted;

    PhotoKit()
    {
        processor->setPrinter(printer);
        processor->setDelegate(listener);
        processor->setProgressDelegate(listener);
        // The lambda captures `this` and reads `info` when a job is made, not when the kit is
        // built. A test may therefore replace `info` before printing, but a PhotoKit must not be
        // copied or moved.
        service->makeJob = [this](const std::string&) {
            auto job = std::make_shared<ManualPrintJob>("image");
            submitted.push_back({ job, info->jobName(), info->transform(), info->paperSize() });
            return std::static_pointer_cast<GBPrintJob>(job);
        };
    }
    static std::vector<MPAssetRef> photos(const std::vector<platform::Size>& sizes)
    {
        std::vector<MPAssetRef> assets;
        // The identifier uses the list's size before the push, so the photos are named photo-0,
        // photo-1 and so on.
        for (const auto& size : sizes)
            assets.push_back(std::make_shared<PhotoAsset>("photo-" + std::to_string(assets.size()), int(size.width), int(size.height)));
        return assets;
    }
    // Counts from 1 and keeps spinning until that many jobs were submitted, so it works whether
    // the next job comes at once or on a later turn. If none comes, it records a failure and
    // returns null. Some tests call it just to wait.
    std::shared_ptr<ManualPrintJob> job(size_t n)
    {
        EXPECT_TRUE(platform::testing::spinUntil([&] { return submitted.size() >= n; })) << "job " << n << " never came";
        return submitted.size() >= n ? submitted[n - 1].job : nullptr;
    }
    // Builds the expected text from the localized template, so the tests hold in whatever language
    // the template comes in.
    static std::string message(int page, int of)
    {
        std::string text = platform::localized("cPrintingPage%1$dOf%2$DEllipsis");
        // Replaces the first occurrence and leaves the text alone when the placeholder is absent,
        // which lets the caller try several spellings.
        auto put = [&text](const std::string& placeholder, int value) {
            if (auto at = text.find(placeholder); at != std::string::npos)
                text.replace(at, placeholder.size(), std::to_string(value));
        };
        put("%1$d", page);
        // The total may be written with a capital or a small d. The search is case-sensitive, so
        // both are tried and the one that is missing does nothing.
        put("%2$D", of);
        put("%2$d", of);
        return text;
    }
};

// With one photo the job's state must reach the delegate unchanged: level 30 and the message "own"
// are neither rescaled nor replaced by a page count, as they would be in a multi-job run.
TEST(MPImagesPrintJobProcessor, AListOfOnePhotoIsASingleJobWithTheJobsOwnProgress)
{
    PhotoKit kit;
    kit.processor->printImages(PhotoKit::photos({ { 280, 370 } }), kit.info);
    EXPECT_FALSE(kit.processor->isMultiJobs());
    auto job = kit.job(1);
    platform::Value state = platform::Value::dictionary({ { "progressLevel", 30 }, { "progressMessage", "own" } });
    job->report(state);
    ASSERT_EQ(kit.listener->states.size(), 1u);
    EXPECT_EQ(kit.listener->states[0], state);
    // Checked before the job finishes, while it is still running: a single job doesn't turn
    // background activity on.
    EXPECT_FALSE(MPDeviceEnvironment::environment()->allowBackgroundActivity());
    job->finish(true);
    EXPECT_EQ(kit.listener->completions, 1);
    EXPECT_TRUE(kit.processor->isCompletedSuccessfully());
    EXPECT_EQ(kit.submitted.size(), 1u);
}

// The mode follows the number of photos given (2), while the page total follows the number left
// after the invalid one is dropped (1).
TEST(MPImagesPrintJobProcessor, InvalidPhotosAreDroppedButTwoGivenMakeAMultiJobRun)
{
    PhotoKit kit;
    auto assets = PhotoKit::photos({ { 280, 370 }, { 100, 100 } });
    assets[1]->invalidate();
    kit.processor->printImages(assets, kit.info);
    EXPECT_TRUE(kit.processor->isMultiJobs());
    ASSERT_EQ(kit.processor->images().size(), 1u);
    EXPECT_EQ(kit.processor->images()[0], assets[0]);
    kit.job(1)->report(platform::Value::dictionary({ { "progressLevel", 40 } }));
    ASSERT_EQ(kit.listener->states.size(), 1u);
    EXPECT_EQ(kit.listener->states[0]["progressMessage"].stringValue(), PhotoKit::message(1, 1));
    // With one photo left and none completed, the run's level is (0/1 + 0.40/1) x 100 = 40, the
    // same as the job's own level.
    EXPECT_EQ(kit.listener->states[0]["progressLevel"].integerValue(), 40);
    kit.job(1)->finish(true);
    EXPECT_EQ(kit.listener->completions, 1);
    EXPECT_EQ(kit.submitted.size(), 1u);
}

TEST(MPImagesPrintJobProcessor, NextAssetIndexSkipsPhotosThatBecameInvalid)
{
    PhotoKit kit;
    auto assets = PhotoKit::photos({ { 10, 10 }, { 10, 10 }, { 10, 10 } });
    // The photos turn invalid after the list has been handed over. From the first photo, the
    // expected index goes from 1 to 2 and then, with no valid photo left, to kNoAssetIndex.
    kit.processor->setImages(assets);
    EXPECT_EQ(kit.processor->nextAssetIndex(), 1u);
    assets[1]->invalidate();
    EXPECT_EQ(kit.processor->nextAssetIndex(), 2u);
    assets[2]->invalidate();
    EXPECT_EQ(kit.processor->nextAssetIndex(), MPImagesPrintJobProcessor::kNoAssetIndex);
    // The value for "no next photo" is a large positive index, so a caller has to compare against
    // it before using the result as a subscript.
    EXPECT_EQ(MPImagesPrintJobProcessor::kNoAssetIndex, 2147483647u);
}

TEST(MPImagesPrintJobProcessor, AnUnreadablePhotoIsSkippedAndTheMessageCountsCompletedJobs)
{
    PhotoKit kit;
    auto assets = PhotoKit::photos({ { 280, 370 }, { 100, 100 }, { 280, 370 } });
    // The list holds the base type, so the cast is needed to reach `readable`.
    std::static_pointer_cast<PhotoAsset>(assets[1])->readable = false;
    kit.processor->printImages(assets, kit.info);
    kit.job(1)->report(platform::Value::dictionary({ { "progressLevel", 50 } }));
    kit.job(1)->finish(true);
    kit.job(2)->report(platform::Value::dictionary({ { "progressLevel", 50 } }));
    kit.job(2)->finish(true);
    EXPECT_EQ(kit.submitted.size(), 2u);
    ASSERT_EQ(kit.listener->states.size(), 2u);
    // ((1/3)·c + (L/100)/3)·100: 16.67 → 17 for the first, 50 for the second.
    EXPECT_EQ(kit.listener->states[0]["progressLevel"].integerValue(), 17);
    EXPECT_EQ(kit.listener->states[0]["progressMessage"].stringValue(), PhotoKit::message(1, 3));
    // The second job prints the third photo, but one job is completed at that point: (1/3 +
    // 0.50/3) x 100 = 50. Counting the skipped photo as done would give 83. The total in the
    // message stays 3, since an unreadable photo remains in the list.
    EXPECT_EQ(kit.listener->states[1]["progressLevel"].integerValue(), 50);
    EXPECT_EQ(kit.listener->states[1]["progressMessage"].stringValue(), PhotoKit::message(2, 3));
    EXPECT_EQ(kit.listener->completions, 1);
    // Skipping an unreadable photo doesn't make the run unsuccessful as long as the others print;
    // it is just missing from the page count.
    EXPECT_TRUE(kit.processor->isCompletedSuccessfully());
    EXPECT_EQ(kit.processor->printedPageCount(), 2u);
}

TEST(MPImagesPrintJobProcessor, AThreePhotoRunCountsThreePagesAndAllowsBackgroundActivityWhileItRuns)
{
    PhotoKit kit;
    kit.processor->printImages(PhotoKit::photos({ { 280, 370 }, { 370, 280 }, { 100, 100 } }), kit.info);
    // Read as soon as printImages returns, with no job finished yet, so the flag has to be set
    // when the run starts. It is read again after the last job to see that it was cleared.
    EXPECT_TRUE(MPDeviceEnvironment::environment()->allowBackgroundActivity());
    for (size_t n = 1; n <= 3; ++n)
        kit.job(n)->finish(true);
    EXPECT_TRUE(kit.processor->isCompletedSuccessfully());
    EXPECT_EQ(kit.processor->printedPageCount(), 3u);
    EXPECT_FALSE(MPDeviceEnvironment::environment()->allowBackgroundActivity());
}

TEST(MPImagesPrintJobProcessor, AnEarlierFailedPhotoMakesTheRunUnsuccessfulAndIsNotCounted)
{
    PhotoKit kit;
    kit.processor->printImages(PhotoKit::photos({ { 280, 370 }, { 280, 370 }, { 280, 370 } }), kit.info);
    // The failure comes first on purpose: the run must go on to the other photos, and their later
    // successes must not overwrite the failed result. Two of the three pages are counted.
    kit.job(1)->finish(false);
    kit.job(2)->finish(true);
    kit.job(3)->finish(true);
    EXPECT_EQ(kit.listener->completions, 1);
    EXPECT_FALSE(kit.processor->isCompletedSuccessfully());
    EXPECT_EQ(kit.processor->printedPageCount(), 2u);
}

TEST(MPImagesPrintJobProcessor, ARunOfUnreadablePhotosTellsTheDelegateOnALaterTurn)
{
    // Covers two ways to end up with nothing to print: invalid photos, which are dropped from the
    // list, and valid ones that give no image. Each pass has its own kit, so the counters start at
    // zero.
    for (bool allInvalid : { true, false }) {
        PhotoKit kit;
        auto assets = PhotoKit::photos({ { 10, 10 }, { 10, 10 } });
        for (const auto& asset : assets) {
            if (allInvalid)
                asset->invalidate();
            else
                std::static_pointer_cast<PhotoAsset>(asset)->readable = false;
        }
        kit.processor->printImages(assets, kit.info);
        EXPECT_TRUE(kit.submitted.empty());
        // The progress delegate has been told by the time printImages returns, while the other
        // delegate must not have been. Nothing may spin the run loop between the call and these
        // checks, or the difference in timing would be lost.
        EXPECT_EQ(kit.listener->completions, 1);
        EXPECT_FALSE(kit.processor->isCompletedSuccessfully());
        EXPECT_EQ(kit.listener->withoutPrinting, 0) << "told inside printImages";
        // Spinning the run loop lets the postponed call arrive. No start may be reported for such
        // a run.
        EXPECT_TRUE(platform::testing::spinUntil([&] { return kit.listener->withoutPrinting == 1; }));
        EXPECT_EQ(kit.listener->starts, 0);
    }
}

TEST(MPImagesPrintJobProcessor, ListModeSetsTheJobNameAndTheLayoutTransform)
{
    PhotoKit kit;
    kit.info->setContentMode(1);
    // Both photos have the paper's proportions, so fitting leaves no centring offset and the
    // transforms can be compared exactly. Their different sizes show that the layout is worked out
    // anew for each photo.
    kit.processor->printImages(PhotoKit::photos({ { 306, 396 }, { 153, 198 } }), kit.info);
    kit.job(1)->finish(true);
    // The result is ignored: the call just waits until the second photo has been submitted and its
    // transform recorded.
    kit.job(2);
    ASSERT_EQ(kit.submitted.size(), 2u);
    EXPECT_EQ(kit.submitted[0].jobName, platform::localized("cImage"));
    // Letter without margins: 612 x 792 fits 306 x 396 at 2 and 153 x 198 at 4.
    EXPECT_EQ(kit.submitted[0].transform, (platform::AffineTransform { 2, 0, 0, 2, 0, 0 }));
    EXPECT_EQ(kit.submitted[1].transform, (platform::AffineTransform { 4, 0, 0, 4, 0, 0 }));
}

TEST(MPImagesPrintJobProcessor, SingleModeLeavesTheScreensTransform)
{
    PhotoKit kit;
    // For this photo, fitting to the Letter page would give a scale of 2 with no offset. A
    // submitted 0.5 with offsets 7 and 9 can therefore only be the transform set here.
    platform::AffineTransform screens { 0.5, 0, 0, 0.5, 7, 9 };
    kit.info->setTransform(screens);
    kit.processor->printImage(platform::Image::blank(306, 396), kit.info);
    EXPECT_FALSE(kit.processor->isMultiJobs());
    kit.job(1);
    ASSERT_EQ(kit.submitted.size(), 1u);
    EXPECT_EQ(kit.submitted[0].transform, screens);
    EXPECT_EQ(kit.submitted[0].jobName, platform::localized("cImage"));
}

TEST(MPImagesPrintJobProcessor, OnRollPaperEveryPhotoGetsAPaperOfItsOwn)
{
    PhotoKit kit;
    // A roll offers a paper whose length follows the document.
    kit.info = document_test_settings::settingsWithPaper("Auto");
    // The unlimited length is what makes the settings count as roll paper, which the next check
    // confirms before anything is printed.
    kit.info->setDevicePaperSize({ 612, GBSettingsValue::kUnlimitedLength });
    ASSERT_TRUE(kit.info->isUnlimitedDevicePaperHeight());
    // Equal widths but different heights, so the two photos need papers of different lengths.
    std::vector<platform::Size> sizes { { 300, 600 }, { 300, 150 } };
    kit.processor->printImages(PhotoKit::photos(sizes), kit.info);
    kit.job(1)->finish(true);
    kit.job(2);
    ASSERT_EQ(kit.submitted.size(), 2u);
    for (size_t i = 0; i < sizes.size(); ++i) {
        // The expected paper comes from the same manager, given this photo's size. The test thus
        // checks that each photo's own size is used, not the manager's arithmetic.
        auto expected = GBPaperDescriptionManager::defaultManager()->makePaperWithNameImageSize("Auto", sizes[i], {}, { 612, GBSettingsValue::kUnlimitedLength });
        ASSERT_TRUE(expected);
        EXPECT_EQ(kit.submitted[i].paperSize, expected->size()) << i;
    }
    // Without this check the loop would also pass if the manager returned the same size for both
    // photos.
    EXPECT_NE(kit.submitted[0].paperSize, kit.submitted[1].paperSize);
}

// Replaces the analytics transport with one that collects hits in memory and keeps just the photo
// resolution events, so other events can't upset the counts.
class ResolutionEvent : public ::testing::Test {
protected:
    void SetUp() override
    {
        MPGANClient::sharedInstance()->setTransport([this](const MPGANHit& hit) {
            // The lock lets hits arrive from another thread while the test reads the list.
            std::lock_guard lock(mutex);
            if (auto action = hit.find("&ea"); action != hit.end() && action->second == "Photo resolution")
                hits.push_back(hit);
        });
    }
    void TearDown() override
    {
        MPGANEnvironment::environment().enableGATracking(false);
        // The transport captures the fixture, so it has to be removed before the fixture is
        // destroyed; a later hit would otherwise reach a dead object.
        MPGANClient::sharedInstance()->setTransport(nullptr);
    }
    // Returns a copy made under the lock, so the caller can examine it while further hits may
    // still come in.
    std::vector<MPGANHit> sent()
    {
        std::lock_guard lock(mutex);
        return hits;
    }
    std::mutex mutex;
    std::vector<MPGANHit> hits;
};

TEST_F(ResolutionEvent, SentForEveryPhotoOnlyWhileTheUserAllowsIt)
{
    {
        MPGANEnvironment::environment().enableGATracking(false);
        PhotoKit kit;
        kit.processor->printImage(platform::Image::blank(280, 370), kit.info);
        EXPECT_TRUE(sent().empty());
    }
    MPGANEnvironment::environment().enableGATracking(true);
    // Confirms that the switch has reached the stored user setting before any event is expected.
    ASSERT_TRUE(platform::UserDefaults::standardUserDefaults()->boolForKey(kMPGANEnableKey));
    PhotoKit kit;
    auto assets = PhotoKit::photos({ { 280, 370 }, { 10, 10 } });
    std::static_pointer_cast<PhotoAsset>(assets[1])->readable = false;
    kit.processor->printImages(assets, kit.info);
    // The second photo gets its turn once the first job is done, so this has to come before the
    // wait for two hits.
    kit.job(1)->finish(true);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return sent().size() >= 2; }));
    auto hits = sent();
    // The list also covers the first block, so a hit sent late while tracking was off could show
    // up here as a third.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].at("&ec"), "Printing");
    EXPECT_EQ(hits[0].at("&el"), "280X370");
    EXPECT_EQ(hits[0].at("&ev"), "0");
    EXPECT_EQ(hits[0].at("&cd1"), MPGANUniqueUserIdentifier());
    // An unreadable photo still sends its event, with 0X0 because there is no image to measure.
    EXPECT_EQ(hits[1].at("&el"), "0X0");
}

TEST(MPImagesPrintJobProcessor, AProcessorDroppedWhileItsJobRunsCancelsIt)
{
    PhotoKit kit;
    kit.processor->printImage(platform::Image::blank(10, 10), kit.info);
    auto job = kit.job(1);
    // Dropping the kit's reference must destroy the processor, so nothing else may own it while a
    // job runs. The local `job` keeps the job alive for the check that follows.
    kit.processor.reset();
    EXPECT_TRUE(job->isCancelled());
}

} // namespace mp_images_print_job_processor_test
