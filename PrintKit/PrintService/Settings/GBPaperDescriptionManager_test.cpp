// The paper size table, the generic papers and the paper display names.

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "platform/foundation/Bundle.h"

namespace gb_paper_description_manager_test {

// One row as the table gives it (inches), with the bottom and right
// margins the table's notes give for it.
struct TableRow {
    // Used both to find the generic paper and to label a failure.
    const char* name;
    // Doubles, while the manager's table holds 32-bit floats, so the lengths are compared within a
    // tolerance and not for equality.
    double width, height, left, top;
    // The manager's table has no such columns; they check what it derives. For "iso-a3" the bottom
    // is 16.54 − 0.125 − 15.905 = 0.51.
    double bottom, right;
    // Whether a paper with the "-borderless" suffix must exist for this row.
    bool borderless;
    // Names separated by single spaces, which words() splits into the array form the attributes
    // use.
    const char* media;
    const char* trays;
};

// The words stand in the order of the manager's lists, since the test compares whole arrays.
constexpr const char* kAllMedia = "photo-paper plain-paper";
constexpr const char* kPhotoMedia = "photo-paper";
constexpr const char* kMainTray = "main-tray";
constexpr const char* kAllTrays = "photo-tray main-tray";

// The large ISO A rows have no printable area past the sheet: bottom 0 and
// a right margin between 0 and 0.03 in (marked -1 here, checked apart).
const TableRow kRows[] = {
    { "na-letter", 8.5, 11, 0.25, 0.125, 0.5, 0.25, false, kAllMedia, kMainTray },
    { "iso-a4", 8.27, 11.69, 0.135, 0.125, 0.5, 0.135, false, kAllMedia, kMainTray },
    { "iso-a3", 11.69, 16.54, 0.2, 0.125, 0.51, 0.2, false, kAllMedia, kMainTray },
    { "superb", 13, 19, 0.2, 0.125, 0.5, 0.2, false, kAllMedia, kMainTray },
    { "b", 11, 17, 0.2, 0.125, 0.5, 0.2, false, kAllMedia, kMainTray },
    { "na-legal", 8.5, 14, 0.25, 0.125, 0.5, 0.25, false, kAllMedia, kMainTray },
    { "photo-4x6-10x15", 4, 6, 0.125, 0.125, 0.125, 0.125, true, kPhotoMedia, kAllTrays },
    { "na-4x6-index", 4, 6, 0.125, 0.125, 0.5, 0.125, true, kPhotoMedia, kAllTrays },
    { "iso-a6-w-tab", 4.13, 5.83, 0.125, 0.125, 0.125, 0.125, true, kAllMedia, kAllTrays },
    { "photo-5x7-13x18", 5, 7, 0.125, 0.125, 0.5, 0.125, true, kPhotoMedia, kAllTrays },
    { "photo-l-35x5", 3.5, 5, 0.125, 0.125, 0.125, 0.125, true, kPhotoMedia, kAllTrays },
    { "panorama-4x12-10x30", 4, 12, 0.125, 0.125, 0.5, 0.125, true, kPhotoMedia, kAllTrays },
    { "iso-a2", 16.54, 23.38, 0.196, 0.67, 0, -1, false, kAllMedia, kAllTrays },
    { "iso-a1", 23.38, 33.08, 0.196, 0.67, 0, -1, false, kAllMedia, kAllTrays },
    { "iso-a0", 33.08, 46.76, 0.196, 0.67, 0, -1, false, kAllMedia, kAllTrays },
    { "FitToPaper", 8.5, 11, 0.25, 0.125, 0.5, 0.25, false, kAllMedia, kAllTrays },
    { "Auto", 8.5, 11, 0.25, 0.125, 0.5, 0.25, false, kAllMedia, kAllTrays },
    { "11x14", 11, 14, 0.125, 0.125, 0.125, 0.125, false, kAllMedia, kAllTrays },
    { "arch-A", 9, 12, 0.125, 0.125, 0.125, 0.125, false, kAllMedia, kAllTrays },
    { "arch-B", 12, 18, 0.125, 0.125, 0.125, 0.125, false, kAllMedia, kAllTrays },
    { "iso-b4", 9.8425, 13.8976, 0.125, 0.125, 0.125, 0.125, false, kAllMedia, kAllTrays },
    { "iso-c3", 12.7559, 18.0315, 0.125, 0.125, 0.125, 0.125, false, kAllMedia, kAllTrays },
    { "iso-c4", 9.0157, 12.7559, 0.125, 0.125, 0.125, 0.125, false, kAllMedia, kAllTrays },
    { "jis-b4", 10.1181, 14.33, 0.125, 0.125, 0.125, 0.125, false, kAllMedia, kAllTrays },
    { "arch-C", 18, 24, 0.125, 0.125, 0.125, 0.125, false, kAllMedia, kAllTrays },
    { "arch-D", 24, 36, 0.125, 0.125, 0.125, 0.125, false, kAllMedia, kAllTrays },
    { "arch-E", 36, 48, 0.125, 0.125, 0.125, 0.125, false, kAllMedia, kAllTrays },
    { "iso-b3", 13.8976, 19.685, 0.125, 0.125, 0.125, 0.125, false, kAllMedia, kAllTrays },
    { "iso-b2", 19.685, 27.8346, 0.125, 0.125, 0.125, 0.125, false, kAllMedia, kAllTrays },
    { "iso-b1", 27.8346, 39.37, 0.125, 0.125, 0.125, 0.125, false, kAllMedia, kAllTrays },
    { "iso-c2", 18.0315, 25.5118, 0.125, 0.125, 0.125, 0.125, false, kAllMedia, kAllTrays },
    { "iso-c1", 25.5118, 36.1024, 0.125, 0.125, 0.125, 0.125, false, kAllMedia, kAllTrays },
    { "jis-b3", 14.3307, 20.2756, 0.125, 0.125, 0.125, 0.125, false, kAllMedia, kAllTrays },
    { "jis-b2", 20.2756, 28.6614, 0.125, 0.125, 0.125, 0.125, false, kAllMedia, kAllTrays },
    { "jis-b1", 28.6614, 40.5519, 0.125, 0.125, 0.125, 0.125, false, kAllMedia, kAllTrays },
};

// Splits at single spaces: "photo-tray main-tray" becomes an array of two strings, and an empty
// text an empty array. Two spaces in a row would add an empty string.
platform::Value words(const char* text)
{
    platform::Value::Array array;
    std::string_view rest(text);
    while (!rest.empty()) {
        auto space = rest.find(' ');
        // When no space is left, space is npos and substr() takes the rest of the text.
        array.emplace_back(std::string(rest.substr(0, space)));
        // The npos case needs its own branch: npos + 1 wraps round to 0, rest would stay as it is
        // and the loop would not end.
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    return platform::Value(std::move(array));
}

// Lengths are 32-bit floats times 72: a hundredth of a point is far below
// any difference that matters and far above float rounding.
constexpr double kPointTolerance = 0.01;

// Reads the descriptions rather than the generic papers, because the map sorts by name and would
// hide the table order.
TEST(GBPaperDescriptionManager, TheTableHas35RowsInOrder)
{
    const auto& descriptions = GBPaperDescriptionManager::defaultManager()->paperDescriptions();
    // An ASSERT, so that a shorter table ends the test before the loop indexes past its end.
    ASSERT_EQ(descriptions.size(), std::size(kRows));
    for (std::size_t index = 0; index < std::size(kRows); ++index)
        EXPECT_EQ(descriptions[index].name, kRows[index].name) << "row " << index + 1;
}

// Covers the whole path from row to paper: scaling to points, clipping, margins, list lookup and
// the borderless variant.
TEST(GBPaperDescriptionManager, EveryRowBecomesAPaperWithTheTablesGeometryAndLists)
{
    auto manager = GBPaperDescriptionManager::defaultManager();
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        auto paper = manager->genericPaperNamed(row.name);
        // The lines below dereference the paper. A failure here ends the test, so the rows after
        // it go unchecked.
        ASSERT_TRUE(paper);
        EXPECT_NEAR(paper->size().width, row.width * 72, kPointTolerance);
        EXPECT_NEAR(paper->size().height, row.height * 72, kPointTolerance);
        EXPECT_NEAR(paper->leftMargin(), row.left * 72, kPointTolerance);
        EXPECT_NEAR(paper->topMargin(), row.top * 72, kPointTolerance);
        EXPECT_NEAR(paper->bottomMargin(), row.bottom * 72, kPointTolerance);
        // A negative value selects the range check. "iso-a2" really leaves 16.54 − 0.196 − 16.33 =
        // 0.014 in, while "iso-a1" and "iso-a0" would come to −0.006 and −0.026 and are clipped to
        // 0.
        if (row.right >= 0) {
            EXPECT_NEAR(paper->rightMargin(), row.right * 72, kPointTolerance);
        } else {
            EXPECT_GE(paper->rightMargin(), 0);
            EXPECT_LE(paper->rightMargin(), 0.03 * 72);
        }
        EXPECT_EQ(paper->attributes()["supportedPaperTypes"], words(row.media));
        EXPECT_EQ(paper->attributes()["supportedPaperSources"], words(row.trays));
        // Checks both directions: the variant exists where the row allows it and is absent where
        // it does not.
        EXPECT_EQ(manager->genericPaperNamed(GBPaper::borderlessPaperNameForName(row.name)) != nullptr, row.borderless);
    }
}

TEST(GBPaperDescriptionManager, NoGenericPaperPrintsOffTheSheet)
{
    // The large ISO A rows' printable heights reach about half an inch past
    // the sheet; their papers keep the printable area on the sheet.
    for (const auto& [name, paper] : GBPaperDescriptionManager::defaultManager()->genericPapers()) {
        // The loop runs over the map and not over kRows, so the borderless variants are checked
        // too.
        SCOPED_TRACE(name);
        EXPECT_GE(paper->bottomMargin(), 0);
        EXPECT_GE(paper->rightMargin(), 0);
        // Worked out from the margins, so a negative right or bottom margin would show here as an
        // edge beyond the sheet.
        platform::Rect page = paper->pageRect();
        EXPECT_LE(page.maxX(), paper->size().width + kPointTolerance);
        EXPECT_LE(page.maxY(), paper->size().height + kPointTolerance);
    }
    auto a2 = GBPaperDescriptionManager::defaultManager()->genericPaperNamed("iso-a2");
    ASSERT_TRUE(a2);
    // Clipped, the height is 22.71 in or 1635.12 points; the row's own 23.19 in would give
    // 1669.68.
    EXPECT_NEAR(a2->pageRect().height(), (23.38 - 0.67) * 72, kPointTolerance);
}

TEST(GBPaperDescriptionManager, GenericPapersAndBorderlessVariants)
{
    auto manager = GBPaperDescriptionManager::defaultManager();
    // 35 rows and the variants of the six that allow borderless printing.
    EXPECT_EQ(manager->genericPapers().size(), 41u);

    auto letter = manager->genericPaperNamed("na-letter");
    ASSERT_TRUE(letter);
    // Exact comparison works for this sheet because its inches are multiples of an eighth, which
    // floats hold exactly, as they do the products with 72.
    EXPECT_EQ(letter->size(), (platform::Size { 612, 792 }));
    // Top, left, bottom, right. The bottom is 792 − 9 − 747 = 36.
    EXPECT_EQ(letter->margins(), (platform::EdgeInsets { 9, 18, 36, 18 }));

    auto borderless = manager->genericPaperNamed("photo-4x6-10x15-borderless");
    ASSERT_TRUE(borderless);
    EXPECT_EQ(borderless->size(), (platform::Size { 288, 432 }));
    EXPECT_EQ(borderless->margins(), platform::EdgeInsets {});
    EXPECT_TRUE(borderless->isBorderless());
    EXPECT_EQ(borderless->attributes()["supportedPaperTypes"], words("photo-paper"));
    EXPECT_EQ(borderless->attributes()["supportedPaperSources"], words("photo-tray main-tray"));

    // A variant of a variant is refused with null.
    EXPECT_FALSE(GBPaperDescriptionManager::borderlessPaperForPaper(borderless));
    // The letter row allows no borderless paper, yet the direct call makes one: the row's flag is
    // read in papersForDescription(), not here.
    auto letterVariant = GBPaperDescriptionManager::borderlessPaperForPaper(letter);
    ASSERT_TRUE(letterVariant);
    EXPECT_EQ(letterVariant->name(), "na-letter-borderless");
    EXPECT_EQ(letterVariant->margins(), platform::EdgeInsets {});
}

TEST(GBPaperDescriptionManager, MadePapersTakeTheGenericAttributes)
{
    auto manager = GBPaperDescriptionManager::defaultManager();
    // The size differs on purpose from the generic A4 of about 595 × 842, to show that the name
    // brings the attributes and the caller the geometry.
    auto made = manager->makePaperWithName("iso-a4", { 600, 840 }, { 1, 2, 3, 4 });
    EXPECT_EQ(made->margins(), (platform::EdgeInsets { 1, 2, 3, 4 }));
    EXPECT_EQ(made->attributes(), manager->genericPaperNamed("iso-a4")->attributes());

    // No generic paper has this name. The lookup gives null and the constructor makes it an empty
    // dictionary.
    auto unknown = manager->makePaperWithName("example-size", { 100, 200 }, {});
    EXPECT_EQ(unknown->attributes(), platform::Value(platform::Value::Dictionary {}));

    // The rectangle is x 10, y 20, width 70, height 150, so the bottom is 200 − 20 − 150 = 30 and
    // the right 100 − 10 − 70 = 20.
    auto fromRect = manager->makePaperWithNamePageRect("example-size", { 100, 200 }, { 10, 20, 70, 150 });
    EXPECT_EQ(fromRect->margins(), (platform::EdgeInsets { 20, 10, 30, 20 }));

    // A roll 600 points wide, margins 10 all round; a 200 × 100 image fills
    // the 580-point printable width and so needs 290 points of height.
    auto roll = manager->makePaperWithNameImageSize("iso-a1", { 200, 100 }, { 10, 10, 10, 10 }, { 600, 3.4028235e38 });
    // The 290 points of content and two margins of 10. The huge device height passed in has no
    // effect on the result.
    EXPECT_EQ(roll->size(), (platform::Size { 600, 310 }));
}

TEST(GBPaperDescriptionManager, DisplayNames)
{
    const auto& names = GBPaperDescriptionManager::localizedPaperNameDictionary();
    EXPECT_EQ(names.size(), 47u);
    // A sample that includes a borderless name sharing its plain form's key and names that have no
    // row in the size table.
    const std::pair<const char*, const char*> cases[] = {
        { "na-letter", "cLetter-8Dot5X11In" },
        { "photo-4x6-10x15-borderless", "c4X6In10X15Cm" },
        { "photo-4x6-10x15-borderless-US-only", "cPhoto-4x6-10x15-US-only" },
        { "photo-4x6-10x15-metric-only", "cPhoto-4x6-10x15-metric-only" },
        { "panorama-4x8-10x20", "cPanorama4X8In10X20Cm" },
        { "arch-E", "cArch-E" },
        { "jis-b1", "cJIS-B1" },
        { "Auto", "cAuto" },
    };
    for (const auto& [paper, key] : cases) {
        SCOPED_TRACE(paper);
        EXPECT_EQ(names.at(paper), key);
        EXPECT_EQ(GBPaperDescriptionManager::humanReadableNameForPaper(paper), platform::localized(key));
        // Needed beside the line above, which would also pass if localized() handed the key back
        // unchanged.
        EXPECT_NE(GBPaperDescriptionManager::humanReadableNameForPaper(paper), key) << "the resources have the text";
    }
    // "iso-a4" has an entry but its borderless name has none, and the lookup does not fall back
    // from one to the other.
    EXPECT_EQ(GBPaperDescriptionManager::humanReadableNameForPaper("iso-a4-borderless"), "iso-a4-borderless");
    EXPECT_EQ(GBPaperDescriptionManager::humanReadableNameForPaper(""), "");
}

TEST(GBPaperDescriptionManager, AttributesOfRowsWithUnknownListNames)
{
    // The media name is known and the tray name is not, so the result must hold a single key
    // rather than an empty tray list.
    GBPaperSizeDescription row { "example", 1, 1, 0, 0, 1, 1, false, "supportedPlainMedia", "noSuchList" };
    auto attributes = GBPaperDescriptionManager::paperAttributesForDescription(row);
    EXPECT_EQ(attributes, platform::Value::dictionary({ { "supportedPaperTypes", words("plain-paper") } }));
    // With both names unknown the result stays null; it does not become an empty dictionary until
    // a paper is made with it.
    row.supporedPaperTypesMethod = "neither";
    EXPECT_TRUE(GBPaperDescriptionManager::paperAttributesForDescription(row).isNull());
}

} // namespace gb_paper_description_manager_test
