#pragma once
// Test helpers of the photo library: a library folder made at run time for
// one test, and delegates that record what libraries and albums tell them.
// Used on the test's (main) thread, except where counters say atomic.

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPAssetsGroup.h"
#include "ContentProviders/DocumentsStorage/MPAssetsLibrary.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/ImagePickerController.h"
#include "tests/support/PhotoLibraryFixture.h"

namespace photo_library_testing {

inline constexpr std::uint32_t kRed = 0xFF0000;
inline constexpr std::uint32_t kBlue = 0x0000FF;

// A fresh library folder, made the image picker's (and so the photo
// library's) for one test, with access granted. EXIF dates read as UTC.
class FreshPhotoLibrary {
public:
    FreshPhotoLibrary()
    {
        platform::environment::set("TZ", "UTC");
        ::tzset();
        std::filesystem::create_directories(root());
        platform::ImagePickerController::setPhotoLibraryFolderForTesting(root());
        platform::PhotoLibrary::setAuthorizationStatusForTesting(platform::PhotoAuthorizationStatus::Authorized);
    }
    ~FreshPhotoLibrary()
    {
        platform::ImagePickerController::setPhotoLibraryFolderForTesting("");
        platform::PhotoLibrary::setAuthorizationStatusForTesting(std::nullopt);
    }
    std::string root() const { return m_folder.path() + "/library"; }
    std::string file(const std::string& relative) const { return root() + "/" + relative; }
    std::string outside(const std::string& name) const { return m_folder.path() + "/" + name; }

    void jpeg(const std::string& relative, std::optional<std::string> date = std::nullopt, std::optional<int> orientation = std::nullopt) const
    {
        std::optional<photos_testing::ExifFields> exif;
        if (date || orientation)
            exif = photos_testing::ExifFields { date, orientation };
        photos_testing::writeFile(file(relative), photos_testing::jpegBytes(32, 16, kRed, kBlue, exif));
    }

    // The library every back-end test walks:
    //   saved.jpg                 2020-01-02 03:04:05
    //   Trip/a.jpg                2019-05-04 10:20:30, turned (6)
    //   Trip/b.jpg                2019-05-05 00:00:00, orientation 0
    //   Trip/c.png                file date 2017-07-14 02:40:00
    //   Trip/d.gif                file date 2021-01-01 00:00:00
    //   Trip/empty.jpg            no bytes, file date 2011-03-13 07:06:40
    //   Trip/truncated.jpg        half a picture, file date 2008-01-10 21:20:00
    //   Trip/clip.mp4, Trip/link.jpg (a link out of the library): not photos
    //   Zoo/huge.jpg              60 kB of EXIF, 2001-02-03 04:05:06, orientation 9
    //   Zoo/damaged.jpg           a damaged EXIF block, file date 2010-01-01 00:00:00
    //   Videos/only.mp4           an album of videos only
    //   Empty/                    an album without files
    void makeStandardLibrary() const
    {
        jpeg("saved.jpg", "2020:01:02 03:04:05");
        jpeg("Trip/a.jpg", "2019:05:04 10:20:30", 6);
        jpeg("Trip/b.jpg", "2019:05:05 00:00:00", 0);
        photos_testing::writeFile(file("Trip/c.png"), photos_testing::pngBytes(8, 8, kRed));
        photos_testing::setFileDate(file("Trip/c.png"), 1500000000);
        photos_testing::writeFile(file("Trip/d.gif"), photos_testing::gifBytes());
        photos_testing::setFileDate(file("Trip/d.gif"), 1609459200);
        photos_testing::writeFile(file("Trip/empty.jpg"), "");
        photos_testing::setFileDate(file("Trip/empty.jpg"), 1300000000);
        const std::string whole = photos_testing::jpegBytes(32, 16, kRed, kBlue);
        photos_testing::writeFile(file("Trip/truncated.jpg"), whole.substr(0, whole.size() / 2));
        photos_testing::setFileDate(file("Trip/truncated.jpg"), 1200000000);
        photos_testing::writeFile(file("Trip/clip.mp4"), "not a film");
        photos_testing::writeFile(outside("elsewhere.jpg"), whole);
        std::filesystem::create_symlink(outside("elsewhere.jpg"), file("Trip/link.jpg"));
        photos_testing::writeFile(file("Zoo/huge.jpg"), photos_testing::jpegBytes(32, 16, kRed, kBlue, photos_testing::ExifFields { "2001:02:03 04:05:06", 9, 60000 }));
        photos_testing::writeFile(file("Zoo/damaged.jpg"), photos_testing::withExifSegment(whole, std::string("Exif\0\0MM\0*\0\0\0\x08\xFF\xFF", 16) + std::string(64, '\x7F')));
        photos_testing::setFileDate(file("Zoo/damaged.jpg"), 1262304000);
        photos_testing::writeFile(file("Videos/only.mp4"), "not a film either");
        std::filesystem::create_directories(file("Empty"));
    }

private:
    platform::testing::TemporaryFolder m_folder;
};

class RecordingLibraryDelegate : public MPAssetsLibraryDelegate {
public:
    void assetsLibraryRequiresEnumeration(MPAssetsLibrary&) override { events.push_back("requires"); }
    void assetsLibraryDidStartEnumeration(MPAssetsLibrary&) override { events.push_back("start"); }
    void assetsLibraryDidUpdate(MPAssetsLibrary& library, const MPAssetsLibraryUpdate& update) override
    {
        events.push_back("update");
        updates.push_back(update);
        groupsSeenAtUpdate = library.groups();
    }
    void assetsLibraryDidFailWithError(MPAssetsLibrary&, const platform::Error& error) override
    {
        events.push_back("fail");
        errors.push_back(error);
    }
    void assetsLibraryDidFinishEnumeration(MPAssetsLibrary&) override
    {
        events.push_back("finish");
        ++finished;
    }
    std::vector<std::string> events;
    std::vector<MPAssetsLibraryUpdate> updates;
    std::vector<platform::Error> errors;
    std::vector<MPAssetsGroupRef> groupsSeenAtUpdate;
    int finished { 0 };
};

// Album notices may come from workers (start, validity, requirement).
class RecordingGroupDelegate : public MPAssetsGroupDelegate {
public:
    void assetsGroupDidStartEnumeration(MPAssetsGroup&) override { ++started; }
    void assetsGroupDidUpdate(MPAssetsGroup&) override { ++updated; }
    void assetsGroupDidFailWithError(MPAssetsGroup&, const platform::Error&) override { ++failed; }
    void assetsGroupDidFinishEnumeration(MPAssetsGroup&) override { ++finished; }
    void assetsGroupDidBecomeInvalid(MPAssetsGroup&) override { ++becameInvalid; }
    void assetsGroupDidBecomeValid(MPAssetsGroup&) override { ++becameValid; }
    void assetsGroupRequiresEnumeration(MPAssetsGroup&) override { ++required; }
    std::atomic<int> started { 0 }, updated { 0 }, failed { 0 }, finished { 0 }, becameInvalid { 0 }, becameValid { 0 }, required { 0 };
};

inline std::vector<std::string> namesOf(const std::vector<MPAssetsGroupRef>& groups)
{
    std::vector<std::string> names;
    for (const auto& group : groups)
        names.push_back(group->name());
    return names;
}

inline MPAssetsGroupRef groupNamed(const std::vector<MPAssetsGroupRef>& groups, const std::string& name)
{
    for (const auto& group : groups)
        if (group->name() == name)
            return group;
    return nullptr;
}

} // namespace photo_library_testing
