/*
 * Runs a small table of two one-row sections: an app to open or install, and a web portal.
 * Selecting a row calls the member function stored in it; for the app row that leads to openItem,
 * which picks between the app, a store sheet and a store address before recording an event. Rows,
 * footers and the sheet are built on first use and kept, the sheet and the failure alert until the
 * delegate callbacks release them. Rows and sheet take selfRef(), so they are to be asked for once
 * the hub has a shared owner.
 */
#include "app/tour/MPResourceHubTableViewController.h"

#include "app/analytics/MPGANEnvironment.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "ui/MPHeaderFooterTableView.h"
#include "ui/UIViewController+UIAdditions.h"
#include "ui/shell/MPUIScreenBuilding.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPResourceHubTableViewCell);
PLATFORM_DEFINE_CLASS(MPResourceHubTableViewController);

namespace resource_hub_detail {

constexpr const char* kCellIdentifier = "resourceHubCellID";

std::shared_ptr<MPUIScreenBuilding> builderFor(const ViewController& controller)
{
    return UIViewController_UIAdditions::UIBuilder(controller);
}

Font footerFont(const ViewController& controller)
{
    const auto builder = builderFor(controller);
    return builder ? builder->regularCustomFontWithSize(14) : Font::systemFont(14);
}

// "%@" of a localised format replaced by the argument.
std::string formatted(std::string format, const std::string& argument)
{
    // The first marker is replaced and a format without one comes back unchanged. With "Apps for
    // %@" and "iPad", find returns 9 and the two characters there are swapped, giving "Apps for
    // iPad".
    if (const auto at = format.find("%@"); at != std::string::npos)
        format.replace(at, 2, argument);
    return format;
}

} // namespace resource_hub_detail

MPMoreResource::MPMoreResource(std::string title, std::optional<std::string> imageName)
    : title(std::move(title))
    , icon(std::move(imageName))
{
}

// A null item gives an empty title and no icon. Members are initialised in declaration order, so
// title and icon read the item before the last initialiser moves it away; keep appItem declared
// after them.
MPMoreResource::MPMoreResource(std::shared_ptr<MPMoreResourcesAppItem> item)
    : title(item ? item->title().value_or("") : std::string())
    , icon(item ? item->icon() : std::nullopt)
    , appItem(std::move(item))
{
}

void MPResourceHubTableViewCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    // The disclosure mark a little further right, the text a little further
    // from the icon than the standard layout puts them.
    if (const auto accessory = accessoryView()) {
        // The shift is added to the frame the base layout has left. Without that call first, the 5
        // points would add up on repeated passes.
        Rect frame = accessory->frame();
        frame.origin.x += 5;
        accessory->setFrame(frame);
    }
    if (hasImageView()) {
        const Rect image = imageView().frame();
        Rect text = textLabel().frame();
        // An icon at x 15 and 30 wide puts the text at 60 on a phone and 63 on a pad. The width is
        // kept, so the right edge moves along.
        text.origin.x = image.x() + image.width() + (isPadIdiom() ? 18 : 15);
        textLabel().setFrame(text);
    }
}

MPResourceHubTableViewController::MPResourceHubTableViewController()
    : TableViewController(TableViewStyle::Grouped)
{
}

const std::vector<std::vector<std::shared_ptr<MPMoreResource>>>& MPResourceHubTableViewController::resources()
{
    // Section order here has to match sectionFooters(), which is indexed by the same section
    // number.
    if (!m_resources)
        m_resources = std::vector<std::vector<std::shared_ptr<MPMoreResource>>> {
            { resourceWithAppItem(std::make_shared<MPConfluxAppItem>()) },
            { newConnectResource() },
        };
    return *m_resources;
}

const std::vector<std::string>& MPResourceHubTableViewController::sectionFooters()
{
    if (!m_sectionFooters)
        m_sectionFooters = std::vector<std::string> {
            resource_hub_detail::formatted(localized("cRHubAppSectionFooter"), Device::currentDevice()->localizedModel()),
            localized(isPadIdiom() ? "cRHubConnectSectionFooterPad" : "cRHubConnectSectionFooterPhone"),
        };
    return *m_sectionFooters;
}

const std::shared_ptr<MPStoreProductViewController>& MPResourceHubTableViewController::storeController()
{
    if (!m_storeController) {
        m_storeController = std::make_shared<MPStoreProductViewController>();
        m_storeController->setDelegate(std::static_pointer_cast<MPResourceHubTableViewController>(selfRef()));
    }
    return m_storeController;
}

std::shared_ptr<MPMoreResource> MPResourceHubTableViewController::resourceWithAppItem(
    std::shared_ptr<MPMoreResourcesAppItem> item)
{
    auto row = std::make_shared<MPMoreResource>(std::move(item));
    // The hub owns its rows through m_resources, so a strong target would close a cycle and keep
    // both alive.
    row->target = std::static_pointer_cast<MPResourceHubTableViewController>(selfRef());
    row->action = &MPResourceHubTableViewController::onMoreResources;
    return row;
}

std::shared_ptr<MPMoreResource> MPResourceHubTableViewController::newConnectResource()
{
    auto row = std::make_shared<MPMoreResource>("Zarvo", std::string("icon-list-cloud"));
    row->target = std::static_pointer_cast<MPResourceHubTableViewController>(selfRef());
    row->action = &MPResourceHubTableViewController::onConnect;
    return row;
}

void MPResourceHubTableViewController::onMoreResources(const MPMoreResource& row)
{
    if (row.appItem)
        openItem(*row.appItem);
}

// Tries the app's address, then the store sheet, then the store web address, and stops at the
// first that applies. The event follows in every case, and its action stays "Install app" even
// when nothing was opened.
void MPResourceHubTableViewController::openItem(const MPMoreResourcesAppItem& item)
{
    // Opening the app's own address answers whether the system could.
    std::string action = "Install app";
    const auto scheme = item.appScheme();
    if (scheme && Application::sharedApplication()->openURL(*scheme)) {
        action = "Open app";
    } else if (const auto identifier = item.appStoreId()) {
        const auto sheet = storeController();
        // The load may finish after the hub is gone, so the callback holds it weakly and does
        // nothing then.
        std::weak_ptr<MPResourceHubTableViewController> weak =
            std::static_pointer_cast<MPResourceHubTableViewController>(selfRef());
        sheet->loadProductWithIdentifier(*identifier, [weak](bool loaded, const std::optional<Error>& error) {
            auto self = weak.lock();
            if (!self || loaded)
                return;
            // The error text becomes the title, empty when there is no error, and the message
            // stays empty. With the hub as delegate, dismissal lands in didDismissWithButtonIndex,
            // which closes the sheet as well.
            self->m_alert = std::make_shared<AlertView>(error ? error->localizedDescription() : std::string(),
                std::string(), self, localized("cOk"));
            self->m_alert->show();
        });
        presentViewController(sheet, true);
    } else if (const auto address = item.appStoreURL()) {
        static_cast<void>(Application::sharedApplication()->openURL(*address));
    }
    MPGANEnvironment::environment().trackEvent(item.GANCategory(), action, std::nullopt, 0);
}

void MPResourceHubTableViewController::onConnect(const MPMoreResource&)
{
    static_cast<void>(Application::sharedApplication()->openURL(kPortalAddress));
    MPGANEnvironment::environment().trackEvent(std::string("Zarvo button pressed"), std::nullopt, std::nullopt, 0);
}

void MPResourceHubTableViewController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    UIViewController_UIAdditions::setupCloseButtonItem(*this);
    navigationItem().setTitle(localized("cVQResourceHub"));
    // With scrolling off, rows and footers have to fit the screen; anything added below its edge
    // could not be reached.
    tableView()->setScrollEnabled(false);
    if (const auto builder = resource_hub_detail::builderFor(*this)) {
        builder->setupTableView(*tableView());
        if (auto* navigation = navigationController())
            builder->setupModalNavigationBar(navigation->navigationBar());
    }
    // Comes after the builder's table setup so that the zero inset is the one that stays.
    tableView()->setSeparatorInset({});
}

void MPResourceHubTableViewController::viewWillAppear(bool animated)
{
    TableViewController::viewWillAppear(animated);
    MPGANEnvironment::environment().trackScreenView(std::string("/app-settings/vq-apps"));
}

unsigned MPResourceHubTableViewController::supportedInterfaceOrientations() const
{
    return isPadIdiom() ? OrientationMaskLandscape : OrientationMaskPortrait;
}

int MPResourceHubTableViewController::numberOfSections(TableView&) { return static_cast<int>(resources().size()); }

int MPResourceHubTableViewController::numberOfRows(TableView&, int section)
{
    const auto& sections = resources();
    return section >= 0 && static_cast<std::size_t>(section) < sections.size()
        ? static_cast<int>(sections[static_cast<std::size_t>(section)].size())
        : 0;
}

TableViewCellRef MPResourceHubTableViewController::cellForRow(TableView& table, const IndexPath& path)
{
    TableViewCellRef cell = table.dequeueReusableCell(resource_hub_detail::kCellIdentifier);
    if (!cell)
        cell = makeView<MPResourceHubTableViewCell>(TableViewCellStyle::Default, resource_hub_detail::kCellIdentifier);
    // The indexing is unchecked, so path must lie within the counts that numberOfSections and
    // numberOfRows report.
    const auto& row = resources()[static_cast<std::size_t>(path.section)][static_cast<std::size_t>(path.row)];
    const auto builder = resource_hub_detail::builderFor(*this);
    // Goes in before setupCell, so the builder finds an accessory in place and keeps it.
    if (builder)
        cell->setAccessoryView(builder->accessoryDisclosureView());
    // Null clears the icon a reused cell may still carry.
    cell->imageView().setImage(row->icon ? Image::named(*row->icon) : nullptr);
    cell->textLabel().setText(row->title);
    if (builder)
        builder->setupCell(*cell, table, path);
    cell->setSeparatorInset({});
    return cell;
}

std::shared_ptr<View> MPResourceHubTableViewController::viewForFooter(TableView&, int section)
{
    const auto& footers = sectionFooters();
    if (section < 0 || static_cast<std::size_t>(section) >= footers.size())
        return nullptr;
    auto footer = makeView<MPHeaderFooterTableView>();
    const bool tablet = isPadIdiom();
    // heightForFooter reads this width back to measure the text. On a pad, 540 less 70 at either
    // side leaves 400 for the text; a phone 320 wide leaves 300.
    footer->setEstimatedWidth(tablet ? 540 : Screen::main().bounds().width());
    footer->setTitleFont(resource_hub_detail::footerFont(*this));
    footer->setInsets({ 5, tablet ? 70.0 : 10.0, 5, tablet ? 70.0 : 10.0 });
    footer->setTitle(footers[static_cast<std::size_t>(section)]);
    footer->setTitleAlignment(TextAlignment::Center);
    footer->setTitleColor(Color(135 / 255.0, 135 / 255.0, 135 / 255.0, 1));
    return footer;
}

double MPResourceHubTableViewController::heightForFooter(TableView& table, int section)
{
    // Measures a fresh footer from the method that also supplies the visible one, so font, insets
    // and text agree. The cast below holds as long as viewForFooter returns an
    // MPHeaderFooterTableView or null.
    const auto footer = viewForFooter(table, section);
    if (!footer)
        return 0;
    const auto& view = static_cast<const MPHeaderFooterTableView&>(*footer);
    return view.sizeThatFits({ view.estimatedWidth(), 1e9 }).height;
}

void MPResourceHubTableViewController::didSelectRow(TableView& table, const IndexPath& path)
{
    table.deselectRow(path, true);
    const auto row = resources()[static_cast<std::size_t>(path.section)][static_cast<std::size_t>(path.row)];
    // The row names the action; the hub performs it on itself.
    if (row->action)
        (this->*(row->action))(*row);
}

void MPResourceHubTableViewController::productViewControllerDidFinish(MPStoreProductViewController& sheet)
{
    // Dismissal comes before the release, since the member may be the last owner. The comparison
    // keeps some other sheet from clearing the current one.
    sheet.dismissViewController(true);
    if (&sheet == m_storeController.get())
        dropStoreController();
}

void MPResourceHubTableViewController::didDismissWithButtonIndex(AlertView&, int)
{
    // The sheet may have been closed before the alert, hence the check.
    if (m_storeController)
        m_storeController->dismissViewController(true);
    dropStoreController();
    m_alert.reset();
}

void MPResourceHubTableViewController::dropStoreController()
{
    // With the delegate cleared, a sheet still held elsewhere can run finish() without reaching
    // the hub.
    if (m_storeController)
        m_storeController->setDelegate({});
    m_storeController.reset();
}
