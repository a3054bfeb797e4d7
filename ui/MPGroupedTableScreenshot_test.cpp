// A grouped settings table built from sections of text, info and switch
// cells, drawn at phone and tablet size against committed pictures.

#include <gtest/gtest.h>

#include "platform/foundation/Device.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "ui/MPDefaultStyleTableViewCell.h"
#include "ui/MPSelfAligningInfoCell.h"
#include "ui/MPSwitchControlCell.h"
#include "ui/MPTableViewSection.h"

using namespace platform;

namespace grouped_table_screenshot_test {

// The screen's side of the section contract: sections in order, cells as
// the sections hold them, header views from the sections, self-aligning heights.
struct SectionsScreen : TableViewDataSource, TableViewDelegate {
    std::vector<std::shared_ptr<MPTableViewSection>> sections;
    int numberOfSections(TableView&) override { return static_cast<int>(sections.size()); }
    // This count and the cells() list used by cellForRow come from the same section and must
    // agree, since the row indexes that list directly.
    int numberOfRows(TableView&, int section) override { return static_cast<int>(sections[section]->numberOfRows()); }
    // Hands out the very cells the sections own, without a reuse queue, so a state set while
    // building a section is what gets drawn.
    TableViewCellRef cellForRow(TableView&, const IndexPath& path) override { return sections[path.section]->cells()[path.row]; }
    std::shared_ptr<View> viewForHeader(TableView&, int section) override { return sections[section]->headerView(); }
    double heightForHeader(TableView&, int) override { return 44; }
    double heightForRow(TableView& table, const IndexPath& path) override
    {
        // The cast gives null for a cell that does not size itself. Both that case and a
        // calculated height of 0 end at the standard 44, while a result of 60 is used as it is.
        auto cell = std::dynamic_pointer_cast<MPSelfAligningTableViewCell>(sections[path.section]->cells()[path.row]);
        const double height = cell ? cell->calculateHeigthForWidth(table.frame().size.width) : 0;
        return height > 0 ? height : 44;
    }
};

// Two switch cells in contrasting states: the first is switched on, the second has its switch
// disabled, so the picture covers both looks.
std::shared_ptr<MPTableViewSection> sharingSection()
{
    auto section = std::make_shared<MPTableViewSection>();
    section->setTitle("File sharing");
    auto sharing = makeView<MPSwitchControlCell>("switch");
    sharing->setLabelText("Share files");
    sharing->setSwitchControlState(true);
    auto password = makeView<MPSwitchControlCell>("switch");
    password->setLabelText("Password protection");
    password->setSwitchControlEnabled(false);
    section->setCells({ sharing, password });
    return section;
}

// Mixes two title and detail rows with an info cell whose sentence is long enough to test the
// width-dependent height that heightForRow asks for.
std::shared_ptr<MPTableViewSection> detailsSection()
{
    auto section = std::make_shared<MPTableViewSection>();
    section->setTitle("Details");
    auto port = makeView<MPDefaultStyleTableViewCell>();
    port->setTitle("Port");
    port->setDetails("8080");
    auto name = makeView<MPDefaultStyleTableViewCell>();
    name->setTitle("Address");
    name->setDetails("printer.example.com");
    auto info = makeView<MPSelfAligningInfoCell>();
    info->showInfoMessage("Other devices on the same network can open the shared files in a web browser.");
    section->setCells({ port, name, info });
    return section;
}

// Builds the whole table for one device kind and returns its picture, or null if the snapshot
// fails. The idiom is process-wide state, so it must be set before any view is made and put back
// before returning.
std::shared_ptr<Image> drawScreen(UserInterfaceIdiom idiom, Size size)
{
    Device::currentDevice()->setUserInterfaceIdiom(idiom);
    auto window = makeView<Window>(Rect { { 0, 0 }, size });
    auto table = makeView<TableView>(Rect { { 0, 0 }, size }, TableViewStyle::Grouped);
    // Kept in a local until the function ends, so the data source and delegate outlive the reload,
    // the layout and the snapshot whether or not the table holds on to them.
    auto screen = std::make_shared<SectionsScreen>();
    screen->sections = { sharingSection(), detailsSection() };
    table->setDataSource(screen);
    table->setDelegate(screen);
    window->addSubview(table);
    // The rows must be loaded and the window laid out before the snapshot, or the picture would
    // not show the finished table.
    table->reloadData();
    window->layoutIfNeeded();
    auto image = snapshotView(*window, 1);
    // Removes the override before the result is examined, so a failed snapshot does not leave the
    // idiom set for later tests.
    Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    return image.ok() ? image.value() : nullptr;
}


TEST(MPGroupedTableScreenshot, PhoneAndTabletMatchTheirReferences)
{
    auto phone = drawScreen(UserInterfaceIdiom::Phone, { 320, 568 });
    // A fatal check, because the next step dereferences the pointer; a failed phone picture also
    // ends the test before the tablet is drawn.
    ASSERT_NE(phone, nullptr);
    platform::testing::expectMatchesReference(*phone, "grouped-settings-table-phone.png");
    auto pad = drawScreen(UserInterfaceIdiom::Pad, { 768, 1024 });
    ASSERT_NE(pad, nullptr);
    platform::testing::expectMatchesReference(*pad, "grouped-settings-table-pad.png");
}

} // namespace grouped_table_screenshot_test
