// Labels of print settings and values, and the one-line summary.

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Settings/GBLocaleRegion.h"
#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "PrintKit/PrintService/Settings/GBPrintSettingsTestHelpers.h"
#include "PrintKit/PrintService/Settings/GBPrintSettingsTestPrinter.h"
#include "platform/foundation/Bundle.h"

namespace gb_print_info_labels_test {

using platform::localized;
using print_settings_testing::genericPaper;
using print_settings_testing::LocaleGuard;
using print_settings_testing::TestPrinter;

// Turns a literal name into the object that setContentComposition takes. The tests pass the result
// on unchecked, so a name that does not resolve would surface only in the summary compared
// afterwards.
std::shared_ptr<GBContentComposition> composition(const char* name)
{
    return GBContentComposition::compositionWithName(std::string(name));
}

TEST(GBPrintInfoLabels, SettingNamesAndValueLabels)
{
    GBPrintInfo info;
    // The second strings are resource keys, not display texts. Expected and actual text both come
    // from the resources, so the comparison does not depend on the language in use.
    const std::pair<const char*, const char*> names[] = { { "colorMode", "cColorMode" }, { "pageRange", "cPageRange" },
        { "pageOrder", "cPageOrder" }, { "media", "cPaperType" }, { "paperSource", "cPaperSource" },
        { "content-composition", "cImageSize" }, { "duplex-mode", "c2Sided" }, { "quality", "cQuality" },
        { "numberOfCopies", "cCopies" } };
    auto settingNames = info.localizedSettingNames();
    // The loop below looks up known keys and would not notice an extra setting; the count does.
    EXPECT_EQ(settingNames.count(), std::size(names));
    for (const auto& [key, text] : names)
        EXPECT_EQ(settingNames[key].stringValue(), localized(text)) << key;

    struct Case {
        const char* setting;
        const char* value;
        const char* key;
    };
    // Values are looked up by their string form, also where the setting holds a number, as with
    // page order "0". Two settings may share a text: page order "0" and the automatic paper source
    // both read cAutomatic. A composition named by its size in inches can get a paper's name, so
    // 8.27x11.69 reads as ISO A4.
    const Case values[] = {
        { "colorMode", "black-and-white", "cBlackOnly" },
        { "pageRange", "2", "cMultiplePages" },
        { "pageOrder", "0", "cAutomatic" },
        { "media", "photo-paper", "cPhotoPaper" },
        { "paperSource", "auto-tray-selection", "cAutomatic" },
        { "content-composition", "full-page-composition", "cFillThePage" },
        { "content-composition", "two-2.5x3.25-composition", "cTwo2Dot5X3Dot25InchWallets" },
        { "content-composition", "8.27x11.69-composition", "cISO-A4" },
        { "duplex-mode", "on", "Duplex On" },
        { "quality", "best", "cBest" },
    };
    auto valueLabels = info.localizedSettingValues();
    for (const auto& c : values)
        EXPECT_EQ(valueLabels[c.setting][c.value].stringValue(), localized(c.key)) << c.setting << " " << c.value;
    // The print info stores a tray and a tray type, but neither has a table of value labels.
    EXPECT_FALSE(valueLabels.contains("selectedTray"));
    EXPECT_FALSE(valueLabels.contains("trayType"));

    info.setPaperOption(GBPaperOption::singlePaperOptionForPaperName(std::string("na-letter")));
    // The labels are fetched again because the text for fit-to-page comes from the paper option
    // just set; the map fetched earlier predates it.
    EXPECT_EQ(info.localizedSettingValues()["content-composition"]["fit-to-page-composition"].stringValue(),
        localized("cLetter-8Dot5X11In"));
}

TEST(GBPrintInfoLabels, PhotoSummaries)
{
    // The default photo paper follows the locale. In en_US it is the 4x6 paper that the expected
    // base text names.
    LocaleGuard locale("en_US.UTF-8");
    auto printer = std::make_shared<TestPrinter>();
    printer->paperList = { genericPaper("photo-4x6-10x15-borderless"), genericPaper("na-letter") };
    auto info = GBPrintInfo::defaultPhotoProfilzAdadeInfo();
    info->setPrinter(printer);
    std::string base = localized("c4X6In10X15Cm");
    EXPECT_EQ(info->printSettingsDescription(), base);
    // The media text is appended once the printer reports media as changeable. The print info
    // shares this printer object, so the change takes effect without another setPrinter.
    printer->changeable = { "media" };
    EXPECT_EQ(info->printSettingsDescription(), base + " " + localized("cPhotoPaperType"));

    // Emptied again so that no media text mixes with the composition texts below.
    printer->changeable = {};
    info->setContentComposition(composition("two-64x84-composition"));
    std::string pattern = localized("c%1$@On%2$@%3$@");
    // The expected strings below are put together by hand with " on ", so the test stops here if
    // the resources hold another pattern.
    ASSERT_EQ(pattern, "%1$@ on %2$@ %3$@") << "the resources' pattern";
    // The third argument is empty here, and the space before it in the pattern remains at the end
    // of the text. The paper's text also comes from another key than the base text above.
    EXPECT_EQ(info->printSettingsDescription(),
        localized("cTwo64X84MmWallets") + " on " + localized("cPhoto-4x6-10x15-US-only") + " ");

    // Index 1 is letter, the second paper the printer offers. The option is set before the
    // composition because choosing an option can replace a composition it does not allow.
    info->setPaperOption(info->availablePaperOptions()[1]);
    info->setContentComposition(composition("custom-composition"));
    EXPECT_EQ(info->printSettingsDescription(),
        localized("cCustomSize") + " on " + localized("cLetter-8Dot5X11In") + " ");
}

TEST(GBPrintInfoLabels, EverydaySummaries)
{
    auto printer = std::make_shared<TestPrinter>();
    // With letter as the sole paper on offer, the result does not depend on the locale, so no
    // guard is needed.
    printer->paperList = { genericPaper("na-letter") };
    auto info = GBPrintInfo::defaultEverydayProfilzAdadeInfo();
    info->setPrinter(printer);
    std::string base = localized("cLetter-8Dot5X11In");
    ASSERT_EQ(info->paperOption()->name(), "na-letter");

    struct Case {
        const char* printerName;
        std::vector<std::string> changeable;
        bool withColor;
        std::string expected;
    };
    // The colour text needs both the changeable setting and the flag, as rows two and three show.
    // The last row has nothing changeable, like the first, yet its printer name alone brings in
    // cBlackOnly.
    const Case cases[] = {
        { "Example Inkjet 100", {}, true, base },
        { "Example Inkjet 100", { "colorMode" }, true, base + " " + localized("cColor") },
        { "Example Inkjet 100", { "colorMode" }, false, base },
        { "Example Rowlite 200", {}, true, base + " " + localized("cBlackOnly") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printerName);
        printer->printerName = c.printerName;
        printer->changeable = c.changeable;
        EXPECT_EQ(info->printSettingsDescriptionIncludingColorMode(c.withColor), c.expected);
    }
    // The printer still has the values of the last row, but the profile name holds just the paper
    // and the category, without the black-only text.
    EXPECT_EQ(info->profileHumanReadableName(), base + " " + localized("everyday"));
}

} // namespace gb_print_info_labels_test
