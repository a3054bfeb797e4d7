/*
 * Checks which setting values and which bins remain for given choices, using small made-up
 * printers and the default name matcher. The helpers build the cloud side as dictionaries, make()
 * joins it with a paper and the choices, and names() turns an answer into an optional set. That
 * last step keeps null apart from an empty array, a difference many cases depend on. Most
 * behaviour is covered by two tables, one for the offered values and one for the filtered bins,
 * and malformed input has a test of its own.
 */
#include "cloudprint/printers/GBCloudPrintSettingsConstrains.h"

#include <gtest/gtest.h>

#include <set>

namespace cloud_print_constrains_test {

using platform::Value;
using Names = std::optional<std::set<std::string>>;

// With a null plex the key is left out entirely, which is a different input from the text "None".
// Both must count as a bin without duplex.
Value bin(const char* name, Value sizes, Value types, Value plex = {})
{
    Value bin = Value::dictionary({ { "name", name }, { "supportedMediaSize", sizes }, { "supportedMediaType", types } });
    if (!plex.isNull())
        bin.set("plex", plex);
    return bin;
}

std::shared_ptr<GBPaper> paper(const char* name)
{
    // Every paper gets the same size and margins, whatever its name. That is enough here because
    // the class under test reads just the name of a paper.
    return GBPaper::paperNamed(name, { 612, 792 }, { 18, 18, 18, 18 });
}

// Null stays none; an array becomes the set of its texts.
Names names(const Value& values)
{
    // Must stay apart from the empty set below: none means the setting is not limited, an empty
    // set means that no value is left.
    if (values.isNull())
        return std::nullopt;
    std::set<std::string> set;
    if (const auto* list = values.asArray()) {
        for (const auto& value : *list)
            set.insert(value.stringValue());
        // A set would silently swallow repeats, so the sizes are compared: "on" twice in the array
        // gives 1 against 2 and fails the test even if the set is the one expected.
        EXPECT_EQ(set.size(), list->size()) << "repeated values in " << values;
    }
    return set;
}

// Two bins: the main tray takes letter and A4 plain paper one-sided; the
// photo tray takes 4x6 plain and photo paper and prints both sides.
Value twoBins(Value photoPlex = "AutoDuplex")
{
    // The first bin is always "None" for duplex, so the argument alone decides whether this
    // printer can print on both sides. Three cloud qualities are listed, yet the quality case
    // expects just "normal" and "draft": answers use the system's values, not the cloud's.
    return Value::dictionary({
        { "inputBin",
            Value::array({
                bin("Tray1", Value::array({ "NaLetter_8.5x11in", "IsoA4_210x297mm", "NaLegal_8.5x14in" }), Value::array({ "Plain" }), "None"),
                bin("PhotoTray", Value::array({ "NaIndex_4x6_4x6in" }), Value::array({ "Plain", "GlossyBrochure" }), photoPlex),
            }) },
        { "quality", Value::array({ "Normal", "FastDraft", "Best" }) },
        { "color", Value::array({ "Color", "Grey_K" }) },
        { "marginType", Value::array({ "MarginLess" }) },
    });
}

std::shared_ptr<GBCloudPrintSettingsConstrains> make(Value elements, const char* paperName, Value chosen = {},
    bool legalDuplexDisabled = false)
{
    // A null paper name means no paper at all, which is allowed, unlike a missing matcher.
    auto constrains = GBCloudPrintSettingsConstrains::constrainsWithSupportedProcessingElements(elements,
        GBCPNameMatcher::defaultNameMatcher(), paperName ? paper(paperName) : nullptr);
    EXPECT_TRUE(constrains);
    // Without choices the value set is left as it was made, so these cases also cover an object on
    // which it was never set.
    if (!chosen.isNull())
        constrains->setCurrentValueSet(chosen);
    constrains->setLegalDuplexDisabled(legalDuplexDisabled);
    return constrains;
}

TEST(GBCloudPrintSettingsConstrains, Creation)
{
    // A null value, an array and a missing matcher are each refused with null, so no half-made
    // object can be asked for values.
    EXPECT_FALSE(GBCloudPrintSettingsConstrains::constrainsWithSupportedProcessingElements(Value(),
        GBCPNameMatcher::defaultNameMatcher(), nullptr));
    EXPECT_FALSE(GBCloudPrintSettingsConstrains::constrainsWithSupportedProcessingElements(Value::array(),
        GBCPNameMatcher::defaultNameMatcher(), nullptr));
    EXPECT_FALSE(GBCloudPrintSettingsConstrains::constrainsWithSupportedProcessingElements(twoBins(), nullptr, nullptr));
    auto constrains = make(twoBins(), nullptr);
    EXPECT_FALSE(constrains->isEmpty());
    EXPECT_FALSE(constrains->legalDuplexDisabled());
    // Without a paper every bin passes the paper test.
    EXPECT_EQ(constrains->filteredCPInputBins().size(), 2u);
    Value chosen = Value::dictionary({ { "media", "plain-paper" } });
    constrains->setCurrentValueSet(chosen);
    // Changes the caller's dictionary after it was handed over. The stored set must still say
    // "plain-paper", or a caller could alter the choices without calling the setter.
    chosen.set("media", "photo-paper");
    EXPECT_EQ(constrains->currentValueSet()["media"], Value("plain-paper"));
}

TEST(GBCloudPrintSettingsConstrains, AvailableValues)
{
    struct Case {
        const char* label;
        Value elements;
        // Null stands for no paper, in which case the size test is skipped and the legal paper
        // rule cannot apply.
        const char* paper;
        Value chosen;
        bool legalDuplexDisabled;
        const char* setting;
        // None where the setting is not limited, an empty set where it is limited to nothing.
        Names expected;
    };
    // The photo bin loses its plex key and the main one says "None", so no bin of this printer has
    // duplex.
    const Value emptyPlex = twoBins(Value());
    // There is no quality key at all. The answer must be an empty array and not null, because the
    // setting is one this class handles.
    const Value noQuality = Value::dictionary({ { "inputBin", Value::array() } });
    // To trace one case, "letter media": "na-letter" fits just "Tray1", whose types hold "Plain",
    // so "plain-paper" is left and "photo-paper" drops out with the photo bin. In "main tray
    // duplex" the chosen tray leaves just "Tray1", whose plex is "None", so the answer is null. In
    // "duplex on, no plex" no bin passes, so the media list is empty rather than null.
    const std::vector<Case> cases {
        // A paper only the photo bin takes: its media only; the main tray
        // falls back onto the first bin left (the matcher's default).
        { "4x6 tray", twoBins(), "photo-4x6-10x15", {}, false, "selectedTray", Names { { "main-tray", "photo-tray" } } },
        { "4x6 media", twoBins(), "photo-4x6-10x15", {}, false, "media", Names { { "plain-paper", "photo-paper" } } },
        { "letter media", twoBins(), "na-letter", {}, false, "media", Names { { "plain-paper" } } },
        // "Tray1" is the main tray's first cloud name.
        { "letter tray", twoBins(), "na-letter", {}, false, "selectedTray", Names { { "main-tray" } } },
        { "borderless 4x6 tray", twoBins(), "photo-4x6-10x15-borderless", {}, false, "selectedTray",
            Names { { "main-tray", "photo-tray" } } },
        // A paper only the second bin, the main one, takes: only its tray.
        { "letter, main bin second", Value::dictionary({ { "inputBin", Value::array({ twoBins()["inputBin"].at(1), twoBins()["inputBin"].at(0) }) } }),
            "na-letter", {}, false, "selectedTray", Names { { "main-tray" } } },
        { "no paper trays", twoBins(), nullptr, {}, false, "selectedTray", Names { { "main-tray", "photo-tray" } } },
        // Legal paper on a printer outside the laser line: one-sided only.
        { "legal, not laser", twoBins(), "na-legal", {}, true, "duplex-mode", Names { { "off" } } },
        { "legal, laser", twoBins("Duplex"), nullptr, {}, true, "duplex-mode", Names { { "off", "on" } } },
        { "letter, duplex bin", twoBins("Duplex"), nullptr, {}, true, "duplex-mode", Names { { "off", "on" } } },
        { "borderless legal", Value::dictionary({ { "inputBin", Value::array({ bin("Tray1", Value::array({ "NaLegal_8.5x14in" }), Value::array(), "Duplex") }) } }),
            "na-legal-borderless", {}, true, "duplex-mode", Names { { "off", "on" } } },
        { "letter, one-sided bin", twoBins(), "na-letter", {}, false, "duplex-mode", std::nullopt },
        { "no duplex bin", emptyPlex, nullptr, {}, false, "duplex-mode", std::nullopt },
        // Duplex chosen: bins without duplex drop out.
        { "duplex on trays", twoBins(), nullptr, Value::dictionary({ { "duplex-mode", "on" } }), false, "selectedTray",
            Names { { "main-tray", "photo-tray" } } },
        { "duplex on, no plex", emptyPlex, nullptr, Value::dictionary({ { "duplex-mode", "on" } }), false, "media", Names { std::set<std::string> {} } },
        { "duplex off trays", twoBins(), nullptr, Value::dictionary({ { "duplex-mode", "off" } }), false, "selectedTray",
            Names { { "main-tray", "photo-tray" } } },
        // Media chosen narrows the trays.
        { "photo media trays", twoBins(), nullptr, Value::dictionary({ { "media", "photo-paper" } }), false, "selectedTray",
            Names { { "main-tray", "photo-tray" } } },
        // A chosen tray: only its bin counts.
        { "main tray media", twoBins(), nullptr, Value::dictionary({ { "selectedTray", "main-tray" } }), false, "media",
            Names { { "plain-paper" } } },
        { "main tray duplex", twoBins(), nullptr, Value::dictionary({ { "selectedTray", "main-tray" } }), false, "duplex-mode",
            std::nullopt },
        { "main tray trays", twoBins(), "photo-4x6-10x15", Value::dictionary({ { "selectedTray", "main-tray" } }), false,
            "selectedTray", Names { { "main-tray" } } },
        { "unknown tray", twoBins(), nullptr, Value::dictionary({ { "selectedTray", "side-tray" } }), false, "media",
            Names { std::set<std::string> {} } },
        { "quality", twoBins(), nullptr, {}, false, "quality", Names { { "normal", "draft" } } },
        { "no quality list", noQuality, nullptr, {}, false, "quality", Names { std::set<std::string> {} } },
        { "colour", twoBins(), nullptr, {}, false, "colorMode", Names { { "color", "black-and-white" } } },
        { "paper source", twoBins(), nullptr, {}, false, "paperSource", std::nullopt },
        { "copies", twoBins(), nullptr, {}, false, "numberOfCopies", std::nullopt },
        // An unknown paper fits no bin.
        { "unknown paper", twoBins(), "iso-a3", {}, false, "selectedTray", Names { std::set<std::string> {} } },
        { "unknown media", twoBins(), nullptr, Value::dictionary({ { "media", "canvas" } }), false, "selectedTray",
            Names { std::set<std::string> {} } },
    };
    for (const Case& c : cases) {
        // A new object for each case, so that no choice carries over to the next one.
        auto constrains = make(c.elements, c.paper, c.chosen, c.legalDuplexDisabled);
        EXPECT_EQ(names(constrains->availableValuesForSetting(c.setting)), c.expected) << c.label;
    }
}

TEST(GBCloudPrintSettingsConstrains, FilteredBins)
{
    // Keeps order and repeats, unlike names(), because the filter must return the bins in the
    // printer's own order.
    auto binNames = [](const std::vector<Value>& bins) {
        std::vector<std::string> names;
        for (const auto& bin : bins)
            names.push_back(bin["name"].stringValue());
        return names;
    };
    struct Case {
        const char* label;
        const char* paper;
        Value chosen;
        std::vector<std::string> expected;
    };
    // In "duplex on" the first bin fails because its plex is "None" and the second passes with
    // "AutoDuplex". In "main tray, duplex on" the result is "Tray1" all the same, since a chosen
    // tray ends the search before duplex is looked at. In "photo tray, A4" the photo bin is
    // returned although it does not list that size.
    for (const Case& c : std::initializer_list<Case> {
             { "nothing chosen", nullptr, {}, { "Tray1", "PhotoTray" } },
             { "duplex on", nullptr, Value::dictionary({ { "duplex-mode", "on" } }), { "PhotoTray" } },
             { "duplex off", nullptr, Value::dictionary({ { "duplex-mode", "off" } }), { "Tray1", "PhotoTray" } },
             { "photo media", nullptr, Value::dictionary({ { "media", "photo-paper" } }), { "PhotoTray" } },
             { "A4", "iso-a4", {}, { "Tray1" } },
             // A chosen tray is the only test.
             { "photo tray, A4", "iso-a4", Value::dictionary({ { "selectedTray", "photo-tray" } }), { "PhotoTray" } },
             { "main tray, duplex on", nullptr, Value::dictionary({ { "selectedTray", "main-tray" }, { "duplex-mode", "on" } }),
                 { "Tray1" } },
         }) {
        EXPECT_EQ(binNames(make(twoBins(), c.paper, c.chosen)->filteredCPInputBins()), c.expected) << c.label;
    }
}

TEST(GBCloudPrintSettingsConstrains, BadProcessingElements)
{
    // Bins that are not dictionaries, names and lists that are not texts.
    Value elements = Value::dictionary({
        { "inputBin", Value::array({ "Tray1", 4, Value::dictionary({ { "name", 7 }, { "supportedMediaSize", "NaLetter_8.5x11in" } }),
                          bin("Main", Value::array({ 1, "NaLetter_8.5x11in" }), Value::array({ "Plain" })) }) },
        { "quality", "Normal" },
        { "color", Value::array({ Value::dictionary(), "Color" }) },
    });
    // Of the four entries two are not dictionaries, and the third gives its sizes as a text
    // instead of an array, so letter paper cannot match it. That leaves "Main", whose list still
    // works although it starts with a number.
    auto constrains = make(elements, "na-letter");
    ASSERT_EQ(constrains->filteredCPInputBins().size(), 1u);
    EXPECT_EQ(names(constrains->availableValuesForSetting("selectedTray")), Names { { "main-tray" } });
    // The quality is a single text where an array is expected. It is treated like a missing list,
    // not like a list of one.
    EXPECT_EQ(names(constrains->availableValuesForSetting("quality")), Names { std::set<std::string> {} });
    // One bad entry does not spoil the list: the dictionary is passed over and "Color" still
    // counts.
    EXPECT_EQ(names(constrains->availableValuesForSetting("colorMode")), Names { { "color" } });
    // A value set that is not a dictionary has no choices to find, so it acts as if nothing were
    // chosen. The one bin that takes letter paper still passes.
    constrains->setCurrentValueSet(Value("not a dictionary"));
    EXPECT_EQ(constrains->filteredCPInputBins().size(), 1u);
    // No bins at all.
    auto bare = make(Value::dictionary(), "na-letter");
    EXPECT_TRUE(bare->filteredCPInputBins().empty());
    EXPECT_EQ(names(bare->availableValuesForSetting("media")), Names { std::set<std::string> {} });
    // With no bins the two settings part ways: media gives an empty array, as it is matched
    // against an empty list, while duplex gives null because no bin supports it.
    EXPECT_EQ(names(bare->availableValuesForSetting("duplex-mode")), std::nullopt);
}

} // namespace cloud_print_constrains_test
