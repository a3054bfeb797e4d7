// Papers, paper options and content compositions: construction, equality,
// the paper choice of an option and archiving.

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "PrintKit/PrintService/Settings/GBPaperOption.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

namespace gb_paper_option_test {

// Archives an object and reads it back, so a test can compare the two. On failure it returns null,
// and callers assert on the result before using it.
template <class T>
std::shared_ptr<T> roundTrip(const std::shared_ptr<T>& object)
{
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(object);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so cannot
    // be used in a function that returns one. The explicit test below does the early exit instead.
    EXPECT_TRUE(data);
    if (!data)
        return nullptr;
    auto decoded = platform::KeyedUnarchiver::unarchiveObjectOfClass<T>(*data);
    EXPECT_TRUE(decoded);
    return decoded ? *decoded : nullptr;
}

TEST(GBContentComposition, KnownCompositions)
{
    // Expected values for one composition name. Sizes are in points, 72 to the inch; for rows that
    // are not sized, width and height are expected to be 0.
    struct Case {
        const char* name;
        int mode;
        bool sized;
        double width, height;
        int displayUnits;
    };
    // Single sizes are the name's inches times 72: 3x5 gives 216 x 360 and 8.27x11.69 gives 595.44
    // x 841.68. The two-up rows hold both pictures: 2.5x3.25 gives 3.25 * 72 = 234 by 2 * 2.5 * 72
    // = 360, and 64x84 in millimetres gives 84 / 25.4 * 72 = 238.11 by 128 / 25.4 * 72 = 362.83.
    // The last row shows that an unlisted name still yields a composition, without a size.
    const Case cases[] = {
        { "full-page-composition", 0, false, 0, 0, 0 },
        { "fit-to-page-composition", 0, false, 0, 0, 0 },
        { "3x5-composition", 0, true, 216, 360, 0 },
        { "3.5x5-composition", 0, true, 252, 360, 0 },
        { "4x6-composition", 0, true, 288, 432, 0 },
        { "5x7-composition", 0, true, 360, 504, 0 },
        { "8.5x11-composition", 0, true, 612, 792, 0 },
        { "8.27x11.69-composition", 0, true, 595.44, 841.68, 0 },
        { "custom-composition", 0, true, 288, 432, 0 },
        { "two-2.5x3.25-composition", 1, true, 234, 360, 2 },
        { "two-64x84-composition", 1, true, 238.11023, 362.83466, 1 },
        { "example-composition", 0, false, 0, 0, 0 },
    };
    for (const auto& c : cases) {
        // Puts the row's name into a failure message; the rows share the same assertion lines and
        // could not be told apart otherwise.
        SCOPED_TRACE(c.name);
        auto composition = GBContentComposition::compositionWithName(std::string(c.name));
        ASSERT_TRUE(composition);
        EXPECT_EQ(composition->compositionMode(), c.mode);
        EXPECT_EQ(composition->isContentSizeSpecified(), c.sized);
        // A tolerance is needed because the millimetre sizes in the table are rounded to five
        // decimals.
        EXPECT_NEAR(composition->contentSize().width, c.width, 1e-3);
        EXPECT_NEAR(composition->contentSize().height, c.height, 1e-3);
        EXPECT_EQ(composition->contentCompositionDisplayUnits(), c.displayUnits);
    }
    // An absent name, unlike an unlisted one, gives null.
    EXPECT_FALSE(GBContentComposition::compositionWithName(std::nullopt));
}

TEST(GBContentComposition, EqualityIgnoresTheContentSize)
{
    // Same name and mode, different sizes: the two must be equal and hash alike.
    GBContentComposition a("custom-composition", 0, { 100, 100 });
    GBContentComposition b("custom-composition", 0, { 300, 200 });
    EXPECT_TRUE(a.isEqualToObject(b));
    EXPECT_EQ(a.hashValue(), b.hashValue());
    // The mode does take part in equality, so changing it alone separates the two.
    EXPECT_FALSE(a.isEqualToObject(GBContentComposition("custom-composition", 1)));

    // The archive keeps the size although equality ignores it. The fields are therefore checked
    // one by one; isEqualToObject would pass even if the size were lost.
    auto decoded = roundTrip(std::make_shared<GBContentComposition>(b));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->name(), "custom-composition");
    EXPECT_TRUE(decoded->isContentSizeSpecified());
    EXPECT_EQ(decoded->contentSize(), (platform::Size { 300, 200 }));
}

TEST(GBPaper, EqualityAndDerivedValues)
{
    // One paper gets a null attributes value, the other an empty dictionary. Both must end up with
    // the empty dictionary, or equality and hash would tell them apart.
    GBPaper bare("na-letter", { 612, 792 }, { 9, 18, 36, 18 }, {});
    GBPaper empty("na-letter", { 612, 792 }, { 9, 18, 36, 18 }, platform::Value(platform::Value::Dictionary {}));
    EXPECT_EQ(bare.attributes(), platform::Value(platform::Value::Dictionary {}));
    EXPECT_TRUE(bare.isEqualToObject(empty));
    EXPECT_EQ(bare.hashValue(), empty.hashValue());
    // Margins are given as top, left, bottom, right, so the origin is (18, 9), the width 612 - 18
    // - 18 = 576 and the height 792 - 9 - 36 = 747.
    EXPECT_EQ(bare.pageRect(), (platform::Rect { 18, 9, 576, 747 }));

    GBPaper nudged = bare;
    // Margins are compared without rounding: a change of 0.0001 is enough to make papers differ.
    nudged.setMargins({ 9, 18, 36.0001, 18 });
    EXPECT_FALSE(bare.isEqualToObject(nudged));

    // Flexible and borderless follow from the name, as these papers have no size, margins or
    // attributes.
    EXPECT_TRUE(GBPaper("Auto", {}, {}, {}).isFlexible());
    EXPECT_TRUE(GBPaper("FitToPaper", {}, {}, {}).isFlexible());
    EXPECT_FALSE(GBPaper("na-letter", {}, {}, {}).isFlexible());
    EXPECT_TRUE(GBPaper("na-letter-borderless", {}, {}, {}).isBorderless());
}

TEST(GBPaper, ArchiveRoundTrip)
{
    auto paper = GBPaperDescriptionManager::defaultManager()->genericPaperNamed("photo-5x7-13x18");
    auto decoded = roundTrip(paper);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqualToObject(*paper));
    EXPECT_EQ(decoded->margins(), paper->margins());
}

TEST(GBPaperOption, Constructors)
{
    auto borderless = GBPaperOption::borderlessPaperOptionForPaperName(std::string("photo-4x6-10x15"));
    ASSERT_TRUE(borderless);
    EXPECT_EQ(borderless->name(), "photo-4x6-10x15");
    EXPECT_EQ(borderless->compatiblePaperNames(),
        (std::vector<std::string> { "photo-4x6-10x15-borderless", "photo-4x6-10x15" }));
    // No compositions were passed, so the full-page fallback is the single allowed one and, being
    // first, also the default.
    ASSERT_EQ(borderless->allowedContentCompositions().size(), 1u);
    EXPECT_EQ(borderless->allowedContentCompositions()[0]->name(), "full-page-composition");
    EXPECT_EQ(borderless->defaultContentComposition()->name(), "full-page-composition");

    auto single = GBPaperOption::singlePaperOptionForPaperName(std::string("na-letter"));
    ASSERT_TRUE(single);
    EXPECT_EQ(single->compatiblePaperNames(), (std::vector<std::string> { "na-letter" }));

    EXPECT_FALSE(GBPaperOption::singlePaperOptionForPaperName(std::nullopt));
    EXPECT_FALSE(GBPaperOption::borderlessPaperOptionForPaperName(std::nullopt));
    EXPECT_FALSE(GBPaperOption::initWithName(std::string("na-letter"), {}));

    // The default need not be among the allowed compositions.
    auto twoUp = GBContentComposition::compositionWithName(std::string("two-64x84-composition"));
    auto option = GBPaperOption::initWithName(std::string("x"), { "x" },
        { GBContentComposition::compositionWithName(std::string("4x6-composition")) }, twoUp);
    // Compares pointers: the given default is kept as the same object and not replaced by the
    // first allowed composition.
    EXPECT_EQ(option->defaultContentComposition(), twoUp);
}

TEST(GBPaperOption, MostProperPaperFollowsTheOptionsOrder)
{
    auto manager = GBPaperDescriptionManager::defaultManager();
    auto bordered = manager->genericPaperNamed("photo-4x6-10x15");
    auto borderless = manager->genericPaperNamed("photo-4x6-10x15-borderless");
    auto option = GBPaperOption::borderlessPaperOptionForPaperName(std::string("photo-4x6-10x15"));
    // The bordered paper is listed first, yet the borderless one must win, since the option names
    // it first.
    EXPECT_EQ(option->mostProperPaperFromTheList({ bordered, borderless }), borderless);
    EXPECT_EQ(option->mostProperPaperFromTheList({ bordered }), bordered);
    EXPECT_FALSE(option->mostProperPaperFromTheList({}));
    EXPECT_FALSE(option->mostProperPaperFromTheList({ manager->genericPaperNamed("na-letter") }));
    EXPECT_TRUE(option->isCompatibleWithPaper(borderless));
    EXPECT_FALSE(option->isCompatibleWithPaper(nullptr));
}

TEST(GBPaperOption, EqualityAndArchive)
{
    auto fullPage = GBContentComposition::compositionWithName(std::string("full-page-composition"));
    auto fourBySix = GBContentComposition::compositionWithName(std::string("4x6-composition"));
    // The first option allows two compositions and the second falls back to one, yet they are
    // equal because their names agree.
    auto a = GBPaperOption::singlePaperOptionForPaperName(std::string("na-letter"), { fullPage, fourBySix }, fullPage);
    auto b = GBPaperOption::singlePaperOptionForPaperName(std::string("na-letter"));
    EXPECT_TRUE(a->isEqualToObject(*b));
    EXPECT_EQ(a->hashValue(), b->hashValue());
    // Same option name, but the extra borderless entry among the compatible names makes the two
    // unequal.
    EXPECT_FALSE(a->isEqualToObject(*GBPaperOption::borderlessPaperOptionForPaperName(std::string("na-letter"))));

    auto decoded = roundTrip(a);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqualToObject(*a));
    // Equality says nothing about compositions, so their number, order and default are checked
    // separately.
    ASSERT_EQ(decoded->allowedContentCompositions().size(), 2u);
    EXPECT_EQ(decoded->allowedContentCompositions()[1]->name(), "4x6-composition");
    EXPECT_EQ(decoded->defaultContentComposition()->name(), "full-page-composition");
}

} // namespace gb_paper_option_test
