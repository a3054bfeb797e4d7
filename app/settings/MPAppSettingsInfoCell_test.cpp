// The settings screens' information cell: its side insets by idiom, in
// its text's place and in its height, and no cell margins.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/settings/MPAppSettingsInfoCell.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/TextLayout.h"

namespace app_settings_info_cell_test {

// Forces the shared device's idiom for one scope. The destructor clears it to nullopt rather than
// restoring the earlier value, so two of these must not be nested.
class InfoCellIdiom {
public:
    explicit InfoCellIdiom(platform::UserInterfaceIdiom idiom) { platform::Device::currentDevice()->setUserInterfaceIdiom(idiom); }
    ~InfoCellIdiom() { platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt); }
};

TEST(MPAppSettingsInfoCell, TextIsInsetBySideByIdiom)
{
    struct Case {
        platform::UserInterfaceIdiom idiom;
        double inset;
        double minimum;
    };
    const Case cases[] = {
        { platform::UserInterfaceIdiom::Phone, 15, 24 },
        { platform::UserInterfaceIdiom::Pad, 20, 44 },
    };
    const std::string text = "To keep documents in step, switch on sharing on the computer and choose this device in its list.";
    for (const auto& c : cases) {
        // Declared before the cell and so destroyed after it: the cell is made, measured and laid
        // out under one idiom.
        InfoCellIdiom idiom(c.idiom);
        auto cell = platform::makeView<MPAppSettingsInfoCell>();
        EXPECT_DOUBLE_EQ(cell->horizontalBorderOffset(), c.inset);
        // Asks for margins first, so the check below proves that the override ignores the setter.
        cell->setHasMargins(true);
        EXPECT_FALSE(cell->hasMargins());
        cell->showInfoMessage(text);
        // 320 less the inset on both sides leaves 290 points on a phone and 280 on a tablet.
        const double wrapped = platform::TextLayout::measure(text, cell->infoTextLabel()->font(), 320 - 2 * c.inset, 0).height;
        // The text height is rounded up, 20 is added and the minimum applies: on a tablet 20.3
        // gives 21 + 20 = 41, so 44 is expected.
        EXPECT_NEAR(cell->calculateHeigthForWidth(320), std::max(std::ceil(wrapped) + 20, c.minimum), 1.0);

        cell->setFrame({ 0, 0, 320, 10 });
        cell->layoutIfNeeded();
        const auto label = cell->infoTextLabel()->frame();
        EXPECT_NEAR(label.x(), c.inset, 0.5);
        EXPECT_NEAR(label.maxX(), cell->contentView().bounds().width() - c.inset, 0.5);
    }
    // The base cell keeps its 7 points.
    EXPECT_DOUBLE_EQ(platform::makeView<MPSelfAligningInfoCell>()->horizontalBorderOffset(), 7.0);
}

} // namespace app_settings_info_cell_test
