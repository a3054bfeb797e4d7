// The raster print-settings constraints: which qualities, media, colour
// modes, duplex modes and trays remain once other settings are fixed.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintSettingsConstrains.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace trux_print_settings_constrains_test {

// Turns an answer into a set, so order and repeats are not compared. A value that is not an array
// gives an empty set, the same as an empty array.
std::set<std::string> names(const platform::Value& values)
{
    std::set<std::string> result;
    if (const auto* items = values.asArray()) {
        for (const auto& item : *items)
            result.insert(item.stringValue());
    }
    return result;
}

// Plain paper in two qualities, both two-sided; photo paper in best only, one-sided.
std::shared_ptr<TRUXPrintSettingsConstrains> sample()
{
    auto constrains = std::make_shared<TRUXPrintSettingsConstrains>();
    constrains->appendPrintMode(std::string("normal"), std::string("plain-paper"), std::string("color"), true);
    constrains->appendPrintMode(std::string("draft"), std::string("plain-paper"), std::string("color"), true);
    constrains->appendPrintMode(std::string("best"), std::string("photo-paper"), std::string("color"), false);
    constrains->appendPaperTray(std::string("main-tray"));
    constrains->appendPaperTray(std::string("auto-tray-selection"));
    // An absent tray must add nothing; the tray case below expects just the two named ones.
    constrains->appendPaperTray(std::nullopt);
    return constrains;
}

TEST(TRUXPrintSettingsConstrains, AvailableValuesUnderCurrentValues)
{
    using Set = std::set<std::string>;
    struct Case {
        const char* label;
        platform::Value current;
        const char* setting;
        Set expected;
    };
    // The sample has one photo mode, and it is one-sided. Fixing photo paper with long-edge
    // binding therefore leaves no mode: quality comes out empty, yet duplex-mode still answers
    // "off". Fixing duplex to "off" keeps all three modes, and since two of them are two-sided,
    // the three duplex names are offered. Copies and page order are in no mode record, so they
    // exclude nothing.
    const Case cases[] = {
        { "no current values", platform::Value(), "quality", Set { "normal", "draft", "best" } },
        { "photo paper", platform::Value::dictionary({ { "media", "photo-paper" } }), "quality", Set { "best" } },
        { "photo paper two-sided", platform::Value::dictionary({ { "media", "photo-paper" }, { "duplex-mode", "long-edge-binding" } }),
            "quality", Set {} },
        { "photo paper two-sided, duplex", platform::Value::dictionary({ { "media", "photo-paper" }, { "duplex-mode", "long-edge-binding" } }),
            "duplex-mode", Set { "off" } },
        { "duplex off", platform::Value::dictionary({ { "duplex-mode", "off" } }), "quality", Set { "normal", "draft", "best" } },
        { "duplex off, duplex", platform::Value::dictionary({ { "duplex-mode", "off" } }), "duplex-mode",
            Set { "off", "short-edge-binding", "long-edge-binding" } },
        { "short edge", platform::Value::dictionary({ { "duplex-mode", "short-edge-binding" } }), "media", Set { "plain-paper" } },
        { "unrelated settings", platform::Value::dictionary({ { "numberOfCopies", 3 }, { "pageOrder", 2 } }), "quality",
            Set { "normal", "draft", "best" } },
        { "trays ignore current values", platform::Value::dictionary({ { "media", "photo-paper" } }), "selectedTray",
            Set { "main-tray", "auto-tray-selection" } },
        { "no such setting", platform::Value(), "paperSource", Set {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new object for each case keeps derived values from one case out of the next.
        auto constrains = sample();
        constrains->setCurrentValueSet(c.current);
        EXPECT_EQ(names(constrains->availableValuesForSetting(c.setting)), c.expected);
    }
    // Checked apart from the table because names() would show null and an empty array alike.
    EXPECT_TRUE(sample()->availableValuesForSetting("").isNull());
    EXPECT_FALSE(sample()->isEmpty());
}

TEST(TRUXPrintSettingsConstrains, OnlyADifferentValueSetDropsTheDerivedValues)
{
    auto constrains = sample();
    const platform::Value photo = platform::Value::dictionary({ { "media", "photo-paper" } });
    constrains->setCurrentValueSet(photo);
    // Of the three sample modes just the "best" one is on photo paper. This call also fills the
    // derived list before the value set is assigned again.
    ASSERT_EQ(constrains->filteredPrintModes().size(), 1u);
    const auto* derived = &constrains->filteredPrintModes();
    constrains->setCurrentValueSet(photo);
    EXPECT_EQ(&constrains->filteredPrintModes(), derived);
    EXPECT_EQ(constrains->filteredPrintModes().size(), 1u);
    // Plain paper matches the normal and draft modes, so the list must be worked out again and
    // grow from one to two. The required values must follow as well, which the last check reads
    // through the media key.
    constrains->setCurrentValueSet(platform::Value::dictionary({ { "media", "plain-paper" } }));
    EXPECT_EQ(constrains->filteredPrintModes().size(), 2u);
    EXPECT_EQ(constrains->requiredValueSet()["media"].stringValue(), "plain-paper");
}

} // namespace trux_print_settings_constrains_test
