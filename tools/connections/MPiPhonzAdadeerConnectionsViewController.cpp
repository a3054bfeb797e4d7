/*
 * Lists the current printer's links in a grouped table, with a progress dialog or an error view on
 * top while records are missing. Each normal appearance checks Wi-Fi and the printer, installs the
 * table and schedules a retrieval; the answer comes back through the info delegate, goes into the
 * scheme data provider and is turned into sections by showSection(). Disappearing stops the
 * retrieval and takes the views down, but the table object and m_sections stay, so a return from a
 * detail table can show the same rows. Two flags carry what happened on a pushed screen over to
 * the next viewWillAppear().
 */
#include "tools/connections/MPiPhonzAdadeerConnectionsViewController.h"

#include "core/network/MPReachability.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "ui/MPCellTheme.h"
#include "ui/MPDecoratedProgressViewController.h"
#include "ui/MPDisabledWorkflowViewController.h"
#include "ui/MPHeaderFooterTableView.h"
#include "ui/UIViewController+UIAdditions.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPiPhonzAdadeerConnectionsViewController);

namespace phone_connections_detail {

std::string localized(const char* key)
{
    return Bundle::mainBundle()->localizedString(key, "");
}

// The first "%@" of a localised format replaced by `argument`.
std::string formatted(std::string format, const std::string& argument)
{
    // A text without the placeholder comes back unchanged. The 2 is the length of "%@", so "Your
    // %@ here" with "iPad" gives "Your iPad here".
    if (auto at = format.find("%@"); at != std::string::npos)
        format.replace(at, 2, argument);
    return format;
}

bool isReachableViaWiFi()
{
    auto reachability = MPReachability::sharedReachabilityForLocalWiFiConnection();
    // A missing reachability object counts as no Wi-Fi.
    return reachability && reachability->isReachableViaWiFi();
}

} // namespace phone_connections_detail

MPiPhonzAdadeerConnectionsViewController::MPiPhonzAdadeerConnectionsViewController() = default;

MPiPhonzAdadeerConnectionsViewController::~MPiPhonzAdadeerConnectionsViewController()
{
    // The table, the detail controllers and the info object are shared and may outlive this
    // object, so each is told to forget it. shared_from_this() cannot be used in a destructor;
    // empty delegates and the raw pointer are all that is passed.
    if (m_tableView) {
        m_tableView->setDataSource({});
        m_tableView->setDelegate({});
    }
    for (auto& section : m_sections)
        section.controller->setDelegate({});
    if (m_deviceNetworkInfo) {
        m_deviceNetworkInfo->cancelRetrievingAllAttributes();
        m_deviceNetworkInfo->removeDelegate(this);
    }
}

void MPiPhonzAdadeerConnectionsViewController::loadView()
{
    // A starting size; the table takes the view's bounds again each time it is installed.
    auto root = makeView<View>(Rect { 0, 0, 320, 480 });
    root->setBackgroundColor(Color::whiteColor());
    setView(root);
}

void MPiPhonzAdadeerConnectionsViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // installErrorController() passes this title on to the error view, so it has to be set before
    // the first appearance.
    setTitle(phone_connections_detail::localized("cPrinterConnections"));
    UIViewController_UIAdditions::setupBackButtonItem(*this);
}

void MPiPhonzAdadeerConnectionsViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Takes the place of onAppear() for one appearance: no table is installed and nothing is
    // retrieved. The flag is cleared so that the appearance after it takes the normal path.
    if (m_showErrorController) {
        installErrorController();
        m_showErrorController = false;
        return;
    }
    onAppear();
}

void MPiPhonzAdadeerConnectionsViewController::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    onDisappear();
}

void MPiPhonzAdadeerConnectionsViewController::onAppear()
{
    // The provider starts from "no list known" instead of the records of an earlier appearance.
    // Sections already built are not removed by this.
    updateWithNetworkInfoList(std::nullopt);
    auto device = MPDevicesManager::defaultManager()->currentDevice();
    const bool demo = device && device->isVirtual();
    // The demo printer is excused from the Wi-Fi check but must still be available. Without a
    // device `demo` is false, and `!device` is tested before isAvailable() so that a null pointer
    // is not followed.
    if ((!demo && !phone_connections_detail::isReachableViaWiFi()) || !device || !device->isAvailable()) {
        installErrorController();
        return;
    }
    installNetworkInfoTableView();
    // On the way back from a detail table the kept sections are enough; the info object released
    // by onDisappear() is not made again.
    if (!m_returnedFromPrinterSetup) {
        // An info object that is still held is kept, so this controller is not added to it as a
        // delegate a second time.
        if (!m_deviceNetworkInfo) {
            m_deviceNetworkInfo = MPDeviceNetworkInfo::deviceNetworkInfoForDevice(device);
            if (m_deviceNetworkInfo)
                m_deviceNetworkInfo->addDelegate(std::static_pointer_cast<MPiPhonzAdadeerConnectionsViewController>(shared_from_this()));
        }
        if (!m_deviceNetworkInfo) {
            installErrorController();
            return;
        }
        // The dialog goes up before the retrieval is scheduled, so even an answer given during
        // that call finds it there to be taken down.
        installProgressController();
        m_deviceNetworkInfo->scheduleRetrievingAllAttributes();
    }
    // The flag covers one return; unless another row is tapped, the next appearance retrieves
    // again.
    m_returnedFromPrinterSetup = false;
}

// Also runs when a row pushes its detail table. The retrieval is dropped first, so that no answer
// reaches a screen whose views are being taken down.
void MPiPhonzAdadeerConnectionsViewController::onDisappear()
{
    resetDeviceNetworkInfo();
    uninstallErrorController();
    uninstallProgressController();
    uninstallNetworkInfoTableView();
}

void MPiPhonzAdadeerConnectionsViewController::resetDeviceNetworkInfo()
{
    if (!m_deviceNetworkInfo)
        return;
    // Leaving the delegates before cancelling keeps anything the cancelling reports away from this
    // controller.
    m_deviceNetworkInfo->removeDelegate(this);
    m_deviceNetworkInfo->cancelRetrievingAllAttributes();
    m_deviceNetworkInfo = nullptr;
}

void MPiPhonzAdadeerConnectionsViewController::installProgressController()
{
    // Takes down a dialog left from an earlier call, so at most one is on screen.
    uninstallProgressController();
    m_progressController = std::make_shared<MPDecoratedProgressViewController>();
    m_progressController->setMessage(phone_connections_detail::localized("cRetrievingNetworkInfoEllipsis"));
    m_progressController->setAnimating(true);
    m_progressController->showInView(view());
}

void MPiPhonzAdadeerConnectionsViewController::uninstallProgressController()
{
    if (!m_progressController)
        return;
    m_progressController->dismiss();
    m_progressController = nullptr;
}

void MPiPhonzAdadeerConnectionsViewController::installErrorController()
{
    // A view already up stays with the text chosen when it was made, even if the Wi-Fi state has
    // changed since.
    if (m_errorController)
        return;
    // With Wi-Fi up the hint concerns the printer; without it the hint sends the user to the
    // network settings of this device, named by its model.
    std::string description = phone_connections_detail::isReachableViaWiFi()
        ? phone_connections_detail::localized("cMakeSureThzAdadeerIs_Message")
        : phone_connections_detail::formatted(phone_connections_detail::localized("cCheckTheNetworkSettingsOn_Message"),
            Device::currentDevice()->localizedModel());
    m_errorController = std::make_shared<MPDisabledWorkflowViewController>(title(), "Icon_WiFiRouter",
        phone_connections_detail::localized("cNetworkInformationCouldNot_Message"), std::move(description));
    m_errorController->showInView(*view());
}

void MPiPhonzAdadeerConnectionsViewController::uninstallErrorController()
{
    if (!m_errorController)
        return;
    m_errorController->dismiss();
    m_errorController = nullptr;
}

void MPiPhonzAdadeerConnectionsViewController::installNetworkInfoTableView()
{
    // The table is built and styled once, then reused by later appearances.
    if (!m_tableView) {
        m_tableView = makeView<TableView>(view()->bounds(), TableViewStyle::Grouped);
        m_tableView->setTableFooterView(makeView<View>(Rect {}));
        if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
            builder->setupTableView(*m_tableView);
    }
    // Having a superview is what counts as installed here; showSection() and the uninstall use the
    // same test.
    if (m_tableView->superview())
        return;
    auto self = std::static_pointer_cast<MPiPhonzAdadeerConnectionsViewController>(shared_from_this());
    // Set at each installation because uninstallNetworkInfoTableView() empties both.
    m_tableView->setDataSource(self);
    m_tableView->setDelegate(self);
    m_tableView->setFrame(view()->bounds());
    view()->addSubview(m_tableView);
    // Picks up sections added while the table was off screen, when showSection() changes
    // m_sections without telling the table.
    m_tableView->reloadData();
}

void MPiPhonzAdadeerConnectionsViewController::uninstallNetworkInfoTableView()
{
    if (!m_tableView || !m_tableView->superview())
        return;
    m_tableView->setDataSource({});
    m_tableView->setDelegate({});
    m_tableView->removeFromSuperview();
}

// Finds or makes the one section of the given kind, so m_sections holds at most two. The returned
// reference points into the vector and is good only until the next insertion.
MPiPhonzAdadeerConnectionsViewController::Section& MPiPhonzAdadeerConnectionsViewController::showSection(
    bool wirelessDirect, const std::shared_ptr<MPNetworkInfo>& record)
{
    for (auto& section : m_sections)
        if (section.wirelessDirect == wirelessDirect) {
            // The existing detail controller takes the new record, so a repeated answer adds no
            // second section.
            section.controller->setNetworkInfo(record);
            return section;
        }

    Section section;
    section.wirelessDirect = wirelessDirect;
    if (wirelessDirect)
        section.controller = std::make_shared<MPiPhoneWirelessDirectTableViewController>();
    else
        section.controller = std::make_shared<MPiPhoneWirelessNetworkTableViewController>();
    section.controller->setNetworkInfo(record);

    const std::string model = Device::currentDevice()->localizedModel();
    section.cell = makeView<TableViewCell>(TableViewCellStyle::Subtitle);
    // A null record or one of another type than wired gets the wireless title.
    const char* titleKey = wirelessDirect ? "cVQWirelessDirect"
        : (record && record->networkType() == MPNetworkTypeWired ? "cWiredNetwork" : "cWirelessNetwork");
    section.cell->textLabel().setText(phone_connections_detail::localized(titleKey));
    if (Label* description = section.cell->detailTextLabel()) {
        description->setText(phone_connections_detail::localized(
            wirelessDirect ? "cDirectConnectionsToThzAdadeer_Message" : "cConnectionsToAWiredOr_Message"));
        description->setNumberOfLines(0);
        description->setLineBreakMode(LineBreakMode::WordWrap);
    }
    section.cell->imageView().setImage(Image::named(wirelessDirect ? "icon-wdp-list" : "icon-wireless-list"));
    section.cell->imageView().setHighlightedImage(Image::named(wirelessDirect ? "icon-wdp-list-pressed" : "icon-wireless-list-pressed"));
    // The "%@" inside the first key belongs to the key: the lookup runs first, and the model then
    // goes into the text it returns.
    section.footerTitle = phone_connections_detail::formatted(phone_connections_detail::localized(
        wirelessDirect ? "cYouCanConnectYour%@_Message" : "cYouCanSetUpThzAdadeerOnYourNetwork_Message"), model);

    // The wireless direct link always comes first.
    const auto at = wirelessDirect ? m_sections.begin() : m_sections.end();
    // Worked out before the insertion, which invalidates `at`. With the network link already
    // listed, a wireless direct link gets 0 and moves the network link to 1; in the opposite order
    // the network link gets 1.
    const int index = static_cast<int>(at - m_sections.begin());
    m_sections.insert(at, std::move(section));
    // The table is told after the vector has grown, since numberOfSections() reads the vector's
    // size. A table off screen is left to reloadData().
    if (m_tableView && m_tableView->superview())
        m_tableView->insertSections({ index }, TableViewRowAnimation::Fade);
    return m_sections[static_cast<std::size_t>(index)];
}

// Handles the two links separately; an availability of 0 leaves an existing section as it is. When
// both are new, the network link goes in first and the wireless direct link is then inserted
// before it.
void MPiPhonzAdadeerConnectionsViewController::updateWithNetworkInfoList(std::optional<MPNetworkSchemeDataProvider::NetworkInfoList> list)
{
    m_schemeDataProvider.setNetworkInfoList(std::move(list));
    if (m_schemeDataProvider.networkAvailability() != 0)
        showSection(false, m_schemeDataProvider.networkConnectionNetworkInfo());
    if (m_schemeDataProvider.wirelessDirectAvailability() != 0)
        showSection(true, m_schemeDataProvider.wirelessDirectNetworkInfo());
}

TableViewCellRef MPiPhonzAdadeerConnectionsViewController::cellForRow(TableView& tableView, const IndexPath& indexPath)
{
    // Each section owns its single cell, so nothing is dequeued and the row number is not needed.
    // at() throws for a section out of range.
    TableViewCellRef cell = m_sections.at(static_cast<std::size_t>(indexPath.section)).cell;
    cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        builder->setupCell(*cell, tableView, indexPath);
    return cell;
}

std::shared_ptr<View> MPiPhonzAdadeerConnectionsViewController::viewForFooter(TableView& tableView, int section)
{
    if (section < 0 || static_cast<std::size_t>(section) >= m_sections.size())
        return nullptr;
    // A new footer is built at each call, which lets heightForFooter() measure one without
    // touching the one on screen.
    auto footer = makeView<MPHeaderFooterTableView>();
    footer->setEstimatedWidth(tableView.bounds().size.width);
    footer->setTitleAlignment(TextAlignment::Center);
    footer->setTitleColor(Color::white(0.56));
    footer->setTitleFont(MPCellTheme::regularCustomFontWithSize(13));
    footer->setInsets(EdgeInsets { 5, 15, 5, 15 });
    footer->setTitle(m_sections[static_cast<std::size_t>(section)].footerTitle);
    return footer;
}

double MPiPhonzAdadeerConnectionsViewController::heightForFooter(TableView& tableView, int section)
{
    auto footer = viewForFooter(tableView, section);
    // Measures a footer made by the same code as the displayed one, at the table's width, so text
    // and height agree; a section out of range gives 0.
    return footer ? footer->sizeThatFits(Size { tableView.bounds().size.width, 0 }).height : 0;
}

void MPiPhonzAdadeerConnectionsViewController::didSelectRow(TableView& tableView, const IndexPath& indexPath)
{
    tableView.deselectRow(indexPath, true);
    if (indexPath.section < 0 || static_cast<std::size_t>(indexPath.section) >= m_sections.size())
        return;
    const Section& section = m_sections[static_cast<std::size_t>(indexPath.section)];
    // Set before the push, so that the appearance on the way back keeps the sections and skips the
    // retrieval.
    m_returnedFromPrinterSetup = true;
    // Only the wireless direct table can ask for the error view on return, as it alone gets this
    // delegate.
    if (section.wirelessDirect)
        section.controller->setDelegate(std::static_pointer_cast<MPiPhonzAdadeerConnectionsViewController>(shared_from_this()));
    if (auto navigation = navigationController())
        navigation->pushViewController(section.controller, true);
}

void MPiPhonzAdadeerConnectionsViewController::infoDidRetrieveAttribute(MPInfo& info, const platform::Value& value,
    const std::optional<std::string>& name)
{
    // Answers from an info object already replaced or released are told apart by address. An
    // attribute without a name compares unequal to the list's name and is ignored too.
    if (&info != m_deviceNetworkInfo.get() || value.isNull() || name != MPDeviceNetworkInfo::kNetworkInfoListAttributeName)
        return;
    uninstallProgressController();
    updateWithNetworkInfoList(m_deviceNetworkInfo->networkInfoList());
}

void MPiPhonzAdadeerConnectionsViewController::infoDidFailWithError(MPInfo& info, const std::optional<platform::Error>&,
    const std::optional<std::string>&)
{
    // No attribute name is checked, so a failure reported for any attribute of the current info
    // object ends in the error view.
    if (&info != m_deviceNetworkInfo.get())
        return;
    uninstallProgressController();
    installErrorController();
}

void MPiPhonzAdadeerConnectionsViewController::controllerWantsToUpdatePrinterConnectionInformation(MPiPhoneNetworkTableViewController&)
{
    // Must be set before the pop, because viewWillAppear() reads it as this screen comes back.
    // Popping to this controller also removes whatever was pushed above the detail table.
    m_showErrorController = true;
    if (auto navigation = navigationController())
        navigation->popToViewController(this, true);
}
