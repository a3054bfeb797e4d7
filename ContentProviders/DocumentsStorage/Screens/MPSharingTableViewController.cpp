/*
 * Lists the ways to send the given items and reports the chosen one to the delegate. The data
 * source names the supported tasks, and sharingCells turns them into rows, dropping those that do
 * not suit the last item and expanding cloud upload into one row per storage. The rows are built
 * once and kept in m_rows, so the row count, the cells, the selection and the preferred height
 * agree. Cancelling goes through the same delegate call as a choice, with its own task value.
 */
#include "ContentProviders/DocumentsStorage/Screens/MPSharingTableViewController.h"

#include <algorithm>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageItem.h"
#include "ContentProviders/DocumentsStorage/Screens/MPSendByEmailViewController.h"
#include "core/values/NSString+MPExtension.h"
#include "core/values/NSString+MPMIMETypeStringExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "ui/MPBarItemButton.h"
#include "ui/MPCellTheme.h"
#include "ui/UIViewController+UIAdditions.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPSharingTableViewController);

using namespace platform;

namespace sharing_table_detail {

bool pad() { return Device::currentDevice()->userInterfaceIdiom() == UserInterfaceIdiom::Pad; }

} // namespace sharing_table_detail

// The table style is fixed at construction: plain on a pad, grouped elsewhere.
MPSharingTableViewController::MPSharingTableViewController(MPStorageItems items)
    : TableViewController(sharing_table_detail::pad() ? TableViewStyle::Plain : TableViewStyle::Grouped), m_items(std::move(items))
{
    ViewController::setTitle(localized("cSendTo"));
}

// Icons are found by the row's visible title, not by its task. The localized keys must therefore
// be the same ones sharingCells uses, and a storage gets an icon only if its storageName matches a
// key exactly. The table is built on first use and keeps the strings of that moment.
const std::map<std::string, MPSharingTableViewController::IconNames>& MPSharingTableViewController::actionIconNames()
{
    static const std::map<std::string, IconNames> names = [] {
        std::map<std::string, IconNames> table {
            { localized("cEmail"), { "icon-email-normal", "icon-email-pressed" } },
            { "Facebook", { "icon-facebook-normal", "icon-facebook-pressed" } },
            { "Evernote", { "icon-evernote-normal", "icon-evernote-pressed" } },
            { "Google Drive", { "icon-google-drive-normal", "icon-google-drive-pressed" } },
            { "Box", { "icon-box-normal", "icon-box-pressed" } },
            { "Dropbox", { "icon-dropbox-normal", "icon-dropbox-pressed" } },
        };
        // These titles share the album icon pair.
        for (const char* key : { "cMoveToPhotoAlbums", "cCopyToSavedPhotos", "cCopyToCameraRoll", "cSaveAsImage" })
            table[localized(key)] = { "icon-album-normal", "icon-album-pressed" };
        table[localized("cSaveAsDocument")] = { "icon-document-normal", "icon-document-pressed" };
        return table;
    }();
    return names;
}

// Narrows the registered providers to those that can take the last item; earlier items are not
// examined. Empty when there are no providers or no items.
std::vector<std::shared_ptr<MPCloudStorage>> MPSharingTableViewController::availableStorages() const
{
    auto providers = MPAccountProvidersRegistry::registeredAccountProviders();
    if (providers.empty() || m_items.empty())
        return {};
    const auto& last = m_items.back();
    // providerType is a set of bits, so a provider that has other roles besides upload still
    // passes.
    std::erase_if(providers, [](const auto& provider) { return !(provider->providerType() & MPCloudStorage::kProviderTypeUpload) || !provider->isSupported(); });
    // An item is not offered back to the storage it came from.
    if (auto cloudItem = std::dynamic_pointer_cast<MPCloudStorageItem>(last))
        std::erase(providers, cloudItem->storage());
    auto document = last ? last->document() : nullptr;
    // A list of exactly one entry, the last item's document, which is null when there is no item
    // or no document.
    const MPStorageItems documents { document };
    std::erase_if(providers, [&](const auto& provider) { return !provider->canUploadItems(documents); });
    // The partition is stable, so registry order holds within each group: with B and D offered
    // first, A, B, C, D becomes B, D, A, C.
    std::stable_partition(providers.begin(), providers.end(), [](const auto& provider) { return provider->offeredFirstForSharing(); });
    return providers;
}

const std::vector<MPSharingTableViewController::Row>& MPSharingTableViewController::sharingCells()
{
    // Rows already built are returned as they are, even when there are none. The data source and
    // the items must therefore be in place before the first call, which viewDidLoad makes if
    // nothing did so earlier.
    if (m_rows)
        return *m_rows;
    m_rows.emplace();
    auto source = dataSource();
    if (!source || m_items.empty())
        return *m_rows;
    const auto& last = m_items.back();
    auto document = last ? last->document() : nullptr;
    const std::string lastPath = last ? last->URL().path() : std::string {};
    const std::string documentPath = document ? document->URL().path() : std::string {};
    // Rows follow the order in which the data source lists its tasks.
    for (unsigned task : source->supportedTasks()) {
        switch (task) {
        case kMPSharingTaskEmail:
            // The mail check looks at the item's own path, while the photo check below uses the
            // path of its document.
            if (MPSendByEmailViewController::canUploadFiles({ lastPath }))
                m_rows->push_back({ localized("cEmail"), task, std::nullopt });
            break;
        case kMPSharingTaskCopyToPhotoAlbum:
            // Offered only for images, judged by the file extension. The title depends on whether
            // the device has a camera; the task is the same.
            if (NSString_MPMIMETypeStringExtension::documentTypeFromPathExtension(documentPath) == MPDocumentTypeImage) {
                const bool camera = ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera);
                m_rows->push_back({ localized(camera ? "cCopyToCameraRoll" : "cCopyToSavedPhotos"), task, std::nullopt });
            }
            break;
        case kMPSharingTaskUploadToCloudStorage:
            for (const auto& storage : availableStorages()) {
                const std::string name = storage->storageName();
                // These rows all carry the same task, so the storage in the additional info is
                // what tells the delegate which one was chosen.
                m_rows->push_back({ name.empty() ? localized("cOther") : name, task, MPSharingAdditionalInfo { storage } });
            }
            break;
        case kMPSharingTaskSaveAsDocument: {
            const auto mime = document ? document->MIMEType() : std::nullopt;
            // This task is offered whatever the type; only the title changes. Without a document
            // or a MIME type it reads as saving a document.
            const bool image = mime && NSString_MPMIMETypeStringExtension::documentTypeFromMIMEType(*mime) == MPDocumentTypeImage;
            m_rows->push_back({ localized(image ? "cSaveAsImage" : "cSaveAsDocument"), task, std::nullopt });
            break;
        }
        default:
            break;
        }
    }
    return *m_rows;
}

// Made on first use and kept. The action holds the controller weakly, so the button does not keep
// its own owner alive.
std::shared_ptr<BarButtonItem> MPSharingTableViewController::cancelButton()
{
    if (!m_cancelButton) {
        std::weak_ptr<ViewController> weak = selfRef();
        auto button = MPBarItemButton::create(1, localized("cCancel"), [weak] {
            if (auto self = std::static_pointer_cast<MPSharingTableViewController>(weak.lock()))
                self->cancelButtonDidTapped();
        });
        button->setExclusiveTouch(true);
        m_cancelButton = std::make_shared<BarButtonItem>(button);
    }
    return m_cancelButton;
}

void MPSharingTableViewController::cancelButtonDidTapped()
{
    if (auto d = delegate())
        d->sharingTableViewControllerDidFinishWithTask(*this, kMPSharingTaskCancelled, std::nullopt);
}

void MPSharingTableViewController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    auto table = tableView();
    if (sharing_table_detail::pad()) {
        table->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    } else {
        // The builder may be missing; the inset is then set on the unthemed table all the same.
        if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
            builder->setupTableView(*table);
        auto inset = table->separatorInset();
        inset.left = 10;
        table->setSeparatorInset(inset);
    }
    navigationItem().setHidesBackButton(true);
    // Only off the pad does the screen carry its own Cancel.
    if (!sharing_table_detail::pad())
        navigationItem().setRightBarButtonItem(cancelButton());
    const auto rows = sharingCells().size();
    // The height is 44 per row, up to nine rows: three rows give 132, nine give 396, and ten or
    // more stay at 396 and scroll.
    setPreferredContentSize({ 236, rows < 10 ? 44.0 * static_cast<double>(rows) : 396.0 });
}

void MPSharingTableViewController::viewWillAppear(bool animated)
{
    TableViewController::viewWillAppear(animated);
    // The themed bar, on which the themed Cancel shows.
    auto builder = UIViewController_UIAdditions::UIBuilder(*this);
    // Done at each appearance, and only when there is both a navigation controller and a builder.
    if (auto* navigation = navigationController(); navigation && builder && !sharing_table_detail::pad())
        builder->setupNavigationBar(navigation->navigationBar());
}

// A single section; its count comes from the same cached rows that fill the cells.
int MPSharingTableViewController::numberOfRows(TableView&, int section) { return section == 0 ? static_cast<int>(sharingCells().size()) : 0; }

TableViewCellRef MPSharingTableViewController::cellForRow(TableView& table, const IndexPath& path)
{
    auto cell = table.dequeueReusableCell("sharingCell");
    if (!cell)
        cell = makeView<TableViewCell>(TableViewCellStyle::Default, "sharingCell");
    const auto& rows = sharingCells();
    // A row beyond the list gets a cell that is not filled in, instead of an index out of range.
    if (path.row >= static_cast<int>(rows.size()))
        return cell;
    const auto& row = rows[static_cast<std::size_t>(path.row)];
    const auto& icons = actionIconNames();
    if (auto found = icons.find(row.title); found != icons.end()) {
        cell->imageView().setImage(Image::named(found->second.normal));
        cell->imageView().setHighlightedImage(Image::named(found->second.highlighted));
    } else {
        // Cells are reused, so the images must be cleared or a storage without icons would show
        // those of an earlier row.
        cell->imageView().setImage(nullptr);
        cell->imageView().setHighlightedImage(nullptr);
    }
    cell->textLabel().setText(row.title);
    cell->textLabel().setFont(MPCellTheme::regularCustomFontWithSize(17));
    cell->textLabel().setNumberOfLines(0);
    return cell;
}

void MPSharingTableViewController::didSelectRow(TableView&, const IndexPath& path)
{
    const auto& rows = sharingCells();
    if (path.row >= static_cast<int>(rows.size()))
        return;
    // A copy, not a reference into m_rows, so the task and its info stay valid through the call
    // whatever the delegate does to this screen.
    const auto row = rows[static_cast<std::size_t>(path.row)];
    if (auto d = delegate())
        d->sharingTableViewControllerDidFinishWithTask(*this, row.task, row.info);
}
