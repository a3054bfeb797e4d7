// The value pickers: the general picker over print and other service
// infos, the paper picker, their ticks, their reports to the delegate and
// the size they ask of a popover.

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Settings/MPServiceInfo.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "printui/settings/GBPapersTableViewController.h"
#include "printui/settings/GBSettingTableViewController.h"
#include "printui/settings/testing/HitRecorder.h"
#include "printui/settings/testing/SettingsStage.h"
#include "printui/settings/testing/SettingsTestKit.h"

namespace setting_pickers_test {

using platform::UserInterfaceIdiom;
using printui_settings_testing::ChangeRecorder;
using printui_settings_testing::StackStage;

// A service info that knows no key as a property: the pickers read and
// write its attribute dictionary.
class PlainServiceInfo : public MPServiceInfo {
    PLATFORM_CLASS(PlainServiceInfo, MPServiceInfo)
public:
    // Only records the key, so a test can tell whether validation was asked for and for which
    // setting.
    void validateValueForKey(const std::string& key) override { validated.push_back(key); }
    std::vector<std::string> validated;
};
PLATFORM_DEFINE_CLASS(PlainServiceInfo);

// Builds the picker from what the print info offers: its values for "quality", in their order, and
// the titles found for them among its localized labels.
std::shared_ptr<GBSettingTableViewController> qualityPicker(const std::shared_ptr<GBPrintInfo>& info)
{
    auto values = info->availableValuesForPrintSetting("quality");
    auto titles = GBSettingValues::titlesFromLabels(values, info->localizedSettingValues()["quality"]);
    return std::make_shared<GBSettingTableViewController>(info, "quality", values, titles, platform::TableViewStyle::Grouped);
}

// Collects the rows of section 0 whose accessory type is the checkmark, skipping rows without a
// cell. Comparing the whole list with one expected row also proves that no second row is ticked.
std::vector<int> tickedRows(platform::TableView& table)
{
    std::vector<int> rows;
    for (int row = 0; row < table.numberOfRowsInSection(0); ++row)
        if (auto cell = table.cellForRow({ 0, row }); cell && cell->accessoryType() == platform::TableViewCellAccessoryType::Checkmark)
            rows.push_back(row);
    return rows;
}

class SettingPickers : public ::testing::Test {
protected:
    platform::testing::TemporaryContainer m_container;
    // The print info is made from this kit's printer, so the kit has to be declared before it.
    printui_settings_testing::PrinterKit m_kit = printui_settings_testing::makePrinter({ "quality" });
    std::shared_ptr<GBPrintInfo> m_info = printui_settings_testing::makePrintInfo(m_kit.printer);
    std::shared_ptr<ChangeRecorder> m_recorder = std::make_shared<ChangeRecorder>();
};

// Starts at "normal" in row 1 and taps rows 2, 2 and 0. Every tap must store the value, report
// exactly one change, move the only tick and leave no row selected.
TEST_F(SettingPickers, ChoosingAValueStoresItMovesTheTickAndTellsTheDelegate)
{
    m_info->setQuality("normal");
    auto picker = qualityPicker(m_info);
    picker->setDelegate(m_recorder);
    StackStage stage(picker, UserInterfaceIdiom::Phone);
    auto table = picker->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(table->cellForRow({ 0, 0 })->textLabel().text(), "Draft");
    EXPECT_EQ(tickedRows(*table), std::vector<int> { 1 });

    // The cases run in order on one picker, so each `from` is the value the previous case stored:
    // normal to best, best to best, then best to draft.
    struct Case {
        int row;
        const char* stored;
        const char* from;
    };
    // The second choice repeats the first: still stored and reported, with equal values.
    const Case cases[] = { { 2, "best", "normal" }, { 2, "best", "best" }, { 0, "draft", "best" } };
    for (const auto& c : cases) {
        // Leaves only this tap's report to be counted.
        m_recorder->changes.clear();
        ASSERT_TRUE(stage.tapRow(*table, { 0, c.row }));
        EXPECT_EQ(m_info->quality(), c.stored);
        ASSERT_EQ(m_recorder->changes.size(), 1u) << c.row;
        EXPECT_EQ(m_recorder->changes[0].notifier, picker.get());
        EXPECT_EQ(m_recorder->changes[0].name, "quality");
        EXPECT_EQ(m_recorder->changes[0].from, platform::Value(c.from));
        EXPECT_EQ(m_recorder->changes[0].to, platform::Value(c.stored));
        EXPECT_EQ(tickedRows(*table), std::vector<int> { c.row });
        EXPECT_FALSE(table->indexPathForSelectedRow()) << "the row is deselected";
    }
}

// No keyed access is registered for this class, so reading falls back to the attribute dictionary,
// and so does writing, which then skips validation. Touching row 1 turns "Jpeg" into "Pdf" there.
TEST_F(SettingPickers, AnInfoThatDoesNotKnowTheKeyIsReadAndWrittenThroughItsAttributes)
{
    auto info = std::make_shared<PlainServiceInfo>();
    // Set before the picker is shown, so that row 0 is ticked from the start.
    info->mutableAttributes().set("fileFormat", "Jpeg");
    auto values = platform::Value::array({ "Jpeg", "Pdf", "Tiff" });
    // "Tiff" has no title: an empty row.
    GBSettingValues::ItemTitles titles { { "Jpeg", "JPEG" }, { "Pdf", "PDF" } };
    auto picker = std::make_shared<GBSettingTableViewController>(info, "fileFormat", values, titles, platform::TableViewStyle::Grouped);
    picker->setDelegate(m_recorder);
    StackStage stage(picker, UserInterfaceIdiom::Phone);
    auto table = picker->tableView();
    EXPECT_EQ(table->cellForRow({ 0, 2 })->textLabel().text(), "");
    EXPECT_EQ(tickedRows(*table), std::vector<int> { 0 });
    ASSERT_TRUE(stage.tapRow(*table, { 0, 1 }));
    EXPECT_EQ(info->attributes()["fileFormat"], platform::Value("Pdf"));
    EXPECT_TRUE(info->validated.empty()) << "no validation for a key the info does not know";
    ASSERT_EQ(m_recorder->changes.size(), 1u);
    EXPECT_EQ(m_recorder->changes[0].from, platform::Value("Jpeg"));
    EXPECT_EQ(m_recorder->changes[0].to, platform::Value("Pdf"));
}

// Registers accessors for a class of its own and checks that the picker uses them for the tick,
// the write and the validation, with nothing put in the attributes.
TEST_F(SettingPickers, AKindOfInfoWithItsOwnKeyedAccessIsWrittenThroughItAndValidated)
{
    // A kind of info that knows "quality" as a property kept outside its attributes.
    class PropertyInfo : public PlainServiceInfo {
    public:
        std::string quality { "Normal" };
    };
    // Static because the registry keeps a pointer to the class object and has no way to remove an
    // entry. Naming PlainServiceInfo's class as its superclass places it in the hierarchy that the
    // lookup walks.
    static const platform::ClassObject propertyInfoClass("SettingPickersPropertyInfo", &PlainServiceInfo::staticClass(), nullptr);
    class RegisteredPropertyInfo : public PropertyInfo {
    public:
        // The registry matches on the class object and not on the C++ type, so an instance has to
        // answer with the registered one to be found.
        const platform::ClassObject& objectClass() const override { return propertyInfoClass; }
    };
    // The entry stays in the list for the rest of the process. It affects no other test, since
    // only infos of this class or a subclass match it.
    GBSettingValues::registerKeyedAccess(propertyInfoClass,
        { [](const MPServiceInfo& info, const std::string& key) -> std::optional<platform::Value> {
             // An empty optional means the key is not handled here, and the reader goes on to the
             // attributes.
             if (key != "quality")
                 return std::nullopt;
             return platform::Value(static_cast<const PropertyInfo&>(info).quality);
         },
            [](MPServiceInfo& info, const platform::Value& value, const std::string& key) {
                // False sends the write to the attributes instead, without validation.
                if (key != "quality")
                    return false;
                // The cast holds because the accessor is called only for infos that are of the
                // registered class.
                static_cast<PropertyInfo&>(info).quality = value.stringValue();
                return true;
            } });
    auto info = std::make_shared<RegisteredPropertyInfo>();
    GBSettingValues::ItemTitles titles { { "Normal", "Normal" }, { "High", "High" } };
    auto picker = std::make_shared<GBSettingTableViewController>(info, "quality", platform::Value::array({ "Normal", "High" }), titles,
        platform::TableViewStyle::Grouped);
    StackStage stage(picker, UserInterfaceIdiom::Phone);
    auto table = picker->tableView();
    EXPECT_EQ(tickedRows(*table), std::vector<int> { 0 });
    ASSERT_TRUE(stage.tapRow(*table, { 0, 1 }));
    EXPECT_EQ(info->quality, "High");
    // The value must live in the property alone; a copy in the attributes would mean the fallback
    // ran as well.
    EXPECT_FALSE(info->attributes().contains("quality"));
    EXPECT_EQ(info->validated, std::vector<std::string> { "quality" });
}

// The recorder dies at the end of the inner block, before the picker is even shown. The tap must
// still store "best", and delegate() must be empty afterwards.
TEST_F(SettingPickers, APickerWhoseDelegateIsGoneStillStoresAndDoesNotCallIt)
{
    auto picker = qualityPicker(m_info);
    {
        auto shortLived = std::make_shared<ChangeRecorder>();
        picker->setDelegate(shortLived);
    }
    // Under the address sanitizer a kept reference to the gone delegate fails here.
    StackStage stage(picker, UserInterfaceIdiom::Phone);
    ASSERT_TRUE(stage.tapRow(*picker->tableView(), { 0, 2 }));
    EXPECT_EQ(m_info->quality(), "best");
    EXPECT_FALSE(picker->delegate());
}

// Used only to print the options when there are too few of them for the test.
std::vector<std::string> optionNames(const GBPrintInfo::PaperOptions& options)
{
    std::vector<std::string> names;
    for (const auto& option : options)
        names.push_back(option->name());
    return names;
}

// Finds the current option's row and another one, taps the other, and checks the stored option,
// the single report and the moved tick.
TEST_F(SettingPickers, ThePaperPickerSetsTheOptionRevalidatesAndReportsIt)
{
    auto options = m_info->availablePaperOptions();
    ASSERT_GE(options.size(), 2u) << ::testing::PrintToString(optionNames(options));
    auto papers = std::make_shared<GBPapersTableViewController>(m_info, platform::TableViewStyle::Grouped,
        GBConfigurationOptionPaper, options);
    papers->setDelegate(m_recorder);
    StackStage stage(papers, UserInterfaceIdiom::Phone);
    auto table = papers->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), static_cast<int>(options.size()));
    // Taken before the tap, as the report has to carry this option as its old value.
    auto before = m_info->paperOption();
    ASSERT_TRUE(before);
    // -1 means not found. The loop sets `current` to the row equal to the print info's option and
    // `other` to the first row that differs; with the current option in row 0, `other` becomes 1.
    int current = -1, other = -1;
    for (int row = 0; row < static_cast<int>(options.size()); ++row) {
        EXPECT_EQ(table->cellForRow({ 0, row }) ? table->cellForRow({ 0, row })->textLabel().text() : "", options[static_cast<std::size_t>(row)]->humanReadableName());
        // Options are compared by content, because the list need not hold the very object the
        // print info returns.
        if (options[static_cast<std::size_t>(row)]->isEqualToObject(*before))
            current = row;
        else if (other < 0)
            other = row;
    }
    EXPECT_EQ(tickedRows(*table), std::vector<int> { current });
    ASSERT_TRUE(stage.tapRow(*table, { 0, other }));
    ASSERT_TRUE(m_info->paperOption());
    EXPECT_TRUE(m_info->paperOption()->isEqualToObject(*options[static_cast<std::size_t>(other)]));
    ASSERT_EQ(m_recorder->changes.size(), 1u);
    EXPECT_EQ(m_recorder->changes[0].name, "paper-option");
    // The old value must be the same object as the one held before the tap, while the new one need
    // only equal the listed option.
    EXPECT_EQ(m_recorder->changes[0].from.as<GBPaperOption>(), before);
    EXPECT_TRUE(m_recorder->changes[0].to.as<GBPaperOption>()->isEqualToObject(*options[static_cast<std::size_t>(other)]));
    EXPECT_EQ(tickedRows(*table), std::vector<int> { other });
}

// Shows the picker once with the full list and once with the current option taken out. The
// paper-size screen is expected once in the first case and not at all in the second, though the
// title is the same in both.
TEST_F(SettingPickers, ThePaperPickerReportsItsScreenOnlyWithTheCurrentOptionListed)
{
    auto options = m_info->availablePaperOptions();
    ASSERT_GE(options.size(), 2u);
    auto current = m_info->paperOption();
    ASSERT_TRUE(current);
    // Every option but the current one, so no row of this list can match the print info.
    GBPrintInfo::PaperOptions others;
    for (const auto& option : options)
        if (!option->isEqualToObject(*current))
            others.push_back(option);
    struct Case {
        const char* name;
        GBPrintInfo::PaperOptions listed;
        long screens;
    };
    const Case cases[] = { { "listed", options, 1 }, { "not listed", others, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made before the picker is shown, so that it sees the hit sent as the screen appears, and
        // made anew for each case, so that the count starts at zero.
        printui_settings_testing::HitRecorder hits;
        auto papers = std::make_shared<GBPapersTableViewController>(m_info, platform::TableViewStyle::Grouped, GBConfigurationOptionPaper, c.listed);
        StackStage stage(papers, UserInterfaceIdiom::Phone);
        auto screens = hits.screens();
        EXPECT_EQ(std::count(screens.begin(), screens.end(), "/print-preview/print-settings/paper-size"), c.screens);
        EXPECT_EQ(papers->title(), "Paper Size");
    }
}

// Puts three pickers on one navigation stack and checks that the size asked of the popover stays
// at the root's 320 by 280, whatever is pushed on top.
TEST_F(SettingPickers, APickerAtTheRootAsksForItsOwnSizeAndAPushedOneForTheRoots)
{
    auto root = qualityPicker(m_info);
    StackStage stage(root, UserInterfaceIdiom::Pad, { 1024, 768 });
    EXPECT_EQ(root->preferredPopoverContentSize(), (platform::Size { 320, 280 }));
    auto pushed = qualityPicker(m_info);
    // Pushed without animation and laid out at once, so the size is asked for when the picker is
    // already in place on the stack.
    stage.navigation->pushViewController(pushed, false);
    stage.window->layoutIfNeeded();
    EXPECT_EQ(pushed->preferredPopoverContentSize(), (platform::Size { 320, 280 }));
    // A short paper list pushed on the stack does not shrink the popover.
    auto papers = std::make_shared<GBPapersTableViewController>(m_info, platform::TableViewStyle::Grouped, GBConfigurationOptionPaper,
        GBPrintInfo::PaperOptions { m_info->availablePaperOptions().front() });
    // This list has a single row against the root's three, so a size taken from its own content
    // would come out shorter.
    stage.navigation->pushViewController(papers, false);
    stage.window->layoutIfNeeded();
    EXPECT_EQ(papers->preferredPopoverContentSize(), (platform::Size { 320, 280 }));
    EXPECT_EQ(root->supportedInterfaceOrientations(), static_cast<unsigned>(platform::OrientationMaskLandscape));
    EXPECT_EQ(root->heightForHeader(*root->tableView(), 0), 10) << "on a tablet";
    EXPECT_EQ(root->heightForHeader(*root->tableView(), 1), 0);
}

} // namespace setting_pickers_test
