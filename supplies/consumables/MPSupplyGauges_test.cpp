// The level gauge's fill and pictures, and the tablet table's columns and
// row heights.

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "supplies/consumables/MPDeviceSuppliesInfo.h"
#include "supplies/consumables/MPSupplyConsumableInfo.h"
#include "supplies/consumables/MPSupplyLevelItemViewController.h"
#include "supplies/consumables/MPSuppliesInfoInkViewController.h"
#include "supplies/consumables/MPSupplyLevelView.h"
#include "supplies/consumables/MPiPadSupplyTableCell.h"
#include "supplies/consumables/MPiPhoneSuppliesInfoViewController.h"

namespace supply_gauges_test {

// The height is the level's share of the tube, held between 18 and 118 points here, so a cartridge
// near empty still shows some ink and a full one stays inside the outline.
TEST(MPSupplyLevelView, TheFillFollowsTheLevelWithinTheTube)
{
    struct Case {
        float level;
        double height; // of the fill in a tube 120 high
    };
    // In a tube 120 high, 50 gives 60 and 20 gives 24. A level of 10 would give 12 and is raised
    // to 18; 100 would give 120 and is lowered to 118, as is the 180 that 150 would give.
    const Case cases[] = { { 50, 60 }, { 0, 18 }, { 10, 18 }, { 20, 24 }, { 100, 118 }, { 150, 118 } };
    for (const Case& c : cases) {
        auto gauge = MPSupplyLevelView::viewWithLevel(c.level, std::string("cCyan"), false);
        auto fill = gauge->fillFrameInBounds({ 40, 120 });
        EXPECT_DOUBLE_EQ(fill.size.height, c.height) << c.level;
        // The side margins are 1 point each, which leaves 38 of the 40 points of width.
        EXPECT_DOUBLE_EQ(fill.origin.x, 1);
        EXPECT_DOUBLE_EQ(fill.size.width, 38);
        // The fill stands on the bottom, so its origin moves with its height: at 118 high the
        // origin is 1, at 18 high it is 101.
        EXPECT_DOUBLE_EQ(fill.origin.y + fill.size.height, 119) << "1 point above the bottom";
        EXPECT_GE(fill.origin.y, 1) << "at least 1 point below the top";
    }
    // The last argument marks the cartridge as missing. It overrides the level: 40 would have a
    // fill, yet no colour view is made, so callers must check for null.
    EXPECT_FALSE(MPSupplyLevelView::viewWithLevel(40, std::string("cCyan"), true)->colorView()) << "a missing cartridge: the empty tube";
}

// Colours without pictures of their own borrow those of a near relative, and a colour with no
// relative has neither picture.
TEST(MPSupplyLevelView, PicturesByColourAndLevel)
{
    struct Case {
        const char* color;
        std::optional<std::string> gradient, full;
    };
    // Matte black and photo take the black pictures, light magenta and light yellow those of the
    // full colour. Light cyan has none and does not fall back to cyan. The spelling "gredient" is
    // part of the resource names and must stay as it is.
    const Case cases[] = {
        { "cBlack", "verticalink-gredient-black", "verticalink-black" },
        { "cMatteBlack", "verticalink-gredient-black", "verticalink-black" },
        { "cCyan", "verticalink-gredient-cyan", "verticalink-cyan" },
        { "cLightMagenta", "verticalink-gredient-magenta", "verticalink-magenta" },
        { "cLightYellow", "verticalink-gredient-yellow", "verticalink-yellow" },
        { "cTriColor", "verticalink-gredient-tricolor", "verticalink-tricolor" },
        { "cPhoto", "verticalink-gredient-black", "verticalink-black" },
        { "cGray", "verticalink-gredient-gray", "verticalink-gray" },
        { "cRed", std::nullopt, std::nullopt },
        { "cLightCyan", std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        auto gauge = MPSupplyLevelView::viewWithLevel(99, std::string(c.color), false);
        EXPECT_EQ(gauge->gradientImageName(), c.gradient) << c.color;
        EXPECT_EQ(gauge->fullColorImageName(), c.full) << c.color;
        // Ties the name to the resource: a picture loads exactly where a gradient name is
        // expected.
        EXPECT_EQ(bool(gauge->inkImage()), c.gradient.has_value()) << c.color;
    }
    // Level 0 with no picture is the barest case that still has a fill; only a missing cartridge
    // drops it.
    auto red = MPSupplyLevelView::viewWithLevel(0, std::string("cRed"), false);
    EXPECT_TRUE(red->colorView()) << "a colour without a picture still has its fill area";
    EXPECT_GE(red->fillFrameInBounds({ 40, 120 }).size.height, 18);
}

// A record that is in order by default: state and measured state "ok" and level 50. A test then
// brings about a condition through the arguments alone, by another state or by leaving out both
// the number and the supported list.
std::shared_ptr<MPSupplyConsumableInfo> cartridge(const char* color, std::optional<std::string> brand,
    std::optional<std::string> number, std::optional<std::vector<std::string>> supported, const char* state = "ok")
{
    auto record = std::make_shared<MPSupplyConsumableInfo>();
    record->setColorName(std::string(color));
    record->setBrand(std::move(brand));
    record->setSelectibilityNumber(std::move(number));
    record->setSupportedSelectibilities(std::move(supported));
    record->setConsumableState(std::string(state));
    record->setMeasuredQuantityState(std::string("ok"));
    record->setLevel(50);
    return record;
}

// The second argument of cellForSupplyInfo() picks the row: 0 the colours, 1 the installed
// cartridges, 2 the numbers that fit. The first column holds the row's title and the others one
// cartridge each, in the list's order.
TEST(MPiPadSupplyTableCell, ColumnsTextsAndSizes)
{
    platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
    // Chosen to differ in the texts: the maker's cartridge, another brand, a missing one, and one
    // with no number at all.
    std::vector<std::shared_ptr<MPSupplyConsumableInfo>> four {
        cartridge("cCyan", "VQ", "SIM-1", std::vector<std::string> { "SIM-1", "SIM-1XL" }),
        cartridge("cMagenta", "clone", "SIM-2", std::vector<std::string> { "SIM-2" }),
        cartridge("cYellow", "VQ", "SIM-3", std::nullopt, "missing"),
        cartridge("cBlack", "VQ", std::nullopt, std::nullopt),
    };
    auto colours = MPiPadSupplyTableCell::cellForSupplyInfo(four, 0);
    EXPECT_EQ(colours->cellSize(), (platform::Size { 800, 48 })) << "four cartridges: five columns of 160";
    EXPECT_EQ(colours->columns().size(), 5u);
    auto installed = MPiPadSupplyTableCell::cellForSupplyInfo(four, 1);
    // The brand stands before the maker's number only, and a cartridge that is missing or has no
    // number shows its state's message in place of a name.
    EXPECT_EQ(installed->columnTexts(), (std::vector<std::string> { platform::localized("cInstalledCartridge"), "VQ SIM-1", "SIM-2",
                                            platform::localized("cCartridgeIsMissing"), platform::localized("cCartridgeInfoIsUnknown") }));
    auto fitting = MPiPadSupplyTableCell::cellForSupplyInfo(four, 2);
    // Here the installed SIM-1 stays in the list of fitting numbers, unlike in the phone's detail
    // text. A record without a supported list leaves its column empty, but the column remains, so
    // the cartridges stay aligned between rows.
    EXPECT_EQ(fitting->columnTexts(), (std::vector<std::string> { platform::localized("cSupportedCartridges"), "VQ SIM-1, VQ SIM-1XL", "SIM-2", "", "" }));
    EXPECT_TRUE(MPiPadSupplyTableCell::cellForSupplyInfo(four, 3)->columns().empty()) << "another mode: no columns";

    // Three long numbers joined in one column 160 wide cannot fit on a line.
    auto wordy = cartridge("cCyan", "VQ", "SIM-1", std::vector<std::string> { "A-VERY-LONG-CARTRIDGE-NUMBER-ONE", "A-VERY-LONG-CARTRIDGE-NUMBER-TWO",
                                                  "A-VERY-LONG-CARTRIDGE-NUMBER-THREE" });
    auto tall = MPiPadSupplyTableCell::cellForSupplyInfo({ wordy }, 2);
    EXPECT_GT(tall->cellSize().height, 48) << "a wrapped text raises the row";
    EXPECT_EQ(tall->cellSize().height, tall->maxViewHeight());
    // The idiom is shared by the tests through the current device, so it is taken back before the
    // test ends.
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
}

// The phone's list of cartridges: the installed cartridge with its mark,
// or the state's message; the numbers that fit, the maker's with its brand
// before them, the installed one left out.
TEST(MPiPhoneSuppliesInfoViewController, CartridgeRowTexts)
{
    struct Case {
        const char* what;
        std::shared_ptr<MPSupplyConsumableInfo> record;
        std::string main;
        std::string detail;
    };
    // Built from the localized word, so the expected text follows the strings in use.
    const std::string installed = " (" + platform::localized("cInstalled") + ")";
    // The mark is added only when a cartridge is in place. The installed number is then dropped
    // from the detail: SIM-1 with SIM-1 and SIM-1XL leaves "VQ SIM-1XL". A missing cartridge has
    // nothing installed, so both of its numbers remain.
    const Case cases[] = {
        { "the maker's", cartridge("cCyan", "VQ", "SIM-1", std::vector<std::string> { "SIM-1", "SIM-1XL" }), "VQ SIM-1" + installed, "VQ SIM-1XL" },
        { "another brand", cartridge("cMagenta", "clone", "SIM-2", std::vector<std::string> { "SIM-2", "SIM-2XL" }), "SIM-2" + installed,
            "SIM-2XL" },
        { "missing: its message, no number left out", cartridge("cYellow", "VQ", "SIM-3", std::vector<std::string> { "SIM-3", "SIM-3XL" }, "missing"),
            platform::localized("cCartridgeIsMissing"), "VQ SIM-3, VQ SIM-3XL" },
        { "nothing known", cartridge("cBlack", "VQ", std::nullopt, std::nullopt), platform::localized("cCartridgeInfoIsUnknown"), "" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MPiPhoneSuppliesInfoViewController::mainTextForInfo(*c.record), c.main) << c.what;
        EXPECT_EQ(MPiPhoneSuppliesInfoViewController::detailTextForInfo(*c.record), c.detail) << c.what;
    }
}

// A holder that has answered with a fixed list.
class FixedSuppliesInfo : public MPDeviceSuppliesInfo {
public:
    // Wraps each record as a platform object, the form in which the list's readers expect to find
    // it.
    explicit FixedSuppliesInfo(std::vector<std::shared_ptr<MPSupplyConsumableInfo>> records)
    {
        for (const auto& record : records)
            m_list.append(platform::Value(std::shared_ptr<platform::Object>(record)));
    }
    // Answers from the member at once, so the strip can be built without a printer or a wait.
    platform::Value consumableInfoList() const override { return m_list; }

private:
    // Starts as an array and not as an empty value, so the constructor has something to append to,
    // and no records still means an empty list.
    platform::Value m_list { platform::Value::array() };
};

// The strip keeps the list's order, spaces its items 45 points apart on a
// tablet and 35 on a phone, and each item shows its gauge, colour icon and
// condition icon; the note names estimates, or approximations for the
// maker's laser printers.
TEST(MPSuppliesInfoInkViewController, ItemsInListOrderSpacedByIdiomWithTheNote)
{
    // The yellow one comes first although cyan goes before it in the colour order, so a strip that
    // sorted its items would fail.
    auto missing = cartridge("cYellow", "VQ", "SIM-3", std::nullopt, "missing");
    auto full = cartridge("cCyan", "VQ", "SIM-1", std::nullopt);
    // Replaces the helper's 50, so the level checked below cannot be a default.
    full->setLevel(100);
    auto red = cartridge("cRed", "clone", std::nullopt, std::nullopt);
    auto holder = std::make_shared<FixedSuppliesInfo>(std::vector { missing, full, red });
    struct Case {
        platform::UserInterfaceIdiom idiom;
        double spacing;
    };
    // Each idiom gets a new strip, built after the idiom is set.
    for (const Case& c : { Case { platform::UserInterfaceIdiom::Pad, 45 }, Case { platform::UserInterfaceIdiom::Phone, 35 } }) {
        platform::Device::currentDevice()->setUserInterfaceIdiom(c.idiom);
        auto strip = MPSuppliesInfoInkViewController::suppliesInfoInkWithInfo(holder);
        strip->view()->setFrame({ 0, 0, 700, 300 });
        // The item frames are read below, so the layout has to run now and not at the next display
        // pass.
        strip->view()->layoutIfNeeded();
        ASSERT_EQ(strip->items().size(), 3u);
        EXPECT_EQ(strip->items()[0]->supplyConsumableInfo(), missing) << "no sorting";
        EXPECT_EQ(strip->items()[1]->supplyConsumableInfo(), full);
        EXPECT_EQ(strip->items()[2]->supplyConsumableInfo(), red);
        // Measures the gap from the right edge of one item to the left edge of the next, which
        // does not depend on the items' widths.
        for (std::size_t i = 1; i < 3; ++i)
            EXPECT_DOUBLE_EQ(strip->items()[i]->view()->frame().minX() - strip->items()[i - 1]->view()->frame().maxX(), c.spacing);
        EXPECT_FALSE(strip->items()[0]->gauge->colorView()) << "a missing cartridge: the empty tube";
        EXPECT_EQ(strip->items()[1]->gauge->level(), 100);
        EXPECT_TRUE(strip->items()[1]->gauge->colorView()->image());
        for (const auto& item : strip->items()) {
            EXPECT_EQ(item->stateIcon->image(), item->supplyConsumableInfo()->supplyStateIcon());
            // The red cartridge has a colour name but no icon, so the presence of the picture is
            // compared with the lookup and not simply required.
            EXPECT_EQ(bool(item->inkLevelIcon->image()), bool(MPSupplyConsumableInfo::inkLevelIconForColorName(item->supplyConsumableInfo()->colorName())));
        }
        EXPECT_EQ(strip->estimateLevelTitle->text(), platform::localized("cEstimateOnly_Message"));
    }
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);

    // The model name is what should mark this as a laser printer; the ASSERT stops the test if it
    // does not, as the note below would then prove nothing.
    auto laser = MPDevice::initWithModelName(std::string("VQ Rowlite Pro 100"), std::string("Laser"), std::string("SIM0000009"));
    ASSERT_TRUE(laser->isRowlite());
    // The strip is given only the cartridges, so the printer reaches its note through the shared
    // manager. It is set before the strip is made and cleared afterwards, or later tests would
    // find this printer.
    MPDevicesManager::defaultManager()->setCurrentDevice(laser);
    auto strip = MPSuppliesInfoInkViewController::suppliesInfoInkWithInfo(holder);
    EXPECT_EQ(strip->noteText(), platform::localized("cApproximateOnly_Message"));
    MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
}

// A text that wraps raises every column of its row, not only its own.
TEST(MPiPadSupplyTableCell, AWrappedTextRaisesEveryColumn)
{
    platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
    auto wordy = cartridge("cCyan", "VQ", "SIM-1", std::vector<std::string> { "A-VERY-LONG-CARTRIDGE-NUMBER-ONE", "A-VERY-LONG-CARTRIDGE-NUMBER-TWO",
                                                  "A-VERY-LONG-CARTRIDGE-NUMBER-THREE" });
    auto plain = cartridge("cBlack", "VQ", "SIM-2", std::vector<std::string> { "SIM-2" });
    // Only the first cartridge's text wraps; the second one's single number would fit in the plain
    // height.
    auto row = MPiPadSupplyTableCell::cellForSupplyInfo({ wordy, plain }, 2);
    const auto size = row->cellSize();
    // The row gets the size it asked for before the layout runs, because the column frames are set
    // from its bounds.
    row->setFrame({ 0, 0, size.width, size.height });
    row->layoutIfNeeded();
    EXPECT_GT(size.height, 48);
    ASSERT_EQ(row->columns().size(), 3u);
    // The columns must touch without gaps: the title at 0, the cartridges at 160 and 320, each as
    // high as the whole row.
    double x = 0;
    for (const auto& column : row->columns()) {
        EXPECT_EQ(column->frame(), (platform::Rect { x, 0, 160, size.height }));
        x += 160;
    }
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
}

} // namespace supply_gauges_test
