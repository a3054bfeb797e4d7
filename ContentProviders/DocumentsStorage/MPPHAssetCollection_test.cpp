// The newer back-end's album walk: its lists change on the main thread
// only, and a walk that finds no still image still ends.
#include "ContentProviders/DocumentsStorage/MPPHAssetCollection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "ContentProviders/DocumentsStorage/PhotoLibraryTesting.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/testing/SpinRunLoop.h"

namespace mp_ph_asset_collection_test {

using namespace photo_library_testing;

// Each test starts with the two photos of Trip on disk and an album that has not walked yet. The
// recorder counts over the whole test, so the totals checked below include the walks made through
// walk().
class MPPHAssetCollectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_library.jpeg("Trip/a.jpg", "2019:05:04 10:20:30");
        m_library.jpeg("Trip/b.jpg", "2019:05:05 10:20:30");
        album = MPPHAssetCollection::initWithAssetsCollection({ "Trip", "Trip", platform::PhotoAlbumType::Regular, platform::kPhotoAlbumSubtypeRegular }, 90300);
        recorder = std::make_shared<RecordingGroupDelegate>();
        album->addDelegate(recorder);
    }
    void walk()
    {
        // `finished` keeps growing within a test, so the helper waits for it to pass the value
        // read here; that lets it serve second and third walks. The end of a walk is delivered by
        // the main run loop, which only turns while spinUntil runs.
        const int before = recorder->finished;
        album->setEnumerationRequired(true);
        album->enumerate();
        ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->finished > before; }));
    }

    // Declared first, so it is destroyed last, after the album that reads from it.
    FreshPhotoLibrary m_library;
    std::shared_ptr<MPPHAssetCollection> album;
    std::shared_ptr<RecordingGroupDelegate> recorder;
};

// Waits, without running the main run loop, until the album walk's workers
// have handed their result to the main thread.
bool waitForWalkResultQueuedOnMain()
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        // Relies on the run loop's description naming the source file of its pending work. If the
        // album's source file were renamed, this would poll for the full 30 seconds and answer
        // false.
        if (platform::RunLoop::main()->debugDescription().find("MPPHAssetCollection.cpp") != std::string::npos)
            return true;
        std::this_thread::yield();
    }
    return false;
}

TEST_F(MPPHAssetCollectionTest, ThePhotoListChangesOnlyOnTheMainThread)
{
    walk();
    const auto before = album->assets();
    ASSERT_EQ(before.size(), 2u);
    m_library.jpeg("Trip/c.jpg", "2019:05:06 10:20:30");
    album->setEnumerationRequired(true);
    album->enumerate();
    // walk() would not do here: it turns the main run loop and so delivers the result. This wait
    // leaves the result pending, which makes the state between the workers' end and the delivery
    // visible.
    ASSERT_TRUE(waitForWalkResultQueuedOnMain());
    // The workers are done; a screen reading on the main thread still sees
    // the list it had.
    EXPECT_EQ(album->assets(), before);
    EXPECT_TRUE(album->isEnumerating());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->finished == 2; }));
    EXPECT_EQ(album->assets().size(), 3u);
    EXPECT_EQ(recorder->updated.load(), 2);
}

TEST_F(MPPHAssetCollectionTest, AWalkThatFindsNoStillImageEndsWithAnEmptyUpdate)
{
    walk();
    // This copy keeps both photo objects alive after the album lets go of them, so their validity
    // can still be asked at the end.
    const auto photos = album->assets();
    ASSERT_EQ(photos.size(), 2u);
    std::filesystem::remove(m_library.file("Trip/a.jpg"));
    std::filesystem::remove(m_library.file("Trip/b.jpg"));
    // The folder is left with an item that is no still image, rather than with nothing at all.
    photos_testing::writeFile(m_library.file("Trip/clip.mp4"), "a film");
    walk();
    EXPECT_TRUE(album->assets().empty());
    EXPECT_FALSE(album->isEnumerating());
    EXPECT_FALSE(album->enumerationRequired());
    EXPECT_EQ(recorder->updated.load(), 2);
    EXPECT_EQ(recorder->started.load(), 2);
    for (const auto& photo : photos)
        EXPECT_FALSE(photo->isValid());
    // And the next walk starts again.
    m_library.jpeg("Trip/d.jpg");
    walk();
    EXPECT_EQ(album->assets().size(), 1u);
}

TEST_F(MPPHAssetCollectionTest, AnInvalidAlbumFailsOnTheMainThread)
{
    walk();
    const auto photos = album->assets();
    album->invalidate();
    EXPECT_FALSE(album->isValid());
    EXPECT_TRUE(album->assets().empty());
    EXPECT_EQ(recorder->becameInvalid.load(), 1);
    for (const auto& photo : photos)
        EXPECT_FALSE(photo->isValid());
    album->setEnumerationRequired(true);
    album->enumerate();
    // The failure is not reported from inside enumerate(): the count is still 0 here and reaches 1
    // once the main run loop turns.
    EXPECT_EQ(recorder->failed.load(), 0);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->failed.load() == 1; }));
    EXPECT_FALSE(album->isEnumerating());
}

TEST_F(MPPHAssetCollectionTest, ARefreshTakesOnlyItsOwnAlbum)
{
    EXPECT_FALSE(album->updateWithAssetsCollection({ "Zoo", "Zoo", platform::PhotoAlbumType::Regular, platform::kPhotoAlbumSubtypeRegular }));
    EXPECT_EQ(recorder->required.load(), 0);
    // Same identifier, different name: the identifier alone decides the match, and the new name is
    // taken over.
    EXPECT_TRUE(album->updateWithAssetsCollection({ "Trip", "Trip renamed", platform::PhotoAlbumType::Regular, platform::kPhotoAlbumSubtypeRegular }));
    EXPECT_EQ(album->name(), "Trip renamed");
    EXPECT_EQ(recorder->required.load(), 1);
    EXPECT_TRUE(album->enumerationRequired());
}

} // namespace mp_ph_asset_collection_test
