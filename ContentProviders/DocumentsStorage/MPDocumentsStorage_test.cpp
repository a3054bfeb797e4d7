/*
 * Checks the size, date and thumbnail location rules of the storage base, then the file cache, the
 * thumbnail manager and the generation queue. Tests that look for files on disk begin with a
 * FreshContainer and build their source paths from it. Dates are built from the current day while
 * "now" is pinned to 09:00, so the hour of the run does not matter. Only the generation queue test
 * waits for work to finish; the others check right after their calls.
 */
#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"

#include <gtest/gtest.h>

#include <ctime>

#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFile.h"
#include "ContentProviders/DocumentsStorage/MPFileCache.h"
#include "ContentProviders/DocumentsStorage/MPStorageThumbnailManager.h"
#include "ContentProviders/DocumentsStorage/MPThumbnailGenerationQueue.h"
#include "platform/graphics/GraphicsContext.h"

namespace documents_storage_test {

using namespace documents_storage_testing;

// A local time today (offset in days) at hh:mm.
platform::Date localTime(int dayOffset, int hour, int minute)
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    // mktime normalises days out of range: on the 1st, an offset of -1 gives day 0, which becomes
    // the last day of the previous month.
    local.tm_mday += dayOffset;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = 0;
    // Lets mktime decide whether summer time applies, since the offset day may differ from today
    // in that.
    local.tm_isdst = -1;
    return platform::Date(static_cast<double>(std::mktime(&local)));
}

// An item with a date of the test's choosing. The date text asks an item for nothing but
// modificationDate(), so overriding that is enough.
class DatedItem : public MPMainDocumentsStorageFile {
public:
    DatedItem(platform::Date date) : MPMainDocumentsStorageFile("/tmp/example.pdf", nullptr), m_date(date) { }
    std::optional<platform::Date> modificationDate() const override { return m_date; }

private:
    platform::Date m_date;
};


TEST(MPDocumentsStorage, SizeTextsPickTheirKeyAtEachBoundary)
{
    struct Case {
        std::int64_t size;
        const char* key;
        double value;
    };
    // The sizes lie on both sides of 2^10, 2^20 and 2^30. 1048575 bytes are about 1023.999 Kb and
    // must stay in Kb, because the unit is chosen from the whole byte count and not from the
    // rounded value.
    const Case cases[] = {
        { 1023, "c%dBytes", 1023 },
        { 1024, "c%Dot0FKb", 1.0 },
        { 1048575, "c%Dot0FKb", 1048575 / 1024.0 },
        { 1048576, "c%Dot0FMb", 1.0 },
        { 1073741823, "c%Dot0FMb", 1073741823 / 1048576.0 },
        { 1073741824, "c%Dot0FGb", 1.0 },
    };
    for (const auto& c : cases) {
        auto [key, value] = MPDocumentsStorage::sizeDescriptionKeyAndValue(c.size);
        EXPECT_EQ(key, c.key) << c.size;
        EXPECT_DOUBLE_EQ(value, c.value) << c.size;
    }
}

TEST(MPDocumentsStorage, DateTextsSayTodayAndYesterdayOnlyForThePast)
{
    // Fixed at 09:00 so that the dates below fall before or after it on any run.
    auto now = localTime(0, 9, 0);
    auto text = [&](platform::Date date) {
        DatedItem item(date);
        return MPDocumentsStorage::modifiedDateLocalizedDescriptionForStorageItem(&item, now).value_or("(none)");
    };
    EXPECT_EQ(text(localTime(0, 0, 30)), "Today 00:30");
    // Only nine and a half hours before now, yet yesterday: the calendar day decides, not the time
    // elapsed.
    EXPECT_EQ(text(localTime(-1, 23, 30)), "Yesterday 23:30");
    EXPECT_EQ(text(localTime(0, 18, 0)).find("Today"), std::string::npos) << "later today than now";
    // Searching for "day" rules out both "Today" and "Yesterday" at once.
    EXPECT_EQ(text(localTime(-2, 12, 0)).find("day"), std::string::npos);
    EXPECT_FALSE(MPDocumentsStorage::modifiedDateLocalizedDescriptionForStorageItem(nullptr, now));
}

TEST(MPDocumentsStorage, ThumbnailsLieInTheCachesFolderBelowTheStorageName)
{
    FreshContainer container;
    auto storage = MPMainDocumentsStorage::create();
    std::string source = container.documents() + "/Scans/a.jpg";
    // Passing false only computes the path, which the check for a missing folder below relies on.
    auto location = storage->generatedThumbnailURLForSourceURL(source, false);
    ASSERT_TRUE(location);
    EXPECT_EQ(*location, platform::Container::cachesDirectory() + "/MainStorageThumbnails/Scans/a.jpg_thumb.png");
    EXPECT_FALSE(exists(platform::Container::cachesDirectory() + "/MainStorageThumbnails/Scans")) << "not made when not asked";
    // ".." in a source path cannot lead out of the caches folder.
    auto sneaky = storage->generatedThumbnailURLForSourceURL("/x/Documents/../../etc/a.jpg", false);
    ASSERT_TRUE(sneaky);
    // rfind with position 0 can match only at the start, so this is a prefix test. The path below
    // "Documents/" is "../../etc"; both ".." components are dropped and only "etc" is added to the
    // thumbnails folder.
    EXPECT_EQ(sneaky->rfind(platform::Container::cachesDirectory() + "/MainStorageThumbnails/", 0), 0u);
}

TEST(MPDocumentsStorage, UnsupportedTypesScheduleNoThumbnail)
{
    FreshContainer container;
    auto storage = MPMainDocumentsStorage::create();
    storage->generateThumbnailForURL(container.documents() + "/Reports/a.pdf");
    // The missing folder shows that the type was refused before any destination was prepared.
    EXPECT_FALSE(exists(platform::Container::cachesDirectory() + "/MainStorageThumbnails/Reports"));
}

TEST(MPStorageThumbnailManager, IconsFollowTheTypeTable)
{
    EXPECT_EQ(MPStorageThumbnailManager::iconNameForDocumentWithType("application/pdf"), "icon-file-pdf");
    EXPECT_EQ(MPStorageThumbnailManager::iconNameForDocumentWithType("image/bmp"), "icon-file-image");
    // One letter more than a known type must not match, so a prefix comparison in the type table
    // would fail here.
    EXPECT_EQ(MPStorageThumbnailManager::iconNameForDocumentWithType("image/bmpf"), "icon-file-unsupport");
    // A document without a type gets the same icon as one with an unknown type.
    EXPECT_EQ(MPStorageThumbnailManager::iconNameForDocumentWithType(std::nullopt), "icon-file-unsupport");
    EXPECT_EQ(MPStorageThumbnailManager::iconNameForDocumentWithType("text/html"), "icon-file-doc");
}

TEST(MPDocumentsStorageDeathTest, AStorageWithoutDelegatesRefusesThem)
{
    // Overrides only the pure virtual methods, so addDelegate() is the base's own.
    class CloudLike : public MPDocumentsStorage {
    public:
        std::string storageName() const override { return "Cloud"; }
        MPStorageItemRef rootItem() override { return nullptr; }
    };
    CloudLike storage;
    // The statement runs in a child process, whose abort leaves the test run alive. The pattern is
    // matched against its standard error, where the message is written before aborting.
    EXPECT_DEATH(storage.addDelegate(nullptr), "addDelegate");
}

TEST(MPFileCache, CachedFilesLiveAsLongAsTheCache)
{
    FreshContainer container;
    writeFile(container.path() + "/a.pdf", "a");
    writeFile(container.path() + "/b.pdf", "b");
    {
        // The inner scope ends the cache's life before the last check, so the destructor's
        // clean-up can be seen.
        MPFileCache cache;
        cache.cacheFileAtPath(container.path() + "/a.pdf", "first");
        cache.cacheFileAtPath(container.path() + "/b.pdf", "second");
        // An empty path is refused even with a valid key, so the lookup below finds nothing.
        cache.cacheFileAtPath("", "ignored");
        EXPECT_EQ(cache.cachedFilePathWithKey("first"), container.path() + "/a.pdf");
        EXPECT_FALSE(cache.cachedFilePathWithKey("ignored"));
        cache.clear();
        EXPECT_FALSE(exists(container.path() + "/a.pdf"));
        EXPECT_EQ(cache.cachedFilePathWithKey("first"), container.path() + "/a.pdf") << "entries stay";
        // clear() has already deleted this file. Writing it again gives the destructor something
        // to remove, which works only because the entries stay after clear().
        writeFile(container.path() + "/b.pdf", "b again");
    }
    EXPECT_FALSE(exists(container.path() + "/b.pdf")) << "removed with the cache";
}

TEST(MPStorageThumbnailManager, ObserversAreToldPerRegistrationAndRemovedAtOnce)
{
    // Counts calls and ignores their arguments, as the test is about how often each observer is
    // told.
    class Counting : public MPThumbnailGenerationObserver {
    public:
        void thumbnailManagerDidFinishThumbnailGeneration(MPStorageThumbnailManager&, const std::shared_ptr<platform::Image>&,
            const std::string&, const std::string&, const std::optional<std::string>&) override
        {
            ++told;
        }
        int told { 0 };
    };
    auto manager = MPStorageThumbnailManager::defaultManager();
    auto one = std::make_shared<Counting>();
    auto two = std::make_shared<Counting>();
    manager->addThumbnailGenerationObserver(one, "/tmp/example/a.png");
    // The same observer and path a second time: registrations are not merged, so one event is
    // expected to count twice.
    manager->addThumbnailGenerationObserver(one, "/tmp/example/a.png");
    manager->addThumbnailGenerationObserver(two, "/tmp/example/a.png");
    // Registered for another path, so the event for a.png must not reach it; the second observer
    // is therefore told once and not twice.
    manager->addThumbnailGenerationObserver(two, "/tmp/example/other.png");
    // Calls the manager's completion callback directly, so no image has to exist or be processed.
    manager->imageProcessingManagerDidGenerateThumbnail(nullptr, "/tmp/example/a.png", "/tmp/example/a.png_thumb.png", std::nullopt);
    EXPECT_EQ(one->told, 2);
    EXPECT_EQ(two->told, 1);
    // A single removal must drop both registrations of this observer; were one left, its count
    // would go past 2 on the next event.
    manager->removeThumbnailGenerationObserver(one.get());
    manager->removeThumbnailGenerationObserver(two.get());
    manager->imageProcessingManagerDidGenerateThumbnail(nullptr, "/tmp/example/a.png", "/tmp/example/a.png_thumb.png", std::nullopt);
    EXPECT_EQ(one->told, 2);
    EXPECT_EQ(two->told, 1);
}

// A 640 x 480 JPEG, red on its stored left half and blue on the right,
// whose EXIF orientation tag (0x0112, written by hand) says "turned a
// quarter clockwise" (6): seen upright it is 480 x 640, red on top.
platform::Data turnedPhoto()
{
    platform::ImageRenderer r({ 640, 480 });
    r.context().setFillColor(platform::Color::fromRGB255(255, 0, 0));
    r.context().fillRect({ 0, 0, 320, 480 });
    r.context().setFillColor(platform::Color::fromRGB255(0, 0, 255));
    r.context().fillRect({ 320, 0, 320, 480 });
    platform::Data jpeg = r.image()->jpegData(0.9);
    const std::uint8_t exif[] = { 0xff, 0xe1, 0x00, 34, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0x00, 0x2a, 0x00, 0x00, 0x00, 0x08,
        0x00, 0x01, 0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 };
    // A JPEG starts with a two-byte marker that must stay first, so the segment goes in right
    // behind it.
    jpeg.insert(jpeg.begin() + 2, std::begin(exif), std::end(exif));
    return jpeg;
}

TEST(MPThumbnailGenerationQueue, AThumbnailIsThePictureUprightFittedInTheSquare)
{
    FreshContainer container;
    const std::string source = container.path() + "/IMG_1.jpg";
    const std::string destination = container.path() + "/IMG_1.jpg_thumb.png";
    platform::Data jpeg = turnedPhoto();
    writeFile(source, std::string(jpeg.begin(), jpeg.end()));
    std::shared_ptr<platform::Image> told;
    int calls = 0;
    // A true result only means that the request was taken; the picture arrives through the
    // callback, hence the wait below.
    ASSERT_TRUE(MPThumbnailGenerationQueue::shared().generateThumbnail(source, destination, 106, source,
        [&](std::shared_ptr<platform::Image> image, std::optional<std::string>) {
            told = image;
            ++calls;
        }));
    ASSERT_TRUE(spinUntil([&] { return calls == 1; }));
    ASSERT_TRUE(told);
    // Reads the picture back from disk, so the checks cover the written file and not just the
    // image handed to the callback.
    auto written = platform::Image::fromFile(destination);
    ASSERT_TRUE(written);
    // 480 x 640 in a 106 square: 79 (79.5 truncated) x 106.
    EXPECT_EQ(written->pixelWidth(), 79);
    EXPECT_EQ(written->pixelHeight(), 106);
    // JPEG keeps the colours only nearly.
    auto near = [](std::uint32_t pixel, std::uint32_t colour) {
        // Compares the four 8-bit channels one by one and allows each to be off by up to 8.
        // Comparing whole pixel values would let a small change in a high channel outweigh
        // everything else.
        for (int shift : { 0, 8, 16, 24 })
            if (std::abs(static_cast<int>(pixel >> shift & 0xff) - static_cast<int>(colour >> shift & 0xff)) > 8)
                return false;
        return true;
    };
    // The colours meet near row 53 of 106, so rows 20 and 85 lie well inside each half. If the
    // orientation were ignored, the colours would lie side by side and the sizes above would be
    // swapped.
    EXPECT_TRUE(near(written->pixel(40, 20), 0xffff0000u)) << "red on top";
    EXPECT_TRUE(near(written->pixel(40, 85), 0xff0000ffu)) << "blue below";
}

} // namespace documents_storage_test
