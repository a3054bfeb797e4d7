/*
 * Decodes consumables configurations from XML text, checks the resulting objects, and encodes
 * answers to compare them with the expected text. Two tests share the simulated printer's
 * document: one reads its fields, the other takes its black entry and builds the reply to a
 * consumable question from it. The colour tests belong here because an entry is found by the label
 * code that a marker colour's name maps to.
 */
#include <gtest/gtest.h>

#include "tova/resources/MPTOVAConsumableConfigDyn.h"
#include "tova/resources/MPTOVAMarkerColor.h"
#include "tova/testing/TOVAResourceCoding.h"

using tovatest::decodeResource;
using tovatest::encodeResource;
using tovatest::schema;

TEST(MPTOVAConsumableConfigDyn, ReadsTheSimulatorsDocument)
{
    auto config = decodeResource<MPTOVAConsumableConfigDyn>(tovatest::demoPrinterDocument("/DevMgmt/ConsumableConfigDyn.xml"));
    ASSERT_TRUE(config);
    ASSERT_EQ(config->consumableInfos().size(), 2u);
    auto black = config->consumableInfos()[1];
    EXPECT_EQ(black->labelCode(), "K");
    EXPECT_EQ(black->type(), "ink");
    EXPECT_EQ(black->selectibilityNumber(), "SIM-60");
    EXPECT_EQ(black->productNumber(), "SIM-K60");
    // The level is held as a numeric Value, so it is compared with the number 62 and not with a
    // string.
    EXPECT_EQ(black->percentageLevelRemaining(), platform::Value(62));
    ASSERT_TRUE(black->consumableLifeState());
    EXPECT_EQ(black->consumableLifeState()->brand(), "steward");
    EXPECT_EQ(black->consumableLifeState()->consumableState(), "veryLow");
    EXPECT_EQ(black->consumableLifeState()->isTrial(), true);
    EXPECT_EQ(black->consumableLifeState()->isSetup(), false);
    ASSERT_TRUE(black->availableActions());
    EXPECT_EQ(black->availableActions()->defaultAction(), "acknowledge");
    EXPECT_EQ(black->availableActions()->availableActions(), (std::vector<std::string> { "acknowledge", "remindLater" }));
    EXPECT_FALSE(config->consumableInfos()[0]->availableActions());
    // An absent element is told apart from a false one: this entry gives nullopt, while the black
    // entry above gives false.
    EXPECT_EQ(config->consumableInfos()[0]->consumableLifeState()->isSetup(), std::nullopt);

    EXPECT_EQ(config->alignmentMode(), "automatic");
    ASSERT_TRUE(config->supportedConsumables());
    const auto& supported = config->supportedConsumables()->supportedConsumables();
    ASSERT_EQ(supported.size(), 2u);
    EXPECT_EQ(supported[0]->labelCode(), "CMY");
    ASSERT_EQ(supported[0]->supportedConsumableInfo().size(), 2u);
    EXPECT_EQ(supported[0]->supportedConsumableInfo()[1]->selectibilityNumber(), "SIM-61XL");
}

TEST(MPTOVAConsumableConfigDyn, TrialFlagAndLevelRules)
{
    // An element that is present gives a value: TrUe counts as true in any case, and text such as
    // yes or 0 gives false. The last row adds no element at all and leaves the flag unset.
    const struct {
        const char* element;
        std::optional<bool> trial;
    } cases[] = {
        { "<IsTrial>true</IsTrial>", true },
        { "<IsTrial>TrUe</IsTrial>", true },
        { "<IsTrial>1</IsTrial>", true },
        { "<IsTrial>yes</IsTrial>", false },
        { "<IsTrial>0</IsTrial>", false },
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        auto state = decodeResource<MPTOVAConsumableLifeState>(std::string("<L>") + c.element + "</L>");
        ASSERT_TRUE(state);
        EXPECT_EQ(state->isTrial(), c.trial) << c.element;
    }
    // The level text low is not numeric, so the level becomes null, and the entry is still made
    // because it has a label code.
    auto info = decodeResource<MPTOVAConsumableInfo>(
        "<C><ConsumableLabelCode>k</ConsumableLabelCode><ConsumablePercentageLevelRemaining>low</ConsumablePercentageLevelRemaining></C>");
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->percentageLevelRemaining().isNull());
}

TEST(MPTOVAConsumableConfigDyn, EntriesWithoutLabelCodeAreDropped)
{
    // An empty label code counts as a missing one. The entry is dropped without failing its
    // parent, so the configuration decodes with an empty list.
    auto onlyEmpty = decodeResource<MPTOVAConsumableConfigDyn>(
        "<ConsumableConfigDyn><ConsumableInfo><ConsumableLabelCode></ConsumableLabelCode></ConsumableInfo></ConsumableConfigDyn>");
    ASSERT_TRUE(onlyEmpty);
    EXPECT_TRUE(onlyEmpty->consumableInfos().empty());
    // A dropped entry does not stop the ones after it: the first has a product number but no code,
    // so c ends up at index 0.
    auto mixed = decodeResource<MPTOVAConsumableConfigDyn>("<ConsumableConfigDyn><ConsumableInfo><ProductNumber>x</ProductNumber></ConsumableInfo>"
                                                           "<ConsumableInfo><ConsumableLabelCode>c</ConsumableLabelCode></ConsumableInfo></ConsumableConfigDyn>");
    ASSERT_EQ(mixed->consumableInfos().size(), 1u);
    EXPECT_EQ(mixed->consumableInfos()[0]->labelCode(), "c");
    EXPECT_FALSE(MPTOVAConsumableInfo::initWithLabelCode(""));
    EXPECT_FALSE(MPTOVAConsumableInfo::initWithLabelCode(std::nullopt));
    EXPECT_FALSE(MPTOVAConsumableStateAvailableActions::initWithSelectedAction(""));
}

TEST(MPTOVAConsumableConfigDyn, FindsTheLastEntryOfAMarkerColour)
{
    // Both CMY and cmy match the tricolour code when case is ignored, so position decides: index
    // 2, with product number second, wins over index 0. The cmyk entry comes later still, and
    // shows that a longer code is not taken for a match.
    auto config = decodeResource<MPTOVAConsumableConfigDyn>(R"(<ConsumableConfigDyn>
        <ConsumableInfo><ConsumableLabelCode>CMY</ConsumableLabelCode><ProductNumber>first</ProductNumber></ConsumableInfo>
        <ConsumableInfo><ConsumableLabelCode>k</ConsumableLabelCode></ConsumableInfo>
        <ConsumableInfo><ConsumableLabelCode>cmy</ConsumableLabelCode><ProductNumber>second</ProductNumber></ConsumableInfo>
        <ConsumableInfo><ConsumableLabelCode>cmyk</ConsumableLabelCode></ConsumableInfo>
        </ConsumableConfigDyn>)");
    ASSERT_TRUE(config);
    MPTOVAMarkerColor triColor(std::string("CyanMagentaYellow"));
    auto found = config->consumableInfoForMarkerColor(&triColor);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->productNumber(), "second");

    // This name shares the tricolour icon with the one above but has no label code, as the marker
    // colour table below shows, so there is nothing to match entries against.
    MPTOVAMarkerColor plus(std::string("Cyan+Magenta+Yellow"));
    EXPECT_FALSE(config->consumableInfoForMarkerColor(&plus)) << "a colour without a label code finds nothing";
    MPTOVAMarkerColor cyan(std::string("Cyan"));
    EXPECT_FALSE(config->consumableInfoForMarkerColor(&cyan)) << "a whole-code match only";
    EXPECT_FALSE(config->consumableInfoForMarkerColor(nullptr));
}

TEST(MPTOVAConsumableConfigDyn, WritesOnlyLabelCodeAndChosenAction)
{
    auto config = decodeResource<MPTOVAConsumableConfigDyn>(tovatest::demoPrinterDocument("/DevMgmt/ConsumableConfigDyn.xml"));
    ASSERT_TRUE(config);
    auto found = config->consumableInfos()[1];
    // The reply is a new entry made from the label code, with the printer's default action as the
    // selected one and the state the printer reported.
    auto entry = MPTOVAConsumableInfo::initWithLabelCode(found->labelCode());
    auto actions = MPTOVAConsumableStateAvailableActions::initWithSelectedAction(found->availableActions()->defaultAction());
    actions->setConsumableState(found->availableActions()->consumableState());
    entry->setAvailableActions(actions);
    std::string text = encodeResource(MPTOVAConsumableConfigDyn({ entry }));
    const std::string dd = schema("/schemas/imaging/con/dictionaries/1.0/");
    const std::string ccdyn = schema("/schemas/imaging/con/tova/consumableconfigdyn/2007/11/19");
    // Comparing the whole text pins the order as well as the content: the label code comes before
    // the actions, and ConsumableState before SelectedAction. Type, product number and level must
    // not appear. The code stays K, since case is ignored for matching but kept for writing.
    EXPECT_EQ(text,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ConsumableConfigDyn xmlns:dd=\"" + dd + "\" xmlns:dd2=\""
            + schema("/schemas/imaging/con/dictionaries/2008/10/10") + "\" xmlns:ccdyn=\"" + ccdyn
            + "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"" + ccdyn
            + " ../schemas/ConsumableConfigDyn.xsd " + dd
            + " ../schemas/dd/DataDictionaryMasterTOVA.xsd\"><ccdyn:ConsumableInfo><dd:ConsumableLabelCode>K</dd:ConsumableLabelCode>"
              "<dd:ConsumableStateAvailableActions><dd:ConsumableState>veryLow</dd:ConsumableState>"
              "<dd:SelectedAction>acknowledge</dd:SelectedAction></dd:ConsumableStateAvailableActions></ccdyn:ConsumableInfo>"
              "</ConsumableConfigDyn>");

    // An entry whose default action is missing carries no actions at all.
    auto bare = MPTOVAConsumableInfo::initWithLabelCode("c");
    // The factory returns null here, and an entry with null actions writes its label code alone.
    bare->setAvailableActions(MPTOVAConsumableStateAvailableActions::initWithSelectedAction(std::nullopt));
    std::string bareText = encodeResource(MPTOVAConsumableConfigDyn({ bare }));
    EXPECT_NE(bareText.find("<ccdyn:ConsumableInfo><dd:ConsumableLabelCode>c</dd:ConsumableLabelCode></ccdyn:ConsumableInfo>"),
        std::string::npos)
        << bareText;
}

TEST(MPTOVAMarkerColor, TableOfNamesCodesKeysAndIcons)
{
    // A null code marks a colour without a label code, a null image one without an icon, and the
    // two are independent. Blue has a code but no icon, Cyan+Magenta+Yellow an icon but no code,
    // and Beige has neither.
    const struct {
        const char* name;
        const char* code;
        const char* image;
    } cases[] = {
        { "CyanMagentaYellow", "cmy", "icon-ink-tricolor" },
        { "Cyan+Magenta+Yellow", nullptr, "icon-ink-tricolor" },
        { "Black", "k", "icon-ink-black" },
        { "PhotoBlack", "pk", "icon-ink-photo-black" },
        { "LightMagenta", "lm", "icon-ink-magenta" },
        { "MatteBlack", "mk", "icon-ink-black" },
        { "Blue", "b", nullptr },
        { "Green", "gn", nullptr },
        { "White", "w", nullptr },
        { "Beige", nullptr, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto code = MPTOVAMarkerColor::labelCodeForName(c.name);
        // The dash stands for a missing code on both sides, so one comparison covers both cases
        // and no string is made from a null pointer.
        EXPECT_EQ(code ? std::string(*code) : std::string("-"), c.code ? c.code : "-");
        EXPECT_EQ(MPTOVAMarkerColor(std::string(c.name)).imageName(), c.image ? std::optional<std::string>(c.image) : std::nullopt);
    }
    EXPECT_EQ(MPTOVAMarkerColor(std::string("Beige")).localizedName(), "") << "an unknown colour has no text";
    EXPECT_FALSE(MPTOVAMarkerColor(std::string("Cyan+Magenta+Yellow")).localizedName().empty());
    EXPECT_EQ(MPTOVAMarkerColor(std::string("Cyan")), MPTOVAMarkerColor(std::string("Cyan")));
    EXPECT_EQ(MPTOVAMarkerColor(std::string("Cyan")).hash(), MPTOVAMarkerColor(std::string("Cyan")).hash());
    EXPECT_FALSE(MPTOVAMarkerColor(std::string("Cyan")) == MPTOVAMarkerColor(std::string("Black")));

    // The name is the text of the root element itself, not of a child.
    auto decoded = decodeResource<MPTOVAMarkerColor>("<ad:AlertDetailsMarkerColor xmlns:ad=\"a\">Yellow</ad:AlertDetailsMarkerColor>");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->name(), "Yellow");
}
