/*
 * Turns the registry's favourite accounts into table rows and answers taps on them. update() fills
 * the cells and m_accounts in one pass, so an account's index is also its row index, with one
 * further row at the end for adding an account. contentViewControllerForRowAtIndex() maps a row
 * back to its account and storage, then finds or makes the task whose browser is shown. Tasks
 * collect in m_taskControllers, which update() leaves alone, until removeTaskControllers()
 * detaches them.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStoragesTableViewSection.h"

#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProviderPickerViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTaskController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPModalOperationIssuer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "ui/MPPrintShareItemTableViewCell.h"

PLATFORM_DEFINE_CLASS(MPCloudStoragesTableViewSection);

using namespace platform;

namespace cloud_storages_section_detail {

std::shared_ptr<MPPrintShareItemTableViewCell> rowCell(std::shared_ptr<Image> icon, std::shared_ptr<Image> pressed, const std::optional<std::string>& title)
{
    auto cell = makeView<MPPrintShareItemTableViewCell>(TableViewCellStyle::Value1, MPCloudStoragesTableViewSection::kCellIdentifier);
    cell->setIcon(std::move(icon));
    cell->setHighlightedIcon(std::move(pressed));
    cell->setTitle(title);
    cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

} // namespace cloud_storages_section_detail

MPCloudStoragesTableViewSection::MPCloudStoragesTableViewSection()
{
    setTitle(localized("cCloudFiles"));
    update();
}

MPCloudStoragesTableViewSection::~MPCloudStoragesTableViewSection() { removeTaskControllers(); }

void MPCloudStoragesTableViewSection::update()
{
    std::vector<std::shared_ptr<MPAccount>> kept;
    Cells cells;
    for (const auto& account : MPAccount::favouriteAccounts()) {
        auto provider = account ? account->accountProvider() : nullptr;
        // A null account, one without a provider, or one whose provider lacks the download bit
        // gets no row. This is a mask test, so a provider offering other types besides download
        // still passes.
        if (!provider || !(provider->providerType() & MPAccountProvider::kProviderTypeDownload))
            continue;
        cells.push_back(cloud_storages_section_detail::rowCell(account->smallLogo(), account->pressedSmallLogo(), account->displayName()));
        kept.push_back(account);
    }
    cells.push_back(cloud_storages_section_detail::rowCell(Image::named("icon-add-account-normal"), Image::named("icon-add-account-pressed"),
        localized("cAddAccount")));
    // Replaced together with the cells, which keeps the rows one more than the accounts; with no
    // accounts the add-account row stands alone.
    m_accounts = std::move(kept);
    setCells(std::move(cells));
}

std::shared_ptr<MPCloudStorageTaskController> MPCloudStoragesTableViewSection::taskControllerForCloudStorage(
    const std::shared_ptr<MPCloudStorage>& storage) const
{
    // Matches by pointer identity: two storage objects never share a task, even if they have the
    // same name.
    for (const auto& task : m_taskControllers)
        if (task->storage() == storage)
            return task;
    return nullptr;
}

std::shared_ptr<ViewController> MPCloudStoragesTableViewSection::contentViewControllerForRowAtIndex(std::size_t index)
{
    if (index >= numberOfRows())
        return nullptr;
    // With two accounts there are three rows: index 2 gives the picker, while 0 and 1 go on to the
    // accounts.
    if (index + 1 == numberOfRows()) {
        auto picker = std::make_shared<MPAccountProviderPickerViewController>(MPAccountProvider::kProviderTypeDownload);
        picker->setAccountsPresentationStyle(ModalPresentationStyle::FormSheet);
        return picker;
    }
    // setAccounts() can replace the accounts without rebuilding the cells, so the row check above
    // does not bound this index.
    if (index >= m_accounts.size())
        return nullptr;
    auto storage = std::dynamic_pointer_cast<MPCloudStorage>(m_accounts[index]->accountProvider());
    if (!storage)
        return nullptr;
    auto task = taskControllerForCloudStorage(storage);
    if (!task) {
        task = MPCloudStorageTaskController::initWithCloudStorage(storage);
        // The aliasing constructor yields a pointer to the delegate base that shares ownership
        // with this section. shared_from_this() needs the section to be held by a shared_ptr
        // already and throws otherwise.
        task->setDelegate(std::shared_ptr<MPTaskControllerDelegate>(shared_from_this(), static_cast<MPTaskControllerDelegate*>(this)));
        task->setDocumentDisplayController(m_documentDisplayController);
        m_taskControllers.push_back(task);
    }
    return task->contentViewController();
}

void MPCloudStoragesTableViewSection::rowWasSelectedAtIndex(std::size_t index)
{
    if (index + 1 != numberOfRows())
        return;
    MPAccountProvidersRegistry::configureFavouriteProvidersOfType(MPAccountProvider::kProviderTypeDownload,
        std::dynamic_pointer_cast<MPModalOperationIssuer>(delegate()));
}

void MPCloudStoragesTableViewSection::setDisplayController(std::weak_ptr<MPDocumentDisplayController> controller)
{
    // The phone has no display area: its screens never hand one over.
    if (Device::currentDevice()->userInterfaceIdiom() != UserInterfaceIdiom::Pad)
        return;
    m_documentDisplayController = std::move(controller);
}

void MPCloudStoragesTableViewSection::removeTaskControllers()
{
    // Detached before the list is cleared, since a task held elsewhere outlives it.
    for (const auto& task : m_taskControllers) {
        task->setDocumentDisplayController({});
        task->setDelegate(nullptr);
    }
    m_taskControllers.clear();
}
