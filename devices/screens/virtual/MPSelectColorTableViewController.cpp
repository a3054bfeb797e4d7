/*
 * Works out once, from a printer condition, which cartridge colours can still be added, then shows
 * them as rows and reports the one tapped. The table methods read that stored list and never go
 * back to the condition, so a changed condition needs a new picker. The delegate gets only the
 * chosen colour's bit; joining it with the colours already present is left to the receiver.
 */
#include "devices/screens/virtual/MPSelectColorTableViewController.h"

PLATFORM_DEFINE_CLASS(MPSelectColorTableViewController);

std::shared_ptr<MPSelectColorTableViewController> MPSelectColorTableViewController::initWithPrinterState(const MPVirtualPrinterState& state)
{
    auto picker = std::make_shared<MPSelectColorTableViewController>();
    std::vector<std::uint32_t> colors;
    // kNoCartridge is compared as a whole value and then offers all four colours. Otherwise a
    // colour is offered when its bit is clear: a condition with cyan and black gives magenta, then
    // yellow.
    for (std::uint32_t bit : { MPVirtualPrinterState::kCyan, MPVirtualPrinterState::kMagenta, MPVirtualPrinterState::kYellow, MPVirtualPrinterState::kBlack })
        if (state.color() == MPVirtualPrinterState::kNoCartridge || !(state.color() & bit))
            colors.push_back(bit);
    // With all four bits set the list stays nullopt rather than empty, and the table has no rows.
    if (!colors.empty())
        picker->m_availableColors = std::move(colors);
    return picker;
}

std::optional<std::string> MPSelectColorTableViewController::stringFromColor(std::uint32_t color)
{
    // Matches single bits only; a combination such as cyan with black gives nullopt.
    switch (color) {
    case MPVirtualPrinterState::kCyan: return std::string("Cyan");
    case MPVirtualPrinterState::kMagenta: return std::string("Magenta");
    case MPVirtualPrinterState::kYellow: return std::string("Yellow");
    case MPVirtualPrinterState::kBlack: return std::string("Black");
    default: return std::nullopt;
    }
}

void MPSelectColorTableViewController::viewDidLoad()
{
    platform::TableViewController::viewDidLoad();
    setTitle("Select Cartridge");
}

int MPSelectColorTableViewController::numberOfRows(platform::TableView&, int)
{
    return m_availableColors ? static_cast<int>(m_availableColors->size()) : 0;
}

platform::TableViewCellRef MPSelectColorTableViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    auto cell = table.dequeueReusableCell("reuseIdentifier");
    if (!cell)
        cell = platform::makeView<platform::TableViewCell>(platform::TableViewCellStyle::Default, "reuseIdentifier");
    const auto row = static_cast<std::size_t>(path.row);
    cell->textLabel().setText(m_availableColors && row < m_availableColors->size() ? stringFromColor((*m_availableColors)[row]).value_or("") : "");
    return cell;
}

void MPSelectColorTableViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    const auto row = static_cast<std::size_t>(path.row);
    if (!m_availableColors || row >= m_availableColors->size())
        return;
    if (auto delegate = m_delegate.lock())
        delegate->selectColorController(*this, (*m_availableColors)[row]);
}
