/*
 * Shows one link of the printer as a table and lets its name be edited on a pushed screen.
 * setNetworkInfo passes the record to the cells info, and rebuildRows puts the resulting rows into
 * a new data source. Selecting the name row starts editing and pushes its editor; when the pane
 * appears again, editing ends, a changed name goes into the record through the subclass's
 * writeBackName, and that row is reloaded. The subclasses supply the cells info, the title, the
 * row heights and the way a name is written.
 */
#include "tools/connections/MPiPadNetworkInfoViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "tools/screens/MPPrintReportsViewController.h"
#include "ui/MPCellTheme.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPiPadNetworkInfoViewController);
PLATFORM_DEFINE_CLASS(MPiPadWirelessNetworkViewController);
PLATFORM_DEFINE_CLASS(MPiPadWirelessDirectViewController);

namespace {

std::string localized(const char* key)
{
    return Bundle::mainBundle()->localizedString(key, "");
}

} // namespace

MPiPadNetworkInfoViewController::MPiPadNetworkInfoViewController(std::shared_ptr<MPNetworkCellsInfo> cellsInfo)
    : m_cellsInfo(std::move(cellsInfo))
{
}

void MPiPadNetworkInfoViewController::loadView()
{
    auto root = makeView<View>(Rect { 0, 0, 480, 373 });
    root->setBackgroundColor(Color::whiteColor());
    m_tableView = makeView<TableView>(root->bounds(), TableViewStyle::Plain);
    m_tableView->setScrollEnabled(false);
    m_tableView->setTableFooterView(makeView<View>(Rect {}));
    root->addSubview(m_tableView);
    setView(root);
}

// The queue manager has to exist before rebuildRows, which hands it to the data source. A record
// set before loading is picked up here as well. Because of shared_from_this, the controller must
// be owned by a shared_ptr.
void MPiPadNetworkInfoViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    updateTitle();
    m_tableCellQueueManager = std::make_shared<MPConnectionTableCellQueueManager>();
    m_tableCellQueueManager->setCellStyle(TableViewCellStyle::Value1);
    m_tableView->setDelegate(std::static_pointer_cast<MPiPadNetworkInfoViewController>(shared_from_this()));
    setupNavigationBar();
    rebuildRows();
}

void MPiPadNetworkInfoViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    m_tableView->setFrame(view()->bounds());
}

void MPiPadNetworkInfoViewController::setupNavigationBar()
{
    // Outside a navigation controller there is no bar to style, and the pane works without one.
    auto navigation = navigationController();
    if (!navigation)
        return;
    NavigationBar& bar = navigation->navigationBar();
    // The insets keep 21 points at top and bottom and 15 at the sides unscaled; only the middle
    // stretches.
    if (auto image = Image::named("Nav-Bar-connection"))
        bar.setBackgroundImage(image->resizable(EdgeInsets { 21, 15, 21, 15 }, ImageResizingMode::Stretch));
    bar.setShadowImage(nullptr);
    bar.setTranslucent(false);
    bar.setTitleFont(MPCellTheme::lightCustomFontWithSize(22));
    bar.setTitleColor(Color::fromRGB255(60, 60, 60));
}

void MPiPadNetworkInfoViewController::setNetworkInfo(std::shared_ptr<MPNetworkInfo> info)
{
    // Stored before the check, so a record that arrives before the view is loaded isn't lost;
    // viewDidLoad builds the rows from it.
    m_networkInfo = std::move(info);
    m_cellsInfo->setNetworkInfo(m_networkInfo);
    if (!isViewLoaded())
        return;
    updateTitle();
    rebuildRows();
}

void MPiPadNetworkInfoViewController::rebuildRows()
{
    m_dataSource = std::make_shared<MPKeyValueTableDataSource>();
    m_dataSource->cellsValuesAndKeys = m_cellsInfo->cellsValuesAndKeys();
    m_dataSource->numberOfCells = numberOfCells();
    m_dataSource->keyValueDataSource = m_cellsInfo;
    m_dataSource->tableCellQueueManager = m_tableCellQueueManager;
    m_tableView->setDataSource(m_dataSource);
    m_tableView->reloadData();
}

void MPiPadNetworkInfoViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Back from the editor.
    if (isEditing())
        setEditing(false, false);
}

void MPiPadNetworkInfoViewController::setEditing(bool editing, bool animated)
{
    // Repeated calls stop here, so the delegate hears of each start and end once.
    if (editing == isEditing())
        return;
    ViewController::setEditing(editing, animated);
    auto delegate = m_delegate.lock();
    if (editing) {
        if (delegate)
            delegate->networkInfoViewControllerWillStartEditing(*this);
        return;
    }
    // Read once, before the name is written, because both the write and the row reload depend on
    // the answer.
    const bool modified = m_editViewController && m_editViewController->isModified();
    // Comes before the delegate call, so the delegate already finds the new name in the record.
    if (modified)
        writeBackName();
    if (delegate)
        delegate->networkInfoViewControllerDidEndEditing(*this);
    if (modified && m_editedItem && m_tableView) {
        // The rows carry the record's new name.
        m_dataSource->cellsValuesAndKeys = m_cellsInfo->cellsValuesAndKeys();
        m_tableView->reloadRows({ *m_editedItem }, TableViewRowAnimation::Fade);
    }
    // Forgotten even if nothing was changed, so a later edit can't reload the wrong row.
    m_editedItem.reset();
}

void MPiPadNetworkInfoViewController::didSelectRow(TableView& table, const IndexPath& indexPath)
{
    // Done first, so rows that open nothing don't stay highlighted.
    table.deselectRow(indexPath, false);
    // The table's row count comes from numberOfCells(), not from the descriptor list, so the index
    // is checked against the list before it is used.
    if (!m_dataSource || indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= m_dataSource->cellsValuesAndKeys.size())
        return;
    auto screen = m_dataSource->cellsValuesAndKeys[static_cast<std::size_t>(indexPath.row)].detailsController;
    if (!screen)
        return;
    // Only a name editor starts editing. Other screens, such as the reports, are just pushed.
    if (auto editor = std::dynamic_pointer_cast<MPNetworkNameViewController>(screen)) {
        m_editViewController = editor;
        setEditing(true, false);
        m_editedItem = indexPath;
    }
    if (auto navigation = navigationController())
        navigation->pushViewController(screen, true);
}

void MPiPadNetworkInfoViewController::tellDelegateToUpdate()
{
    if (auto delegate = m_delegate.lock())
        delegate->controllerWantsToUpdatePrinterConnectionInformation(*this);
}

// MARK: - The network link

MPiPadWirelessNetworkViewController::MPiPadWirelessNetworkViewController()
    : MPiPadNetworkInfoViewController(std::make_shared<MPWirelessNetworkCellsInfo>())
{
}

// Without a record the title is the wireless one.
void MPiPadWirelessNetworkViewController::updateTitle()
{
    setTitle(localized(networkInfo() && networkInfo()->networkType() == MPNetworkTypeWired ? "cWiredNetwork" : "cWirelessNetwork"));
}

double MPiPadWirelessNetworkViewController::heightForRow(TableView&, const IndexPath& indexPath)
{
    // The conditional yields a temporary list, which the reference keeps alive until the method
    // returns.
    const auto& rows = dataSource() ? dataSource()->cellsValuesAndKeys : std::vector<MPKeyValueRowDescriptor> {};
    if (indexPath.row >= 0 && static_cast<std::size_t>(indexPath.row) < rows.size()) {
        const auto& height = rows[static_cast<std::size_t>(indexPath.row)].height;
        if (height && *height != 0)
            return *height;
    }
    return kBaseHeight;
}

// Writes into the value object the record already holds; a record without a Bonjour name is left
// as it is.
void MPiPadWirelessNetworkViewController::writeBackName()
{
    if (networkInfo() && networkInfo()->bonjourName() && editViewController())
        networkInfo()->bonjourName()->setValue(editViewController()->name());
}

// MARK: - Wireless direct

MPiPadWirelessDirectViewController::MPiPadWirelessDirectViewController()
    : MPiPadNetworkInfoViewController(std::make_shared<MPWirelessDirectCellsInfo>())
    , m_rowHeights(rowHeightsWithNetworkInfo(nullptr))
{
}

// The 65 belongs to the name row, which a passphrase moves from index 2 to 3. The last entry then
// drops from 176 to 132.
std::vector<double> MPiPadWirelessDirectViewController::rowHeightsWithNetworkInfo(const std::shared_ptr<MPNetworkInfo>& info)
{
    if (info && info->passPhrase())
        return { kBaseHeight, kBaseHeight, kBaseHeight, 65, 132 };
    return { kBaseHeight, kBaseHeight, 65, 176 };
}

void MPiPadWirelessDirectViewController::setNetworkInfo(std::shared_ptr<MPNetworkInfo> info)
{
    // Must precede the base call: that reloads the table, which asks for heights, and it also
    // takes the record away by move.
    m_rowHeights = rowHeightsWithNetworkInfo(info);
    MPiPadNetworkInfoViewController::setNetworkInfo(std::move(info));
}

void MPiPadWirelessDirectViewController::updateTitle()
{
    setTitle(localized("cVQWirelessDirect"));
}

double MPiPadWirelessDirectViewController::heightForRow(TableView&, const IndexPath& indexPath)
{
    if (indexPath.row >= 0 && static_cast<std::size_t>(indexPath.row) < m_rowHeights.size())
        return m_rowHeights[static_cast<std::size_t>(indexPath.row)];
    return kBaseHeight;
}

void MPiPadWirelessDirectViewController::didSelectRow(TableView& table, const IndexPath& indexPath)
{
    // The base method picks the editor and starts editing, so the delegate can only be set
    // afterwards. It lets the editor's update requests arrive at this pane.
    MPiPadNetworkInfoViewController::didSelectRow(table, indexPath);
    if (editViewController() && isEditing())
        editViewController()->setDelegate(std::dynamic_pointer_cast<MPiPadWirelessDirectViewController>(shared_from_this()));
}

// The name here is the SSID, which the record keeps both as a value and as readable text, so the
// cells info class does the writing.
void MPiPadWirelessDirectViewController::writeBackName()
{
    if (networkInfo() && editViewController())
        MPWirelessDirectCellsInfo::writeName(*networkInfo(), editViewController()->name());
}

// Passes the editor's request on to the pane's own delegate; nothing happens if that is gone.
void MPiPadWirelessDirectViewController::controllerRequestToUpdatePrinterConnectionInformation(MPNetworkNameViewController&)
{
    tellDelegateToUpdate();
}
