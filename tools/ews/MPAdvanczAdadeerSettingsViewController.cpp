/*
 * Shows the filtered page list and turns a chosen row, or an application address, into a content
 * view of one printer page. Both routes meet in onSelectIndexPath, which starts a new m_chain or
 * shows the error screen through the composite delegate. Links opened in a page extend the chain
 * and going back shortens it, and just the last view in it has this object as delegate.
 * m_handledUrl and m_hasCloseButton carry the state of an address request until the list
 * disappears or, on a tablet, the page is closed.
 */
#include "tools/ews/MPAdvanczAdadeerSettingsViewController.h"

#include <algorithm>
#include <cstdlib>

#include "devices/MPDevicesManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Color.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "tools/MPToolsAnalytics.h"
#include "tools/ews/MPEwsAuthChecker.h"
#include "ui/MPErrorStatusViewController.h"
#include "ui/UIViewController+UIAdditions.h"
#include "ui/shell/MPMainController.h"

PLATFORM_DEFINE_CLASS(MPAdvanczAdadeerSettingsViewController);

namespace advanced_settings_screen {

constexpr const char* kURLScheme = "wexmoor";
constexpr const char* kURLHost = "EWS";

// Takes the first item with the name. A parameter present without a value gives an empty string,
// while an absent one gives nullopt, so callers can tell the two apart.
std::optional<std::string> queryValue(const platform::URL& url, const std::string& name)
{
    for (const auto& item : url.queryItems())
        if (item.name == name)
            return item.value.value_or("");
    return std::nullopt;
}

} // namespace advanced_settings_screen

MPAdvanczAdadeerSettingsViewController::MPAdvanczAdadeerSettingsViewController(std::optional<std::set<std::string>> pages,
    bool useDynamicFilter, bool WSAvailable)
    : platform::TableViewController(platform::TableViewStyle::Grouped)
    , m_dataSource(std::move(pages), useDynamicFilter, WSAvailable)
{
}

// Clears the delegates because a container may still hold these views after this object is gone,
// and they must not report to it.
MPAdvanczAdadeerSettingsViewController::~MPAdvanczAdadeerSettingsViewController()
{
    for (auto& view : m_chain)
        view->setDelegate({});
}

// Created on first use and then reused until viewWillAppear discards it, so repeated failures
// while the list is away share one screen.
const std::shared_ptr<MPErrorStatusViewController>& MPAdvanczAdadeerSettingsViewController::errorController()
{
    if (!m_errorController) {
        m_errorController = std::make_shared<MPErrorStatusViewController>();
        m_errorController->setTitle(platform::localized("cAdvancedSettings"));
        m_errorController->setStatusMessage(platform::localized("cTheInfoCouldNotBe"));
        m_errorController->setBackgroundColor(platform::Color::white(1));
    }
    return m_errorController;
}

// The delegate is stored as a plain view controller, so the listener interface has to be found by
// a cast. The result is null when the delegate is gone or does not implement it, and every caller
// checks for that. The raw pointer does not keep the delegate alive, so it is looked up for each
// use and not stored.
IMPCompositeContentViewControllerDelegate* MPAdvanczAdadeerSettingsViewController::compositeListener() const
{
    return dynamic_cast<IMPCompositeContentViewControllerDelegate*>(m_compositeDelegate.lock().get());
}

void MPAdvanczAdadeerSettingsViewController::viewDidLoad()
{
    platform::TableViewController::viewDidLoad();
    setTitle(platform::localized("cAdvancedSettings"));
    auto table = tableView();
    table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::SingleLine);
    table->setBackgroundColor(platform::Color(245 / 255.0, 245 / 255.0, 245 / 255.0, 1));
    UIViewController_UIAdditions::setupBackButtonItem(*this);
}

void MPAdvanczAdadeerSettingsViewController::viewWillAppear(bool animated)
{
    platform::TableViewController::viewWillAppear(animated);
    tableView()->reloadData();
    // Discarded before the automatic selection below, which may need an error screen of its own.
    m_errorController.reset();
    // On a tablet the first row is opened at once, so that a page is chosen from the start. A
    // handled address suppresses this, since the first row would otherwise replace the page it
    // asked for. The row count guards against an empty list.
    if (platform::isPadIdiom() && !m_handledUrl && m_dataSource.numberOfRowsInSection(0) > 0)
        highlightRowAtIndexPath(platform::IndexPath::forRow(0, 0));
    MPToolsAnalytics::sendScreenView("/printer-settings/advanced-settings");
}

void MPAdvanczAdadeerSettingsViewController::viewWillDisappear(bool animated)
{
    platform::TableViewController::viewWillDisappear(animated);
    m_handledUrl.reset();
    m_hasCloseButton = false;
    // The list also disappears when something merely covers it. The chain has to survive that,
    // because its last view still reports link, back and close requests here.
    if (isMovingFromParentViewController())
        dropChain();
}

// Detaches each view before releasing it, so one that is still on screen or held elsewhere can no
// longer call back.
void MPAdvanczAdadeerSettingsViewController::dropChain()
{
    for (auto& view : m_chain)
        view->setDelegate({});
    m_chain.clear();
}

// Creates and configures a view but does not add it to m_chain; the callers do that. It needs
// shared_from_this, so this object must already be owned by a shared_ptr. m_hasCloseButton is read
// here, so it must be set before a page is opened.
std::shared_ptr<MPEwsContentOnlyViewController> MPAdvanczAdadeerSettingsViewController::makeContentView(const std::string& url,
    const std::string& title)
{
    auto view = std::make_shared<MPEwsContentOnlyViewController>(url);
    view->setTitle(title);
    view->setHasCloseButton(m_hasCloseButton);
    if (auto device = MPDevicesManager::defaultManager()->currentDevice())
        view->setPrinterIdentity(device->serialNumber().value_or(""));
    view->setDelegate(std::dynamic_pointer_cast<IMPEWSContentOnlyViewControllerDelegate>(shared_from_this()));
    return view;
}

// Opens the page when the row has a page id, the current device's first address gives a host and
// the device is available; otherwise the error screen is shown. Without a listener nothing is
// shown in either case.
void MPAdvanczAdadeerSettingsViewController::onSelectIndexPath(const platform::IndexPath& path)
{
    auto page = m_dataSource.pageNameForRowAtIndexPath(path);
    auto device = MPDevicesManager::defaultManager()->currentDevice();
    std::string host;
    if (device && !device->IPAddresses().empty() && device->IPAddresses().front())
        host = device->IPAddresses().front()->hostString();
    auto* listener = compositeListener();
    // A non-empty host implies a device, because host is filled in only from one; that is why
    // device is dereferenced without its own null test.
    if (page && !host.empty() && device->isAvailable()) {
        // A newly chosen row starts a new chain, so views from the previous page must stop
        // reporting first.
        dropChain();
        std::string url = "https://" + host;
        // The default HTTPS port is left out. With port 8443 and page pgPower, the address ends in
        // ":8443/?contentOnly=1#pgPower".
        if (MPEwsAuthChecker::httpsPort() != 443)
            url += ":" + std::to_string(MPEwsAuthChecker::httpsPort());
        url += "/?contentOnly=1#" + *page;
        auto view = makeContentView(url, m_dataSource.humanReadablePageNameForRowAtIndexPath(path).value_or(""));
        m_chain.push_back(view);
        MPToolsAnalytics::sendEvent("Advanced Settings opened", *page, std::nullopt, 0);
        if (listener)
            listener->compositeControllerWantsToShowController(*this, view, true);
    } else if (listener) {
        listener->compositeControllerWantsToShowController(*this, errorController(), true);
    }
    // On a tablet the row stays selected to mark the open page; elsewhere the selection is
    // cleared.
    if (!platform::isPadIdiom() && isViewLoaded())
        tableView()->deselectRow(path, true);
}

// Selects the row in the table if it is loaded, then calls onSelectIndexPath itself, so the page
// opens even before the table exists.
void MPAdvanczAdadeerSettingsViewController::highlightRowAtIndexPath(const platform::IndexPath& path)
{
    if (isViewLoaded())
        tableView()->selectRow(path, true, platform::TableViewScrollPosition::None);
    onSelectIndexPath(path);
}

bool MPAdvanczAdadeerSettingsViewController::canHandleURL(const platform::URL& url)
{
    return url.scheme() == advanced_settings_screen::kURLScheme && url.host() == std::string(advanced_settings_screen::kURLHost);
}

// Returns true even when the page is missing or not in the list; the list is then left as it is.
// It does not check the scheme or host, which is the job of canHandleURL.
bool MPAdvanczAdadeerSettingsViewController::handleURL(const platform::URL& url)
{
    auto style = advanced_settings_screen::queryValue(url, "presentation_style");
    // An absent or non-numeric style converts to 0 and so gives a close button, as "0" does; "1"
    // gives none. This and m_handledUrl are set before the row is highlighted, because opening the
    // page reads the flag.
    m_hasCloseButton = std::atoi(style.value_or("").c_str()) == 0;
    m_handledUrl = url;
    if (auto page = advanced_settings_screen::queryValue(url, "EWS_page"))
        if (auto path = m_dataSource.indexPathOfPage(*page))
            highlightRowAtIndexPath(*path);
    return true;
}

int MPAdvanczAdadeerSettingsViewController::numberOfSections(platform::TableView&)
{
    return m_dataSource.numberOfSections();
}

int MPAdvanczAdadeerSettingsViewController::numberOfRows(platform::TableView&, int section)
{
    return m_dataSource.numberOfRowsInSection(section);
}

platform::TableViewCellRef MPAdvanczAdadeerSettingsViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    auto cell = table.dequeueReusableCell("CellID");
    if (!cell)
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "CellID");
    // A reused cell still carries the title of its former row, so the text is set each time, to
    // empty if there is none.
    cell->textLabel().setText(m_dataSource.humanReadablePageNameForRowAtIndexPath(path).value_or(""));
    cell->textLabel().setNumberOfLines(0);
    cell->textLabel().setHighlightedTextColor(platform::Color::white(1));
    cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::Blue);
    return cell;
}

std::optional<std::string> MPAdvanczAdadeerSettingsViewController::titleForHeader(platform::TableView&, int section)
{
    return m_dataSource.textForSectionHeader(section);
}

std::optional<std::string> MPAdvanczAdadeerSettingsViewController::titleForFooter(platform::TableView&, int section)
{
    return m_dataSource.textForSectionFooter(section);
}

double MPAdvanczAdadeerSettingsViewController::heightForRow(platform::TableView&, const platform::IndexPath&)
{
    return 44;
}

double MPAdvanczAdadeerSettingsViewController::heightForHeader(platform::TableView&, int)
{
    return 44;
}

void MPAdvanczAdadeerSettingsViewController::didSelectRow(platform::TableView&, const platform::IndexPath& path)
{
    onSelectIndexPath(path);
}

// Moves the delegate role to the new view, which takes over the sender's title. From chain [A], a
// link leaves [A, B] with just B reporting here.
void MPAdvanczAdadeerSettingsViewController::contentOnlyViewControllerWantsOpenURL(MPEwsContentOnlyViewController& sender, const std::string& url)
{
    auto view = makeContentView(url, sender.title());
    if (!m_chain.empty())
        m_chain.back()->setDelegate({});
    m_chain.push_back(view);
    if (auto* listener = compositeListener())
        listener->compositeControllerWantsToPushController(*this, view, true);
}

// Undoes one link step: from [A, B], going back from B leaves [A] and makes A report here again.
// The sender is detached before the pop, which may release the last reference to it. A sender that
// is not last leaves the chain's length unchanged.
void MPAdvanczAdadeerSettingsViewController::contentOnlyViewControllerWillNavigateBack(MPEwsContentOnlyViewController& sender)
{
    sender.setDelegate({});
    if (!m_chain.empty() && m_chain.back().get() == &sender)
        m_chain.pop_back();
    if (!m_chain.empty())
        m_chain.back()->setDelegate(std::dynamic_pointer_cast<IMPEWSContentOnlyViewControllerDelegate>(shared_from_this()));
}

void MPAdvanczAdadeerSettingsViewController::contentOnlyViewControllerDidFail(MPEwsContentOnlyViewController& sender)
{
    // Holds this object until the method ends, since the container may release it while replacing
    // the screen.
    auto keep = shared_from_this();
    // The sender is detached on its own as well, in case it is no longer in the chain.
    sender.setDelegate({});
    dropChain();
    if (auto* listener = compositeListener())
        listener->compositeControllerWantsToShowController(*this, errorController(), true);
}

// Closing ends the whole chain, not just the sender. On a tablet it also pops the navigation stack
// and resets the address state; the main controller then returns to its root on either kind of
// device.
void MPAdvanczAdadeerSettingsViewController::contentOnlyViewControllerWantsToClose(MPEwsContentOnlyViewController&)
{
    auto keep = shared_from_this();
    dropChain();
    if (platform::isPadIdiom()) {
        if (auto navigation = navigationController())
            navigation->popViewController(false);
        m_handledUrl.reset();
        m_hasCloseButton = false;
    }
    if (auto main = UIViewController_UIAdditions::mainToolbarController())
        main->popToRootControllerAnimated(false);
}
