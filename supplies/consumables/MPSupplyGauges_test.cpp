// The level gauge's fill and pictures, and the tablet table's columns and
// row heights.

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "supplies/consumables/MPSupplyConsumableInfo.h"
#include "supplies/consumables/MPSupplyLevelView.h"
#include "supplies/consumables/MPiPadSupplyTableCell.h"

namespace supply_gauges_test {

TEST(MPSupplyLevelView, TheFillFollowsTheLevelWithinTheTube)
{
    struct Case {
        float level;
        double height; // of the fill in a tube 120 high
    };
    const Case cases[] = { { 50, 60 }, { 0, 18 }, { 10, 18 }, { 20, 24 }, { 100, 118 }, { 150, 118 } };
    for (const Case& c : cases) {
        auto gauge = MPSupplyLevelView::viewWithLevel(c.level, std::string("cCyan"), false);
        auto fill = gauge->fillFrameInBounds({ 40, 120 });
        EXPECT_DOUBLE_EQ(fill.size.height, c.height) << c.level;
        EXPECT_DOUBLE_EQ(fill.origin.x, 1);
        EXPECT_DOUBLE_EQ(fill.size.width, 38);
        EXPECT_DOUBLE_EQ(fill.origin.y + fill.size.height, 119) << "1 point above the bottom";
        EXPECT_GE(fill.origin.y, 1) << "at least 1 point below the top";
    }
    EXPECT_FALSE(MPSupplyLevelView::viewWithLevel(40, std::string("cCyan"), true)->colorView()) << "a missing cartridge: the empty tube";
}

TEST(MPSupplyLevelView, PicturesByColourAndLevel)
{
    struct Case {
        const char* color;
        std::optional<std::string> gradient, full;
    };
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
        EXPECT_EQ(bool(gauge->inkImage()), c.gradient.has_value()) << c.color;
    }
    auto red = MPSupplyLevelView::viewWithLevel(0, std::string("cRed"), false);
    EXPECT_TRUE(red->colorView()) << "a colour without a picture still has its fill area";
    EXPECT_GE(red->fillFrameInBounds({ 40, 120 }).size.height, 18);
}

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

TEST(MPiPadSupplyTableCell, ColumnsTextsAndSizes)
{
    platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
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
    EXPECT_EQ(installed->columnTexts(), (std::vector<std::string> { platform::localized("cInstalledCartridge"), "VQ SIM-1", "SIM-2",
                                            platform::localized("cCartridgeIsMissing"), platform::localized("cCartridgeInfoIsUnknown") }));
    auto fitting = MPiPadSupplyTableCell::cellForSupplyInfo(four, 2);
    EXPECT_EQ(fitting->columnTexts(), (std::vector<std::string> { platform::localized("cSupportedCartridges"), "VQ SIM-1, VQ SIM-1XL", "SIM-2", "", "" }));
    EXPECT_TRUE(MPiPadSupplyTableCell::cellForSupplyInfo(four, 3)->columns().empty()) << "another mode: no columns";

    auto wordy = cartridge("cCyan", "VQ", "SIM-1", std::vector<std::string> { "A-VERY-LONG-CARTRIDGE-NUMBER-ONE", "A-VERY-LONG-CARTRIDGE-NUMBER-TWO",
                                                  "A-VERY-LONG-CARTRIDGE-NUMBER-THREE" });
    auto tall = MPiPadSupplyTableCell::cellForSupplyInfo({ wordy }, 2);
    EXPECT_GT(tall->cellSize().height, 48) << "a wrapped text raises the row";
    EXPECT_EQ(tall->cellSize().height, tall->maxViewHeight());
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
}

} // namespace supply_gauges_test
