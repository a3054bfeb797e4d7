// Print presets: categories, papers and paper options, the papers offered
// and the default paper for each tray type and locale.

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Settings/GBLocaleRegion.h"
#include "PrintKit/PrintService/Settings/GBPrintPreset.h"
#include "PrintKit/PrintService/Settings/GBPrintSettingsTestHelpers.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

namespace gb_print_preset_test {

using print_settings_testing::LocaleGuard;

using Names = std::vector<std::string>;

// The expected lists are written out again instead of being read from the code under test, so an
// accidental edit there shows up. Vectors compare element by element, so a changed order fails
// too.
const Names kTrayPapers { "na-legal", "na-letter", "11x14", "arch-A", "arch-B", "iso-a3", "iso-a4", "iso-b4", "iso-c3",
    "iso-c4", "superb", "jis-b4" };
const Names kLargePapers { "iso-a0", "iso-a1", "iso-a2", "arch-C", "arch-D", "arch-E", "iso-b3", "iso-b2", "iso-b1",
    "iso-c2", "iso-c1", "jis-b3", "jis-b2", "jis-b1" };
const Names kUnknownTrayPapers { "na-legal", "na-letter", "iso-a0", "iso-a1", "iso-a2", "iso-a3", "iso-a4", "iso-b4",
    "iso-b3", "iso-b2", "iso-b1" };
const Names kPhotoPapers { "photo-l-35x5-borderless", "photo-l-35x5", "photo-4x6-10x15-borderless", "photo-4x6-10x15",
    "photo-5x7-13x18-borderless", "photo-5x7-13x18", "na-legal", "na-letter", "iso-a4" };

// Reduces options to their names, in order, so that whole lists can be compared and a failure
// prints readable text.
Names optionNames(const GBPrintPreset::PaperOptions& options)
{
    Names names;
    for (const auto& option : options)
        names.push_back(option->name());
    return names;
}

// Covers only the allowed compositions; the default one is checked separately where it matters.
Names compositionNames(const GBPaperOption& option)
{
    Names names;
    for (const auto& composition : option.allowedContentCompositions())
        names.push_back(composition->name());
    return names;
}

// Uses EXPECT because the fatal ASSERT macros cannot be used in a function that returns a value.
// The category is streamed in to show which lookup failed.
std::shared_ptr<GBPrintPreset> preset(const char* category)
{
    auto found = GBPrintPreset::defaultPresetForCategory(category);
    EXPECT_TRUE(found) << category;
    return found;
}

// Checks class, name and settings of the default presets, since a preset filed under the right key
// could still be built by the wrong factory.
TEST(GBPrintPreset, DefaultPresets)
{
    const auto& presets = GBPrintPreset::defaultPresets();
    ASSERT_EQ(presets.size(), 3u);
    auto photo = preset("Photo");
    EXPECT_TRUE(photo->isKindOfClass(GBPhotoPrintPreset::staticClass()));
    EXPECT_EQ(photo->name(), "Photo-Normal");
    EXPECT_EQ(photo->settings(), platform::Value::dictionary({ { "media", "photo-paper" }, { "quality", "normal" },
                                     { "paperSource", "photo-tray" } }));
    auto everyday = preset("everyday");
    EXPECT_TRUE(everyday->isKindOfClass(GBEverydayPrintPreset::staticClass()));
    EXPECT_EQ(everyday->name(), "Plain-Normal");
    EXPECT_EQ(everyday->settings(), platform::Value::dictionary({ { "media", "plain-paper" }, { "quality", "normal" } }));
    auto multiple = preset("MultiplePhotos");
    EXPECT_TRUE(multiple->isKindOfClass(GBMultiplePhotosPrintPreset::staticClass()));
    EXPECT_EQ(multiple->name(), "MultiplePhotos-Normal");
    // The base class answers "general", which is not among the three default categories.
    EXPECT_EQ(GBPrintPreset().categoryName(), "general");

    const auto& catalog = GBPrintPreset::presetClassesCatalog();
    ASSERT_EQ(catalog.size(), 3u);
    // Compares addresses: the catalog must point at the class's one static object, not at an equal
    // description of it.
    EXPECT_EQ(catalog.at("MultiplePhotos"), &GBMultiplePhotosPrintPreset::staticClass());
}

TEST(GBPrintPreset, PaperOptionsPerClass)
{
    auto base = GBPrintPreset().supportedPaperOptions();
    // 12 tray papers, 14 large papers, "FitToPaper" and "Auto" make 28.
    EXPECT_EQ(base.size(), 28u);
    EXPECT_EQ(base.front()->name(), "na-legal");
    EXPECT_EQ(base.back()->name(), "Auto");

    auto photo = preset("Photo")->supportedPaperOptions();
    // Three borderless photo papers, legal and letter, four plain sizes, A4, twenty more plain
    // names ending in "Auto", and "FitToPaper" make 31. The asserted size also guards the fixed
    // indexes used below.
    ASSERT_EQ(photo.size(), 31u);
    EXPECT_EQ(optionNames(photo)[0], "photo-l-35x5");
    EXPECT_EQ(optionNames(photo)[29], "Auto");
    EXPECT_EQ(optionNames(photo)[30], "FitToPaper");
    // Index 1 is the 4x6 photo paper, the only borderless option given an explicit list of
    // compositions.
    EXPECT_EQ(compositionNames(*photo[1]),
        (Names { "full-page-composition", "two-2.5x3.25-composition", "two-64x84-composition" }));
    EXPECT_EQ(compositionNames(*photo[30]), (Names { "fit-to-page-composition" }));
    const Names withCustom { "3.5x5-composition", "4x6-composition", "5x7-composition", "full-page-composition",
        "custom-composition" };
    const Names fixedOnly { "3.5x5-composition", "4x6-composition", "5x7-composition", "full-page-composition" };

    auto multiple = preset("MultiplePhotos")->supportedPaperOptions();
    ASSERT_EQ(multiple.size(), 31u);
    // The names must match in full, so the two classes may differ only in what each option allows.
    EXPECT_EQ(optionNames(multiple), optionNames(photo));
    // These indexes are legal, letter and A4, the papers that carry the fixed-size compositions.
    // Multiple photos must lack just the custom one, while full page stays the photo default.
    for (std::size_t index : { 3u, 4u, 9u }) {
        SCOPED_TRACE(photo[index]->name());
        EXPECT_EQ(compositionNames(*photo[index]), withCustom);
        EXPECT_EQ(compositionNames(*multiple[index]), fixedOnly);
        EXPECT_EQ(photo[index]->defaultContentComposition()->name(), "full-page-composition");
    }
    // The everyday class does not override the options, so it must give the base list unchanged.
    EXPECT_EQ(optionNames(preset("everyday")->supportedPaperOptions()), optionNames(base));
}

// Tray type 0 must fall back to each category's own list and the other types to the shared lists.
// The loaded rows show that a device size wins over the tray type, and that only everyday adds
// "Auto".
TEST(GBPrintPreset, PapersOfferedPerTrayType)
{
    struct Case {
        const char* category;
        unsigned trayType;
        bool loaded;
        Names expected;
    };
    const Case cases[] = {
        { "Photo", 0, false, kPhotoPapers },
        { "Photo", 1, false, kTrayPapers },
        { "Photo", 2, false, kLargePapers },
        { "Photo", 3, false, kLargePapers },
        { "Photo", 4, false, kUnknownTrayPapers },
        { "Photo", 3, true, { "FitToPaper" } },
        { "MultiplePhotos", 1, true, { "FitToPaper" } },
        { "everyday", 0, false, { "na-legal", "na-letter", "iso-a4" } },
        { "everyday", 2, false, kLargePapers },
        { "everyday", 3, true, { "FitToPaper", "Auto" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.category) + " tray " + std::to_string(c.trayType) + (c.loaded ? " loaded" : ""));
        EXPECT_EQ(preset(c.category)->supportedPaperSizesWithTrayType(c.trayType, c.loaded), c.expected);
    }
    // The base has no default preset to look up, so it is constructed directly. Its own two-paper
    // list must come back for type 0.
    EXPECT_EQ(GBPrintPreset().supportedPaperSizesWithTrayType(0, false), (Names { "na-letter", "iso-a4" }));
}

TEST(GBPrintPreset, DefaultPaperPerTrayTypeAndLocale)
{
    // The largest finite float, which the preset code has to treat as an unknown width. Were it
    // taken as a real width, these rows would go through the nearest-width search instead of the
    // tray and locale rules.
    constexpr float kUnknown = 3.4028235e38f;
    struct Case {
        const char* locale;
        const char* category;
        unsigned trayType;
        bool loaded;
        float width;
        const char* expected;
    };
    // Rows with unknown width exercise the country, the measuring system and the tray rules. Width
    // 1684 on a roll must find A1, which is 594 mm or about 1683.8 points wide, and the loaded row
    // with the same width shows that the device size takes precedence.
    const Case cases[] = {
        { "en_US.UTF-8", "Photo", 0, false, kUnknown, "photo-4x6-10x15-borderless" },
        { "de_DE.UTF-8", "Photo", 0, false, kUnknown, "photo-4x6-10x15-borderless" },
        { "ja_JP.UTF-8", "Photo", 0, false, kUnknown, "photo-l-35x5-borderless" },
        { "ja_JP.UTF-8", "MultiplePhotos", 0, false, kUnknown, "photo-l-35x5-borderless" },
        { "en_US.UTF-8", "Photo", 1, false, kUnknown, "na-letter" },
        { "fr_FR.UTF-8", "Photo", 1, false, kUnknown, "iso-a4" },
        { "fr_FR.UTF-8", "MultiplePhotos", 4, false, kUnknown, "iso-a4" },
        { "en_US.UTF-8", "Photo", 2, false, kUnknown, "iso-a2" },
        { "en_US.UTF-8", "Photo", 3, false, 1684, "iso-a1" },
        { "en_US.UTF-8", "everyday", 3, false, 1684, "iso-a1" },
        { "en_US.UTF-8", "Photo", 3, true, 1684, "FitToPaper" },
        { "en_US.UTF-8", "everyday", 0, false, kUnknown, "na-letter" },
        { "en_GB.UTF-8", "everyday", 0, false, kUnknown, "iso-a4" },
        { "C", "everyday", 0, false, kUnknown, "na-letter" },
        { "en_US.UTF-8", "everyday", 1, true, kUnknown, "Auto" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.category + " tray " + std::to_string(c.trayType));
        // The guard lives for one pass of the loop, so each row runs under its own locale and the
        // override is cleared even when the ASSERT below leaves the test early.
        LocaleGuard locale(c.locale);
        auto paper = preset(c.category)->defaultPaperForPresetWithTrayType(c.trayType, c.loaded, c.width);
        ASSERT_TRUE(paper);
        EXPECT_EQ(paper->name(), c.expected);
    }
}

TEST(GBPrintPreset, NearestWidthKeepsTheEarlierPaperOnATie)
{
    // "na-legal" and "na-letter" are both 612 points wide; legal comes first.
    auto paper = preset("everyday")->appropriateSupportedPaperForWidth(612, 1);
    ASSERT_TRUE(paper);
    EXPECT_EQ(paper->name(), "na-legal");
    // At 600 the distance to letter is 12 points and to A4 about 5, so a later paper must win when
    // it is strictly nearer.
    EXPECT_EQ(preset("everyday")->appropriateSupportedPaperForWidth(600, 1)->name(), "iso-a4");
}

// A copy and an archive round trip must both keep the subclass, not just the name and settings,
// because the class decides which papers are offered.
TEST(GBPrintPreset, EqualityCopyAndArchive)
{
    auto photo = preset("Photo");
    auto copy = photo->copy();
    EXPECT_TRUE(copy->isKindOfClass(GBPhotoPrintPreset::staticClass()));
    EXPECT_TRUE(copy->isEqualToObject(*photo));
    EXPECT_EQ(copy->hashValue(), photo->hashValue());
    // The name matches, but the null settings turn into an empty dictionary, which differs from
    // the photo preset's three entries.
    EXPECT_FALSE(GBPrintPreset("Photo-Normal", {}).isEqualToObject(*photo));

    auto data = platform::KeyedArchiver::archivedDataWithRootObject(photo);
    ASSERT_TRUE(data);
    // Asks for the base class on purpose: the archive must bring back the stored subclass, as the
    // class check below confirms.
    auto decoded = platform::KeyedUnarchiver::unarchiveObjectOfClass<GBPrintPreset>(*data);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE((*decoded)->isKindOfClass(GBPhotoPrintPreset::staticClass()));
    EXPECT_TRUE((*decoded)->isEqualToObject(*photo));
}

} // namespace gb_print_preset_test
