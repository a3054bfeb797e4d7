// Both photo library back-ends walk one library folder made at run time;
// where their designs differ (start notice, emptied albums, failures) the
// test says which back-end does what.
#include <gtest/gtest.h>

#include <filesystem>

#include "ContentProviders/DocumentsStorage/MPALAssetsLibrary.h"
#include "ContentProviders/DocumentsStorage/MPAssetsLibrary.h"
#include "ContentProviders/DocumentsStorage/MPImageSaver.h"
#include "ContentProviders/DocumentsStorage/MPPHAssetsLibrary.h"
#include "ContentProviders/DocumentsStorage/PhotoLibraryTesting.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/testing/SpinRunLoop.h"

namespace photo_library_backends_test {

using namespace photo_library_testing;

// The two versions lie on either side of the 80000 limit that older() tests, so the suite runs
// each back-end once.
constexpr unsigned kOlderSystem = 70100;
constexpr unsigned kNewerSystem = 90300;

// Fixture for the tests that run against both back-ends. Each test gets a new standard library
// folder, the back-end chosen by its version parameter and a delegate that records the notices;
// expectations that differ branch on older().
class PhotoLibraryBackends : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override
    {
        m_library.makeStandardLibrary();
        library = MPAssetsLibrary::assetsLibraryForSystemVersion(GetParam());
        delegate = std::make_shared<RecordingLibraryDelegate>();
        // Added before anything is walked, so the record starts with the very first notice.
        library->addDelegate(delegate);
    }
    bool older() const { return GetParam() < 80000; }

    // One library walk, to its finish notice. A walk that a change report
    // started may be running (and would drop this request): it ends first.
    void walk()
    {
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !library->isEnumerating(); }));
        const int before = delegate->finished;
        library->enumerate();
        // Waits for a finish beyond the earlier count, so a previous walk cannot satisfy it. An
        // error also ends the wait, since a failed walk may never send a finish; callers that
        // expect success have to check the outcome themselves.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return delegate->finished > before || !delegate->errors.empty(); }));
    }
    // One album walk, to its finish notice.
    static void walkAlbum(const MPAssetsGroupRef& album, RecordingGroupDelegate& recorder)
    {
        const int before = recorder.finished;
        // Marking the album first keeps the helper independent of whether an earlier walk cleared
        // the mark.
        album->setEnumerationRequired(true);
        album->enumerate();
        // The count is compared with its earlier value because one recorder may serve several
        // albums and walks. The album must also be idle, so that the next step does not meet a
        // walk still closing down.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder.finished > before && !album->isEnumerating(); }));
    }
    static std::vector<std::string> fileNames(const std::vector<MPAssetRef>& assets)
    {
        std::vector<std::string> names;
        for (const auto& asset : assets)
            names.push_back(asset->identifier().substr(asset->identifier().rfind('/') + 1));
        return names;
    }

    FreshPhotoLibrary m_library;
    std::shared_ptr<MPAssetsLibrary> library;
    std::shared_ptr<RecordingLibraryDelegate> delegate;
};

TEST_P(PhotoLibraryBackends, TheVersionPicksTheBackEnd)
{
    EXPECT_EQ(dynamic_cast<MPALAssetsLibrary*>(library.get()) != nullptr, older());
    EXPECT_EQ(dynamic_cast<MPPHAssetsLibrary*>(library.get()) != nullptr, !older());
    // A new library asks for a walk but does not start one by itself.
    EXPECT_TRUE(library->enumerationRequired());
    EXPECT_FALSE(library->isEnumerating());
}

TEST_P(PhotoLibraryBackends, FirstWalkListsTheAlbumsWithStillImages)
{
    int notifications = 0;
    // Registered for this library object only, so notices from another library are not counted.
    // The block refers to a local counter and is removed as soon as the walk is over.
    auto token = platform::NotificationCenter::defaultCenter().addObserver(MPAssetsLibraryDidChangeNotification, library.get(),
        [&](const platform::Notification&) { ++notifications; });
    walk();
    platform::NotificationCenter::defaultCenter().removeObserver(token);

    const auto groups = library->groups();
    // The two fixed albums come first, with types 1 and 2; the ordinary albums of type 0 follow by
    // name.
    EXPECT_EQ(namesOf(groups), (std::vector<std::string> { "Saved Photos", "All Photos", "Trip", "Zoo" }));
    std::vector<unsigned> types;
    for (const auto& group : groups)
        types.push_back(group->groupType());
    EXPECT_EQ(types, (std::vector<unsigned> { 1, 2, 0, 0 }));
    EXPECT_EQ(groups[2]->numberOfAssets(), 6);
    EXPECT_EQ(groups[1]->numberOfAssets(), 9);

    ASSERT_EQ(delegate->updates.size(), 1u);
    const auto& update = delegate->updates[0];
    // One entry holds all four additions; the walk does not report album by album.
    EXPECT_EQ(update.entries().size(), 1u);
    EXPECT_EQ(update.addedGroupsIndexes(), (std::set<std::size_t> { 0, 1, 2, 3 }));
    // The new list must already be in place when the update notice goes out, because a listener
    // reads groups() from inside it.
    EXPECT_EQ(delegate->groupsSeenAtUpdate, groups);
    EXPECT_EQ(notifications, 1);
    EXPECT_FALSE(library->enumerationRequired());
    // Only the older back-end says that it starts.
    EXPECT_EQ(delegate->events, older() ? (std::vector<std::string> { "start", "update", "finish" }) : (std::vector<std::string> { "update", "finish" }));
}

TEST_P(PhotoLibraryBackends, AlbumWalkListsPhotosNewestFirst)
{
    walk();
    auto trip = groupNamed(library->groups(), "Trip");
    auto zoo = groupNamed(library->groups(), "Zoo");
    ASSERT_TRUE(trip && zoo);
    auto recorder = std::make_shared<RecordingGroupDelegate>();
    trip->addDelegate(recorder);
    zoo->addDelegate(recorder);
    walkAlbum(trip, *recorder);
    walkAlbum(zoo, *recorder);
    // Every notice exactly once per walk, damaged and huge EXIF included.
    EXPECT_EQ(recorder->started.load(), 2);
    EXPECT_EQ(recorder->updated.load(), 2);
    EXPECT_EQ(recorder->finished.load(), 2);
    EXPECT_EQ(recorder->failed.load(), 0);

    const auto photos = trip->assets();
    // The checks below pick photos by their place in this order: 2 is a.jpg, 4 is empty.jpg and 5
    // is truncated.jpg. Unreadable files are still listed; they fail only when a picture is asked
    // for.
    EXPECT_EQ(fileNames(photos), (std::vector<std::string> { "d.gif", "b.jpg", "a.jpg", "c.png", "empty.jpg", "truncated.jpg" }));
    // The expected value is that time read as UTC: midnight is 1556928000, and 10:20:30 adds 37230
    // seconds.
    EXPECT_EQ(photos[2]->creationDate()->timeIntervalSince1970(), 1556965230); // 2019-05-04 10:20:30
    for (const auto& photo : photos)
        EXPECT_TRUE(photo->isPhoto() && photo->isValid());
    // The file is stored lying down, 32 x 16, and its orientation turns it, so the upright picture
    // is 16 wide and 32 high.
    auto turned = photos[2]->fullResolutionImage();
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->pixelWidth(), 16);
    EXPECT_EQ(turned->pixelHeight(), 32);
    // Read for a preview: at a quarter (8 x 4 stored), upright, with the full size.
    const platform::CoveringImage preview = photos[2]->previewImage({ 8, 8 });
    ASSERT_TRUE(preview.image);
    EXPECT_EQ(preview.image->pixelWidth(), 4);
    EXPECT_EQ(preview.image->pixelHeight(), 8);
    // The full size is that of the upright original, not of the reduced 4 x 8 picture, so the two
    // can be compared to find the scale.
    EXPECT_EQ(preview.fullPixelSize, (platform::Size { 16, 32 }));
    EXPECT_FALSE(photos[4]->previewImage({ 8, 8 }).image); // empty file
    EXPECT_TRUE(photos[2]->thumbnail());
    EXPECT_FALSE(photos[4]->fullResolutionImage()); // empty file
    EXPECT_FALSE(photos[5]->thumbnail());           // truncated file

    const auto zooPhotos = zoo->assets();
    // Damaged metadata does not cost an album its photo: both files are listed and both still give
    // a picture below.
    EXPECT_EQ(fileNames(zooPhotos), (std::vector<std::string> { "damaged.jpg", "huge.jpg" }));
    EXPECT_EQ(zooPhotos[1]->creationDate()->timeIntervalSince1970(), 981173106); // 2001-02-03 04:05:06
    auto huge = zooPhotos[1]->fullResolutionImage();
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->pixelWidth(), 32); // orientation 9 leaves it as stored
    EXPECT_TRUE(zooPhotos[0]->fullScreenImage());
}

TEST_P(PhotoLibraryBackends, AWalkThatFindsTheSameAlbumsKeepsThem)
{
    walk();
    const auto before = library->groups();
    auto trip = groupNamed(before, "Trip");
    auto recorder = std::make_shared<RecordingGroupDelegate>();
    trip->addDelegate(recorder);
    walkAlbum(trip, *recorder);
    const auto photos = trip->assets();

    walk();
    // The second walk must hand back the same album objects, in the same order, so that delegates
    // and photos attached to them survive.
    EXPECT_EQ(library->groups(), before);
    ASSERT_EQ(delegate->updates.size(), 2u);
    const auto& update = delegate->updates[1];
    EXPECT_EQ(update.entries().size(), 1u);
    // Albums found again count as updated even though nothing in them changed: all four are named,
    // and none as added.
    EXPECT_EQ(update.updatedGroupsIndexes(), (std::set<std::size_t> { 0, 1, 2, 3 }));
    // The refresh asks for a walk of the album, which keeps its photos.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return recorder->required.load() > 0; }));
    EXPECT_TRUE(trip->enumerationRequired());
    walkAlbum(trip, *recorder);
    // The second album walk keeps the photo objects as well, so references held from the first one
    // stay current.
    EXPECT_EQ(trip->assets(), photos);
}

TEST_P(PhotoLibraryBackends, NewAlbumsAreAddedAtTheirPlace)
{
    walk();
    // The name sorts before "Trip", so the new album lands right after the two fixed ones, at
    // index 2, and moves the others down.
    m_library.jpeg("Aardvark/x.jpg", "2022:02:02 02:02:02");
    walk();
    EXPECT_EQ(namesOf(library->groups()), (std::vector<std::string> { "Saved Photos", "All Photos", "Aardvark", "Trip", "Zoo" }));
    const auto& update = delegate->updates.back();
    EXPECT_EQ(update.addedGroupsIndexes(), (std::set<std::size_t> { 2 }));
    EXPECT_EQ(namesOf(update.addedGroups()), (std::vector<std::string> { "Aardvark" }));
    // Updated albums are given by their place in the old list, added ones by their place in the
    // new. Trip and Zoo are therefore 2 and 3 here, although they now stand at 3 and 4.
    EXPECT_EQ(update.updatedGroupsIndexes(), (std::set<std::size_t> { 0, 1, 2, 3 }));
    EXPECT_FALSE(update.hasRemovedGroups());
}

TEST_P(PhotoLibraryBackends, AnEmptiedAlbum)
{
    walk();
    auto zoo = groupNamed(library->groups(), "Zoo");
    auto recorder = std::make_shared<RecordingGroupDelegate>();
    zoo->addDelegate(recorder);
    walkAlbum(zoo, *recorder);
    // Held past the deletion so that the validity of the old photo objects can be checked at the
    // end, for both back-ends.
    const auto photos = zoo->assets();
    ASSERT_EQ(photos.size(), 2u);
    std::filesystem::remove(m_library.file("Zoo/huge.jpg"));
    std::filesystem::remove(m_library.file("Zoo/damaged.jpg"));
    walk();
    const auto& update = delegate->updates.back();
    if (older()) {
        // The older back-end keeps it with its last count; its walk then
        // finds no photo.
        EXPECT_EQ(namesOf(library->groups()), (std::vector<std::string> { "Saved Photos", "All Photos", "Trip", "Zoo" }));
        // The count and the photo list can disagree here: the count still says 2 after the library
        // walk, while the album walk below finds nothing.
        EXPECT_EQ(zoo->numberOfAssets(), 2);
        EXPECT_FALSE(update.hasRemovedGroups());
        walkAlbum(zoo, *recorder);
        EXPECT_TRUE(zoo->assets().empty());
        EXPECT_TRUE(zoo->isValid());
    } else {
        EXPECT_EQ(namesOf(library->groups()), (std::vector<std::string> { "Saved Photos", "All Photos", "Trip" }));
        // Index 3 is Zoo's place before the walk; the new list has only 0 to 2, so it cannot be
        // used to look the album up there.
        EXPECT_EQ(update.removedGroupsIndexes(), (std::set<std::size_t> { 3 }));
        EXPECT_EQ(update.removedGroups(), (std::vector<MPAssetsGroupRef> { zoo }));
        EXPECT_FALSE(zoo->isValid());
        EXPECT_EQ(recorder->becameInvalid.load(), 1);
        // An album that has become invalid answers a walk with a failure notice rather than with
        // silence.
        zoo->enumerate();
        EXPECT_TRUE(platform::testing::spinUntil([&] { return recorder->failed.load() == 1; }));
        // Back again later: a new album object.
        m_library.jpeg("Zoo/back.jpg");
        walk();
        auto again = groupNamed(library->groups(), "Zoo");
        ASSERT_TRUE(again);
        // An album that was removed is not revived: the old object stays out of use, and whoever
        // held it has to fetch the new one from groups().
        EXPECT_NE(again, zoo);
        EXPECT_EQ(delegate->updates.back().addedGroupsIndexes(), (std::set<std::size_t> { 3 }));
    }
    // Both ways end alike for the photos: the album walk drops them in the older back-end, the
    // removal of the album in the newer.
    for (const auto& photo : photos)
        EXPECT_FALSE(photo->isValid());
}

TEST_P(PhotoLibraryBackends, ChangesWalkAnAutomaticLibraryAgain)
{
    library->enumerateAutomatically();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return delegate->finished == 1; }));
    m_library.jpeg("Trip/new.jpg", "2023:03:03 03:03:03");
    // At least two, not exactly two, because one new file may be reported as more than one change.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return delegate->finished >= 2 && !library->isEnumerating(); }));
    EXPECT_TRUE(library->enumeratesAutomatically());
}

TEST_P(PhotoLibraryBackends, ChangesReachALibraryThatIsNotAutomatic)
{
    walk();
    m_library.jpeg("Trip/new.jpg");
    if (older()) {
        // Only marked: the screen starts the walk.
        EXPECT_TRUE(platform::testing::spinUntil([&] { return library->enumerationRequired(); }));
        // Still the single finish from walk() above: the change set the mark and started nothing.
        EXPECT_EQ(delegate->finished, 1);
        EXPECT_FALSE(library->enumeratesAutomatically());
    } else {
        // Every change report walks and turns automatic mode on.
        EXPECT_TRUE(platform::testing::spinUntil([&] { return delegate->finished >= 2 && !library->isEnumerating(); }));
        EXPECT_TRUE(library->enumeratesAutomatically());
    }
}

TEST_P(PhotoLibraryBackends, DeniedAccess)
{
    library->enumerateAutomatically();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return delegate->finished == 1; }));
    // Keeps the albums alive after the library has let them go, so that their validity can be
    // asked.
    const auto before = library->groups();
    platform::PhotoLibrary::setAuthorizationStatusForTesting(platform::PhotoAuthorizationStatus::Denied);
    // This wait ends differently for each: the older back-end reports an error, the newer one
    // finishes normally.
    walk();
    EXPECT_TRUE(library->groups().empty());
    for (const auto& group : before)
        EXPECT_FALSE(group->isValid());
    EXPECT_FALSE(library->isEnumerating());
    if (older()) {
        ASSERT_EQ(delegate->errors.size(), 1u);
        EXPECT_EQ(delegate->errors[0].domain(), platform::PhotoLibrary::kErrorDomain);
        // The failure also switches automatic mode off, which enumerateAutomatically() had turned
        // on above.
        EXPECT_FALSE(library->enumeratesAutomatically());
        EXPECT_EQ(delegate->events.back(), "fail");
    } else {
        EXPECT_TRUE(delegate->errors.empty());
        // Denied access looks like an empty library here: all four albums are reported as removed
        // and no error is given.
        EXPECT_EQ(delegate->updates.back().removedGroupsIndexes(), (std::set<std::size_t> { 0, 1, 2, 3 }));
    }
}

TEST_P(PhotoLibraryBackends, SavingAddsToTheSavedPhotos)
{
    const std::string source = m_library.outside("shot.jpg");
    photos_testing::writeFile(source, photos_testing::jpegBytes(8, 8, kRed, kBlue));
    // Text under a .jpg name, so the refusal has to come from the contents and not from the
    // extension.
    photos_testing::writeFile(m_library.outside("words.jpg"), "no picture");
    struct Outcome {
        int calls { 0 };
        bool success { false };
        std::optional<platform::Error> error;
    };
    Outcome good, bad;
    library->saveImageFromUrl(source, [&](bool success, const std::optional<platform::Error>& error) {
        ++good.calls;
        // The whole record is replaced by the next line, so the count is raised first and passed
        // back in; otherwise a second call would go unnoticed.
        good = { good.calls, success, error };
    });
    library->saveImageFromUrl(m_library.outside("words.jpg"), [&](bool success, const std::optional<platform::Error>& error) {
        ++bad.calls;
        bad = { bad.calls, success, error };
    });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return good.calls && bad.calls; }));
    EXPECT_TRUE(good.success);
    EXPECT_FALSE(good.error);
    EXPECT_TRUE(std::filesystem::exists(m_library.file("shot.jpg")));
    EXPECT_FALSE(bad.success);
    ASSERT_TRUE(bad.error);
    EXPECT_EQ(bad.error->code(), platform::PhotoLibrary::NotAPicture);
    // Together with the wait for both, a sum of 2 means that each request was answered once.
    EXPECT_EQ(good.calls + bad.calls, 2);
}

TEST_P(PhotoLibraryBackends, AuthorizationStatus)
{
    using platform::PhotoAuthorizationStatus;
    for (auto status : { PhotoAuthorizationStatus::Restricted, PhotoAuthorizationStatus::Denied, PhotoAuthorizationStatus::Authorized }) {
        platform::PhotoLibrary::setAuthorizationStatusForTesting(status);
        // -1 is no status, so it shows that no answer has come yet.
        int answered = -1;
        if (older()) {
            EXPECT_EQ(MPALAssetsLibrary::authorizationStatus(), static_cast<int>(status));
            MPALAssetsLibrary::requestAuthorization([&](int answer) { answered = answer; });
        } else {
            EXPECT_EQ(MPPHAssetsLibrary::authorizationStatus(), static_cast<int>(status));
            MPPHAssetsLibrary::requestAuthorization([&](int answer) { answered = answer; });
        }
        // Known already: answered before the request returns.
        EXPECT_EQ(answered, static_cast<int>(status));
    }
    // Values just below, just above and well above the range 0 to 3 all fall back to 0.
    for (int status : { -1, 4, 7 }) {
        EXPECT_EQ(MPALAssetsLibrary::authorizationStatusFromALAuthorizationStatus(status), 0);
        EXPECT_EQ(MPPHAssetsLibrary::authorizationStatusFromPHAuthorizationStatus(status), 0);
    }
    platform::PhotoLibrary::setAuthorizationStatusForTesting(PhotoAuthorizationStatus::NotDetermined);
    int answered = -1;
    if (older())
        MPALAssetsLibrary::requestAuthorization([&](int answer) { answered = answer; });
    else
        MPPHAssetsLibrary::requestAuthorization([&](int answer) { answered = answer; });
    // An undecided status has to be asked for, so this answer may come later and is waited for,
    // unlike the known ones above.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return answered == 3; }));
}

// The suffix replaces the bare parameter index in the test names. GoogleTest needs such names to
// be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothBackEnds, PhotoLibraryBackends, ::testing::Values(kOlderSystem, kNewerSystem),
    [](const ::testing::TestParamInfo<unsigned>& info) { return info.param < 80000 ? std::string("Older") : std::string("Newer"); });

class SaverDelegate : public IMPImageSaverDelegate {
public:
    void imageSaverDidFinishSavingImageAtURL(MPImageSaver&, const std::string& path, const std::optional<platform::Error>& error) override
    {
        ++calls;
        lastPath = path;
        lastError = error;
    }
    int calls { 0 };
    std::string lastPath;
    std::optional<platform::Error> lastError;
};

TEST(MPImageSaver, TellsItsDelegateOnceAndKeepsItselfAlive)
{
    FreshPhotoLibrary photos;
    const std::string source = photos.outside("picture.png");
    photos_testing::writeFile(source, photos_testing::pngBytes(4, 4, kRed));
    auto delegate = std::make_shared<SaverDelegate>();
    {
        auto saver = MPImageSaver::create();
        saver->setDelegate(delegate);
        saver->saveToPhotoAlbumImageAtURL(source);
    }
    // The block above has dropped the only outside reference to the saver while the save may still
    // be running, so the answer arrives only if the saver keeps itself alive.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return delegate->calls > 0; }));
    EXPECT_EQ(delegate->calls, 1);
    EXPECT_EQ(delegate->lastPath, source);
    EXPECT_FALSE(delegate->lastError);
    EXPECT_TRUE(std::filesystem::exists(photos.file("picture.png")));

    auto saver = MPImageSaver::create();
    saver->setDelegate(delegate);
    // Nothing was written at this path, so the save must fail. The delegate is used again, and its
    // count goes from 1 to 2.
    saver->saveToPhotoAlbumImageAtURL(photos.outside("missing.png"));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return delegate->calls > 1; }));
    EXPECT_TRUE(delegate->lastError);
}

TEST(MPPHAssetsLibrary, SmartAlbumsBySystemVersion)
{
    // Which subtypes are accepted depends on the version: 206 at 80000 only, 210 and 211 from
    // 90000 on, while 202 and the largest int are refused by all three.
    const struct {
        int subtype;
        bool on80, on81, on90;
    } cases[] = {
        { 201, true, true, true }, { 203, true, true, true }, { 209, true, true, true }, { 206, true, false, false },
        { 210, false, false, true }, { 211, false, false, true }, { 202, false, false, false }, { 2147483647, false, false, false },
    };
    auto on80 = MPPHAssetsLibrary::create(80000), on81 = MPPHAssetsLibrary::create(80100), on90 = MPPHAssetsLibrary::create(90000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subtype);
        // The albums differ in their subtype alone, so nothing else can explain a different
        // answer.
        const platform::PhotoAlbum album { "x", "x", platform::PhotoAlbumType::Smart, c.subtype };
        EXPECT_EQ(on80->shouldEnumerateSmartAlbumCollection(album), c.on80);
        EXPECT_EQ(on81->shouldEnumerateSmartAlbumCollection(album), c.on81);
        EXPECT_EQ(on90->shouldEnumerateSmartAlbumCollection(album), c.on90);
    }
}

TEST(MPPHAssetsLibrary, OnEightZeroRecentlyAddedRanksAsTheLibrary)
{
    FreshPhotoLibrary photos;
    photos.makeStandardLibrary();
    // 80000 is the lowest version that gets the newer back-end.
    auto library = MPAssetsLibrary::assetsLibraryForSystemVersion(80000);
    auto delegate = std::make_shared<RecordingLibraryDelegate>();
    library->addDelegate(delegate);
    library->enumerate();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return delegate->finished == 1; }));
    const auto names = namesOf(library->groups());
    // Two albums of type 2: only the one met last is listed.
    ASSERT_EQ(names.size(), 4u);
    // Either name is accepted, because the test does not rely on the order in which the two albums
    // are met.
    EXPECT_TRUE(names[1] == "All Photos" || names[1] == "Recently Added") << names[1];
    EXPECT_EQ(library->groups()[1]->groupType(), 2u);
}

TEST(MPPHAssetsLibrary, ALibraryWithoutAlbumsFinishesWithAnEmptyRecord)
{
    FreshPhotoLibrary photos;
    // The folder itself is removed after the fixture made it, so the walk finds no album at all.
    std::filesystem::remove_all(photos.root());
    auto library = MPAssetsLibrary::assetsLibraryForSystemVersion(90300);
    auto delegate = std::make_shared<RecordingLibraryDelegate>();
    library->addDelegate(delegate);
    library->enumerate();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return delegate->finished == 1; }));
    // Even with nothing to list, the update notice is sent before the finish, and its record has
    // no entries.
    ASSERT_EQ(delegate->updates.size(), 1u);
    EXPECT_TRUE(delegate->updates[0].entries().empty());
    EXPECT_TRUE(library->groups().empty());
}

} // namespace photo_library_backends_test
