/*
 * Checks the name matchers through their public interface: value translation in both directions,
 * setting names, the tables themselves, and the sharing of one matcher per kind. The translation
 * tests are tables of rows run against either the base or the laser-line matcher, so a new case is
 * usually one more row. Tests that look at the tables first cast the shared pointer down to
 * GBCPNameMatcherBase. The last test runs the same lookups on two threads and compares what they
 * collected.
 */
#include "cloudprint/printers/GBCPNameMatcher.h"

#include <gtest/gtest.h>

#include <thread>

#include "cloudprint/printers/GBCPNameMatcherBase.h"
#include "cloudprint/printers/GBCPRowliteNameMatcher.h"

namespace cloud_print_name_matcher_test {

using CPValues = GBCPNameMatcher::CPValues;
using platform::Value;

// This name selects the laser-line matcher; the one below it falls through to the base matcher.
const char* const kLaserModel = "VQ Rowlite T77x";
const char* const kInkjetModel = "VQ Example Inkjet 500";

// Both helpers ask for the matcher anew at each call, so comparing their results compares separate
// requests and not one stored pointer.
std::shared_ptr<const GBCPNameMatcher> base() { return GBCPNameMatcher::defaultNameMatcher(); }
std::shared_ptr<const GBCPNameMatcher> laser() { return GBCPNameMatcher::nameMatcherForModelName(kLaserModel); }

// Each row sends one print value through matchedCPValueForSettingName, with the printer's offer
// given as absent, empty or filled.
TEST(GBCPNameMatcher, PrintValueToCloudValue)
{
    struct Case {
        bool laserLine;
        const char* setting;
        Value value;
        // Absent means the printer's offer is unknown and any table value will do; an empty list
        // means it offers nothing.
        std::optional<CPValues> available;
        std::optional<std::string> expected;
    };
    // In the laser rows "photo-tray" lists "Tray1" before "AlternateTray", so "Tray1" wins
    // although the printer names it second. The base "photo-tray" row with only "Main" on offer
    // gives nothing, because the first-bin fallback is for "main-tray" alone. The 0.0 row holds
    // only while a floating-point zero equals the integer key 0.
    const std::vector<Case> cases {
        // Table order wins over the printer's order.
        { false, "selectedTray", "main-tray", CPValues { "Main", "Tray1" }, "Tray1" },
        // No table value offered: the main tray falls back to the printer's first bin.
        { false, "selectedTray", "main-tray", CPValues { "Upper", "Lower" }, "Upper" },
        { false, "selectedTray", "main-tray", CPValues {}, std::nullopt },
        { false, "selectedTray", "photo-tray", CPValues { "Main" }, std::nullopt },
        { true, "selectedTray", "photo-tray", CPValues { "AlternateTray", "Tray1" }, "Tray1" },
        { true, "selectedTray", "main-tray", CPValues { "Tray2", "MainTray" }, "MainTray" },
        { false, "paper-option", "na-letter", std::nullopt, "NaLetter_8.5x11in" },
        { false, "paper-option", "photo-l-35x5", CPValues { "oe_photo-l_3.5x5in" }, "oe_photo-l_3.5x5in" },
        { false, "paper-option", "iso-a4", CPValues { "NaLetter_8.5x11in" }, std::nullopt },
        { false, "duplex-mode", "long-edge-binding", std::nullopt, std::nullopt },
        { false, "duplex-mode", "on", std::nullopt, "Duplex" },
        { false, "orientationMode", 1, std::nullopt, "Landscape" },
        { false, "orientationMode", 0.0, std::nullopt, "Portrait" },
        { false, "media", "photo-paper", CPValues { "GlossyBrochure", "LightGlossy" }, "LightGlossy" },
        { false, "colorMode", "grayscale", std::nullopt, "Grey_CMY" },
        { false, "quality", "draft", std::nullopt, "FastDraft" },
        { false, "numberOfCopies", 2, std::nullopt, std::nullopt },
        { false, "unknown-setting", "x", std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        auto matcher = c.laserLine ? laser() : base();
        // The streamed text names the failing row, since all rows share this one line.
        EXPECT_EQ(matcher->matchedCPValueForSettingName(c.setting, c.value, c.available), c.expected)
            << c.setting << " " << c.value << (c.laserLine ? " laser" : " base");
    }
}

// The opposite direction: a cloud setting and value go in, and a print value or null comes out.
TEST(GBCPNameMatcher, CloudValueToPrintValue)
{
    struct Case {
        bool laserLine;
        const char* cpSetting;
        const char* cpValue;
        // Limits which print values may be returned; absent allows any.
        std::optional<GBCPNameMatcher::Values> allowed;
        Value expected;
    };
    // "Tray1" gives "main-tray" with the base tables but "photo-tray" with the laser-line ones,
    // since it is listed under a different tray in each. The "numberOfCopies" row finds the
    // setting's name but no value table, so it ends in null just as an unknown setting does.
    const std::vector<Case> cases {
        { false, "mediatype", "GlossyBrochure", std::nullopt, "photo-paper" },
        { false, "inputbin", "Tray1", std::nullopt, "main-tray" },
        { true, "inputbin", "Tray1", std::nullopt, "photo-tray" },
        { false, "orientation", "Landscape", std::nullopt, 1 },
        { false, "mediasize", "NaLegal_8.5x14in", GBCPNameMatcher::Values { "na-letter" }, Value() },
        { false, "mediasize", "NaLegal_8.5x14in", GBCPNameMatcher::Values { "na-legal" }, "na-legal" },
        { false, "mediasize", "Unknown_1x1in", std::nullopt, Value() },
        { false, "numberOfCopies", "2", std::nullopt, Value() },
        { false, "nothing", "x", std::nullopt, Value() },
    };
    for (const Case& c : cases) {
        auto matcher = c.laserLine ? laser() : base();
        EXPECT_EQ(matcher->matchedValueForCPSettingName(c.cpSetting, c.cpValue, c.allowed), c.expected)
            << c.cpSetting << " " << c.cpValue << (c.laserLine ? " laser" : " base");
    }
}

TEST(GBCPNameMatcher, SettingNamesAndApplicableValues)
{
    // The cast is needed because the name and table lookups used below are declared in
    // GBCPNameMatcherBase, not in the root class.
    auto matcher = std::dynamic_pointer_cast<const GBCPNameMatcherBase>(base());
    ASSERT_TRUE(matcher);
    const std::vector<std::pair<const char*, const char*>> names {
        { "media", "mediatype" }, { "quality", "quality" }, { "colorMode", "color" }, { "selectedTray", "inputbin" },
        { "duplex-mode", "plex" }, { "paper-option", "mediasize" }, { "orientationMode", "orientation" },
        { "numberOfCopies", "numberOfCopies" },
    };
    // Each pair is checked in both directions, which also catches a cloud name that stands under
    // two settings.
    for (const auto& [setting, cpSetting] : names) {
        EXPECT_EQ(matcher->matchedCPSettingNameForSettingName(setting), cpSetting);
        EXPECT_EQ(matcher->matchedSettingNameForCPSettingName(cpSetting), setting);
    }
    // Not answered by the matchers: the class's own "nothing".
    EXPECT_EQ(matcher->matchedCPSettingForSetting("media"), std::nullopt);
    EXPECT_EQ(matcher->matchedSettingForCPSetting("mediatype"), std::nullopt);

    // A setting with a name pair but no value table gives nullopt, not an empty list.
    EXPECT_EQ(matcher->applicapableValuesForSetting("numberOfCopies"), std::nullopt);
    auto trays = matcher->applicapableValuesForSetting("selectedTray");
    ASSERT_TRUE(trays);
    EXPECT_EQ(trays->size(), 3u);
    // Checks membership only, so reordering the tray table does not fail here.
    for (const char* tray : { "auto-tray-selection", "photo-tray", "main-tray" })
        EXPECT_NE(std::find(trays->begin(), trays->end(), Value(tray)), trays->end()) << tray;
    auto duplex = matcher->applicapableValuesForSetting("duplex-mode");
    ASSERT_TRUE(duplex);
    EXPECT_EQ(duplex->size(), 2u);

    // The extra parentheses keep the commas in the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(matcher->matchedCPValuesForSettingName("paper-option", "photo-l-35x5"),
        (CPValues { "OmPhoto_89x127mm", "oe_photo-l_3.5x5in" }));
    EXPECT_EQ(matcher->matchedCPValuesForSettingName("paper-option", "na-ledger"), std::nullopt);
    EXPECT_EQ(matcher->matchedValuesForCPSettingName("color", "Color"), (GBCPNameMatcher::Values { "color" }));
    EXPECT_EQ(matcher->matchedValuesForCPSettingName("color", "Sepia"), std::nullopt);
    EXPECT_EQ(matcher->matchForSettingName("numberOfCopies"), nullptr);
}

TEST(GBCPNameMatcher, TheLaserLineMatcherDiffersOnlyInTrays)
{
    auto baseMatcher = std::dynamic_pointer_cast<const GBCPNameMatcherBase>(base());
    auto laserMatcher = std::dynamic_pointer_cast<const GBCPNameMatcherBase>(laser());
    ASSERT_TRUE(baseMatcher && laserMatcher);
    // The loop below indexes both maps with one counter, so unequal sizes must stop the test
    // first.
    ASSERT_EQ(baseMatcher->settingsMatchMap().size(), laserMatcher->settingsMatchMap().size());
    for (std::size_t i = 0; i < baseMatcher->settingsMatchMap().size(); ++i) {
        // Tables are compared by position, which relies on both matchers listing their settings in
        // the same order.
        const auto& [setting, table] = baseMatcher->settingsMatchMap()[i];
        if (setting == "selectedTray")
            EXPECT_NE(table, laserMatcher->settingsMatchMap()[i].second);
        else
            EXPECT_EQ(table, laserMatcher->settingsMatchMap()[i].second) << setting;
    }
    const GBCPNameMatcherBase::ValueTable trays {
        { "auto-tray-selection", { "AutoSelect" } },
        { "photo-tray", { "Tray1", "AlternateTray" } },
        { "main-tray", { "MainTray", "Tray2" } },
    };
    // Must stop the test on a null pointer, as the next line dereferences it.
    ASSERT_TRUE(laserMatcher->matchForSettingName("selectedTray"));
    EXPECT_EQ(*laserMatcher->matchForSettingName("selectedTray"), trays);
    // A laser-line matcher made directly has the same tables.
    GBCPRowliteNameMatcher made;
    EXPECT_EQ(made.settingsMatchMap(), laserMatcher->settingsMatchMap());
}

TEST(GBCPNameMatcher, SharedMatchers)
{
    // These compare pointers, not contents: a matcher built anew for each request would fail even
    // with equal tables.
    EXPECT_EQ(base(), GBCPNameMatcher::nameMatcherForModelName(kInkjetModel));
    EXPECT_EQ(base(), GBCPNameMatcher::nameMatcherForModelName(std::nullopt));
    EXPECT_EQ(laser(), GBCPNameMatcher::nameMatcherForModelName("VQ Color Rowlite T77nw"));
    EXPECT_NE(base(), laser());
    EXPECT_TRUE(std::dynamic_pointer_cast<const GBCPRowliteNameMatcher>(laser()));
    EXPECT_FALSE(std::dynamic_pointer_cast<const GBCPRowliteNameMatcher>(base()));

    // The root class answers nothing.
    GBCPNameMatcher root;
    EXPECT_EQ(root.applicapableValuesForSetting("media"), std::nullopt);
    EXPECT_EQ(root.matchedSettingForCPSetting("mediatype"), std::nullopt);
    EXPECT_EQ(root.matchedCPSettingForSetting("media"), std::nullopt);
    EXPECT_EQ(root.matchedCPValueForSettingName("media", "plain-paper", std::nullopt), std::nullopt);
    EXPECT_TRUE(root.matchedValueForCPSettingName("mediatype", "Plain", std::nullopt).isNull());
}

// Two threads asking for the shared matchers and their tables at once (the
// browsing thread and the main thread) see one matcher each and equal
// answers; under ThreadSanitizer any unguarded making of a table reports.
TEST(GBCPNameMatcher, TwoThreadsShareTheMatchers)
{
    // Each round adds two entries, a tray name and a print value. Even rounds use the inkjet model
    // and odd ones the laser, so entry 0 is the base matcher's tray and entry 2 the laser-line
    // matcher's.
    auto work = [](std::vector<std::string>& out) {
        for (int i = 0; i < 200; ++i) {
            auto matcher = GBCPNameMatcher::nameMatcherForModelName(i % 2 ? kLaserModel : kInkjetModel);
            out.push_back(matcher->matchedCPValueForSettingName("selectedTray", "main-tray", std::nullopt).value_or("-"));
            out.push_back(matcher->matchedValueForCPSettingName("inputbin", "Tray1", std::nullopt).stringValue());
        }
    };
    // Each thread fills its own vector, so the matchers are the only thing the two share.
    std::vector<std::string> first, second;
    std::thread other([&] { work(second); });
    work(first);
    // Must come before the comparison, because until then the other thread may still be writing to
    // second.
    other.join();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.at(0), "Tray1");
    EXPECT_EQ(first.at(2), "MainTray");
}

} // namespace cloud_print_name_matcher_test
