/*
 * Builds a table section that folds: a top cell with icon, title, detail and an open/close
 * picture, and a run of child rows beneath it. A tap on row 0 goes through rowWasSelectedAtIndex,
 * which adds or drops the child cells and then switches the top cell's picture. The section edits
 * its cell list first and reports the changed rows afterwards. Whether it is open is read from the
 * number of cells, while the top cell's own flag only drives the picture.
 */
#include "ui/MPDiscloseTableViewSection.h"

#include <cmath>
#include <limits>

#include "platform/graphics/Image.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPTopDiscloseTableViewCell);
PLATFORM_DEFINE_CLASS(MPDiscloseTableViewSection);

namespace disclose_section_detail {

constexpr const char* kOpenImage = "Ctrl_Box_Open";
constexpr const char* kCloseImage = "Ctrl_Box_Close";

// Halves are rounded to the nearest point, halves away from zero.
double roundHalf(double value)
{
    return std::round(value * 0.5);
}

} // namespace disclose_section_detail

// Top cell

MPTopDiscloseTableViewCell::MPTopDiscloseTableViewCell(std::string reuseIdentifier)
    : TableViewCell(TableViewCellStyle::Default, std::move(reuseIdentifier))
{
    m_disclosedStateView = makeView<ImageView>(Image::named(disclose_section_detail::kOpenImage));
    setAccessoryView(m_disclosedStateView);
    setSelectionStyle(TableViewCellSelectionStyle::None);
}

void MPTopDiscloseTableViewCell::setDisclosed(bool disclosed)
{
    if (disclosed == m_disclosed)
        return;
    m_disclosed = disclosed;
    // The picture stands for the next tap, so a disclosed cell shows the close image.
    m_disclosedStateView->setImage(
        Image::named(disclosed ? disclose_section_detail::kCloseImage : disclose_section_detail::kOpenImage));
}

// Made on first use, so merely asking for the label adds it to the cell. layoutSubviews reads the
// field instead, and a cell without a title stays without one.
const std::shared_ptr<Label>& MPTopDiscloseTableViewCell::titleLabel()
{
    if (!m_titleLabel) {
        m_titleLabel = makeView<Label>();
        m_titleLabel->setTextColor(Color(0.2, 0.2, 0.2, 1.0));
        m_titleLabel->setFont(Font::boldSystemFont(18));
        m_titleLabel->setBackgroundColor(Color::clear());
        contentView().addSubview(m_titleLabel);
    }
    return m_titleLabel;
}

const std::shared_ptr<Label>& MPTopDiscloseTableViewCell::detailLabel()
{
    if (!m_detailLabel) {
        m_detailLabel = makeView<Label>();
        m_detailLabel->setTextColor(Color(0.38, 0.38, 0.38, 1.0));
        m_detailLabel->setFont(Font::systemFont(14));
        m_detailLabel->setNumberOfLines(2);
        m_detailLabel->setBackgroundColor(Color::clear());
        contentView().addSubview(m_detailLabel);
    }
    return m_detailLabel;
}

void MPTopDiscloseTableViewCell::setIconView(std::shared_ptr<View> iconView)
{
    if (iconView == m_iconView)
        return;
    if (m_iconView)
        m_iconView->removeFromSuperview();
    m_iconView = std::move(iconView);
    if (m_iconView)
        contentView().addSubview(m_iconView);
    layoutIfNeeded();
}

// Centres title and detail as one block, to the right of the icon if there is one. With a height
// of 44, a title of 22 and a detail of 17, the spare 5 halves to 2.5 and rounds to 3, so the title
// starts at 3 and the detail at 25. A block taller than the cell starts at 0 and runs over the
// bottom.
void MPTopDiscloseTableViewCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const double H = contentView().bounds().size.height, W = contentView().bounds().size.width;
    double textX = 12;
    if (m_iconView) {
        m_iconView->sizeToFit();
        const Size icon = m_iconView->frame().size;
        m_iconView->setFrame({ 12, disclose_section_detail::roundHalf(H - icon.height), icon.width, icon.height });
        textX = 12 + icon.width + 12;
    }
    Size detail;
    if (m_detailLabel)
        detail = m_detailLabel->sizeThatFits({ W - textX - 20, std::numeric_limits<double>::max() });
    double titleBottom = 0;
    if (m_titleLabel) {
        m_titleLabel->sizeToFit();
        const Size title = m_titleLabel->frame().size;
        const double centred = disclose_section_detail::roundHalf(H - title.height - detail.height);
        const double y = centred > 0 ? centred : 0;
        m_titleLabel->setFrame({ textX, y, std::min(title.width, W - textX), title.height });
        titleBottom = y + title.height;
    } else {
        // Without a title the detail is centred on its own.
        titleBottom = std::max(0.0, disclose_section_detail::roundHalf(H - detail.height));
    }
    if (m_detailLabel)
        m_detailLabel->setFrame({ textX, titleBottom, detail.width, detail.height });
}

// Section

std::vector<std::size_t> MPDiscloseTableViewSection::childIndexes() const
{
    std::vector<std::size_t> rows;
    // Counts the stored children, not the rows on show, so closeCells can still name the rows it
    // has just dropped. Three children give 1, 2 and 3.
    for (std::size_t i = 1; i <= m_childCells.size(); ++i)
        rows.push_back(i);
    return rows;
}

// Expects a closed section: the children are appended to whatever cells are there, with no check
// that they are already shown.
void MPDiscloseTableViewSection::discloseCells()
{
    if (m_childCells.empty())
        return;
    Cells cells = this->cells();
    cells.insert(cells.end(), m_childCells.begin(), m_childCells.end());
    setCells(std::move(cells));
    tellDidInsertRows(childIndexes());
}

void MPDiscloseTableViewSection::closeCells()
{
    if (m_childCells.empty())
        return;
    Cells cells;
    if (!this->cells().empty())
        cells.push_back(this->cells().front());
    setCells(std::move(cells));
    tellDidDeleteRows(childIndexes());
}

void MPDiscloseTableViewSection::addTopCell()
{
    if (!cells().empty())
        return;
    auto top = topCell();
    if (!top)
        return;
    setCells({ top });
    tellDidInsertRows({ 0 });
}

void MPDiscloseTableViewSection::removeTopCell()
{
    if (cells().size() != 1)
        return;
    setCells({});
    // The stored cell goes too, so the default topCell() gives null until setTopCell is called
    // again.
    m_topCell = nullptr;
    tellDidDeleteRows({ 0 });
}

void MPDiscloseTableViewSection::rowWasSelectedAtIndex(std::size_t row)
{
    if (row != 0)
        return;
    auto top = topCell();
    if (cells().size() == 1) {
        discloseCells();
        if (top)
            top->setDisclosed(true);
    } else {
        closeCells();
        if (top)
            top->setDisclosed(false);
    }
}

void MPDiscloseTableViewSection::setChildCells(const std::shared_ptr<const Cells>& childCells)
{
    // Arrays are compared by pointer, so another array with the same cells still counts as a
    // change.
    if (childCells == m_childArray && (childCells || m_childCells.empty()))
        return;
    Cells incoming = childCells ? *childCells : Cells {};
    if (cells().size() < 2) {
        m_childArray = childCells;
        m_childCells = std::move(incoming);
    } else {
        // Closing comes before the swap because closeCells names its rows from the old children.
        // Going from three open children to two reports rows 1 to 3 deleted, then rows 1 and 2
        // inserted.
        closeCells();
        m_childArray = childCells;
        m_childCells = std::move(incoming);
        if (!m_childCells.empty())
            discloseCells();
        else if (auto top = topCell())
            top->setDisclosed(false);
    }
    if (!m_childCells.empty())
        addTopCell();
    else
        removeTopCell();
}
