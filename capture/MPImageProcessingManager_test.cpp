/*
 * Drives the manager through its public requests with real pictures and files, covering run order,
 * dismissal, refused input, the memory check, crops and thumbnails. Results come in through the
 * run loop, so a test submits its jobs, checks what is queued, and then spins until the recorded
 * results or the entry count show that the work is over. The recorders and CropResult collect what
 * was delivered. The scope classes change process-wide settings for the length of a block, so they
 * must outlive the jobs that depend on them.
 */
#include "capture/MPImageProcessingManager.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"

namespace image_processing_manager_test {

using platform::ImageRef;
using platform::Value;

// One point makes one pixel here, which the pixel sizes and byte counts expected below rely on.
ImageRef picture(int w, int h)
{
    platform::ImageRenderer r({ double(w), double(h) });
    r.context().fillRect({ 0, 0, double(w), double(h) });
    return r.image();
}

struct Delivery {
    std::string kind;
    std::string operationID;
    int width;
    int height;
};

class Recorder : public MPImageProcessingManagerDelegate {
public:
    std::vector<Delivery> deliveries;
    void imageProcessingManagerDidFinishImageScaling(
        MPImageProcessingManager&, const ImageRef& image, const Value&, const std::string& operationID) override
    {
        // A width and height of -1 record a delivery without an image, so a null result fails the
        // size checks instead of crashing the test.
        deliveries.push_back({ "scaled", operationID, image ? image->pixelWidth() : -1, image ? image->pixelHeight() : -1 });
    }
    void imageProcessingManagerDidFinishImageCompositing(
        MPImageProcessingManager&, const ImageRef& image, const Value&, const std::string& operationID) override
    {
        deliveries.push_back({ "composed", operationID, image ? image->pixelWidth() : -1, image ? image->pixelHeight() : -1 });
    }
};

Value scaleBy(double factor) { return Value::dictionary({ { MPImageProcessingManager::kScaleFactorKey, factor } }); }

// A finds an empty list and starts at once; B and C have to wait. When A is done the newest entry,
// C, is taken from the back, and B comes last, giving A, C, B.
TEST(MPImageProcessingManager, WaitingJobsRunNewestFirst)
{
    auto manager = std::make_shared<MPImageProcessingManager>();
    auto recorder = std::make_shared<Recorder>();
    manager->scaleImage(picture(100, 50), scaleBy(0.5), recorder, "A");
    manager->scaleImage(picture(100, 50), scaleBy(0.2), recorder, "B");
    manager->compositeImage(picture(40, 80),
        Value::dictionary({ { MPImageProcessingManager::kCompositionSizeKey, MPImageProcessingManager::sizeValue({ 100, 200 }) },
            { MPImageProcessingManager::kFitInSizeKey, MPImageProcessingManager::sizeValue({ 300, 100 }) } }),
        recorder, "C");
    // The running job counts as well. Its result is taken on this thread, which has not served its
    // run loop yet, so none of the three can have left the list.
    EXPECT_EQ(manager->entryCount(), 3u);
    EXPECT_TRUE(manager->containsOperationWithID("B"));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->deliveries.size() == 3; }));
    EXPECT_EQ(recorder->deliveries[0].operationID, "A");
    // 100 x 0.5 = 50 pixels.
    EXPECT_EQ(recorder->deliveries[0].width, 50);
    EXPECT_EQ(recorder->deliveries[1].operationID, "C");
    EXPECT_EQ(recorder->deliveries[1].kind, "composed");
    // Expected for a 40 x 80 picture with composition size 100 x 200 and fit-in size 300 x 100.
    EXPECT_EQ(recorder->deliveries[1].width, 300);
    EXPECT_EQ(recorder->deliveries[1].height, 150);
    EXPECT_EQ(recorder->deliveries[2].operationID, "B");
    // 50 x 0.2 = 10 pixels.
    EXPECT_EQ(recorder->deliveries[2].height, 10);
    // Holds right after the last delivery because the manager removes an entry before it calls the
    // sender.
    EXPECT_EQ(manager->entryCount(), 0u);
    EXPECT_FALSE(manager->containsOperationWithID("B"));
}

// "running" starts at once, so dismissing its sender can only silence it, while "waiting" is
// erased outright. "other" belongs to a different sender and must still be served.
TEST(MPImageProcessingManager, DismissedSenderOfTheRunningJobGetsNothingAndTheQueueGoesOn)
{
    auto manager = std::make_shared<MPImageProcessingManager>();
    auto first = std::make_shared<Recorder>();
    auto second = std::make_shared<Recorder>();
    manager->scaleImage(picture(100, 50), scaleBy(0.5), first, "running");
    manager->scaleImage(picture(100, 50), scaleBy(0.5), first, "waiting");
    manager->scaleImage(picture(100, 50), scaleBy(0.5), second, "other");
    manager->dissmissSender(first);
    EXPECT_EQ(manager->entryCount(), 2u); // the running one stays
    EXPECT_FALSE(manager->containsOperationWithID("waiting"));
    // If silencing the running job also stopped the queue, "other" would never start and this wait
    // would fail.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return second->deliveries.size() == 1 && manager->entryCount() == 0; }));
    // Checked only once the list is empty, when the silenced job has finished too and would have
    // delivered by now.
    EXPECT_TRUE(first->deliveries.empty());
}

// Two ways for a result to vanish: a waiting job withdrawn by id, and a sender destroyed while its
// job is still queued.
TEST(MPImageProcessingManager, DismissedIdAndGoneSenders)
{
    auto manager = std::make_shared<MPImageProcessingManager>();
    auto recorder = std::make_shared<Recorder>();
    auto gone = std::make_shared<Recorder>();
    manager->scaleImage(picture(10, 10), scaleBy(2), recorder, "first");
    manager->scaleImage(picture(10, 10), scaleBy(2), recorder, "drop");
    manager->scaleImage(picture(10, 10), scaleBy(2), gone, "gone");
    manager->dissmissOperationWithID("drop");
    EXPECT_FALSE(manager->containsOperationWithID("drop"));
    // The entry holds its sender weakly, so this destroys the recorder but leaves the job in the
    // list. It still runs; its result is dropped and the list empties as usual.
    gone.reset();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return manager->entryCount() == 0; }));
    ASSERT_EQ(recorder->deliveries.size(), 1u);
    EXPECT_EQ(recorder->deliveries[0].operationID, "first");
}

// Each request lacks one thing: the image, the factor, a factor that is a number, the fit-in size.
// Entries are added within the call itself, so the count can be checked without spinning.
TEST(MPImageProcessingManager, MissingInputQueuesNothing)
{
    auto manager = std::make_shared<MPImageProcessingManager>();
    auto recorder = std::make_shared<Recorder>();
    manager->scaleImage(nullptr, scaleBy(0.5), recorder, "no image");
    manager->scaleImage(picture(10, 10), Value::dictionary(), recorder, "no factor");
    manager->scaleImage(picture(10, 10), Value::dictionary({ { "scaleFactor", "half" } }), recorder, "not a number");
    manager->compositeImage(picture(10, 10), Value::dictionary({ { MPImageProcessingManager::kCompositionSizeKey,
                                                 MPImageProcessingManager::sizeValue({ 1, 2 }) } }),
        recorder, "no fit-in size");
    EXPECT_EQ(manager->entryCount(), 0u);
}

// Fixes the free-memory figure for one block. The provider is shared by the whole process, so
// leaving the block has to take it out again or later tests would see the faked figure.
class FreeMemoryScope {
public:
    explicit FreeMemoryScope(std::uint64_t bytes)
    {
        // Captured by value, because the function is kept after the constructor's parameter is
        // gone.
        MPImageProcessingManager::setFreeMemoryProviderForTesting([bytes] { return bytes; });
    }
    // An empty function makes the check ask the machine again.
    ~FreeMemoryScope() { MPImageProcessingManager::setFreeMemoryProviderForTesting({}); }
    // A copy would remove the provider when it is destroyed, while the first scope still counts on
    // it.
    FreeMemoryScope(const FreeMemoryScope&) = delete;
    FreeMemoryScope& operator=(const FreeMemoryScope&) = delete;
};

// Tries both sides of the limit, a need that does not fit in 32 bits, and an image without a
// bitmap, then a null image.
TEST(MPImageProcessingManager, MemoryCheckTable)
{
    struct Case {
        const char* what;
        ImageRef image;
        std::uint64_t freeBytes;
        bool expected;
        int expectedCode;
    };
    // Needs 4 x 1000 x 1000 = 4,000,000 bytes, the limit the first two cases sit on.
    const auto page = picture(1000, 1000);
    // 1000 x 1000 pixels at 0.01 pixels per point: 100,000 x 100,000 points,
    // 4e10 bytes, which a 32-bit count wraps round to 1,345,294,336.
    const auto huge = platform::Image::fromImage(*page, 0.01, platform::ImageOrientation::Up);
    // For the huge image, 2,000,000,000 free bytes lie above the wrapped count of 1,345,294,336
    // and below the true 40,000,000,000, so 32-bit arithmetic would answer true and fail the case.
    const Case cases[] = {
        { "4,000,000 bytes needed, 4,000,000 free", page, 4'000'000, false, 1 },
        { "4,000,000 bytes needed, 4,000,001 free", page, 4'000'001, true, -1 },
        { "beyond 32 bits", huge, 2'000'000'000, false, 1 },
        { "no bitmap", std::make_shared<platform::Image>(nullptr), 1'000'000'000, false, 2 },
    };
    const auto manager = std::make_shared<MPImageProcessingManager>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew in each pass, so one case's figure never reaches the next.
        const FreeMemoryScope free(c.freeBytes);
        // The check itself writes only 1 or 2, so a remaining -1 shows that success leaves the
        // code alone.
        int code = -1;
        EXPECT_EQ(manager->canProcessImage(c.image, &code), c.expected);
        EXPECT_EQ(code, c.expectedCode);
    }
    // Again a value the check does not write: a null image must answer false and leave the
    // caller's variable as it was.
    int code = 7;
    EXPECT_FALSE(manager->canProcessImage(nullptr, &code));
    EXPECT_EQ(code, 7);
}

// Points the container at a temporary folder. Tests declare it first so that it is destroyed last,
// after the manager, whose destructor waits for running operations that may still use the folder.
class ContainerScope {
public:
    ContainerScope() { platform::Container::setRoot(m_folder.path()); }
    // The destructor's body runs before the member is destroyed, so the root stops pointing at the
    // folder before the folder object goes.
    ~ContainerScope() { platform::Container::setRoot(""); }
    ContainerScope(const ContainerScope&) = delete;
    ContainerScope& operator=(const ContainerScope&) = delete;
    std::string file(const std::string& name) const { return m_folder.file(name); }

private:
    platform::testing::TemporaryFolder m_folder;
};

std::string writeJPEG(const std::string& path, int w, int h, const platform::Color& colour)
{
    platform::ImageRenderer r({ double(w), double(h) }, 1, true);
    r.context().setFillColor(colour);
    r.context().fillRect({ 0, 0, double(w), double(h) });
    // Callers pass names such as "one/page.jpg", whose folder does not exist yet in a fresh
    // container.
    platform::FileManager::createDirectory(platform::FileManager::deletingLastPathComponent(path), true)
        .ignore("the write below fails if the folder is missing");
    EXPECT_FALSE(platform::FileManager::writeAtomically(path, r.image()->jpegData(0.95)));
    return path;
}

// Counting the calls lets a test notice a completion that never came as well as one that came
// twice.
struct CropResult {
    int calls { 0 };
    std::string path;
    std::optional<platform::Error> error;
};

MPImageProcessingManager::CropCompletion recordInto(CropResult& result)
{
    // Captures the result by reference, so the CropResult has to live until the crop has finished
    // or the manager is gone.
    return [&result](const std::string& path, const std::optional<platform::Error>& error) {
        ++result.calls;
        result.path = path;
        result.error = error;
    };
}

// Checks one successful crop: a single call, no error, the exact pixel size and the colour at the
// centre.
void expectCroppedPicture(const CropResult& result, int w, int h, std::uint32_t colour)
{
    EXPECT_EQ(result.calls, 1);
    EXPECT_FALSE(result.error.has_value());
    const auto cropped = platform::Image::fromFile(result.path);
    // A failed ASSERT leaves only this helper, and the calling test goes on; without it a missing
    // file would mean a null dereference on the next line.
    ASSERT_NE(cropped, nullptr) << result.path;
    EXPECT_EQ(cropped->pixelWidth(), w);
    EXPECT_EQ(cropped->pixelHeight(), h);
    const std::uint32_t p = cropped->pixel(w / 2, h / 2);
    // JPEG is lossy, so each channel may be off by 8. The shifts pick the three low bytes: for
    // 0xffff0000 they give 0, 0 and 255. The top byte is not compared.
    for (int shift : { 0, 8, 16 })
        EXPECT_NEAR(int(p >> shift & 0xff), int(colour >> shift & 0xff), 8);
}

// The second crop is requested while the first is still listed. Different colours and sizes would
// reveal a completion that received the other crop's file.
TEST(MPImageProcessingManager, TwoCropsEachGetTheirOwnResult)
{
    const ContainerScope container;
    // Two documents of the same name in two folders.
    const auto red = writeJPEG(container.file("one/page.jpg"), 120, 90, platform::Color(1, 0, 0));
    const auto blue = writeJPEG(container.file("two/page.jpg"), 100, 80, platform::Color(0, 0, 1));
    auto manager = std::make_shared<MPImageProcessingManager>();
    auto sender = std::make_shared<Recorder>();
    CropResult first, second;
    manager->cropImageAtPath(red, { 10, 20, 64, 40 }, sender, recordInto(first));
    manager->cropImageAtPath(blue, { 0, 0, 50, 30 }, sender, recordInto(second));
    // Crops take no id from the caller; they are all found under this one.
    EXPECT_TRUE(manager->containsOperationWithID("cropOperation"));
    // Waiting for the empty list is enough: an entry is removed and its completion called within
    // the same callback, so both results are in by then.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return manager->entryCount() == 0; }));
    expectCroppedPicture(first, 64, 40, 0xffff0000u);
    expectCroppedPicture(second, 50, 30, 0xff0000ffu);
    // The sources share the name page.jpg, so a destination made from the file name alone would
    // let one crop overwrite the other.
    EXPECT_NE(first.path, second.path);
    EXPECT_EQ(first.path, MPImageProcessingOperation::pathToProcessedImageForImageAtPath(red, false));
}

TEST(MPImageProcessingManager, CropFailuresTable)
{
    const ContainerScope container;
    auto manager = std::make_shared<MPImageProcessingManager>();
    auto sender = std::make_shared<Recorder>();
    CropResult none;
    manager->cropImageAtPath("", { 0, 0, 10, 10 }, sender, recordInto(none));
    // The rectangle is the zero rectangle, which is refused before the file is looked at; page.jpg
    // need not exist.
    manager->cropImageAtPath(container.file("page.jpg"), {}, sender, recordInto(none));
    EXPECT_EQ(manager->entryCount(), 0u);

    CropResult missing;
    // A missing file is only noticed when the operation runs, so this request is queued and its
    // completion gets an error, unlike the two refused above.
    manager->cropImageAtPath(container.file("missing.jpg"), { 0, 0, 10, 10 }, sender, recordInto(missing));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return missing.calls == 1 && manager->entryCount() == 0; }));
    ASSERT_TRUE(missing.error.has_value());
    EXPECT_EQ(missing.error->domain(), "image.pipeline.domain");
    // Checked after the run loop has been served, so a late call for the refused requests would
    // show up.
    EXPECT_EQ(none.calls, 0);
}

} // namespace image_processing_manager_test

namespace image_processing_manager_thumbnail_test {

// Keeps only the latest delivery; the call count tells a test which request it belongs to.
class ThumbnailRecorder : public MPImageProcessingManagerDelegate {
public:
    int calls { 0 };
    platform::ImageRef image;
    platform::Value attributes;
    std::string operationID;
    void imageProcessingManagerDidGenerateThumbnail(MPImageProcessingManager&, const platform::ImageRef& i,
        const platform::Value& a, const std::string& id) override
    {
        ++calls;
        image = i;
        attributes = a;
        operationID = id;
    }
};

// The side is a Value and not a number so that a test can also pass text.
platform::Value thumbnailAttributes(const std::string& input, const std::string& output, platform::Value side)
{
    return platform::Value::dictionary({ { MPImageProcessingManager::kInputURLKey, platform::URL::fileURLWithPath(input).absoluteString() },
        { MPImageProcessingManager::kOutputURLKey, platform::URL::fileURLWithPath(output).absoluteString() },
        { MPImageProcessingManager::kSideKey, std::move(side) } });
}

TEST(MPImageProcessingManager, ThumbnailRequests)
{
    const image_processing_manager_test::ContainerScope container;
    const auto source = image_processing_manager_test::writeJPEG(container.file("in/photo.jpg"), 60, 40, platform::Color(1, 0, 0));
    auto manager = std::make_shared<MPImageProcessingManager>();
    auto recorder = std::make_shared<ThumbnailRecorder>();

    // Nothing is queued for a PDF, a missing side or a missing URL.
    manager->generateThumbnailWithAttributes(
        thumbnailAttributes(container.file("in/report.pdf"), container.file("t.png"), 20), recorder, "pdf");
    // Has neither "outputURL" nor "side".
    manager->generateThumbnailWithAttributes(platform::Value::dictionary({ { MPImageProcessingManager::kInputURLKey,
                                                 platform::URL::fileURLWithPath(source).absoluteString() } }),
        recorder, "no output");
    manager->generateThumbnailWithAttributes(
        thumbnailAttributes(source, container.file("t.png"), "big"), recorder, "side not a number");
    EXPECT_EQ(manager->entryCount(), 0u);

    // The side is truncated to whole points.
    manager->generateThumbnailWithAttributes(thumbnailAttributes(source, container.file("t.png"), 20.9), recorder, "thumb");
    // The entry is already off the list at this point, so the request further down starts at once.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->calls == 1; }));
    EXPECT_EQ(recorder->operationID, "thumb");
    ASSERT_TRUE(recorder->image);
    // The 60 x 40 source gives a square of 20 x 20, not a 20 x 13 picture in its own proportions.
    EXPECT_EQ(recorder->image->pixelWidth(), 20);
    EXPECT_EQ(recorder->image->pixelHeight(), 20);
    EXPECT_TRUE(platform::FileManager::fileExists(container.file("t.png")));
    ASSERT_TRUE(recorder->attributes.asDictionary());
    // The key is added only on failure, so a sender can tell the outcome by its presence.
    EXPECT_EQ(recorder->attributes.asDictionary()->count(MPImageProcessingManager::kErrorKey), 0u);

    // A failure comes back with the error in a copy of the attributes.
    manager->generateThumbnailWithAttributes(
        thumbnailAttributes(container.file("in/missing.png"), container.file("u.png"), 20), recorder, "missing");
    // The count goes on from the first thumbnail, so 2 means that this request has answered.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->calls == 2; }));
    EXPECT_FALSE(recorder->image);
    const auto* attributes = recorder->attributes.asDictionary();
    ASSERT_TRUE(attributes);
    ASSERT_EQ(attributes->count(MPImageProcessingManager::kErrorKey), 1u);
    const auto* error = attributes->at(MPImageProcessingManager::kErrorKey).asDictionary();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->at("code").integerValue(), -1);
    // The request's own keys must survive next to the added error.
    EXPECT_EQ(attributes->count(MPImageProcessingManager::kSideKey), 1u);
}

} // namespace image_processing_manager_thumbnail_test
