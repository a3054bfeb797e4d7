/*
 * Checks where processed images are stored and how completion is reported. The path tests point
 * the container root at a temporary folder first, since the paths asked for are built below it.
 * The completion test queues reports and then spins the run loop, because nothing reaches the
 * delegate until the main queue gets its turn.
 */
#include "capture/MPImageProcessingOperation.h"

#include <gtest/gtest.h>

#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"

namespace image_processing_operation_test {

class ContainerScope {
public:
    ContainerScope() { platform::Container::setRoot(m_folder.path()); }
    ~ContainerScope() { platform::Container::setRoot(""); }
    // A copy's destructor would set the root a second time while the first scope was still in use.
    ContainerScope(const ContainerScope&) = delete;
    ContainerScope& operator=(const ContainerScope&) = delete;

private:
    platform::testing::TemporaryFolder m_folder;
};

TEST(MPImageProcessingOperation, SameNamedFilesFromTwoFoldersGetTwoResults)
{
    const ContainerScope container;
    const std::string folder = platform::Container::cachesDirectory() + "/ImageProcessing/";
    // Both sources are called page.jpg, so only the digest taken over the folder part as well can
    // keep the results apart.
    const auto a = MPImageProcessingOperation::pathToProcessedImageForImageAtPath("/data/one/page.jpg", false);
    const auto b = MPImageProcessingOperation::pathToProcessedImageForImageAtPath("/data/two/page.jpg", false);
    EXPECT_NE(a, b);
    // The digest is that of the absolute path, computed here by sha256sum:
    // printf %s /data/one/page.jpg | sha256sum
    EXPECT_EQ(a, folder + "page-" + "d7f1fcfc0759aa1d" + ".jpg");
    // The same file, however it is written, has one result.
    EXPECT_EQ(MPImageProcessingOperation::pathToProcessedImageForImageAtPath("/data/one/./page.jpg", false), a);
}

TEST(MPImageProcessingOperation, PreparingMakesTheFolderAndRemovesAnEarlierResult)
{
    const ContainerScope container;
    const auto path = MPImageProcessingOperation::pathToProcessedImageForImageAtPath("/data/page.jpg", true);
    EXPECT_TRUE(platform::FileManager::isDirectory(platform::FileManager::deletingLastPathComponent(path)));
    ASSERT_FALSE(platform::FileManager::writeAtomically(path, platform::Data { 1, 2, 3 }));
    // Asking again with preparation has to give the same path and also remove the three bytes just
    // written there.
    EXPECT_EQ(MPImageProcessingOperation::pathToProcessedImageForImageAtPath("/data/page.jpg", true), path);
    EXPECT_FALSE(platform::FileManager::fileExists(path));
}

// Counts reports as well as keeping the error, since a report without an error and no report at
// all both leave the error empty.
class Recorder : public IMPImageProcessingOperationDelegate {
public:
    int calls { 0 };
    std::optional<platform::Error> error;
    void imageProcessingOperation(const std::shared_ptr<MPImageProcessingOperation>&, const std::optional<platform::Error>& e) override
    {
        ++calls;
        error = e;
    }
};

TEST(MPImageProcessingOperation, CompletionReachesTheDelegateOnTheMainQueueUnlessCancelled)
{
    auto recorder = std::make_shared<Recorder>();
    auto op = std::make_shared<MPImageProcessingOperation>();
    op->setDelegate(recorder);
    op->notifyDidCompleteWithError(platform::Error("test.domain", 3));
    EXPECT_EQ(recorder->calls, 0); // asynchronous
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->calls == 1; }));
    ASSERT_TRUE(recorder->error.has_value());
    EXPECT_EQ(recorder->error->code(), 3);

    auto cancelled = std::make_shared<MPImageProcessingOperation>();
    cancelled->setDelegate(recorder);
    // The order matters: the operation is not yet cancelled here, so its block is queued, and only
    // the second check inside the block can stop it. Cancelling first would test just the early
    // return.
    cancelled->notifyDidCompleteWithError(std::nullopt);
    cancelled->cancel();
    auto later = std::make_shared<MPImageProcessingOperation>();
    later->setDelegate(recorder);
    later->notifyDidCompleteWithError(platform::Error("test.domain", 9));
    // Main-queue blocks run in order: once the later one is in, the
    // cancelled one has had its turn: the second call is the later one's.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->calls == 2; }));
    // Had the cancelled operation reported too, its empty error would show here or the count would
    // run past 2.
    ASSERT_TRUE(recorder->error.has_value());
    EXPECT_EQ(recorder->error->code(), 9);
}

} // namespace image_processing_operation_test
