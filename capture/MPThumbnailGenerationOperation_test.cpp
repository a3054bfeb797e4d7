/*
 * Checks which URLs get a thumbnail operation, what a successful run writes and delivers, and what
 * a failed run reports. The two running tests write a source picture into a temporary folder,
 * attach a Recorder, queue the operation and spin until the Recorder has been called once.
 * Operations are configured before they are queued, since they may start at once.
 */
#include "capture/MPThumbnailGenerationOperation.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "capture/MPImageProcessingManager.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"

namespace thumbnail_generation_operation_test {

using platform::URL;

// Saves a w by h picture of one plain green and returns its path. writeAtomically() gives back an
// error on failure, so EXPECT_FALSE means that the file was written.
std::string writePicture(const std::string& path, int w, int h, bool asPNG)
{
    platform::ImageRenderer r({ double(w), double(h) }, 1, true);
    r.context().setFillColor(platform::Color(0, 0.5, 0));
    r.context().fillRect({ 0, 0, double(w), double(h) });
    const auto data = asPNG ? r.image()->pngData() : r.image()->jpegData(0.9);
    EXPECT_FALSE(platform::FileManager::writeAtomically(path, data));
    return path;
}

// Keeps the last delivery. The count tells a call that brought a null image from no call at all.
class Recorder : public MPThumbnailGenerationOperationDelegate {
public:
    int calls { 0 };
    platform::ImageRef image;
    std::optional<platform::Error> error;
    void thumbnailGenerationOperationDidComplete(const std::shared_ptr<MPThumbnailGenerationOperation>&,
        const platform::ImageRef& i, const std::optional<platform::Error>& e) override
    {
        ++calls;
        image = i;
        error = e;
    }
};

TEST(MPThumbnailGenerationOperation, OnlyImageFilesHaveAnOperation)
{
    struct Case {
        const char* url;
        bool supported;
    };
    // None of these files is created: the expected answers rest on scheme and extension. The
    // capital PNG row shows that case does not matter, the last row that an image extension does
    // not help a remote URL.
    const Case cases[] = {
        { "file:///data/photo.jpg", true },
        { "file:///data/photo.PNG", true },
        { "file:///data/report.pdf", false },
        { "file:///data/notes.txt", false },
        { "http://example.com/photo.jpg", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto url = URL::parse(c.url);
        ASSERT_TRUE(url);
        EXPECT_EQ(MPThumbnailGenerationOperation::isThubnailGenerationSupportedForURL(*url), c.supported);
        EXPECT_EQ(MPImageProcessingManager::isThubnailGenerationSupportedForURL(*url), c.supported);
        EXPECT_EQ(MPThumbnailGenerationOperation::operationForSourceURL(*url, std::nullopt) != nullptr, c.supported);
    }
    const auto operation
        = MPThumbnailGenerationOperation::operationForSourceURL(URL::fileURLWithPath("/data/photo.jpg"), std::nullopt);
    ASSERT_TRUE(operation);
    EXPECT_EQ(operation->thumbnailSide(), 32u);
}

TEST(MPThumbnailGenerationOperation, WritesASquarePNGAndDeliversIt)
{
    const platform::testing::TemporaryFolder folder;
    // Deliberately not square: scaling 120 x 80 in proportion to a width of 48 would give 48 x 32,
    // so the 48 x 48 checked below needs more than plain scaling.
    const auto source = writePicture(folder.file("photo.jpg"), 120, 80, false);
    const auto destination = folder.file("thumb.png");
    auto operation = MPThumbnailGenerationOperation::operationForSourceURL(
        URL::fileURLWithPath(source), URL::fileURLWithPath(destination));
    ASSERT_TRUE(operation);
    // Differs from the default of 32, so a side that was ignored would show up.
    operation->setThumbnailSide(48);
    auto recorder = std::make_shared<Recorder>();
    operation->setDelegate(recorder);
    auto queue = platform::OperationQueue::create("thumbnail test");
    ASSERT_TRUE(queue->addOperation(operation));
    // The operation waits for its delivery block on the main thread, so the test has to keep the
    // run loop turning instead of just blocking.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->calls == 1; }));
    EXPECT_FALSE(recorder->error.has_value());
    ASSERT_TRUE(recorder->image);
    EXPECT_EQ(recorder->image->pixelWidth(), 48);
    EXPECT_EQ(recorder->image->pixelHeight(), 48);
    // The file is PNG (its signature) holding the same square.
    const auto written = platform::FileManager::contentsOfFile(destination);
    ASSERT_TRUE(written);
    ASSERT_GE(written->size(), 8u);
    EXPECT_EQ((*written)[0], 0x89);
    EXPECT_EQ((*written)[1], 'P');
    const auto reread = platform::Image::fromData(*written);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->pixelWidth(), 48);
    const std::uint32_t centre = reread->pixel(24, 24);
    // Half green is about 128 of 255; the slack of 12 allows for JPEG loss and resampling.
    EXPECT_NEAR(int(centre >> 8 & 0xff), 128, 12); // green
    EXPECT_NEAR(int(centre >> 16 & 0xff), 0, 12);
}

TEST(MPThumbnailGenerationOperation, FailuresGiveNoThumbnailAndAPOSIXError)
{
    const platform::testing::TemporaryFolder folder;
    const auto good = writePicture(folder.file("good.png"), 20, 20, true);
    // The .jpg name is enough to get an operation, so this source fails when the operation runs,
    // not when it is made.
    ASSERT_FALSE(platform::FileManager::writeAtomically(folder.file("broken.jpg"), platform::Data { 1, 2, 3 }));
    struct Case {
        const char* what;
        std::string source;
        std::optional<URL> destination;
        std::int64_t code;
    };
    // The first two rows yield no thumbnail. The third has a sound picture and lacks just the
    // destination, so its thumbnail must be dropped again before delivery.
    const Case cases[] = {
        { "unreadable picture", folder.file("broken.jpg"), URL::fileURLWithPath(folder.file("a.png")), -1 },
        { "missing file", folder.file("missing.jpg"), URL::fileURLWithPath(folder.file("b.png")), -1 },
        { "no destination", good, std::nullopt, -1 },
    };
    auto queue = platform::OperationQueue::create("thumbnail failures");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto operation = MPThumbnailGenerationOperation::operationForSourceURL(URL::fileURLWithPath(c.source), c.destination);
        ASSERT_TRUE(operation);
        // A fresh recorder for each row, so that waiting for one call cannot be satisfied by the
        // row before.
        auto recorder = std::make_shared<Recorder>();
        operation->setDelegate(recorder);
        ASSERT_TRUE(queue->addOperation(operation));
        ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->calls == 1; }));
        EXPECT_FALSE(recorder->image);
        ASSERT_TRUE(recorder->error.has_value());
        EXPECT_EQ(recorder->error->domain(), platform::kPOSIXErrorDomain);
        EXPECT_EQ(recorder->error->code(), c.code);
    }
}

} // namespace thumbnail_generation_operation_test
