/*
 * Offers the document's pages on a wheel and reports the chosen one as a range of length 1. The
 * cell is its wheel's data source and delegate, and remembers the selected page as an index from
 * 0. Turning the wheel updates that index, and an active row passes it on. Becoming active shows
 * the wheel at the remembered page and reports it, so opening the row already picks a page.
 */
#include "printui/settings/MPSinglePageRangeCell.h"

#include "platform/foundation/Bundle.h"
#include "ui/UIView+MPExtension.h"

PLATFORM_DEFINE_CLASS(MPSinglePageRangeCell);

MPSinglePageRangeCell::MPSinglePageRangeCell(std::string reuseIdentifier)
    : MPPageRangeCell(std::move(reuseIdentifier))
    , m_cellContentView(platform::makeView<platform::View>())
    , m_singlePageLabel(platform::makeView<platform::Label>())
    , m_pageNumberPickerView(platform::makeView<platform::PickerView>())
{
    m_cellContentView->setBackgroundColor(platform::Color::clear());
    m_singlePageLabel->setText(platform::localized("cSinglePage"));
    m_singlePageLabel->setFont(platform::Font::systemFont(16));
    m_pageNumberPickerView->setHidden(true);
}

// The wheel sits in a view of the cell's own because the standard content view has its touches
// turned off. It starts at 44 points and is 141 high, which fills the open row of 185.
void MPSinglePageRangeCell::setUpLayout()
{
    addSubview(m_cellContentView);
    m_cellContentView->setTranslatesAutoresizingMaskIntoConstraints(false);
    UIView_MPExtension::fillInSuperview(*m_cellContentView);
    addSubview(m_singlePageLabel);
    placeLeadingLabel(*m_singlePageLabel, 12);
    m_pageNumberPickerView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_cellContentView->addSubview(m_pageNumberPickerView);
    UIView_MPExtension::addTopOffsetInSuperview(*m_pageNumberPickerView, 44);
    UIView_MPExtension::addHorizontalContraintsInSuperviewWithLeftOffset(*m_pageNumberPickerView, 0, 0);
    UIView_MPExtension::addHeightConstraint(*m_pageNumberPickerView, 141);
}

// Layout and wheel hookup wait until the cell is owned by a shared_ptr, since both hand out
// references to the cell itself. Create cells through here and not by the constructor alone.
std::shared_ptr<MPSinglePageRangeCell> MPSinglePageRangeCell::create(std::string reuseIdentifier)
{
    auto cell = platform::makeView<MPSinglePageRangeCell>(std::move(reuseIdentifier));
    cell->setUpLayout();
    cell->m_pageNumberPickerView->setDataSource(cell);
    cell->m_pageNumberPickerView->setDelegate(cell);
    return cell;
}

MPSinglePageRangeCell::~MPSinglePageRangeCell()
{
    m_pageNumberPickerView->setDataSource({});
    m_pageNumberPickerView->setDelegate({});
}

void MPSinglePageRangeCell::setDocumentPageCount(std::size_t count)
{
    MPPageRangeCell::setDocumentPageCount(count);
    // The number of rows comes from the page count, so the wheel has to ask again when the count
    // changes.
    m_pageNumberPickerView->reloadAllComponents();
}

int MPSinglePageRangeCell::numberOfRows(platform::PickerView&, int)
{
    return static_cast<int>(documentPageCount());
}

std::shared_ptr<platform::View> MPSinglePageRangeCell::viewForRow(platform::PickerView&, int row, int, std::shared_ptr<platform::View> reusing)
{
    // A missing view, or one that is not a label, gives null here and a new label is made.
    auto label = std::dynamic_pointer_cast<platform::Label>(reusing);
    if (!label)
        label = platform::makeView<platform::Label>();
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setFont(m_singlePageLabel->font());
    label->setTextColor(m_singlePageLabel->tintColor());
    label->setText(std::to_string(row + 1));
    return label;
}

void MPSinglePageRangeCell::didSelectRow(platform::PickerView&, int row, int)
{
    if (row < 0)
        return;
    // Remembered even while the row is closed, but reported only when it is active, so a hidden
    // wheel cannot replace the stored range.
    m_selectedPage = static_cast<std::size_t>(row);
    if (isActive())
        reportRange({ m_selectedPage, 1 });
}

// With 5 pages a remembered index of 7 becomes 4. A count of 0 skips that step, because the
// unsigned count minus 1 would wrap to a huge number.
void MPSinglePageRangeCell::activeDidChange()
{
    m_pageNumberPickerView->setHidden(!isActive());
    if (!isActive())
        return;
    // A page chosen for a longer document stays inside this one.
    if (documentPageCount() > 0 && m_selectedPage >= documentPageCount())
        m_selectedPage = documentPageCount() - 1;
    m_pageNumberPickerView->selectRow(static_cast<int>(m_selectedPage), 0, false);
    reportRange({ m_selectedPage, 1 });
}
