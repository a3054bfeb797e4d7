/*
 * Shows the printer conditions in force as table rows and changes them through a shared model. The
 * add button pushes a picker for which this screen is both data source and delegate: the picker
 * asks it for files and conditions, then reports an index back. The handlers pop to this screen,
 * change the model and reload the table, so the rows are derived from the model and not kept here.
 * The exception is the list of file names, a snapshot taken when the screen appears. While a file
 * is being served, it replaces the conditions as one single row.
 */
#include "devices/screens/virtual/MPVirtualPrinterStatesViewController.h"

#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"

PLATFORM_DEFINE_CLASS(MPVirtualPrinterStatesViewController);

namespace virtual_printer_states_screen_detail {

constexpr double kTitleFontSize = 14, kDetailFontSize = 12, kExtraRowHeight = 30;
constexpr double kButtonHeight = 44;
const platform::Color kButtonBlue = platform::Color::fromRGB255(0, 122, 255);

// Measures text with a throwaway label. Zero lines means no line limit, and the height of 1e6 is
// large enough not to restrict wrapping, so the width alone decides the result. Empty text counts
// as 0, so a row without detail reserves no line for it.
double fittingHeight(const std::string& text, const platform::Font& font, double width)
{
    if (text.empty())
        return 0;
    auto label = platform::makeView<platform::Label>();
    label->setFont(font);
    label->setNumberOfLines(0);
    label->setText(text);
    return label->sizeThatFits({ width, 1e6 }).height;
}

} // namespace virtual_printer_states_screen_detail

std::shared_ptr<MPVirtualPrinterStatesViewController> MPVirtualPrinterStatesViewController::create(std::shared_ptr<MPVirtualPrinterStatesModel> model)
{
    auto screen = std::make_shared<MPVirtualPrinterStatesViewController>();
    screen->m_model = model ? std::move(model) : std::make_shared<MPVirtualPrinterStatesModel>();
    // Applies to a model handed in as well as to a new one, so the screen starts from reset data
    // in both cases.
    screen->m_model->resetData();
    screen->m_model->setStatusDumpDirrectory(platform::FileManager::appendingPathComponent(platform::Container::documentsDirectory(), "ProductStatusXMLs"));
    return screen;
}

void MPVirtualPrinterStatesViewController::loadView()
{
    using namespace virtual_printer_states_screen_detail;
    auto root = platform::makeView<platform::View>();
    root->setBackgroundColor(platform::Color::whiteColor());
    m_tableView = platform::makeView<platform::TableView>(platform::Rect {}, platform::TableViewStyle::Plain);
    m_buttonAdd = platform::makeView<platform::Button>(platform::ButtonType::Custom);
    m_buttonReset = platform::makeView<platform::Button>(platform::ButtonType::Custom);
    for (const auto& button : { m_buttonAdd, m_buttonReset }) {
        button->setTitleColor(kButtonBlue, platform::ControlStateNormal);
        button->setTitleColor(platform::Color::lightGray(), platform::ControlStateHighlighted);
    }
    for (const platform::ViewRef& view : std::initializer_list<platform::ViewRef> { m_tableView, m_buttonAdd, m_buttonReset }) {
        // Without this, constraints generated from the autoresizing mask would conflict with the
        // ones added below.
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }
    const std::map<std::string, platform::ViewRef> views { { "table", m_tableView }, { "add", m_buttonAdd }, { "reset", m_buttonReset } };
    // The two buttons share the width equally. The table ends at the top of the add button, and
    // the reset button is pinned only to the bottom with the same height, which lines the two up.
    for (const char* format : { "H:|[table]|", "H:|-[add]-[reset(==add)]-|", "V:|[table]-[add(buttonHeight)]-|", "V:[reset(buttonHeight)]-|" })
        root->addConstraints(platform::LayoutConstraint::withVisualFormat(format, 0, { { "buttonHeight", kButtonHeight } }, views));
    setView(root);
}

void MPVirtualPrinterStatesViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    // shared_from_this needs the screen to be owned by a shared_ptr already, which create
    // guarantees.
    auto self = std::static_pointer_cast<MPVirtualPrinterStatesViewController>(shared_from_this());
    m_tableView->setDataSource(self);
    m_tableView->setDelegate(self);
    m_tableView->setAllowsSelection(false);
    setTitle("Virtual Printer States");
    m_buttonAdd->setTitle("Add", platform::ControlStateNormal);
    m_buttonReset->setTitle("Reset", platform::ControlStateNormal);
    // The screen owns the buttons and the buttons keep their actions, so a strong capture would
    // form a cycle and the screen would never be freed.
    std::weak_ptr<MPVirtualPrinterStatesViewController> weak = self;
    m_buttonAdd->addAction([weak](platform::Control&) { if (auto s = weak.lock()) s->onAddButton(); }, platform::ControlEventTouchUpInside);
    m_buttonReset->addAction([weak](platform::Control&) { if (auto s = weak.lock()) s->onResetButton(); }, platform::ControlEventTouchUpInside);
}

void MPVirtualPrinterStatesViewController::viewDidAppear(bool animated)
{
    platform::ViewController::viewDidAppear(animated);
    // Read on each appearance, so files added to the folder while another screen was on top show
    // up on return. Until the first appearance the list is empty and the picker is told of no
    // files.
    m_xmlStates = m_model->xmlStates();
}

void MPVirtualPrinterStatesViewController::onAddButton()
{
    auto picker = std::make_shared<MPVirtualPrinterSelectStateTableViewController>();
    auto self = std::static_pointer_cast<MPVirtualPrinterStatesViewController>(shared_from_this());
    picker->setDataSource(self);
    picker->setDelegate(self);
    // Without a navigation controller nothing is pushed, and the new picker is released when this
    // method returns.
    if (auto* navigation = navigationController())
        navigation->pushViewController(picker, true);
}

void MPVirtualPrinterStatesViewController::onResetButton()
{
    m_model->returnToCannedState();
    m_tableView->reloadData();
}

// Gives the texts for both drawing and measuring a row, so the two cannot disagree. A served file
// takes precedence over the conditions, whatever the row. A row out of range, such as row 2 with
// two active conditions, yields two empty strings.
std::pair<std::string, std::string> MPVirtualPrinterStatesViewController::rowTexts(int row) const
{
    if (m_model->currentStateFile())
        return { "Loaded from file:", *m_model->currentStateFile() };
    const auto& active = m_model->activeStates();
    if (row < 0 || static_cast<std::size_t>(row) >= active.size())
        return {};
    const auto& state = *active[static_cast<std::size_t>(row)];
    return { MPVirtualPrinterStateTitle(state),
        state.color() == MPVirtualPrinterState::kNoCartridge ? std::string() : MPVirtualPrinterStatesModel::colorStringForState(state) };
}

int MPVirtualPrinterStatesViewController::numberOfRows(platform::TableView&, int)
{
    return m_model->currentStateFile() ? 1 : static_cast<int>(m_model->activeStates().size());
}

platform::TableViewCellRef MPVirtualPrinterStatesViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    using namespace virtual_printer_states_screen_detail;
    // A recycled cell still holds the texts of its former row, so title and detail are both set
    // below even when they are empty.
    auto cell = table.dequeueReusableCell("printerState");
    if (!cell)
        cell = platform::makeView<platform::TableViewCell>(platform::TableViewCellStyle::Subtitle, "printerState");
    const auto [title, detail] = rowTexts(path.row);
    cell->textLabel().setFont(platform::Font::systemFont(kTitleFontSize));
    cell->textLabel().setNumberOfLines(0);
    cell->textLabel().setText(title);
    if (auto* label = cell->detailTextLabel()) {
        label->setFont(platform::Font::systemFont(kDetailFontSize));
        label->setNumberOfLines(0);
        label->setText(detail);
    }
    return cell;
}

// The fonts must match those set in cellForRow, or the text will not fit its row. With no detail
// the height is that of the title plus 30.
double MPVirtualPrinterStatesViewController::heightForRow(platform::TableView& table, const platform::IndexPath& path)
{
    using namespace virtual_printer_states_screen_detail;
    const auto [title, detail] = rowTexts(path.row);
    const double width = table.bounds().width();
    return fittingHeight(title, platform::Font::systemFont(kTitleFontSize), width) + fittingHeight(detail, platform::Font::systemFont(kDetailFontSize), width)
        + kExtraRowHeight;
}

void MPVirtualPrinterStatesViewController::commitEditingStyle(platform::TableView& table, platform::TableViewCellEditingStyle,
    const platform::IndexPath& path)
{
    // The single row stands for the file and not for a condition, so its index must not reach
    // removeActiveStateAtIndex. The table is reloaded because the rows now come from another
    // source.
    if (m_model->currentStateFile()) {
        m_model->returnToCannedState();
        table.reloadData();
        return;
    }
    // The model has to shrink first: deleteRows makes the table check its row count against
    // numberOfRows, which must already be one lower.
    m_model->removeActiveStateAtIndex(static_cast<std::size_t>(path.row));
    table.deleteRows({ path }, platform::TableViewRowAnimation::Left);
}

std::size_t MPVirtualPrinterStatesViewController::numberOfStateFilesForSelectStateController(MPVirtualPrinterSelectStateTableViewController&)
{
    return m_xmlStates.size();
}

std::string MPVirtualPrinterStatesViewController::selectStateControllerFileNameForRowAtIndexPath(MPVirtualPrinterSelectStateTableViewController&,
    const platform::IndexPath& path)
{
    const auto row = static_cast<std::size_t>(path.row);
    return row < m_xmlStates.size() ? m_xmlStates[row] : std::string();
}

long MPVirtualPrinterStatesViewController::numberOfStatesForSelectStateController(MPVirtualPrinterSelectStateTableViewController&)
{
    return static_cast<long>(m_model->availableStates().size());
}

std::shared_ptr<MPVirtualPrinterState> MPVirtualPrinterStatesViewController::selectStateControllerPrinterStateForRow(
    MPVirtualPrinterSelectStateTableViewController&, std::size_t row)
{
    const auto& available = m_model->availableStates();
    return row < available.size() ? available[row] : nullptr;
}

// Naming this screen as the target removes everything above it in one step, both the picker and a
// colour picker opened from it.
void MPVirtualPrinterStatesViewController::popBack()
{
    if (auto* navigation = navigationController())
        navigation->popToViewController(this, true);
}

void MPVirtualPrinterStatesViewController::selectStateControllerSelectedStateAtIndex(MPVirtualPrinterSelectStateTableViewController&,
    std::size_t index, std::uint32_t color)
{
    popBack();
    m_model->selectStateAtIndex(index, color);
    m_tableView->reloadData();
}

void MPVirtualPrinterStatesViewController::selectStateControllerWantsToLoadStateFromFileAtIndex(MPVirtualPrinterSelectStateTableViewController&,
    std::size_t index)
{
    popBack();
    // An index beyond the snapshot loads nothing, yet the screen still returns and reloads.
    if (index < m_xmlStates.size())
        m_model->loadStateFromFile(m_xmlStates[index]);
    m_tableView->reloadData();
}
