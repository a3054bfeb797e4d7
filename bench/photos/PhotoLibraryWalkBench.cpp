// A walk of a library of 10,000 photos in 50 albums (the library walk, then
// every album's walk, to their last finish notice), side by side with
// reading the same photos' EXIF dates with libexif alone, one file after
// the other. Goal: the walk within 1.5 times the reference.
#include <libexif/exif-data.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPAssetsLibrary.h"
#include "bench/documents/BenchFiles.h"
#include "bench/support/Stopwatch.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/ImagePickerController.h"
#include "tests/support/PhotoLibraryFixture.h"

namespace photo_walk_bench {

// Writes a tree of small dated JPEGs, points the photo library at it and times a two-stage
// enumeration against a plain libexif pass over the same paths. The library walk has to finish
// before its groups are read, and each group is then enumerated in turn. One Counter is the
// delegate for both stages, and its totals are what the waits in main test. The scratch folder is
// deleted after the figures are printed.
constexpr int kAlbums = 50;
constexpr int kPhotosPerAlbum = 200;

// One instance serves all the groups, so albumWalks is a total across them and is compared with
// the number of groups.
class Counter : public MPAssetsLibraryDelegate, public MPAssetsGroupDelegate {
public:
    void assetsLibraryDidFinishEnumeration(MPAssetsLibrary&) override { ++libraryWalks; }
    void assetsGroupDidFinishEnumeration(MPAssetsGroup&) override { ++albumWalks; }
    int libraryWalks { 0 };
    int albumWalks { 0 };
};

std::vector<std::string> makeLibrary(const std::string& root)
{
    std::vector<std::string> paths;
    for (int album = 0; album < kAlbums; ++album) {
        for (int photo = 0; photo < kPhotosPerAlbum; ++photo) {
            char date[32];
            // Album 31, photo 61 gives "2001:02:06 12:01:31". The day stays within 1 to 28, so the
            // date exists in any month.
            std::snprintf(date, sizeof date, "20%02d:%02d:%02d 12:%02d:%02d", album % 30, photo % 12 + 1, photo % 28 + 1, photo % 60, album % 60);
            const std::string path = root + "/Album " + std::to_string(album) + "/photo" + std::to_string(photo) + ".jpg";
            photos_testing::writeFile(path, photos_testing::jpegBytes(16, 16, 0x336699, 0x996633, photos_testing::ExifFields { std::string(date), photo % 8 + 1 }));
            paths.push_back(path);
        }
    }
    return paths;
}

// Seconds to read every file's DateTimeOriginal with libexif; `found`
// counts the dates read.
benchsupport::Timing readDatesWithLibexif(const std::vector<std::string>& paths, int& found)
{
    benchsupport::Stopwatch watch;
    found = 0;
    for (const auto& path : paths) {
        ExifData* data = exif_data_new_from_file(path.c_str());
        // A file that cannot be loaded is left out of found, so the printed count of dates shows
        // when the reference did less work.
        if (!data)
            continue;
        // 19 is the length of "YYYY:MM:DD HH:MM:SS"; the text is not parsed. The entry belongs to
        // data, so it is tested before the unref.
        if (ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_EXIF], EXIF_TAG_DATE_TIME_ORIGINAL); entry && entry->size >= 19)
            ++found;
        exif_data_unref(data);
    }
    return watch.elapsed();
}

} // namespace photo_walk_bench

int main()
{
    using namespace photo_walk_bench;
    const std::string base = documents_bench::scratchFolder("photos");
    const std::string root = base + "/library";
    // The folder and the authorization are set before the library is created and enumerated, so
    // the walk sees the generated tree.
    platform::ImagePickerController::setPhotoLibraryFolderForTesting(root);
    platform::PhotoLibrary::setAuthorizationStatusForTesting(platform::PhotoAuthorizationStatus::Authorized);
    const auto paths = makeLibrary(root);

    auto counter = std::make_shared<Counter>();
    auto library = MPAssetsLibrary::assetsLibraryForSystemVersion(90300);
    library->addDelegate(counter);
    benchsupport::Stopwatch walkWatch;
    library->enumerate();
    documents_bench::spinUntil([&] { return counter->libraryWalks == 1; });
    const auto groups = library->groups();
    // The watch keeps running after this reading, so the full walk's time below includes the
    // library stage.
    const double libraryWalk = walkWatch.elapsed().seconds;
    std::size_t photos = 0, albums = 0;
    for (const auto& group : groups) {
        // The delegate goes in before enumerate, so the finish notice counts even if it comes
        // during that call.
        group->addDelegate(counter);
        group->enumerate();
    }
    documents_bench::spinUntil([&] { return counter->albumWalks == static_cast<int>(groups.size()); });
    const benchsupport::Timing walk = walkWatch.elapsed();
    for (const auto& group : groups)
        if (group->groupType() == 0) {
            // Other groups were walked and timed as well but stay out of the totals, which keeps
            // the library album from counting photos twice.
            photos += group->assets().size();
            ++albums;
        }

    int dates = 0;
    const benchsupport::Timing reference = readDatesWithLibexif(paths, dates);
    std::printf("library walk alone: %.1f ms\n", libraryWalk * 1e3);
    std::printf("walk of %zu photos in %zu albums (+ the library album): %.1f ms (%.1f ms processor); "
                "libexif dates alone (%d files): %.1f ms (%.1f ms processor); ratio %.2f elapsed, %.2f processor (goal 1.5 or less)\n",
        photos, albums, walk.seconds * 1e3, walk.cpuSeconds * 1e3, dates, reference.seconds * 1e3, reference.cpuSeconds * 1e3,
        walk.seconds / reference.seconds, walk.cpuSeconds / reference.cpuSeconds);
    std::error_code error;
    // The error_code overload reports a failed delete through error instead of throwing after the
    // results are out.
    std::filesystem::remove_all(base, error);
    return 0;
}
