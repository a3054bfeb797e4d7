// The demo printer's state screens driven as a developer would: add
// conditions through the pickers, choose cartridge colours, delete rows,
// serve a ready-made file and reset.

#include <gtest/gtest.h>

#include "devices/screens/virtual/MPVirtualPrinterStatesViewController.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace virtual_printer_screens_test {

using State = MPVirtualPrinterState;

// Builds one entry of the master status list. For the reference inkLow the title becomes cinkLow.
// The tests choose colours only for the entry made with the cartridge flag.
platform::Value entry(const char* ref, bool cartridges)
{
    platform::Value made = platform::Value::dictionary({ { "title", std::string("c") + ref }, { "TOVARef", ref } });
    if (cartridges)
        made.set("consolidateGroup", 1);
    return made;
}

class VirtualPrinterScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before create, which derives the status file folder from the container's
        // documents directory. Each test thus works in its own temporary folder.
        platform::Container::setRoot(root.path());
        window->makeKeyAndVisible();
        // Three conditions, of which only 7 takes cartridge colours. The row counts in the tests
        // below follow from this number.
        model = std::make_shared<MPVirtualPrinterStatesModel>(platform::Value::dictionary({
            { "7", entry("inkLow", true) },
            { "8", entry("coverOpen", false) },
            { "99", entry("paperJam", false) },
        }));
        screen = MPVirtualPrinterStatesViewController::create(model);
        navigation = std::make_shared<platform::NavigationController>(screen);
        window->setRootViewController(navigation);
    }
    void TearDown() override
    {
        // The window lets go of the screens while the temporary folder is still the container
        // root.
        window->setRootViewController(nullptr);
        platform::Container::setRoot("");
    }

    // Returns null when the top screen is of another type, so a caller can check with one
    // assertion that the expected screen was pushed.
    template <class Screen>
    std::shared_ptr<Screen> top()
    {
        auto* shown = navigation->topViewController();
        return shown ? std::dynamic_pointer_cast<Screen>(shown->shared_from_this()) : nullptr;
    }
    std::shared_ptr<MPVirtualPrinterSelectStateTableViewController> openPicker()
    {
        // Sends the button's own event instead of calling onAddButton, so the wiring made in
        // viewDidLoad is tested too.
        screen->buttonAdd()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        return top<MPVirtualPrinterSelectStateTableViewController>();
    }
    // Index of the available condition with the string id.
    std::size_t availableIndex(std::uint32_t stringID)
    {
        const auto& available = model->availableStates();
        for (std::size_t i = 0; i < available.size(); ++i)
            if (available[i]->stringID() == stringID)
                return i;
        // Records the failure without stopping the test, so an index must still be returned.
        ADD_FAILURE() << "no available " << stringID;
        return 0;
    }
    // Walks the whole path from the add button through the condition picker to the colour picker.
    // A failed assertion leaves only this helper, and the calling test carries on.
    void chooseColour(std::uint32_t stringID, const char* colour)
    {
        auto picker = openPicker();
        ASSERT_TRUE(picker);
        auto table = picker->tableView();
        // With no status files the conditions form section 0, so the index in the available list
        // is also the row.
        picker->didSelectRow(*table, platform::IndexPath::forRow(static_cast<int>(availableIndex(stringID)), 0));
        auto colours = top<MPSelectColorTableViewController>();
        ASSERT_TRUE(colours);
        auto colourTable = colours->tableView();
        // Looks the colour up by its text, since the rows still on offer change as colours are
        // used up.
        for (int row = 0; row < colours->numberOfRows(*colourTable, 0); ++row)
            if (colours->cellForRow(*colourTable, platform::IndexPath::forRow(row, 0))->textLabel().text() == colour) {
                colours->didSelectRow(*colourTable, platform::IndexPath::forRow(row, 0));
                return;
            }
        FAIL() << "no colour row " << colour;
    }

    // Declared first and so destroyed last, after the screens and the model that use the folder.
    platform::testing::TemporaryFolder root;
    std::shared_ptr<platform::Window> window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
    std::shared_ptr<MPVirtualPrinterStatesModel> model;
    std::shared_ptr<MPVirtualPrinterStatesViewController> screen;
    std::shared_ptr<platform::NavigationController> navigation;
};

TEST_F(VirtualPrinterScreensTest, ThePickerListsConditionsOnlyWithoutFiles)
{
    auto picker = openPicker();
    ASSERT_TRUE(picker);
    auto table = picker->tableView();
    EXPECT_EQ(picker->numberOfSections(*table), 1);
    EXPECT_EQ(picker->titleForHeader(*table, 0), "From List");
    // One row for each entry of the list built in SetUp.
    EXPECT_EQ(picker->numberOfRows(*table, 0), 3);
}

TEST_F(VirtualPrinterScreensTest, ColoursAddUpAndTheLastOneRetiresTheCondition)
{
    chooseColour(7, "Cyan");
    EXPECT_EQ(navigation->topViewController(), screen.get()) << "back on the states screen";
    chooseColour(7, "Magenta");
    // Choosing the same condition twice does not add a second row. The new colour is joined to the
    // mask of the existing one, so Cyan and then Magenta leave one entry with both bits set.
    ASSERT_EQ(model->activeStates().size(), 1u);
    EXPECT_EQ(model->activeStates()[0]->color(), State::kCyan | State::kMagenta);
    // The condition stays available while colours remain, and its copy in this list shows the same
    // mask.
    EXPECT_EQ(model->availableStates()[availableIndex(7)]->color(), State::kCyan | State::kMagenta);
    EXPECT_EQ(screen->numberOfRows(*screen->tableView(), 0), 1);

    // A cartridge picker for the coloured condition offers only the rest.
    auto rest = MPSelectColorTableViewController::initWithPrinterState(*model->activeStates()[0]);
    EXPECT_EQ(rest->availableColors(), (std::vector<std::uint32_t> { State::kYellow, State::kBlack }));
    chooseColour(7, "Yellow");
    chooseColour(7, "Black");
    // Three conditions less the exhausted one leave two.
    EXPECT_EQ(model->availableStates().size(), 2u) << "all four colours chosen";
    // With no colour left the result is an empty optional, not an empty list.
    EXPECT_FALSE(MPSelectColorTableViewController::initWithPrinterState(*model->activeStates()[0])->availableColors());

    // Deleting the row returns the condition without colour.
    screen->commitEditingStyle(*screen->tableView(), platform::TableViewCellEditingStyle::Delete, platform::IndexPath::forRow(0, 0));
    EXPECT_TRUE(model->activeStates().empty());
    // The returned condition goes to the end of the list, not to its former place.
    EXPECT_EQ(model->availableStates().back()->stringID(), 7u);
    EXPECT_EQ(model->availableStates().back()->color(), 0u);
}

TEST_F(VirtualPrinterScreensTest, AServedFileIsOneRowUntilDeleted)
{
    const auto folder = model->statusDumpDirrectory();
    // Both calls yield something that tests true on failure, hence the negated assertions.
    ASSERT_FALSE(platform::FileManager::createDirectory(folder, true));
    ASSERT_FALSE(platform::FileManager::writeAtomically(folder + "/jam.xml", platform::Data { '<', 'x', '/', '>' }));
    // The file list is read when the screen appears.
    screen->beginAppearanceTransition(false, false);
    screen->endAppearanceTransition();
    // The file was written after SetUp, so a list read earlier would lack it. Hiding the screen
    // first makes this a fresh appearance, which runs viewDidAppear again.
    screen->beginAppearanceTransition(true, false);
    screen->endAppearanceTransition();
    ASSERT_EQ(screen->xmlStates(), std::vector<std::string> { "jam.xml" });
    auto picker = openPicker();
    ASSERT_TRUE(picker);
    auto table = picker->tableView();
    // The files take section 0 and push the conditions to section 1, so row 0 of section 0 is now
    // jam.xml.
    ASSERT_EQ(picker->numberOfSections(*table), 2);
    EXPECT_EQ(picker->titleForHeader(*table, 0), "From file");
    picker->didSelectRow(*table, platform::IndexPath::forRow(0, 0));
    EXPECT_EQ(model->currentStateFile(), "jam.xml");
    ASSERT_EQ(screen->numberOfRows(*screen->tableView(), 0), 1);
    EXPECT_EQ(screen->cellForRow(*screen->tableView(), platform::IndexPath::forRow(0, 0))->textLabel().text(), "Loaded from file:");

    screen->commitEditingStyle(*screen->tableView(), platform::TableViewCellEditingStyle::Delete, platform::IndexPath::forRow(0, 0));
    EXPECT_FALSE(model->currentStateFile());
    // No condition was active before the file was loaded, so none is left to show once it is gone.
    EXPECT_EQ(screen->numberOfRows(*screen->tableView(), 0), 0);
}

} // namespace virtual_printer_screens_test
