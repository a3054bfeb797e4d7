// The model table shipped among the resources, read through the kit: its
// margins are inches that leave most of every sheet printable, and every
// model it lists offers papers for every tray type.

#include <gtest/gtest.h>

#include <string>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintContext.h"
#include "PrintKit/PrintService/Printer/GBModelInfoManager.h"
#include "PrintKit/PrintService/Settings/GBPaper.h"

namespace trux_shipped_model_info_test {

// Tray types: multi-sheet, single sheet, roll.
constexpr unsigned kTrayTypes[] = { 0, 2, 3 };
// No tray of an office or photo printer needs more than half an inch.
constexpr double kLargestMarginInches = 0.5;

TEST(TRUXShippedModelInfo, EveryModelsMarginsAreInchesWellInsideItsPapers)
{
    auto& manager = GBModelInfoManager::defaultManager();
    const auto names = manager.registeredModelNames();
    ASSERT_FALSE(names.empty()) << "ModelInfo.plist not found among the resources";
    for (const auto& name : names) {
        ASSERT_TRUE(name);
        SCOPED_TRACE(*name);
        auto info = manager.modelInfoForName(name);
        ASSERT_TRUE(info) << "the entry does not match its own name";
        for (const unsigned tray : kTrayTypes) {
            const platform::EdgeInsets margins = info->presetMarginsWithTrayType(tray);
            for (const double margin : { margins.top, margins.left, margins.bottom, margins.right }) {
                EXPECT_GE(margin, 0.0) << "tray type " << tray;
                EXPECT_LE(margin, kLargestMarginInches) << "tray type " << tray;
            }
        }
        auto context = TRUXPrintContext::printContextForModelInfo(info.get(), std::nullopt);
        ASSERT_TRUE(context) << "the kit knows neither the model nor its family";
        for (const unsigned tray : kTrayTypes) {
            SCOPED_TRACE("tray type " + std::to_string(tray));
            context->refreshPresetMarginWithTrayType(tray);
            const auto papers = context->buildAvailablePapers();
            EXPECT_FALSE(papers.empty()) << "no papers offered";
            for (const auto& paper : papers) {
                const platform::Rect page = paper->pageRect();
                const platform::Size sheet = paper->size();
                EXPECT_GE(page.width(), sheet.width - 2 * 72 * kLargestMarginInches) << paper->name();
                EXPECT_GE(page.height(), sheet.height - 2 * 72 * kLargestMarginInches) << paper->name();
                EXPECT_GE(page.x(), 0.0) << paper->name();
                EXPECT_LE(page.maxX(), sheet.width + 1e-3) << paper->name();
            }
        }
    }
}

} // namespace trux_shipped_model_info_test
