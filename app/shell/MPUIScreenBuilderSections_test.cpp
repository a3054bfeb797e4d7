// The theme builder's section headers and footers, rounded cells, bar
// buttons, holder pattern, toolbars and growing labels.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "app/shell/MPUIScreenBuilder.h"
#include "platform/ui/TableView.h"
#include "ui/testing/UITestImages.h"

namespace screen_builder_sections_test {

// A data source with one section whose row counts and titles the tests change between calls. Both
// titles start unset, which stands for a section without a header or footer.
struct TitledRows : platform::TableViewDataSource {
    std::map<int, int> rows;
    std::optional<std::string> header;
    std::optional<std::string> footer;
    int numberOfSections(platform::TableView&) override { return 1; }
    // A section not listed gets a 0 entry from operator[], so the title tests can leave the counts
    // alone.
    int numberOfRows(platform::TableView&, int section) override { return rows[section]; }
    platform::TableViewCellRef cellForRow(platform::TableView&, const platform::IndexPath&) override
    {
        return platform::makeView<platform::TableViewCell>();
    }
    std::optional<std::string> titleForHeader(platform::TableView&, int) override { return header; }
    std::optional<std::string> titleForFooter(platform::TableView&, int) override { return footer; }
};

// Gives null for a null view, for a view with no subview or several, and for a subview that isn't
// a label. One assertion on the result therefore checks all of these. The shared pointer keeps the
// label alive after its parent, often a temporary here, is gone.
std::shared_ptr<platform::Label> onlyLabel(const std::shared_ptr<platform::View>& view)
{
    if (!view || view->subviews().size() != 1)
        return nullptr;
    return std::dynamic_pointer_cast<platform::Label>(view->subviews()[0]);
}

TEST(UIScreenBuilderSections, FooterSitsByItsAlignment)
{
    MPUIScreenBuilder builder;
    auto table = platform::makeView<platform::TableView>(platform::Rect { 0, 0, 320, 480 }, platform::TableViewStyle::Grouped);
    auto source = std::make_shared<TitledRows>();
    source->footer = "Printing needs the printer on the same network.";
    table->setDataSource(source);

    // The alignment handed to the builder and the one the label must end up with; they differ in
    // the last case, where an unset alignment has to become Center.
    struct Case {
        std::optional<platform::TextAlignment> alignment;
        platform::TextAlignment shown;
    };
    const Case cases[] = {
        { platform::TextAlignment::Left, platform::TextAlignment::Left },
        { platform::TextAlignment::Right, platform::TextAlignment::Right },
        { std::nullopt, platform::TextAlignment::Center },
    };
    for (const auto& c : cases) {
        MPUIBuilderTextAttributes attributes;
        attributes.alignment = c.alignment;
        auto footer = builder.footerForSection(0, *table, attributes);
        auto label = onlyLabel(footer);
        ASSERT_TRUE(label);
        const auto frame = label->frame();
        EXPECT_EQ(label->textAlignment(), c.shown);
        // Zero lines means no limit, which lets a long title wrap instead of being cut.
        EXPECT_EQ(label->numberOfLines(), 0);
        EXPECT_DOUBLE_EQ(label->font().pointSize(), 14.0);
        // Colour components run from 0 to 1, so the value is scaled back to 135 of 255; the
        // tolerance absorbs the rounding of that division.
        EXPECT_NEAR(label->textColor().red() * 255, 135, 1e-6);
        EXPECT_DOUBLE_EQ(frame.y(), 4.0);
        EXPECT_GT(frame.width(), 0.0);
        // The upper bound is the table's width less both side margins: 320 - 30 - 30 = 260.
        EXPECT_LE(frame.width(), 260.0);
        // The label is fitted to its text, so its x depends on its width. A label 200 wide would
        // stand at 30 for Left, at 320 - 30 - 200 = 90 for Right and at (320 - 200) / 2 = 60 for
        // Center. The centred x is rounded to a whole point, so 201 wide gives 59.5 and then 60.
        switch (c.shown) {
        case platform::TextAlignment::Left: EXPECT_DOUBLE_EQ(frame.x(), 30.0); break;
        case platform::TextAlignment::Right: EXPECT_DOUBLE_EQ(frame.x(), 320.0 - 30.0 - frame.width()); break;
        default: EXPECT_DOUBLE_EQ(frame.x(), std::round((320.0 - frame.width()) * 0.5)); break;
        }
        // The label starts 4 points down and the view is 20 points taller than it, which leaves 16
        // points below the text.
        EXPECT_EQ(footer->frame(), (platform::Rect { 0, 0, 320, frame.height() + 20.0 }));
    }
    // The long title wraps inside the 260 points between the margins.
    EXPECT_GT(onlyLabel(builder.footerForSection(0, *table))->frame().height(),
        platform::Font::systemFont(14).lineHeight() * 1.5);
}

TEST(UIScreenBuilderSections, HeaderTakesItsMarginsAndDefaults)
{
    MPUIScreenBuilder builder;
    auto table = platform::makeView<platform::TableView>(platform::Rect { 0, 0, 320, 480 }, platform::TableViewStyle::Grouped);
    auto source = std::make_shared<TitledRows>();
    source->header = "Printers";
    table->setDataSource(source);

    // No attributes are passed, so the values checked next are the builder's own defaults for a
    // header.
    auto header = builder.headerForSection(0, *table);
    auto label = onlyLabel(header);
    ASSERT_TRUE(label);
    EXPECT_DOUBLE_EQ(label->frame().x(), 60.0);
    EXPECT_DOUBLE_EQ(label->frame().y(), 17.0);
    // The default left margin of 60 is taken off on both sides: 320 - 2 * 60 = 200. Unlike the
    // footer's label, the header's keeps this full width whatever the length of its text.
    EXPECT_DOUBLE_EQ(label->frame().width(), 200.0);
    EXPECT_GT(label->frame().height(), 0.0);
    EXPECT_EQ(label->font().fontName(), platform::Font::boldSystemFont(16).fontName());
    EXPECT_EQ(label->textColor(), platform::Color::darkGray());
    EXPECT_EQ(label->textAlignment(), platform::TextAlignment::Center);
    // The 29 extra points are the 17 above the label and 12 below it.
    EXPECT_EQ(header->frame(), (platform::Rect { 0, 0, 320, label->frame().height() + 29.0 }));

    MPUIBuilderTextAttributes attributes;
    // The custom margin also counts on both sides, so the width becomes 320 - 2 * 15 = 290.
    attributes.leftMargin = 15.0;
    attributes.alignment = platform::TextAlignment::Left;
    attributes.foregroundColor = platform::Color::redColor();
    auto custom = onlyLabel(builder.headerForSection(0, *table, attributes));
    ASSERT_TRUE(custom);
    EXPECT_DOUBLE_EQ(custom->frame().x(), 15.0);
    EXPECT_DOUBLE_EQ(custom->frame().width(), 290.0);
    EXPECT_EQ(custom->textAlignment(), platform::TextAlignment::Left);
    EXPECT_EQ(custom->textColor(), platform::Color::redColor());
}

// Takes the ways of having no title in turn: no data source at all, a source that returns no
// title, and a source that returns an empty string. Each must give null rather than an empty view.
TEST(UIScreenBuilderSections, NoTitleGivesNoView)
{
    MPUIScreenBuilder builder;
    auto table = platform::makeView<platform::TableView>(platform::Rect { 0, 0, 320, 480 }, platform::TableViewStyle::Grouped);
    EXPECT_FALSE(builder.headerForSection(0, *table));
    auto source = std::make_shared<TitledRows>();
    table->setDataSource(source);
    EXPECT_FALSE(builder.headerForSection(0, *table));
    EXPECT_FALSE(builder.footerForSection(0, *table));
    source->header = "";
    EXPECT_FALSE(builder.headerForSection(0, *table));
}

TEST(UIScreenBuilderSections, RoundedCellsFollowTheirPlace)
{
    ui_testing::TestImages images;
    // Each picture's width tells which one a cell got.
    const std::map<std::string, double> widths {
        { "tableViewCell_Rounded-Single", 31 },
        { "tableViewCell_Rounded-Top", 32 },
        { "tableViewCell_Rounded-Center", 33 },
        { "tableViewCell_Rounded-Bottom", 34 },
    };
    for (const auto& [name, width] : widths)
        images.add(name, width, 20);

    MPUIScreenBuilder builder;
    auto table = platform::makeView<platform::TableView>(platform::Rect { 0, 0, 320, 480 }, platform::TableViewStyle::Grouped);
    auto source = std::make_shared<TitledRows>();
    table->setDataSource(source);
    // A row count for section 0, a row in it and the picture expected there. With one row the row
    // is both first and last, and Single must win over Top and Bottom.
    struct Case {
        int rows;
        int row;
        const char* picture;
    };
    const Case cases[] = {
        { 1, 0, "tableViewCell_Rounded-Single" },
        { 3, 0, "tableViewCell_Rounded-Top" },
        { 3, 1, "tableViewCell_Rounded-Center" },
        { 3, 2, "tableViewCell_Rounded-Bottom" },
    };
    for (const auto& c : cases) {
        // The count changes under the same table without a reload, so the builder has to go by the
        // data source's current answer.
        source->rows[0] = c.rows;
        auto cell = platform::makeView<platform::TableViewCell>();
        // The cell needs its size before the call, since the background is expected to fill
        // exactly these 300 by 44 points.
        cell->setFrame({ 0, 0, 300, 44 });
        builder.setupRoundedBackgroundForCell(*cell, *table, { 0, c.row });
        auto background = std::dynamic_pointer_cast<platform::ImageView>(cell->backgroundView());
        ASSERT_TRUE(background && background->image()) << c.picture;
        EXPECT_DOUBLE_EQ(background->image()->size().width, widths.at(c.picture)) << c.picture;
        // The caps are uneven at the sides, 13 and 7. The 31-point picture is left with 31 - 13 -
        // 7 = 11 points between them, and its height of 20 with 20 - 7 - 7 = 6.
        EXPECT_EQ(background->image()->capInsets(), (platform::EdgeInsets { 7, 13, 7, 7 }));
        EXPECT_EQ(background->frame(), (platform::Rect { 0, 0, 300, 44 }));
        EXPECT_EQ(cell->backgroundColor(), platform::Color::clear());
    }
}

TEST(UIScreenBuilderSections, BarButtonsTakePicturesAndWhiteTitles)
{
    ui_testing::TestImages images;
    // The standard button gets no disabled picture here while the action button does; the checks
    // on the disabled state below rest on this difference.
    for (const char* name : { "Btn_S_Standart_Nrml", "Btn_S_Standart_Prsd", "Btn_S_Action_Nrml", "Btn_S_Action_Prsd", "Btn_S_Action_Dsbld" })
        images.add(name, 12, 30);
    MPUIScreenBuilder builder;

    platform::BarButtonItem standard("Edit", platform::BarButtonItemStyle::Plain);
    builder.setupBarButtonItem(standard);
    EXPECT_TRUE(standard.backgroundImage(platform::ControlStateNormal));
    EXPECT_TRUE(standard.backgroundImage(platform::ControlStateHighlighted));
    EXPECT_FALSE(standard.backgroundImage(platform::ControlStateDisabled));
    // Caps of 5 on each side leave 12 - 10 = 2 by 30 - 10 = 20 points in the middle of the
    // picture.
    EXPECT_EQ(standard.backgroundImage(platform::ControlStateNormal)->capInsets(), (platform::EdgeInsets { 5, 5, 5, 5 }));

    platform::BarButtonItem action("Print", platform::BarButtonItemStyle::Plain);
    // A title attribute set before is kept beside the builder's.
    platform::BarButtonTitleTextAttributes earlier;
    // Set on the highlighted state before the builder runs. A builder that replaced the whole
    // attribute set, instead of changing one attribute in it, would lose this shadow colour.
    earlier.shadowColor = platform::Color::black();
    action.setTitleTextAttributes(earlier, platform::ControlStateHighlighted);
    builder.setupActionBarButtonItem(action);
    EXPECT_TRUE(action.backgroundImage(platform::ControlStateDisabled));
    EXPECT_EQ(action.titleTextAttributes(platform::ControlStateHighlighted).shadowColor, platform::Color::black());

    // Both kinds of button share their title rules, so they go through the same checks: the font
    // belongs to the normal state, the white colour to all three states.
    for (auto* item : { &standard, &action }) {
        const auto normal = item->titleTextAttributes(platform::ControlStateNormal);
        ASSERT_TRUE(normal.font);
        EXPECT_EQ(normal.font->fontName(), builder.regularCustomFontWithSize(13).fontName());
        EXPECT_DOUBLE_EQ(normal.font->pointSize(), 13.0);
        for (unsigned state : { platform::ControlStateNormal, platform::ControlStateHighlighted, platform::ControlStateDisabled })
            EXPECT_EQ(item->titleTextAttributes(state).foregroundColor, platform::Color::whiteColor());
        // The font must stay unset here, which shows that the builder puts it on the normal state
        // and doesn't copy it to the highlighted one.
        EXPECT_FALSE(item->titleTextAttributes(platform::ControlStateHighlighted).font);
    }
}

TEST(UIScreenBuilderSections, HolderPatternAndWhiteToolbar)
{
    ui_testing::TestImages images;
    images.add("Settings_PatternBackground", 8, 8);
    images.add("toolbar_bottom_white", 4, 44);
    MPUIScreenBuilder builder;
    auto holder = platform::makeView<platform::View>();
    builder.setupHolderView(*holder);
    // The colour may be absent, so it is asserted before it is dereferenced for its pattern.
    ASSERT_TRUE(holder->backgroundColor());
    EXPECT_TRUE(holder->backgroundColor()->pattern());

    auto toolbar = platform::makeView<platform::Toolbar>(platform::Rect { 0, 0, 320, 44 });
    builder.setupWhiteToolbar(*toolbar);
    ASSERT_TRUE(toolbar->backgroundImage());
    // The width of 4 identifies the white toolbar's picture. With caps of 1 above and below, 42 of
    // its 44 points are left for the repeated middle part.
    EXPECT_DOUBLE_EQ(toolbar->backgroundImage()->size().width, 4.0);
    EXPECT_EQ(toolbar->backgroundImage()->capInsets(), (platform::EdgeInsets { 1, 0, 1, 0 }));
    EXPECT_FALSE(toolbar->isTranslucent());
    EXPECT_TRUE(toolbar->clipsToBounds());
}

TEST(UIScreenBuilderSections, GrowingLabelPushesTheViewsBelowAndTheContentView)
{
    MPUIScreenBuilder builder;
    // The label covers y from 20 to 40, one view ends above it at 15 and another starts below it
    // at 60. That lower view ends at 90, inside the content view's 100, so the content view has no
    // need to grow until the label does.
    auto content = platform::makeView<platform::View>(platform::Rect { 0, 0, 200, 100 });
    auto above = platform::makeView<platform::View>(platform::Rect { 0, 5, 200, 10 });
    auto label = platform::makeView<platform::Label>(platform::Rect { 10, 20, 100, 20 });
    auto below = platform::makeView<platform::View>(platform::Rect { 0, 60, 200, 30 });
    // The casts give the list one element type, which a braced list in a range-based for needs.
    for (const auto& view : { std::static_pointer_cast<platform::View>(above), std::static_pointer_cast<platform::View>(label), below })
        content->addSubview(view);
    // The line limit has to be lifted before the measuring below, or the fitted height would be
    // that of a single line.
    label->setNumberOfLines(0);
    label->setText("A text long enough to wrap over several lines of a narrow label");
    // Measured at the label's own width of 100, with a height so large that it sets no limit; the
    // builder must keep that width and change the height alone.
    const double fitted = label->sizeThatFits({ 100, 1e9 }).height;
    // Guards the rest of the test. Above 40 the label grows by more than 20, so the lower view's
    // bottom passes 90 + 20 = 110 and the content view of 100 has to grow.
    ASSERT_GT(fitted, 40.0);

    // With a fitted height of 80, for example, the label grows by 60. The lower view moves from 60
    // to 120 and ends at 150, and the content view becomes 170 high.
    builder.setupLabelInView(*label, *content);
    EXPECT_EQ(label->frame(), (platform::Rect { 10, 20, 100, fitted }));
    // A view that ends above the label must not move; the shift is meant for what lies below.
    EXPECT_DOUBLE_EQ(above->frame().y(), 5.0);
    EXPECT_DOUBLE_EQ(below->frame().y(), 60.0 + fitted - 20.0);
    // The moved view passes the bottom: the content view ends 20 points below it.
    EXPECT_EQ(content->frame(), (platform::Rect { 0, 0, 200, below->frame().maxY() + 20.0 }));
}

} // namespace screen_builder_sections_test
