// The scan settings sections on their own: which cells they make and how
// the cells show the settings, the value list of a list row, and the
// switch row's reports, which stop once the delegate is gone.

#include <gtest/gtest.h>

#include "platform/foundation/testing/TemporaryContainer.h"
#include "printui/settings/GBSettingTableViewController.h"
#include "scanning/settings/MPScanSettingDisclosureCell.h"
#include "scanning/settings/MPScanSettingSwitcherCell.h"
#include "scanning/settings/MPScanSettingsConfigurationSection.h"
#include "scanning/settings/testing/ScanSettingsTestKit.h"

namespace scan_settings_section_test {

using scanning_settings_testing::ChangeLogDelegate;
using scanning_settings_testing::ReportedChange;

// Gives each test a fresh scanner and scan info, plus a table view and a change log. The sections
// are made by the tests themselves, so that each can choose its own delegate.
class ScanSettingsSection : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_kit = scanning_settings_testing::makeScanner({ { "Platen", "Adf" }, true });
        // The scan info is built from the kit, so the kit has to be made first.
        m_info = scanning_settings_testing::makeScanInfo(m_kit);
    }
    // Without an argument the delegate is an empty weak pointer, which is enough for tests that
    // look only at cells and lists.
    template <class T>
    std::shared_ptr<T> section(std::weak_ptr<MPSettingsChangeNotifierDelegate> delegate = {})
    {
        return MPScanSettingsConfigurationSection::sectionWithScanInfo<T>(m_info, m_tableView, std::move(delegate));
    }

    platform::testing::TemporaryContainer m_container;
    scanning_settings_testing::ScannerKit m_kit;
    std::shared_ptr<MPScanInfo> m_info;
    std::shared_ptr<platform::TableView> m_tableView
        = platform::makeView<platform::TableView>(platform::Rect { 0, 0, 320, 480 }, platform::TableViewStyle::Grouped);
    // Shared with the delegate rather than owned by it, so a test can still read the log after the
    // delegate is destroyed.
    std::shared_ptr<std::vector<ReportedChange>> m_log = std::make_shared<std::vector<ReportedChange>>();
};

TEST_F(ScanSettingsSection, ListRowsGetDisclosureCellsShowingTheSettingAndItsValue)
{
    struct Row {
        const char* setting;
        const char* title;
        const char* value;
    };
    // In the order of the generic section's candidate names, so the array index is also the row.
    const Row expected[] = {
        { "contentType", "Type", "Photo" },
        { "inputSourceType", "Source", "Automatic" },
        { "quality", "Quality", "Normal" },
        { "colorSpace", "Color", "Color" },
    };
    auto generic = section<MPScanSettingsConfigurationSectionGeneric>();
    // Asserted, not just expected: the loop below relies on all four rows being there.
    ASSERT_EQ(generic->numberOfRows(), 4);
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(expected[row].setting);
        // A null result here means either no cell or a cell of the wrong kind; both must stop the
        // test before the cell is used.
        auto cell = std::dynamic_pointer_cast<MPScanSettingDisclosureCell>(generic->cellForRowAtIndex(row));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->settingName(), expected[row].setting);
        EXPECT_FALSE(cell->hasMargins());
        EXPECT_EQ(cell->reuseIdentifier(), "MPScanSettingDisclosureCell");
        EXPECT_EQ(cell->accessoryType(), platform::TableViewCellAccessoryType::DisclosureIndicator);
        EXPECT_EQ(cell->textLabel().text(), expected[row].title);
        ASSERT_TRUE(cell->detailTextLabel());
        EXPECT_EQ(cell->detailTextLabel()->text(), expected[row].value);
        EXPECT_EQ(generic->configurationControllerScanSettingNameForRowAtIndex(row), expected[row].setting);
    }
    // Row 4 is the first one past the end of rows 0 to 3.
    EXPECT_FALSE(generic->cellForRowAtIndex(4));
    // The generic section keeps the base's footer, which is no value at all rather than an empty
    // text.
    EXPECT_EQ(generic->titleForFooter(), std::nullopt);

    // The cells are made once and refreshed from the settings on each request.
    auto before = generic->cellForRowAtIndex(3);
    // Changes the scan info directly, without telling the section, so the new text can only come
    // from the refresh made by the next request.
    m_info->setColorSpace("Gray");
    auto after = std::dynamic_pointer_cast<MPScanSettingDisclosureCell>(generic->cellForRowAtIndex(3));
    // Compares pointers: it must be the same cell object, not an equal new one.
    EXPECT_EQ(before, after);
    EXPECT_EQ(after->detailTextLabel()->text(), "Black & White");
}

TEST_F(ScanSettingsSection, AListRowOpensItsValueListAndTheSwitchRowNothing)
{
    struct Case {
        int row;
        const char* setting;
        const char* title;
        std::vector<std::pair<std::string, std::string>> values;
    };
    // The values stand in the order of their raw names, not of their titles: "Adf" comes before
    // "Platen" although "Document Feeder" and "Scanner Glass" are what the user reads.
    const Case cases[] = {
        { 0, "contentType", "Type", { { "Document", "Document" }, { "Photo", "Photo" } } },
        { 1, "inputSourceType", "Source", { { "Adf", "Document Feeder" }, { "Automatic", "Automatic" }, { "Platen", "Scanner Glass" } } },
        { 2, "quality", "Quality", { { "Draft", "Draft" }, { "Normal", "Normal" } } },
        { 3, "colorSpace", "Color", { { "Color", "Color" }, { "Gray", "Black & White" } } },
    };
    auto generic = section<MPScanSettingsConfigurationSectionGeneric>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        auto list = std::dynamic_pointer_cast<GBSettingTableViewController>(generic->configurationControllerForRowAtIndex(c.row));
        ASSERT_TRUE(list);
        EXPECT_EQ(list->settingName(), c.setting);
        EXPECT_EQ(list->title(), c.title);
        // The list must work on the very same scan info object as the section, or a choice made in
        // it would land in another record.
        EXPECT_EQ(list->serviceInfo(), m_info);
        EXPECT_EQ(list->style(), platform::TableViewStyle::Grouped);
        // A count that differs stops the test here, before the loop indexes past the shorter side.
        ASSERT_EQ(list->values().count(), c.values.size());
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(list->values().at(i).stringValue(), c.values[i].first);
            // The title is looked up by value, as a list does for its rows, so this also checks
            // that each value has a title paired with it.
            const auto* title = GBSettingValues::titleForValue(list->itemTitles(), list->values().at(i));
            ASSERT_TRUE(title);
            EXPECT_EQ(*title, c.values[i].second);
        }
    }
    EXPECT_FALSE(generic->configurationControllerForRowAtIndex(4));
    // A negative row must be caught by the range check, not turned into a large index.
    EXPECT_FALSE(generic->configurationControllerForRowAtIndex(-1));

    auto noise = section<MPScanSettingsConfigurationSectionRemoveNoise>();
    ASSERT_EQ(noise->numberOfRows(), 1);
    // The row exists but is a switcher, so there is no list to open, while the setting name is
    // still given.
    EXPECT_FALSE(noise->configurationControllerForRowAtIndex(0));
    EXPECT_EQ(noise->configurationControllerScanSettingNameForRowAtIndex(0), "backgroundNoiseRemoval");
}

TEST_F(ScanSettingsSection, TheSwitchRowShowsTheSettingAndReportsEachTurnAsNumbers)
{
    auto delegate = std::make_shared<ChangeLogDelegate>(m_log);
    auto noise = section<MPScanSettingsConfigurationSectionRemoveNoise>(delegate);
    // Asking for the footer already makes the switch cell, before the setting below is turned on.
    EXPECT_EQ(noise->titleForFooter(), "Cleans up specks and faint shading behind the text of the page.");
    // The cell made above has not seen this value; it shows on only because cellForRowAtIndex
    // refreshes it.
    m_info->setBackgroundNoiseRemoval(true);
    auto cell = std::dynamic_pointer_cast<MPScanSettingSwitcherCell>(noise->cellForRowAtIndex(0));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->hasMargins());
    EXPECT_EQ(cell->selectionStyle(), platform::TableViewCellSelectionStyle::None);
    EXPECT_EQ(cell->titleLabel()->text(), "Remove Background");
    // The title label is the cell's own text label, not a second label, so the two addresses are
    // equal.
    EXPECT_EQ(cell->titleLabel().get(), &cell->textLabel());
    EXPECT_TRUE(cell->isOn());
    EXPECT_TRUE(cell->switcher()->isOn());

    // Setting the switch from code runs its change action too, as a user's turn does. The cell
    // starts at on, so the first call reports true to false and the second false to true.
    cell->switcher()->setOn(false, false);
    cell->switcher()->setOn(true, false);
    // The refresh in cellForRowAtIndex must not have been logged: two turns give exactly two
    // entries.
    ASSERT_EQ(m_log->size(), 2u);
    const bool expected[2][2] = { { true, false }, { false, true } };
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*m_log)[i].name, "backgroundNoiseRemoval");
        // boolValue alone would not tell how the state was carried, so the type is checked as
        // well.
        EXPECT_TRUE((*m_log)[i].from.isNumber());
        EXPECT_TRUE((*m_log)[i].to.isNumber());
        EXPECT_EQ((*m_log)[i].from.boolValue(), expected[i][0]);
        EXPECT_EQ((*m_log)[i].to.boolValue(), expected[i][1]);
    }
    EXPECT_TRUE(cell->isOn());
}

// A switch cell kept past its table (a table view holding it a little
// longer) must not report to a delegate that is gone.
TEST_F(ScanSettingsSection, ASwitchCellOutlivingItsSectionsDelegateTellsNobody)
{
    auto delegate = std::make_shared<ChangeLogDelegate>(m_log);
    auto noise = section<MPScanSettingsConfigurationSectionRemoveNoise>(delegate);
    auto cell = std::dynamic_pointer_cast<MPScanSettingSwitcherCell>(noise->cellForRowAtIndex(0));
    ASSERT_TRUE(cell);
    // One report while the delegate lives proves the wiring works; without it the silence checked
    // below would prove nothing.
    cell->switcher()->setOn(true, false);
    ASSERT_EQ(m_log->size(), 1u);

    // This drops the test's only strong reference. The section and the cell hold the delegate
    // weakly, so it is destroyed here.
    delegate.reset();
    // The section goes as well, leaving the local pointer to keep the cell alive.
    noise.reset();
    cell->switcher()->setOn(false, false);
    // Still the one entry from before: the second turn reached nobody.
    EXPECT_EQ(m_log->size(), 1u);
    // The cell's own state follows the switch even when there is nobody to tell.
    EXPECT_FALSE(cell->isOn());
}

} // namespace scan_settings_section_test
