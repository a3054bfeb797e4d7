/*
 * Shows the conditions a demo printer can be put into, with a section of state files above them
 * when the data source has some. Rows and counts are asked of the data source on each call; the
 * screen itself remembers only the row last chosen from the list. A condition without cartridges
 * is reported to the delegate at once, while one with cartridges first opens the colour picker,
 * whose answer comes back through selectColorController.
 */
#include "devices/screens/virtual/MPVirtualPrinterSelectStateTableViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/NavigationController.h"

PLATFORM_DEFINE_CLASS(MPVirtualPrinterSelectStateTableViewController);

// Puts the number before the localized title, as in "123:Door open" for number 123. The title is
// passed both as the key and as the fallback text.
std::string MPVirtualPrinterStateTitle(const MPVirtualPrinterState& state)
{
    return std::to_string(state.stringID()) + ":" + platform::Bundle::mainBundle()->localizedString(state.title(), state.title());
}

MPVirtualPrinterSelectStateTableViewController::MPVirtualPrinterSelectStateTableViewController()
    : platform::TableViewController(platform::TableViewStyle::Grouped)
{
}

void MPVirtualPrinterSelectStateTableViewController::viewDidLoad()
{
    platform::TableViewController::viewDidLoad();
    setTitle("Select State");
    tableView()->setBackgroundColor(platform::Color::white(245 / 255.0));
}

// Asks the source afresh each time, so the meaning of section 0 can change as files come and go;
// the table has to be reloaded when that happens.
bool MPVirtualPrinterSelectStateTableViewController::hasFiles()
{
    auto source = m_dataSource.lock();
    return source && source->numberOfStateFilesForSelectStateController(*this) > 0;
}

// With files, section 0 holds them and section 1 the conditions. Without files, section 0 holds
// the conditions.
bool MPVirtualPrinterSelectStateTableViewController::isFileSection(int section)
{
    return section == 0 && hasFiles();
}

int MPVirtualPrinterSelectStateTableViewController::numberOfSections(platform::TableView&)
{
    return hasFiles() ? 2 : 1;
}

int MPVirtualPrinterSelectStateTableViewController::numberOfRows(platform::TableView&, int section)
{
    auto source = m_dataSource.lock();
    if (!source)
        return 0;
    if (isFileSection(section))
        return static_cast<int>(source->numberOfStateFilesForSelectStateController(*this));
    return static_cast<int>(source->numberOfStatesForSelectStateController(*this));
}

std::optional<std::string> MPVirtualPrinterSelectStateTableViewController::titleForHeader(platform::TableView&, int section)
{
    return std::string(isFileSection(section) ? "From file" : "From List");
}

platform::TableViewCellRef MPVirtualPrinterSelectStateTableViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    auto cell = table.dequeueReusableCell("printerState");
    if (!cell)
        cell = platform::makeView<platform::TableViewCell>(platform::TableViewCellStyle::Subtitle, "printerState");
    // Reused cells keep their earlier look, so colour, accessory and detail text are reset before
    // the early returns below.
    cell->textLabel().setFont(platform::Font::systemFont(14));
    cell->textLabel().setNumberOfLines(0);
    cell->setBackgroundColor(platform::Color::whiteColor());
    cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
    if (auto* detail = cell->detailTextLabel())
        detail->setText("");
    auto source = m_dataSource.lock();
    if (!source)
        return cell;
    if (isFileSection(path.section)) {
        cell->textLabel().setText(source->selectStateControllerFileNameForRowAtIndexPath(*this, path));
        return cell;
    }
    auto state = source->selectStateControllerPrinterStateForRow(*this, static_cast<std::size_t>(path.row));
    if (!state)
        return cell;
    cell->textLabel().setText(MPVirtualPrinterStateTitle(*state));
    // A colour value of 0 still means a cartridge condition, only with no colour chosen yet: it
    // gets the arrow and stays white. Once a bit is set, the row turns light grey.
    if (state->color() != MPVirtualPrinterState::kNoCartridge) {
        cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
        cell->setBackgroundColor(state->color() ? platform::Color::white(0.97) : platform::Color::whiteColor());
    }
    return cell;
}

void MPVirtualPrinterSelectStateTableViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    auto source = m_dataSource.lock();
    auto delegate = m_delegate.lock();
    if (!source || !delegate)
        return;
    if (isFileSection(path.section)) {
        delegate->selectStateControllerWantsToLoadStateFromFileAtIndex(*this, static_cast<std::size_t>(path.row));
        return;
    }
    // Remembered because the picker later reports only a colour, not the row it was opened for.
    m_selectedIndex = path.row;
    auto state = source->selectStateControllerPrinterStateForRow(*this, static_cast<std::size_t>(path.row));
    if (!state)
        return;
    // There is no colour to choose here, so the delegate hears of the choice directly, with the
    // marker value in place of colour bits.
    if (state->color() == MPVirtualPrinterState::kNoCartridge) {
        delegate->selectStateControllerSelectedStateAtIndex(*this, static_cast<std::size_t>(path.row), MPVirtualPrinterState::kNoCartridge);
        return;
    }
    auto picker = MPSelectColorTableViewController::initWithPrinterState(*state);
    // shared_from_this needs this screen to be owned by a shared_ptr. The picker keeps its
    // delegate weakly, so the two do not hold each other alive.
    picker->setDelegate(std::static_pointer_cast<MPVirtualPrinterSelectStateTableViewController>(shared_from_this()));
    if (auto* navigation = navigationController())
        navigation->pushViewController(picker, true);
}

void MPVirtualPrinterSelectStateTableViewController::selectColorController(MPSelectColorTableViewController&, std::uint32_t color)
{
    auto source = m_dataSource.lock();
    auto delegate = m_delegate.lock();
    // A negative index means that no condition row has been chosen, so there is nothing to apply
    // the colour to.
    if (!source || !delegate || m_selectedIndex < 0)
        return;
    auto state = source->selectStateControllerPrinterStateForRow(*this, static_cast<std::size_t>(m_selectedIndex));
    // Colours already present are kept: a condition with cyan and a pick of black reports cyan and
    // black together. A missing state or the kNoCartridge marker counts as 0, so the marker's bits
    // never mix with the colour.
    const std::uint32_t had = state && state->color() != MPVirtualPrinterState::kNoCartridge ? state->color() : 0;
    delegate->selectStateControllerSelectedStateAtIndex(*this, static_cast<std::size_t>(m_selectedIndex), color | had);
}
