// The theme builder's tables, cells, bars and the print-settings variant.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/shell/MPUIScreenBuilder.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/TableView.h"

namespace screen_builder_theme_test {

using platform::Color;
using platform::TableViewCellAccessoryType;
using platform::TableViewCellSeparatorStyle;
using platform::TableViewStyle;

// The test hands the builder a cell of its own instead of asking the table for one, so this source
// mainly gives the table a shape: one section of four rows, where row 1 has neighbours on both
// sides.
struct FourRows : platform::TableViewDataSource {
    int numberOfSections(platform::TableView&) override { return 1; }
    int numberOfRows(platform::TableView&, int) override { return 4; }
    platform::TableViewCellRef cellForRow(platform::TableView&, const platform::IndexPath&) override
    {
        return std::make_shared<platform::TableViewCell>();
    }
};

// Components are fractions of 1, scaled here to the 0 to 255 range. The tolerance is so tight that
// the fraction must be the exact n/255: for 240 that is 0.941176..., while a rounded 0.94 gives
// 239.7 and fails. Alpha is not compared.
void expectColor(const Color& color, int r, int g, int b)
{
    EXPECT_NEAR(color.red() * 255, r, 1e-6);
    EXPECT_NEAR(color.green() * 255, g, 1e-6);
    EXPECT_NEAR(color.blue() * 255, b, 1e-6);
}

// The idiom belongs to the shared current device, so it would leak into later tests. The
// destructor runs even when a failed ASSERT returns early. It clears the override instead of
// restoring an earlier one, so scopes must not be nested.
class IdiomScope {
public:
    explicit IdiomScope(platform::UserInterfaceIdiom idiom) { platform::Device::currentDevice()->setUserInterfaceIdiom(idiom); }
    ~IdiomScope() { platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt); }
};

TEST(UIScreenBuilderTheme, TablesAndTheirDefaultSpectrum)
{
    struct Case {
        platform::UserInterfaceIdiom idiom;
        TableViewStyle style;
        TableViewCellSeparatorStyle separators;
        unsigned spectrum;
    };
    // The separators follow the table style alone, whereas the spectrum depends on both columns: a
    // grouped table on the phone gets 0 and the other three combinations get 1.
    const Case cases[] = {
        { platform::UserInterfaceIdiom::Phone, TableViewStyle::Plain, TableViewCellSeparatorStyle::None, 1 },
        { platform::UserInterfaceIdiom::Phone, TableViewStyle::Grouped, TableViewCellSeparatorStyle::SingleLine, 0 },
        { platform::UserInterfaceIdiom::Pad, TableViewStyle::Plain, TableViewCellSeparatorStyle::None, 1 },
        { platform::UserInterfaceIdiom::Pad, TableViewStyle::Grouped, TableViewCellSeparatorStyle::SingleLine, 1 },
    };
    MPUIScreenBuilder builder;
    for (const auto& c : cases) {
        // Must stand before the table is made and last until the spectrum is asked for, since both
        // belong to this row's idiom; it ends with the loop pass.
        IdiomScope idiom(c.idiom);
        auto table = platform::makeView<platform::TableView>(platform::Rect { 0, 0, 320, 480 }, c.style);
        builder.setupTableView(*table);
        EXPECT_EQ(table->separatorStyle(), c.separators);
        ASSERT_TRUE(table->backgroundColor());
        // Compared as a fraction because 0.96 is 244.8 of 255, which expectColor's whole numbers
        // cannot state.
        EXPECT_NEAR(table->backgroundColor()->red(), 0.96, 1e-9);
        EXPECT_EQ(builder.defaultCellColorSpectrumForStyle(c.style), c.spectrum);
    }
    // Read after the loop, when no idiom is forced any more.
    EXPECT_NEAR(MPUIScreenBuilder::settingsBackgroundColor().green(), 0.87, 1e-9);
}

TEST(UIScreenBuilderTheme, PopoverTableBackgroundIsAFramedArea)
{
    MPUIScreenBuilder builder;
    auto table = platform::makeView<platform::TableView>(platform::Rect { 0, 0, 300, 200 }, TableViewStyle::Plain);
    builder.setupBackgroundForPopoverTableView(*table);
    auto frame = table->backgroundView();
    ASSERT_TRUE(frame);
    expectColor(*frame->backgroundColor(), 240, 240, 240);
    // Stops here if the count is wrong, as the next line indexes the first subview.
    ASSERT_EQ(frame->subviews().size(), 1u);
    auto inner = frame->subviews()[0];
    expectColor(*inner->backgroundColor(), 249, 249, 249);
    // The outer view shows as a border one point wide: starting at 1, the inner width is 300 - 2 =
    // 298 and the height 200 - 2 = 198.
    EXPECT_EQ(inner->frame(), (platform::Rect { 1, 1, 298, 198 }));
}

TEST(UIScreenBuilderTheme, CellsGetTheirTextAndTheBuildersAccessories)
{
    MPUIScreenBuilder builder;
    auto table = platform::makeView<platform::TableView>(platform::Rect { 0, 0, 320, 480 }, TableViewStyle::Grouped);
    auto rows = std::make_shared<FourRows>();
    table->setDataSource(rows);
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Value1);
    // Set before setupCell, which reads the type and puts a view of the builder's own in its
    // place.
    cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    builder.setupCell(*cell, *table, { 0, 1 });
    expectColor(cell->textLabel().textColor(), 76, 76, 77);
    EXPECT_DOUBLE_EQ(cell->textLabel().font().pointSize(), 18.0);
    ASSERT_TRUE(cell->detailTextLabel());
    expectColor(cell->detailTextLabel()->textColor(), 135, 135, 135);
    EXPECT_DOUBLE_EQ(cell->detailTextLabel()->font().pointSize(), 16.0);
    ASSERT_TRUE(cell->accessoryView());
    // The tag is how the builder's accessory is told from one put there by someone else; the cases
    // below depend on it.
    EXPECT_EQ(cell->accessoryView()->tag(), MPUIScreenBuilder::kBuilderAccessoryTag);
    // Separators of a grouped table: no background view, the system-separator selection.
    EXPECT_FALSE(cell->backgroundView());

    struct Case {
        TableViewCellAccessoryType type;
        bool foreignAccessory;
        bool builderAccessory;
        bool keepsForeign;
    };
    // The order matters, because one cell goes through all the rows. The first leaves a tagged
    // checkmark view behind, which the second needs in order to show its removal, and the third
    // then starts from a cell without accessory.
    const Case cases[] = {
        { TableViewCellAccessoryType::Checkmark, false, true, false },
        { TableViewCellAccessoryType::None, false, false, false }, // the builder's own is taken away
        { TableViewCellAccessoryType::None, true, false, true }, // another's is left alone
    };
    for (const auto& c : cases) {
        if (c.foreignAccessory)
            cell->setAccessoryView(platform::makeView<platform::View>());
        // Taken after the foreign view is in place and before the builder runs, so that the
        // comparison below proves the very same object survived.
        auto before = cell->accessoryView();
        cell->setAccessoryType(c.type);
        builder.setupViewsOfCell(*cell, *table, { 0, 0 }, 0);
        // A foreign view counts as no builder accessory: in the third case a view is present, but
        // its tag differs, so the left side is false.
        EXPECT_EQ(cell->accessoryView() && cell->accessoryView()->tag() == MPUIScreenBuilder::kBuilderAccessoryTag, c.builderAccessory);
        if (c.keepsForeign) {
            EXPECT_EQ(cell->accessoryView(), before);
        }
        // Reached by the second case alone, where neither kind of accessory may remain.
        if (!c.builderAccessory && !c.keepsForeign) {
            EXPECT_FALSE(cell->accessoryView());
        }
    }
}

// The same set-up through the print-settings builder: both fonts are two points smaller than the
// base builder's 18 and 16, and the detail text is blue instead of grey.
TEST(UIScreenBuilderTheme, PrintSettingsCellsAreSmallerWithBlueDetails)
{
    MPiPhoneTaskSettingsBuilder builder;
    auto table = platform::makeView<platform::TableView>(platform::Rect { 0, 0, 320, 480 }, TableViewStyle::Grouped);
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Value1);
    cell->setAccessoryType(TableViewCellAccessoryType::Checkmark);
    builder.setupCell(*cell, *table, { 0, 0 });
    EXPECT_DOUBLE_EQ(cell->textLabel().font().pointSize(), 16.0);
    EXPECT_DOUBLE_EQ(cell->detailTextLabel()->font().pointSize(), 14.0);
    expectColor(cell->detailTextLabel()->textColor(), 29, 149, 212);
    ASSERT_TRUE(cell->accessoryView());
    EXPECT_NE(cell->accessoryView()->tag(), MPUIScreenBuilder::kBuilderAccessoryTag); // the blue tick
    // The tick lacks the builder's tag, yet it must go once the type is None. With the base
    // builder an untagged view stays in that case.
    cell->setAccessoryType(TableViewCellAccessoryType::None);
    builder.setupCell(*cell, *table, { 0, 0 });
    EXPECT_FALSE(cell->accessoryView());
}

TEST(UIScreenBuilderTheme, BarsAreOpaqueWithTheThemesTitle)
{
    MPUIScreenBuilder builder;
    for (int kind = 0; kind < 3; ++kind) {
        auto bar = platform::makeView<platform::NavigationBar>();
        // Turned on first, so that the check below shows the builder turning it off and not merely
        // a default.
        bar->setTranslucent(true);
        if (kind == 0)
            builder.setupNavigationBar(*bar);
        else if (kind == 1)
            builder.setupModalNavigationBar(*bar);
        else
            builder.setupNavigationBarForPopover(*bar);
        EXPECT_FALSE(bar->isTranslucent()) << kind;
        expectColor(bar->titleColor(), 60, 60, 60);
        EXPECT_DOUBLE_EQ(bar->titleFont().pointSize(), 22.0);
    }
    auto item = builder.actionNavigationBarButtonItemWithTarget([] { });
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->customView());
}

// Themed bar buttons carry white titles on their button pictures: the
// pictures behind them are dark enough for the titles to be read on the
// light navigation bar, in the normal and the pressed state.
TEST(UIScreenBuilderTheme, ThemedBarButtonTitlesReadOnTheirButtons)
{
    MPUIScreenBuilder builder;
    // Weighted brightness from 0 to 255. The weights add up to 1, so white gives 255 and black 0.
    auto grey = [](double r, double g, double b) { return 255 * (0.3 * r + 0.59 * g + 0.11 * b); };
    for (int kind = 0; kind < 2; ++kind) {
        auto made = std::make_shared<platform::BarButtonItem>("Done", platform::BarButtonItemStyle::Plain);
        auto& item = *made;
        if (kind == 0)
            builder.setupBarButtonItem(item);
        else
            builder.setupActionBarButtonItem(item);
        // The pressed state has its own title colour and picture, so both are looked up per state.
        for (unsigned state : { platform::ControlStateNormal, platform::ControlStateHighlighted }) {
            const auto title = item.titleTextAttributes(state).foregroundColor;
            ASSERT_TRUE(title) << kind << " " << state;
            const auto picture = item.backgroundImage(state);
            ASSERT_TRUE(picture) << kind << " " << state;
            // The centre lies behind the title, away from the picture's edges and corners.
            const auto pixel = picture->pixel(picture->pixelWidth() / 2, picture->pixelHeight() / 2);
            // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the top byte is
            // ignored. A pixel of 29, 149, 212 would give 8.7 + 87.9 + 23.3, about 120.
            const double behind = grey(((pixel >> 16) & 0xFF) / 255.0, ((pixel >> 8) & 0xFF) / 255.0, (pixel & 0xFF) / 255.0);
            // With a white title at 255, the picture's brightness has to stay below 165.
            EXPECT_GT(std::abs(grey(title->red(), title->green(), title->blue()) - behind), 90) << kind << " " << state;
        }
    }
}

} // namespace screen_builder_theme_test
