// The photo library model itself: album order, the update record, photo
// order, the library's enumeration flags and the album's validity notices,
// on stand-in albums and photos.
#include "ContentProviders/DocumentsStorage/MPAssetsLibrary.h"

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/PhotoLibraryTesting.h"

namespace mp_assets_library_test {

// A photo with a settable identifier and date and no images. A missing date stands for a photo the
// back-end has no creation date for.
class FakeAsset final : public MPAsset {
public:
    FakeAsset(std::string id, std::optional<double> date) : m_id(std::move(id)), m_date(date) { }
    const std::string& identifier() const override { return m_id; }
    platform::ImageRef thumbnail() const override { return nullptr; }
    platform::ImageRef fullScreenImage() const override { return nullptr; }
    platform::ImageRef fullResolutionImage() const override { return nullptr; }
    bool isPhoto() const override { return true; }
    std::optional<platform::Date> creationDate() const override
    {
        if (!m_date)
            return std::nullopt;
        return platform::Date(*m_date);
    }
    void invalidate() override { setValidFlag(false); }

private:
    std::string m_id;
    std::optional<double> m_date;
};

// An album whose name is also its persistent identity, so two albums with the same name are equal
// whatever their type.
class FakeGroup final : public MPAssetsGroup {
public:
    FakeGroup(std::string name, unsigned type) : m_name(std::move(name)), m_type(type) { }
    void enumerate() override { }
    // Going through setValid means invalidating this album also tells its delegates.
    void invalidate() override { setValid(false); }
    std::string name() const override { return m_name; }
    int numberOfAssets() const override { return 1; }
    platform::ImageRef thumbnail() override { return nullptr; }
    unsigned groupType() const override { return m_type; }
    std::vector<MPAssetRef> assets() const override { return {}; }
    const std::string& persistentIdentifier() const override { return m_name; }
    bool isEqual(const MPAssetsGroup& other) const override { return other.persistentIdentifier() == m_name; }

private:
    std::string m_name;
    unsigned m_type;
};

// A library that counts walks and never finishes one by itself: completeEnumeration is not called,
// so a mark left by requireEnumeration stays set.
class FakeLibrary final : public MPAssetsLibrary {
public:
    void enumerate() override
    {
        ++enumerations;
        // Decides whether the walk still looks like it is running once enumerate returns; true
        // imitates an asynchronous walk, false one that has already ended.
        setEnumerating(enumeratingAfterStart);
    }
    void invalidate() override { }
    std::vector<MPAssetsGroupRef> groups() const override { return {}; }
    void saveImageFromUrl(const std::string&, SaveCompletion) override { }
    void replaceGroups(std::vector<MPAssetsGroupRef>) override { }
    int enumerations { 0 };
    bool enumeratingAfterStart { true };
};

std::shared_ptr<FakeGroup> group(const std::string& name, unsigned type) { return std::make_shared<FakeGroup>(name, type); }

TEST(MPAssetsLibraryModel, AlbumOrder)
{
    auto savedA = group("Saved A", 1), savedB = group("Saved B", 1), libA = group("Library A", 2), libB = group("Library B", 2);
    auto zebra = group("zebra", 0), apple = group("Apple", 0), banana = group("banana", 0), unnamed = group("", 0);
    // In the case with two albums of each special type, libB overwrites libA and savedB overwrites
    // savedA, so five albums go in and three come out.
    const struct {
        const char* name;
        std::vector<MPAssetsGroupRef> in;
        std::vector<MPAssetsGroupRef> out;
    } cases[] = {
        { "one special album stays", { libA }, { libA } },
        { "empty", {}, {} },
        { "saved first, library second, rest by name ignoring case", { zebra, libA, banana, savedA, apple }, { savedA, libA, apple, banana, zebra } },
        { "the last album of a special type wins", { libA, zebra, libB, savedA, savedB }, { savedB, libB, zebra } },
        { "an album without a name sorts first", { zebra, unnamed, apple }, { unnamed, apple, zebra } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lists hold shared pointers, so this checks for the same album objects in the same
        // order, not merely for equal names.
        EXPECT_EQ(MPAssetsLibrary::reorderGroups(c.in), c.out);
    }
}

TEST(MPAssetsLibraryModel, NameComparison)
{
    auto named = group("Beach", 0), unnamed = group("", 0);
    EXPECT_GT(named->nameLocalizedCaseInsensitiveCompare(*unnamed), 0);
    // Even against another nameless album the result is positive, because the empty other name is
    // answered before any comparison.
    EXPECT_GT(unnamed->nameLocalizedCaseInsensitiveCompare(*unnamed), 0);
    EXPECT_EQ(named->nameLocalizedCaseInsensitiveCompare(*group("beach", 0)), 0);
    EXPECT_LT(named->nameLocalizedCaseInsensitiveCompare(*group("cliffs", 0)), 0);
}

TEST(MPAssetsLibraryModel, UpdateRecordKeepsOnlyConsistentEntries)
{
    auto a = group("a", 0), b = group("b", 0);
    MPAssetsLibraryUpdate update;
    EXPECT_TRUE(update.entries().empty());
    EXPECT_FALSE(update.hasAddedGroups() || update.hasUpdatedGroups() || update.hasRemovedGroups());
    // Three entries that must be refused: no albums at all, two albums with one position, and one
    // album with two positions.
    update.setAddedGroups({}, {});
    update.setUpdatedGroups({ a, b }, { 3 });
    update.setRemovedGroups({ a }, { 0, 1 });
    EXPECT_TRUE(update.entries().empty());
    // The albums keep the order given while the positions go into an ascending set, so { 4, 1 }
    // reads back as { 1, 4 }. The n-th album therefore need not belong to the n-th position.
    update.setAddedGroups({ b, a }, { 4, 1 });
    ASSERT_TRUE(update.hasAddedGroups());
    EXPECT_EQ(update.addedGroups(), (std::vector<MPAssetsGroupRef> { b, a }));
    EXPECT_EQ(update.addedGroupsIndexes(), (std::set<std::size_t> { 1, 4 }));
    EXPECT_EQ(update.entries().count(MPAssetsLibraryAddedGroupsUpdateKey), 1u);
    // The removed entry refused earlier left nothing behind when the added one was stored.
    EXPECT_FALSE(update.hasRemovedGroups());
}

TEST(MPAssetsLibraryModel, PhotosNewestFirstUndatedLast)
{
    auto old = std::make_shared<FakeAsset>("old", 100.0), undated = std::make_shared<FakeAsset>("undated", std::nullopt);
    auto fresh = std::make_shared<FakeAsset>("new", 300.0), middle = std::make_shared<FakeAsset>("middle", 200.0);
    // Dates 100, 300 and 200 come out as 300, 200, 100, and the undated photo moves from first to
    // last.
    auto sorted = MPAssetsGroup::sortedAssetsByDate({ undated, old, fresh, middle });
    std::vector<std::string> ids;
    for (const auto& asset : sorted)
        ids.push_back(asset->identifier());
    EXPECT_EQ(ids, (std::vector<std::string> { "new", "middle", "old", "undated" }));
}

TEST(MPAssetsLibraryModel, RequireEnumeration)
{
    auto library = std::make_shared<FakeLibrary>();
    auto delegate = std::make_shared<photo_library_testing::RecordingLibraryDelegate>();
    library->addDelegate(delegate);

    // Not automatic: only marks, and tells once until cleared.
    library->requireEnumeration();
    // The mark is already set, so this second request sends no notice and the delegate's record
    // holds a single event.
    library->requireEnumeration();
    EXPECT_TRUE(library->enumerationRequired());
    EXPECT_EQ(library->enumerations, 0);
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "requires" }));

    // Automatic: walks; during a walk nothing changes.
    library->enumerateAutomatically();
    EXPECT_TRUE(library->enumeratesAutomatically());
    EXPECT_EQ(library->enumerations, 1);
    // The fake still reports a running walk here, so the request returns before it looks at
    // automatic mode.
    library->requireEnumeration();
    EXPECT_EQ(library->enumerations, 1);

    library->enumeratingAfterStart = false;
    // The direct call is the second walk and leaves the running flag clear, so the request after
    // it is free to start the third.
    library->enumerate();
    library->requireEnumeration();
    EXPECT_EQ(library->enumerations, 3);
    library->stopEnumerateAutomatically();
    // With automatic mode off the request can only mark the library, and the count stays at 3.
    library->requireEnumeration();
    EXPECT_EQ(library->enumerations, 3);
}

TEST(MPAssetsLibraryModel, ValidityNoticesOnlyOnChange)
{
    auto album = group("a", 0);
    auto delegate = std::make_shared<photo_library_testing::RecordingGroupDelegate>();
    album->addDelegate(delegate);
    // A new album starts out valid, so this is no change and must stay silent.
    album->setValid(true);
    EXPECT_EQ(delegate->becameValid.load(), 0);
    album->setValid(false);
    // Of the two calls with false only the first changes the flag, which is why one notice is
    // expected below.
    album->setValid(false);
    album->setValid(true);
    EXPECT_EQ(delegate->becameInvalid.load(), 1);
    EXPECT_EQ(delegate->becameValid.load(), 1);
}

} // namespace mp_assets_library_test
