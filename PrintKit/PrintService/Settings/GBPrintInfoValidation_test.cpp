// Validation of print settings against the printer's constraints in
// priority order, and the choice of paper and paper option.

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Settings/GBLocaleRegion.h"
#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "PrintKit/PrintService/Settings/GBPrintSettingsTestHelpers.h"
#include "PrintKit/PrintService/Settings/GBPrintSettingsTestPrinter.h"

namespace gb_print_info_validation_test {

using print_settings_testing::TableConstrains;
using print_settings_testing::genericPaper;
using print_settings_testing::LocaleGuard;
using print_settings_testing::TestPrinter;

// Builds an array value of strings in the given order. It serves both as expected result and as
// input for the constraint table and the printer's trays.
platform::Value list(std::initializer_list<const char*> items)
{
    platform::Value::Array array;
    for (const char* item : items)
        array.emplace_back(item);
    return platform::Value(std::move(array));
}

// Reduces options to their names, so that a failed comparison prints readable text and also covers
// the order of the options. Each option must be non-null, since it is dereferenced.
std::vector<std::string> optionNames(const GBPrintInfo::PaperOptions& options)
{
    std::vector<std::string> names;
    for (const auto& option : options)
        names.push_back(option->name());
    return names;
}

TEST(GBPrintInfoValidation, PhotoDefaultsPickTheMatchingOption)
{
    // The locale decides the default photo paper; en_US leads to the 4x6 option expected below.
    LocaleGuard locale("en_US.UTF-8");
    auto info = GBPrintInfo::defaultPhotoProfilzAdadeInfo();
    EXPECT_EQ(optionNames(info->availablePaperOptions()),
        (std::vector<std::string> { "photo-l-35x5", "photo-4x6-10x15", "photo-5x7-13x18", "na-legal", "na-letter", "iso-a4" }));
    ASSERT_TRUE(info->paperOption());
    // The option carries the plain name although the default paper in this locale is the
    // borderless 4x6: one option stands for both forms, which is also why the list above has no
    // borderless entries.
    EXPECT_EQ(info->paperOption()->name(), "photo-4x6-10x15");
    EXPECT_EQ(info->contentComposition()->name(), "full-page-composition");
    EXPECT_EQ(info->paperSource(), "auto-tray-selection");
    EXPECT_EQ(info->applicableValuesForPrintSetting("selectedTray"), list({ "photo-tray", "main-tray" }));
    EXPECT_EQ(info->applicableValuesForPrintSetting("media"), list({ "photo-paper" }));
}

// A printer that lacks the current paper gets the nearest one it offers. The distance in size is
// the larger of the width and height differences in points: from 4x6, 288 by 432, to letter, 612
// by 792, they are 324 and 360, so 360. A4 is 409.68 away through its height. Margins count when
// the sizes tie.
TEST(GBPrintInfoValidation, NearestPaperBySizeThenMargins)
{
    auto letter = genericPaper("na-letter");
    auto a4 = genericPaper("iso-a4");
    struct Case {
        const char* description;
        std::vector<std::shared_ptr<GBPaper>> offered;
        std::shared_ptr<GBPaper> current;
        std::string expected;
    };
    auto fourBySix = genericPaper("photo-4x6-10x15");
    // Two papers of the 4 × 6 size: one with margins 1 point off, one 5 off.
    auto near = GBPaper::paperNamed("near", fourBySix->size(), { 10, 10, 10, 10 });
    auto far = GBPaper::paperNamed("far", fourBySix->size(), { 14, 14, 14, 14 });
    auto almostSame = GBPaper::paperNamed("almost", fourBySix->size(), { 9.005, 9, 9, 9 });
    // The first two rows swap the order on offer to show that a clear difference in size outweighs
    // it. In the last row the margins are 0.5 off for "near", and for "almost" 0.495 off on one
    // side and 0.5 on the others. That gain of 0.005 is below 0.01, so the earlier paper stays.
    const Case cases[] = {
        { "size distances 360 and 409.68", { letter, a4 }, fourBySix, "na-letter" },
        { "size distances 409.68 and 360", { a4, letter }, fourBySix, "na-letter" },
        { "same size, margins decide", { far, near }, fourBySix, "near" },
        { "same size, margins within 0.01 keep the earlier", { near, almostSame }, GBPaper::paperNamed("x", fourBySix->size(), { 9.5, 9.5, 9.5, 9.5 }), "near" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        auto printer = std::make_shared<TestPrinter>();
        printer->paperList = c.offered;
        GBPrintInfo info;
        // The paper goes in before the printer, so that setPrinter meets a paper missing from the
        // printer's list and has to choose a replacement.
        info.setPaperValidate(c.current, false);
        info.setPrinter(printer);
        ASSERT_TRUE(info.paper());
        EXPECT_EQ(info.paper()->name(), c.expected);
        // Nothing here sets the name directly; setPrinter takes it from the printer.
        EXPECT_EQ(info.targetPrinterName(), "Example Printer");
    }
}

TEST(GBPrintInfoValidation, SameNameWithOtherMarginsTakesThePrintersPaper)
{
    auto printer = std::make_shared<TestPrinter>();
    auto printersLetter = GBPaper::paperNamed("na-letter", { 612, 792 }, { 12, 12, 12, 12 });
    auto printersAuto = GBPaper::paperNamed("Auto", { 612, 792 }, { 0, 0, 0, 0 });
    printer->paperList = { printersLetter, printersAuto };
    GBPrintInfo info;
    info.setPaperValidate(genericPaper("na-letter"), false);
    info.setPrinter(printer);
    // Shared pointers compare by address, so this asks for the printer's own object with its
    // 12-point margins, not merely for a paper of the same name.
    EXPECT_EQ(info.paper(), printersLetter);

    GBPrintInfo flexible;
    flexible.setPaperValidate(genericPaper("Auto"), false);
    flexible.setPrinter(printer);
    // The printer offers its own "Auto" with zero margins, and it is not taken. This comparison by
    // address also relies on genericPaper returning the same object on each call.
    EXPECT_EQ(flexible.paper(), genericPaper("Auto")) << "a flexible paper stays";
}

TEST(GBPrintInfoValidation, ConstraintsInPriorityOrder)
{
    auto constrains = std::make_shared<TableConstrains>();
    constrains->allowed.set("quality", list({ "best" }));
    // This value is not among those the print info can apply, so nothing is left once the
    // constraint has filtered the colour modes.
    constrains->allowed.set("colorMode", list({ "example-mode" }));
    auto printer = std::make_shared<TestPrinter>();
    printer->paperList = { genericPaper("na-letter") };
    printer->constrains = constrains;
    auto info = GBPrintInfo::defaultEverydayProfilzAdadeInfo();
    info->setPaper(genericPaper("na-letter"));
    // Setting the printer runs the validation. The quality is therefore already "best" in the next
    // check, with no explicit validate call.
    info->setPrinter(printer);
    EXPECT_EQ(info->quality(), "best");
    EXPECT_EQ(info->availableValuesForPrintSetting("quality"), list({ "best" }));
    // Nothing allowed is applicable: the list is empty and the value stays.
    EXPECT_EQ(info->availableValuesForPrintSetting("colorMode"), platform::Value(platform::Value::Array {}));
    EXPECT_EQ(info->colorMode(), "color");
    // The quality was checked with the media before it.
    info->validateForSelectedSetting(std::string("media"));
    // The constraint object keeps the values chosen so far and can judge a later setting by them.
    // Media precedes quality in this order, so its value must be present by then.
    EXPECT_EQ(constrains->currentValueSet()["media"], platform::Value("plain-paper"));
}

// Settings are validated in a fixed order, in which media comes before quality and the paper
// source comes last. Validating a key re-checks what follows it and leaves the key's own value
// alone.
TEST(GBPrintInfoValidation, ValidateValueForKeyChecksOnlyLaterSettings)
{
    auto printer = std::make_shared<TestPrinter>();
    printer->paperList = { genericPaper("na-letter") };
    // The preset's "auto-tray-selection" is missing from this list, so setPrinter has to replace
    // it. Two trays are offered so that the printer's default has to decide between them.
    printer->trays = list({ "main-tray", "example-tray" });
    printer->defaults.set("paperSource", "example-tray");
    printer->defaults.set("quality", "draft");
    auto info = GBPrintInfo::defaultEverydayProfilzAdadeInfo();
    info->setPrinter(printer);
    // Not offered: replaced by the printer's default among several values.
    EXPECT_EQ(info->paperSource(), "example-tray");

    // This tray is not offered either, but the paper source has no later setting that could
    // trigger a correction.
    info->setPaperSource("photo-tray");
    info->validateValueForKey("paperSource");
    EXPECT_EQ(info->paperSource(), "photo-tray") << "the last setting is never re-checked by itself";

    // Both quality and paper source are now invalid. Validating from media repairs the two in one
    // call, each with the printer's default.
    info->setQuality("example-quality");
    info->validateValueForKey("media");
    EXPECT_EQ(info->quality(), "draft");
    EXPECT_EQ(info->paperSource(), "example-tray");
    EXPECT_TRUE(GBPrintInfo::isValidationRequiredForPrintSetting("selectedTray"));
    EXPECT_FALSE(GBPrintInfo::isValidationRequiredForPrintSetting("pageOrder"));
}

TEST(GBPrintInfoValidation, PaperOptionChoice)
{
    LocaleGuard locale("en_US.UTF-8");
    auto printer = std::make_shared<TestPrinter>();
    // Three papers give two options, because the bordered and the borderless 4x6 share one.
    printer->paperList = { genericPaper("photo-4x6-10x15"), genericPaper("photo-4x6-10x15-borderless"), genericPaper("na-letter") };
    auto info = GBPrintInfo::defaultPhotoProfilzAdadeInfo();
    info->setPrinter(printer);
    auto options = info->availablePaperOptions();
    EXPECT_EQ(optionNames(options), (std::vector<std::string> { "photo-4x6-10x15", "na-letter" }));

    auto letterOption = options[1];
    // The wallets are set while the 4x6 option is current, so that the change to letter finds a
    // composition it must replace.
    info->setContentComposition(GBContentComposition::compositionWithName(std::string("two-64x84-composition")));
    info->setPaperOption(letterOption);
    EXPECT_EQ(info->paper()->name(), "na-letter");
    EXPECT_EQ(info->contentComposition()->name(), "full-page-composition") << "wallets are not allowed on letter";

    auto before = info->paper();
    // An option without a matching paper at the printer is refused as a whole: neither paper nor
    // option changes.
    info->setPaperOption(GBPaperOption::singlePaperOptionForPaperName(std::string("iso-a4")));
    EXPECT_EQ(info->paper(), before) << "the printer offers no A4";
    EXPECT_EQ(info->paperOption()->name(), "na-letter");

    // The borderless option prefers the borderless form the printer offers.
    info->setPaperOption(options[0]);
    EXPECT_EQ(info->paper()->name(), "photo-4x6-10x15-borderless");
}

TEST(GBPrintInfoValidation, AutomaticTrayForTheJob)
{
    auto printer = std::make_shared<TestPrinter>();
    printer->paperList = { genericPaper("photo-4x6-10x15-borderless") };
    auto info = GBPrintInfo::defaultPhotoProfilzAdadeInfo();
    info->setPrinter(printer);
    EXPECT_EQ(info->selectedPaperTray(), "photo-tray");
    // The flag is read when the tray is asked for, so changing it on the shared printer is enough.
    printer->autoTray = true;
    EXPECT_EQ(info->selectedPaperTray(), "automatic");
    // A paper source chosen explicitly wins, although the printer still reports automatic tray
    // choice.
    info->setPaperSource("main-tray");
    EXPECT_EQ(info->selectedPaperTray(), "main-tray");
    auto everyday = GBPrintInfo::defaultEverydayProfilzAdadeInfo();
    EXPECT_EQ(everyday->selectedPaperTray(), "main-tray");
}

TEST(GBPrintInfoValidation, TrayTypeChangeRefreshesThePrintersPapers)
{
    auto printer = std::make_shared<TestPrinter>();
    GBPrintInfo info;
    info.setPrinter(printer);
    info.setTrayType(3);
    // One entry means one refresh, caused by setTrayType; setPrinter by itself adds none.
    EXPECT_EQ(printer->refreshedTrayTypes, (std::vector<unsigned> { 3 }));
}

} // namespace gb_print_info_validation_test

namespace print_settings_testing {
// The macro names the class unqualified, so it stands in the namespace of TableConstrains and
// outside that of the tests.
PLATFORM_DEFINE_CLASS(TableConstrains);
} // namespace print_settings_testing
