// The cartridge record: conditions, what the views show for each, its name
// and its order by colour.

#include "supplies/consumables/MPSupplyConsumableInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/foundation/Device.h"

namespace supply_consumable_info_test {

using Condition = MPSupplyConsumableInfo::Condition;
using OptString = std::optional<std::string>;

// The inputs of one record, in the order the tables below write them. They are positional and each
// has a default, so a case gives them up to the last one it needs and writes {} for one it skips:
// { "ok", {}, 40 } sets a state and a level and leaves the measured state absent. A field added
// anywhere but at the end shifts the meaning of the rows already written.
struct Fields {
    Fields(OptString consumableState = {}, OptString measuredQuantityState = {}, std::optional<double> level = {},
        OptString brand = {}, OptString selectibilityNumber = {}, OptString productNumber = {},
        std::optional<std::vector<std::string>> supported = {}, OptString colorName = {})
        : consumableState(std::move(consumableState))
        , measuredQuantityState(std::move(measuredQuantityState))
        , level(level)
        , brand(std::move(brand))
        , selectibilityNumber(std::move(selectibilityNumber))
        , productNumber(std::move(productNumber))
        , supported(std::move(supported))
        , colorName(std::move(colorName))
    {
    }
    OptString consumableState;
    OptString measuredQuantityState;
    std::optional<double> level;
    OptString brand;
    OptString selectibilityNumber;
    OptString productNumber;
    // Absent and empty are separate inputs, so the optional stays around the vector; the condition
    // table uses a list of one number and a list of none.
    std::optional<std::vector<std::string>> supported;
    OptString colorName;
};

// Hands each field to its setter as it stands, absent ones included, so the record holds what the
// case gave and no filled-in value.
MPSupplyConsumableInfo make(const Fields& fields)
{
    MPSupplyConsumableInfo record;
    record.setConsumableState(fields.consumableState);
    record.setMeasuredQuantityState(fields.measuredQuantityState);
    record.setLevel(fields.level);
    record.setBrand(fields.brand);
    record.setSelectibilityNumber(fields.selectibilityNumber);
    record.setProductNumber(fields.productNumber);
    record.setSupportedSelectibilities(fields.supported);
    record.setColorName(fields.colorName);
    return record;
}

// The classes have a rank, and so do the rows within one class. A record without fields lacks both
// its level and its numbers, yet its message is the one for the level. A clone without numbers is
// Information, although its brand alone, as in the row before it, would make it Normal.
TEST(MPSupplyConsumableInfo, ConditionIconAndMessageFollowTheFirstClassAndRowThatHold)
{
    // An icon or message without a value means that the record must give none, not that the check
    // is skipped.
    struct Case {
        const char* what;
        Fields fields;
        Condition condition;
        OptString icon;
        OptString message;
    };
    // A record with neither a number nor a supported list becomes Information by that alone, so
    // the rows that test something else carry this number to keep that rule out of the result.
    const std::string n = "SIM-61";
    // State words are matched with their case: "missing" is an Error, while "Missing" beside "OK"
    // gives no condition. The measured state counts on its own, so "ok" with "out" is still an
    // Error. Of the low states, "low" gives nothing, and "veryLow" and "outOverrideActive" give a
    // Warning. A supported list stands in for the number only when it has an entry.
    const Case cases[] = {
        { "no fields", {}, Condition::Information, "Icon_Info.png", "cCartridgeLevelIsUnknown" },
        { "missing with a level", { "missing", {}, 40, {}, n }, Condition::Error, "Icon_Error.png", "cCartridgeIsMissing" },
        { "out in reserve mode", { "reserveMode", "out", 10, {}, n }, Condition::Error, "Icon_Error.png", "cCartridgeIsDepleted" },
        { "out and ok", { "ok", "out", 10, {}, n }, Condition::Error, "Icon_Error.png", "cCartridgeIsDepleted" },
        { "empty", { "empty", "ok", 0, {}, n }, Condition::Error, "Icon_Error.png", "cCartridgeIsDepleted" },
        { "low is no warning", { "ok", "low", 20, "VQ", n }, Condition::None, {}, {} },
        { "very low", { "ok", "veryLow", 10, "VQ", n }, Condition::Warning, "Icon_Warning.png", "cCartridgeLevelIsLow" },
        { "override", { "ok", "outOverrideActive", 10, "VQ", n }, Condition::Warning, "Icon_Warning.png", "cCartridgeLevelIsLow" },
        { "clone", { "ok", "ok", 60, "clone", n }, Condition::Normal, {}, "cNonVqCartridgeInstalled" },
        { "clone without numbers", { "ok", "ok", 60, "clone" }, Condition::Information, "Icon_Info.png", "cCartridgeInfoIsUnknown" },
        { "non-maker state", { "nonVQ", "ok", 60, "VQ", n }, Condition::Normal, {}, "cNonVqCartridgeInstalled" },
        { "used", { "used", "ok", 60, "VQ", n }, Condition::Normal, {}, "cPreviouslyUsedCartridge" },
        { "refilled black", { "refilledBlack", "ok", 60, "VQ", n }, Condition::Warning, "Icon_Warning.png", "cCounterfeitOrUsedCartridge" },
        { "refilled colour", { "refilledColor", "ok", 60, "VQ", n }, Condition::Warning, "Icon_Warning.png", "cCounterfeitOrUsedCartridge" },
        { "incompatible", { "incompatibleConsumable", "ok", 60, "VQ", n }, Condition::Error, "Icon_Error.png", "cIncompatibleCartridge" },
        { "genuine unsupported", { "GeniuneVQUnsupported", "ok", 60, "VQ", n }, Condition::Error, "Icon_Error.png", "cIncompatibleCartridge" },
        { "genuine unsupported, printer's spelling", { "geniuneVQUnsupported", "ok", 60, "VQ", n }, Condition::None, {}, {} },
        { "unsupported", { "unsupported", "ok", 60, "VQ", n }, Condition::Error, "Icon_Error.png", "cUnsupportedCartridge" },
        { "failed", { "failed", "ok", 60, "VQ", n }, Condition::Error, "Icon_Error.png", "cCartridgeHasAProblem" },
        { "wrong slot", { "inWrongSlot", "ok", 60, "VQ", n }, Condition::Error, "Icon_Error.png", "cCartridgeInWrongSlot" },
        { "misinstalled", { "misinstalled", "ok", 60, "VQ", n }, Condition::Error, "Icon_Error.png", "cCartridgeInWrongSlot" },
        { "expired", { "expired", "ok", 60, "VQ", n }, Condition::Warning, "Icon_Warning.png", "cCartridgeExpired" },
        { "nearly expired", { "nearExpired", "ok", 60, "VQ", n }, Condition::Warning, "Icon_Warning.png", "cCartridgeNearlyExpired" },
        { "no level", { "ok", "ok", {}, "VQ", n }, Condition::Information, "Icon_Info.png", "cCartridgeLevelIsUnknown" },
        { "unknown state word", { "Missing", "OK", 50, "VQ", n }, Condition::None, {}, {} },
        { "supported list alone is a number", { "ok", "ok", 50, "VQ", {}, {}, std::vector<std::string> { "SIM-60" } }, Condition::None, {}, {} },
        { "empty supported list is none", { "ok", "ok", 50, "VQ", {}, {}, std::vector<std::string> {} }, Condition::Information, "Icon_Info.png", "cCartridgeInfoIsUnknown" },
    };
    // The checks are EXPECT, so one run reports every case that fails, each under its own text.
    for (const Case& c : cases) {
        auto record = make(c.fields);
        EXPECT_EQ(record.condition(), c.condition) << c.what;
        EXPECT_EQ(record.supplyStateIconName(), c.icon) << c.what;
        EXPECT_EQ(record.supplyStateMessageKey(), c.message) << c.what;
        // Compares only presence: a name without a loadable picture fails here even though the
        // name check above passed.
        EXPECT_EQ(bool(record.supplyStateIcon()), c.icon.has_value()) << c.what << ": the picture is among the resources";
    }
}

// One record per class, plus one with no condition, which must have no colour. Only the Error
// colour is tried under two idioms.
TEST(MPSupplyConsumableInfo, StateColourByClassAndIdiom)
{
    auto device = platform::Device::currentDevice();
    // Has neither level nor number and is an Error all the same, because that class is decided
    // before Information.
    const auto error = make({ "missing" });
    const auto warning = make({ "ok", "veryLow", 10, {}, "n" });
    const auto info = make({});
    // The level and the number are needed here: without them the record would be Information,
    // which outranks the Normal that "used" gives.
    const auto normal = make({ "used", "ok", 50, {}, "n" });
    const auto none = make({ "ok", "ok", 50, {}, "n" });

    // The idiom belongs to the device and not to the record. The same error record gives two
    // colours in turn, so the colour is worked out at the call and must not be kept from an
    // earlier one.
    device->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
    EXPECT_EQ(error.supplyStateColor(), platform::Color(1, 0, 0, 1));
    device->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
    EXPECT_EQ(error.supplyStateColor(), platform::Color(1.0, 0.31, 0.31, 1.0));
    // Takes back the idiom set above, since the device is shared and outlives this test.
    device->setUserInterfaceIdiom(std::nullopt);
    EXPECT_EQ(warning.supplyStateColor(), platform::Color(1, 1, 0, 1));
    EXPECT_EQ(info.supplyStateColor(), platform::Color(0.85, 0.85, 1.0, 1.0));
    // The same colour as Information, so the colour does not tell these two classes apart; the
    // icon does, as Normal has none.
    EXPECT_EQ(normal.supplyStateColor(), platform::Color(0.85, 0.85, 1.0, 1.0));
    EXPECT_FALSE(none.supplyStateColor());
}

// The number comes first and the name is built on it, so each case checks both for one record.
TEST(MPSupplyConsumableInfo, NamesAndBriefMessage)
{
    struct Case {
        Fields fields;
        OptString number;
        OptString name;
    };
    // The selectability number is used unless it is empty, and then the product number: "" with
    // "SIM-C61" gives "SIM-C61". The brand goes in front only when it is exactly "VQ"; "vq" and
    // "clone" leave the number bare. Two empty numbers give an empty number but no name, so the
    // name never ends up as the brand alone.
    const Case cases[] = {
        { { {}, {}, {}, "VQ", "SIM-61", "SIM-C61" }, "SIM-61", "VQ SIM-61" },
        { { {}, {}, {}, "VQ", "", "SIM-C61" }, "SIM-C61", "VQ SIM-C61" },
        { { {}, {}, {}, "vq", "SIM-61" }, "SIM-61", "SIM-61" },
        { { {}, {}, {}, "clone", "SIM-61" }, "SIM-61", "SIM-61" },
        { { {}, {}, {}, "VQ", "", "" }, "", {} },
        { { {}, {}, {}, "VQ" }, {}, {} },
    };
    for (const Case& c : cases) {
        auto record = make(c.fields);
        EXPECT_EQ(record.numberNameComponent(), c.number);
        EXPECT_EQ(record.supplyName(), c.name);
    }
    // With a name, the message is that name and the word "Cartridge". The record on the next line
    // has no brand or number, so only its state is left to speak from.
    EXPECT_EQ(make({ {}, {}, {}, "VQ", "SIM-61" }).briefCartridgeMessage(), std::optional<std::string>("VQ SIM-61 Cartridge"));
    EXPECT_EQ(make({ "missing" }).briefCartridgeMessage(), std::optional<std::string>("Cartridge missing"));
}

// std::sort needs a strict weak ordering; with a comparison that contradicts itself its behaviour
// is undefined. Pairs are checked first, in both directions, and then whole lists.
TEST(MPSupplyConsumableInfo, ColourOrderIsAStrictWeakOrdering)
{
    // Sets the colour name only, so nothing else in the record can decide the order.
    auto colored = [](OptString name) {
        auto record = std::make_shared<MPSupplyConsumableInfo>();
        record->setColorName(std::move(name));
        return record;
    };
    EXPECT_EQ(colored("cYellow")->compareSupplies(*colored("cTriColor")), -1);
    EXPECT_EQ(colored("cTriColor")->compareSupplies(*colored("cYellow")), 1);
    EXPECT_EQ(colored("cCyan")->compareSupplies(*colored("cCyan")), 0);
    // Neither colour is in the fixed sequence, so the names decide: "cRed" comes after "cBlue".
    EXPECT_EQ(colored("cRed")->compareSupplies(*colored("cBlue")), 1) << "outside the sequence: by name";
    EXPECT_EQ(colored("cBlue")->compareSupplies(*colored("cRed")), -1) << "asymmetric";
    // By name "cPhotoBlack" would also come first, but it is in the sequence, and its members go
    // before the colours outside it.
    EXPECT_EQ(colored("cRed")->compareSupplies(*colored("cPhotoBlack")), 1);
    EXPECT_EQ(colored(std::nullopt)->compareSupplies(*colored("cRed")), 1) << "no colour goes last";

    // Six colours in their fixed sequence, then the others by name, then the record without a
    // colour. No entry occurs twice, so exactly one sorted order is right and the sort need not be
    // stable.
    const std::vector<OptString> expected { "cCyan", "cMagenta", "cYellow", "cTriColor", "cBlack", "cPhotoBlack",
        "cBlue", "cGray", "cLightCyan", "cRed", "cWhite", std::nullopt };
    std::vector<std::shared_ptr<MPSupplyConsumableInfo>> records;
    for (const auto& name : expected)
        records.push_back(colored(name));
    // A fixed seed repeats the same shuffles in each run of a build, so a failing round can be run
    // again.
    std::mt19937 shuffler(47);
    for (int round = 0; round < 20; ++round) {
        std::shuffle(records.begin(), records.end(), shuffler);
        // compareSupplies() gives -1, 0 or 1, and std::sort wants "comes before", hence the test
        // for below zero; "<= 0" would call equal records smaller than each other.
        std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a->compareSupplies(*b) < 0; });
        std::vector<OptString> sorted;
        for (const auto& record : records)
            sorted.push_back(record->colorName());
        // ASSERT ends the test at the first wrong round, as the later ones would only repeat the
        // report.
        ASSERT_EQ(sorted, expected);
    }
}

// Follows a label code through both steps: the code to a colour name, then that name to an icon
// name.
TEST(MPSupplyConsumableInfo, LabelCodesAndColourIcons)
{
    struct Case {
        OptString code;
        OptString colorName;
        OptString icon;
    };
    // Codes match in either case ("cmy", "CMY", "Tc") but are not trimmed, so "k " is unknown.
    // Some colours share an icon, as matte black does with black and light magenta with magenta.
    // Others have a name and no icon: "lc" gives "cLightCyan" and then nothing.
    const Case cases[] = {
        { "cmy", "cTriColor", "icon-ink-tricolor" }, { "CMY", "cTriColor", "icon-ink-tricolor" },
        { "Tc", "cTriColor", "icon-ink-tricolor" }, { "K", "cBlack", "icon-ink-black" },
        { "mk", "cMatteBlack", "icon-ink-black" }, { "PK", "cPhotoBlack", "icon-ink-photo-black" },
        { "p", "cPhoto", {} }, { "c", "cCyan", "icon-ink-cyan" }, { "lc", "cLightCyan", {} },
        { "m", "cMagenta", "icon-ink-magenta" }, { "LM", "cLightMagenta", "icon-ink-magenta" },
        { "y", "cYellow", "icon-ink-yellow" }, { "ly", "cLightYellow", "icon-ink-yellow" },
        { "g", "cGray", "icon-ink-gray" }, { "lg", "cLightGray", {} }, { "dg", "cDarkGray", {} },
        { "b", "cBlue", {} }, { "r", "cRed", {} }, { "gn", "cGreen", {} }, { "o", "cOrange", {} },
        { "v", "cViolet", {} }, { "w", "cWhite", {} }, { "e", "cGlossEnhancer", {} },
        { "xyz", {}, {} }, { "", {}, {} }, { std::nullopt, {}, {} }, { "k ", {}, {} },
    };
    for (const Case& c : cases) {
        // The result goes on to the icon lookup even when it is absent, so that lookup must accept
        // no colour and answer with no icon.
        auto colorName = MPSupplyConsumableInfo::colorNameFromColorLabelCode(c.code);
        EXPECT_EQ(colorName, c.colorName) << c.code.value_or("(none)");
        EXPECT_EQ(MPSupplyConsumableInfo::inkLevelIconNameForColorName(colorName), c.icon) << c.code.value_or("(none)");
        // The name alone does not show that the picture exists, so it is loaded wherever one is
        // expected.
        if (c.icon)
            EXPECT_TRUE(MPSupplyConsumableInfo::inkLevelIconForColorName(colorName)) << *c.icon << " is among the resources";
    }
}

TEST(MPSupplyConsumableInfo, DescriptionLeavesAbsentFieldsOut)
{
    // Gives a state, a level, a brand and a colour; the other four fields are absent and must not
    // appear.
    auto record = make({ "ok", {}, 40, "VQ", {}, {}, {}, "cCyan" });
    std::string text = record.description();
    // Looks for "Cyan" without the leading "c", so the colour may be written as its key or as a
    // readable name.
    EXPECT_NE(text.find("Cyan"), std::string::npos) << text;
    EXPECT_NE(text.find("brand"), std::string::npos) << text;
    // Searches for the label and not a value, because a label printed with nothing after it would
    // also be wrong.
    EXPECT_EQ(text.find("selectibilityNumber"), std::string::npos) << text;
    EXPECT_EQ(text.find("measuredQuantityState"), std::string::npos) << text;
}

} // namespace supply_consumable_info_test
