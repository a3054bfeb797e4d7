/*
 * Builds one table row as a set of equal-width columns over a stretched border image.
 * cellForSupplyInfo stores the cartridges and the mode, then build makes the heading column and
 * one column per cartridge. Each label is measured as it is made, and the tallest result collects
 * in m_maxViewHeight. cellSize turns that into the row's size, which layoutSubviews applies to the
 * border and the columns. Each Column then places its own icon and text, using the same widths the
 * labels were measured with.
 */
#include "supplies/consumables/MPiPadSupplyTableCell.h"

#include <algorithm>

#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "supplies/consumables/MPSuppliesFonts.h"
#include "supplies/consumables/MPSupplyConsumableInfo.h"
#include "ui/UIColor+KELColors.h"

PLATFORM_DEFINE_CLASS(MPiPadSupplyTableCell);

namespace ipad_supply_table_cell {

// The outer 8 and 17 points of a border image keep their size; only the middle stretches with the
// row.
constexpr platform::EdgeInsets kBorderCaps { 8, 17, 8, 17 };
// The 160-point column less 10 on each side. It must match the width Column::layoutSubviews gives
// a plain text, or the measured height would not fit the lines drawn.
constexpr double kTextWidth = 140;
// What an icon leaves for the text: 160 less the icon's 26, the gap of 10 and a margin of 5 on
// each side.
constexpr double kColorTextWidth = 114;
constexpr double kIconSize = 26;

std::shared_ptr<platform::Image> border(const char* name)
{
    auto image = platform::Image::named(name);
    return image ? image->resizable(kBorderCaps, platform::ImageResizingMode::Stretch) : nullptr;
}

// A column: its right border, and its content laid out by the cell.
class Column final : public platform::View {
public:
    std::shared_ptr<platform::ImageView> rightBorder;
    std::shared_ptr<platform::Label> text;
    std::shared_ptr<platform::ImageView> icon;
    void layoutSubviews() override
    {
        View::layoutSubviews();
        const auto size = bounds().size;
        rightBorder->setFrame({ 0, 0, size.width, size.height });
        if (icon && text) {
            // The label takes its natural width up to the limit, so that icon and text are centred
            // as one group. In a 160-point column a text 60 wide gives a total of 96: the icon
            // starts at 32 and the text at 68.
            const double textWidth = std::min(kColorTextWidth, text->sizeThatFits({ kColorTextWidth, 10000 }).width);
            const double textHeight = text->sizeThatFits({ kColorTextWidth, 10000 }).height;
            const double total = kIconSize + 10 + textWidth;
            const double x = std::max(5.0, (size.width - total) / 2);
            icon->setFrame({ x, (size.height - kIconSize) / 2, kIconSize, kIconSize });
            text->setFrame({ x + kIconSize + 10, (size.height - textHeight) / 2, textWidth, textHeight });
        } else if (text) {
            const double width = std::max(0.0, size.width - 20);
            const double height = text->sizeThatFits({ width, 10000 }).height;
            text->setFrame({ 10, (size.height - height) / 2, width, height });
        }
    }
};

} // namespace ipad_supply_table_cell

MPiPadSupplyTableCell::MPiPadSupplyTableCell()
    : TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier)
{
}

std::shared_ptr<MPiPadSupplyTableCell> MPiPadSupplyTableCell::cellForSupplyInfo(
    std::vector<std::shared_ptr<MPSupplyConsumableInfo>> infos, unsigned mode)
{
    // Cartridges and mode must be in place before build, which reads both and runs once per cell.
    auto cell = platform::makeView<MPiPadSupplyTableCell>();
    cell->m_infos = std::move(infos);
    cell->m_mode = mode;
    cell->build();
    return cell;
}

std::string MPiPadSupplyTableCell::supportedCartridgeForSupply(const MPSupplyConsumableInfo& info)
{
    std::string text;
    if (!info.supportedSelectibilities())
        return text;
    for (const auto& number : *info.supportedSelectibilities()) {
        if (!text.empty())
            text += ", ";
        text += info.brand() == "VQ" ? "VQ " + number : number;
    }
    return text;
}

void MPiPadSupplyTableCell::calculateMaxLabelHeight(platform::Label& label, double width)
{
    // The extra 10 leaves 5 points above and below the centred text. A text 38 high gives 48,
    // which is not above the default, so m_maxViewHeight stays 0 and cellSize falls back to 48; a
    // text 60 high raises the row to 70. The value only grows, so the tallest label wins whatever
    // the order.
    const double fitting = label.sizeThatFits({ width, 10000 }).height + 10;
    if (fitting > kDefaultHeight && fitting > m_maxViewHeight)
        m_maxViewHeight = float(fitting);
}

std::shared_ptr<platform::View> MPiPadSupplyTableCell::cartridgeViewWithName(const std::string& text)
{
    using namespace ipad_supply_table_cell;
    auto column = platform::makeView<Column>();
    column->rightBorder = platform::makeView<platform::ImageView>(border("ink-table-rightborder-bg"));
    column->addSubview(column->rightBorder);
    column->text = platform::makeView<platform::Label>();
    column->text->setText(text);
    column->text->setNumberOfLines(0);
    column->text->setTextColor(platform::Color::gray());
    column->text->setFont(MPSuppliesFonts::lightFont(nullptr, m_mode == 0 ? 18 : 14));
    column->addSubview(column->text);
    calculateMaxLabelHeight(*column->text, kTextWidth);
    // Labels are kept in the order the columns are made, which is the order columnTexts returns.
    m_texts.push_back(column->text);
    return column;
}

// The label here is measured against the narrower width beside the icon, and is not added to
// m_texts.
std::shared_ptr<platform::View> MPiPadSupplyTableCell::titleColumnWithColor(const MPSupplyConsumableInfo& info)
{
    using namespace ipad_supply_table_cell;
    auto column = platform::makeView<Column>();
    column->rightBorder = platform::makeView<platform::ImageView>(border("ink-table-rightborder-bg"));
    column->addSubview(column->rightBorder);
    column->icon = platform::makeView<platform::ImageView>(MPSupplyConsumableInfo::inkLevelIconForColorName(info.colorName()));
    column->icon->setContentMode(platform::ContentMode::ScaleAspectFit);
    column->addSubview(column->icon);
    column->text = platform::makeView<platform::Label>();
    column->text->setText(info.colorName() ? platform::localized(*info.colorName()) : std::string());
    column->text->setNumberOfLines(0);
    column->text->setFont(MPSuppliesFonts::lightFont(nullptr, 18));
    column->addSubview(column->text);
    calculateMaxLabelHeight(*column->text, kColorTextWidth);
    return column;
}

void MPiPadSupplyTableCell::build()
{
    using namespace ipad_supply_table_cell;
    setBackgroundColor(platform::Color::clear());
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    // An unknown mode leaves the cell with neither border nor columns; layoutSubviews therefore
    // tests m_border before using it.
    if (m_mode > 2)
        return;
    m_border = platform::makeView<platform::ImageView>(border(m_mode == 1 ? "ink-table-leftborder-bg" : "ink-table-bg"));
    contentView().addSubview(m_border);
    if (m_mode == 0) {
        m_columns.push_back(cartridgeViewWithName(platform::localized("cColor")));
        for (const auto& info : m_infos)
            m_columns.push_back(titleColumnWithColor(*info));
        contentView().setBackgroundColor(UIColor_KELColors::lightGrayBackgroundColor());
    } else if (m_mode == 1) {
        m_columns.push_back(cartridgeViewWithName(platform::localized("cInstalledCartridge")));
        for (const auto& info : m_infos) {
            // A missing cartridge's name is passed over even when there is one, so its state
            // message is shown instead. With neither name nor message the column stays, with an
            // empty text, and the later columns keep their places.
            auto name = info->isMissing() ? std::nullopt : info->supplyName();
            m_columns.push_back(cartridgeViewWithName(name ? *name : info->supplyStateMessage().value_or("")));
        }
    } else {
        m_columns.push_back(cartridgeViewWithName(platform::localized("cSupportedCartridges")));
        for (const auto& info : m_infos)
            m_columns.push_back(cartridgeViewWithName(supportedCartridgeForSupply(*info)));
    }
    // Added after the border image, so the columns lie above it.
    for (const auto& column : m_columns)
        contentView().addSubview(column);
}

std::vector<std::string> MPiPadSupplyTableCell::columnTexts() const
{
    std::vector<std::string> texts;
    // The heading's label is in m_texts in mode 0 too, hence the early return.
    if (m_mode == 0)
        return texts;
    for (const auto& label : m_texts)
        texts.push_back(label->text());
    return texts;
}

platform::Size MPiPadSupplyTableCell::cellSize() const
{
    const double height = m_maxViewHeight > 0 ? m_maxViewHeight : kDefaultHeight;
    // The heading counts as one more column: four cartridges give 5 * 160 = 800 points.
    return { double(m_infos.size() + 1) * kColumnWidth, height };
}

void MPiPadSupplyTableCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    // Sizes come from cellSize and not from the cell's bounds, so the columns keep their width
    // even when the table is narrower or wider.
    const auto size = cellSize();
    if (m_border)
        m_border->setFrame({ 0, 0, size.width, size.height });
    double x = 0;
    for (const auto& column : m_columns) {
        column->setFrame({ x, 0, kColumnWidth, size.height });
        x += kColumnWidth;
    }
}
