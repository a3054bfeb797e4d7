/*
 * Shows the sharing settings as a grouped table whose rows belong to section objects: document
 * sync, sharing and, only while sharing is on, security. The section list is built on first use,
 * and the table callbacks all read it, so it has to be changed before the table is told to insert
 * or delete a section. Sections report row changes and state changes back through their delegate,
 * which is this controller. A link under the table opens the help topics, and choosing a topic
 * loads its page and pushes it once loaded.
 */
#include "app/settings/MPSharingConfigurationViewController.h"

#include <algorithm>

#include "app/help/MPHelpManager.h"
#include "app/help/MPHelpViewController.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "ui/MPCellTheme.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPSharingConfigurationViewController);

namespace sharing_configuration_detail {

constexpr const char* kHelpURL = "wexmoor://Help/Files";
constexpr const char* kHelpSection = "Transferring";

bool isPad() { return platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad; }

// A fixed 540 on a tablet, whatever the screen size, and the full screen width elsewhere. Headers,
// footers and the help label are all measured against it.
double contentWidth() { return isPad() ? 540 : platform::Screen::main().bounds().width(); }

// The text without its link tags, and where the link runs.
struct TaggedText {
    std::string text;
    std::size_t linkStart { 0 };
    std::size_t linkLength { 0 };
};

// Strips the first pair of link tags and reports the link's place in the remaining text, in bytes.
// "See <link>Help</link>." becomes "See Help." with start 4 and length 4. Without an opening tag
// the text is returned untouched with length 0, and without a closing tag the link runs to the
// end.
TaggedText untagged(std::string text)
{
    TaggedText out;
    const auto open = text.find("<link>");
    if (open == std::string::npos) {
        out.text = std::move(text);
        return out;
    }
    text.erase(open, 6);
    // The search runs on text that has already lost the opening tag, so the position found is also
    // the link's end in the final text.
    auto close = text.find("</link>", open);
    if (close == std::string::npos)
        close = text.size();
    else
        text.erase(close, 7);
    out.text = std::move(text);
    out.linkStart = open;
    out.linkLength = close - open;
    return out;
}

} // namespace sharing_configuration_detail

MPSharingConfigurationViewController::MPSharingConfigurationViewController(std::shared_ptr<MPLocalStorageSharingManager> manager)
    : TableViewController(platform::TableViewStyle::Grouped)
    , m_manager(std::move(manager))
{
    navigationItem().setTitle(platform::localized("cSharing"));
    // The handler captures the bare pointer, so the destructor must remove the observer before the
    // object goes.
    platform::NotificationCenter::defaultCenter().addObserver(this, platform::kApplicationWillEnterForegroundNotification, nullptr,
        [this](const platform::Notification&) { applicationWillEnterForeground(); });
}

MPSharingConfigurationViewController::~MPSharingConfigurationViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // A section can outlive this controller if something else holds it, so each one is told to
    // stop reporting here.
    for (const auto& section : m_sections)
        section->setDelegate({});
}

std::shared_ptr<MPSharingConfigurationViewController> MPSharingConfigurationViewController::self()
{
    return std::static_pointer_cast<MPSharingConfigurationViewController>(selfRef());
}

// Builds the list on first use and returns a reference to the live member. The order is fixed at
// sync 0, sharing 1, security 2, and the inserts and deletes elsewhere rely on that 2. A caller
// that triggers updates while looping must take a copy, since an update can replace the list.
const std::vector<std::shared_ptr<MPTableViewSection>>& MPSharingConfigurationViewController::sections()
{
    if (m_sections.empty()) {
        m_syncSection = MPSyncDocumentsTableViewSection::create();
        m_sharingSection = MPSharingTableViewSection::create(m_manager);
        m_sections = { m_syncSection, m_sharingSection };
        // Security starts in the list only if sharing is already on; later changes go through
        // sharingSectionDidUpdate.
        if (m_sharingSection->sharingState()) {
            m_securitySection = MPSecurityTableViewSection::create(m_manager);
            m_sections.push_back(m_securitySection);
        }
        auto host = self();
        for (const auto& section : m_sections)
            section->setDelegate(host);
        // Comes after the delegates are set and the list is filled, so whatever the section
        // reports in response finds a complete list.
        m_sharingSection->setSharingDisabled(MPSyncDocumentsTableViewSection::syncDocumentsState());
    }
    return m_sections;
}

void MPSharingConfigurationViewController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    auto table = tableView();
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        builder->setupTableView(*table);
    UIViewController_UIAdditions::setupBackButtonItem(*this);
    table->setAllowsSelection(false);
    // A tap anywhere ends typing; the tap still reaches the controls.
    std::weak_ptr<platform::View> weakView = view();
    auto tap = std::make_shared<platform::TapGestureRecognizer>([weakView](platform::GestureRecognizer&) {
        auto shown = weakView.lock();
        auto* responder = dynamic_cast<platform::View*>(platform::Responder::firstResponder());
        // Only a field inside this view gives up the focus. A first responder elsewhere, or one
        // that is not a view, is left alone.
        if (shown && responder && responder->isDescendantOf(shown.get()))
            (void)responder->resignFirstResponder();
    });
    tap->setCancelsTouchesInView(false);
    view()->addGestureRecognizer(tap);

    // The help link, centred under the sections.
    auto label = helpLabel();
    const double width = sharing_configuration_detail::contentWidth();
    // Leaves 15 points free on each side and no real limit on height. At a width of 320 the text
    // wraps within 290; if it then needs 200, the label starts at x = 60. The footer is 20 points
    // taller than the text, giving 10 above and 10 below.
    const auto fitting = label->sizeThatFits({ width - 30, 1e9 });
    auto footer = platform::makeView<platform::View>(platform::Rect { 0, 0, width, fitting.height + 20 });
    label->setFrame({ std::max(0.0, (width - fitting.width) / 2), 10, std::min(fitting.width, width), fitting.height });
    label->setAutoresizingMask(platform::AutoresizingFlexibleLeftMargin | platform::AutoresizingFlexibleRightMargin);
    footer->addSubview(label);
    table->setTableFooterView(footer);
}

std::shared_ptr<MPLinkLabel> MPSharingConfigurationViewController::helpLabel()
{
    // Built once and kept, so later calls return the same label with its link and delegate in
    // place.
    if (!m_helpLabel) {
        m_helpLabel = platform::makeView<MPLinkLabel>();
        // This pointer shares ownership with the controller but points at its link delegate part,
        // so no separate owner is created.
        m_helpLabel->setDelegate(std::shared_ptr<IMPLinkLabelDelegate>(selfRef(), static_cast<IMPLinkLabelDelegate*>(this)));
        m_helpLabel->setUserInteractionEnabled(true);
        m_helpLabel->setTextAlignment(platform::TextAlignment::Center);
        m_helpLabel->setNumberOfLines(0);
        auto builder = UIViewController_UIAdditions::UIBuilder(*this);
        m_helpLabel->setFont(builder ? builder->regularCustomFontWithSize(13) : MPCellTheme::regularCustomFontWithSize(13));
        m_helpLabel->setTextColor(platform::Color(0.49, 0.49, 0.49, 1));
        const auto tagged = sharing_configuration_detail::untagged(platform::localized("cForMoreInfoMarkedMessage"));
        m_helpLabel->setText(tagged.text);
        // Skipped when the localized text has no link tags or nothing between them; the message
        // then shows as plain text.
        if (tagged.linkLength > 0)
            m_helpLabel->addLinkForRange(tagged.linkStart, tagged.linkLength, platform::URL::parse(sharing_configuration_detail::kHelpURL));
    }
    return m_helpLabel;
}

// One document screen is kept and reused for every topic, unlike the topic list, which is made
// anew for each tap on the link.
std::shared_ptr<MPHelpDocumentViewController> MPSharingConfigurationViewController::helpDocumentViewController()
{
    if (!m_helpDocument)
        m_helpDocument = std::make_shared<MPHelpDocumentViewController>();
    return m_helpDocument;
}

// Sends links of other schemes to the system and opens help inside the app for its own. The rest
// of the URL is not looked at, so any link with the app's scheme leads to the same help section.
// Without a navigation controller there is nowhere to push and the tap does nothing.
void MPSharingConfigurationViewController::linkLabel(MPLinkLabel&, const platform::URL& url)
{
    if (url.scheme() != "wexmoor") {
        if (auto application = platform::Application::sharedApplication())
            (void)application->openURL(url.absoluteString());
        return;
    }
    auto* navigation = navigationController();
    if (!navigation)
        return;
    m_helpContent = std::make_shared<MPHelpContentViewController>();
    m_helpContent->setDelegate(std::shared_ptr<MPHelpContentViewControllerDelegate>(selfRef(), static_cast<MPHelpContentViewControllerDelegate*>(this)));
    // If there is no help manager or it does not know the section, the screen is still pushed,
    // just without sections set here.
    if (auto manager = MPHelpManager::defaultHelpManager())
        if (auto section = manager->sectionWithIdentifier(std::string(sharing_configuration_detail::kHelpSection)))
            m_helpContent->setSections(std::vector<std::shared_ptr<MPHelpSection>> { section });
    navigation->pushViewController(m_helpContent, true);
}

void MPSharingConfigurationViewController::helpContentViewController(MPHelpContentViewController& content,
    const std::shared_ptr<MPHelpSubsection>& subsection)
{
    auto document = helpDocumentViewController();
    // Asking for the view here makes sure it exists and has this screen's size before the page
    // starts loading.
    document->view()->setFrame(view()->frame());
    std::optional<platform::URL> url;
    if (auto manager = MPHelpManager::defaultHelpManager())
        url = manager->helpURLForSubsection(subsection);
    // Loading may finish after the user has left, so the callback holds neither screen and checks
    // that both still exist.
    std::weak_ptr<platform::ViewController> weakContent = content.selfRef();
    std::weak_ptr<MPHelpDocumentViewController> weakDocument = document;
    document->loadWebViewByURL(url, [weakContent, weakDocument] {
        auto shown = weakContent.lock();
        auto page = weakDocument.lock();
        // Pushes only while the topic list is on top. A user who has gone back is not pulled
        // forward, and a second completion does not push a page that is already showing.
        if (shown && page && shown->navigationController() && shown->navigationController()->topViewController() == shown.get())
            shown->navigationController()->pushViewController(page, true);
    });
    // Recorded when the topic is chosen, without waiting for the page to load.
    if (subsection)
        MPHelpRecordPageOpened(*subsection);
}

void MPSharingConfigurationViewController::viewDidDisappear(bool animated)
{
    TableViewController::viewDidDisappear(animated);
    // Drops delayed calls still waiting for the table, so they do not run once the screen is gone.
    platform::RunLoop::main()->cancelPerforms(tableView().get());
}

unsigned MPSharingConfigurationViewController::supportedInterfaceOrientations() const
{
    return sharing_configuration_detail::isPad() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

void MPSharingConfigurationViewController::viewWillAppear(bool animated)
{
    TableViewController::viewWillAppear(animated);
    // A copy: the sharing section's update may add or drop the security section.
    const auto shown = sections();
    for (const auto& section : shown)
        section->update();
}

void MPSharingConfigurationViewController::applicationWillEnterForeground()
{
    // Sharing goes first because its update can create or drop the security section. The check
    // below then sees the outcome.
    if (m_sharingSection)
        m_sharingSection->update();
    if (m_securitySection)
        m_securitySection->update();
}

// Finds a section by identity, not by content. It gives -1 for one no longer in the list, and the
// row callbacks take that as a sign to do nothing.
int MPSharingConfigurationViewController::indexOfSection(const MPTableViewSection& section)
{
    const auto& all = sections();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].get() == &section)
            return static_cast<int>(i);
    return -1;
}

std::vector<platform::IndexPath> MPSharingConfigurationViewController::paths(int section, const std::vector<std::size_t>& rows) const
{
    return platform::IndexPath::forRows(rows, section);
}

int MPSharingConfigurationViewController::numberOfSections(platform::TableView&)
{
    return static_cast<int>(sections().size());
}

int MPSharingConfigurationViewController::numberOfRows(platform::TableView&, int section)
{
    const auto& all = sections();
    // An index outside the list counts as empty. The row count is read live from the section, so a
    // section must have changed its cells before it reports an insert or a delete.
    return section >= 0 && static_cast<std::size_t>(section) < all.size() ? static_cast<int>(all[static_cast<std::size_t>(section)]->cells().size()) : 0;
}

platform::TableViewCellRef MPSharingConfigurationViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    const auto& all = sections();
    // A path outside the sections or rows gets a blank cell, so the table always receives an
    // object.
    if (path.section < 0 || static_cast<std::size_t>(path.section) >= all.size())
        return std::make_shared<platform::TableViewCell>();
    const auto& cells = all[static_cast<std::size_t>(path.section)]->cells();
    if (path.row < 0 || static_cast<std::size_t>(path.row) >= cells.size())
        return std::make_shared<platform::TableViewCell>();
    // The cells belong to the sections and are not recycled, so a text field or switch keeps its
    // state when scrolled away. Only the styling is applied again on each request.
    auto cell = cells[static_cast<std::size_t>(path.row)];
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        builder->setupCell(*cell, table, path);
    return cell;
}

std::optional<std::string> MPSharingConfigurationViewController::titleForHeader(platform::TableView&, int section)
{
    const auto& all = sections();
    // The first section has no header.
    if (section <= 0 || static_cast<std::size_t>(section) >= all.size() || all[static_cast<std::size_t>(section)]->title().empty())
        return std::nullopt;
    return all[static_cast<std::size_t>(section)]->title();
}

// Unlike headers, the first section may have a footer; just an empty text leaves it out.
std::optional<std::string> MPSharingConfigurationViewController::titleForFooter(platform::TableView&, int section)
{
    const auto& all = sections();
    if (section < 0 || static_cast<std::size_t>(section) >= all.size() || all[static_cast<std::size_t>(section)]->footerTitle().empty())
        return std::nullopt;
    return all[static_cast<std::size_t>(section)]->footerTitle();
}

// Makes a new view on each call. The height methods build one with exactly the same font, insets
// and title as the view that is shown, so the measured height fits. Change the look here and both
// follow.
std::shared_ptr<MPHeaderFooterTableView> MPSharingConfigurationViewController::headerFooterView(const std::string& title, bool footer)
{
    auto view = platform::makeView<MPHeaderFooterTableView>();
    const bool pad = sharing_configuration_detail::isPad();
    view->setEstimatedWidth(sharing_configuration_detail::contentWidth());
    auto builder = UIViewController_UIAdditions::UIBuilder(*this);
    const double size = footer ? 13 : 16;
    view->setTitleFont(builder ? builder->regularCustomFontWithSize(size) : MPCellTheme::regularCustomFontWithSize(size));
    const double side = pad ? 20 : 15;
    view->setInsets({ 5, side, 5, side });
    if (footer) {
        view->setTitleAlignment(platform::TextAlignment::Center);
        view->setTitleColor(platform::Color(0.56, 0.56, 0.56, 1));
    }
    view->setTitle(title);
    return view;
}

std::shared_ptr<platform::View> MPSharingConfigurationViewController::viewForHeader(platform::TableView& table, int section)
{
    auto title = titleForHeader(table, section);
    return title ? headerFooterView(*title, false) : nullptr;
}

double MPSharingConfigurationViewController::heightForHeader(platform::TableView& table, int section)
{
    auto title = titleForHeader(table, section);
    // Without a title the first section sits flush at the top and later ones get 10 points. With a
    // missing footer above adding its own 10, two untitled sections are 20 points apart.
    if (!title)
        return section == 0 ? 0 : 10;
    return headerFooterView(*title, false)->sizeThatFits({ sharing_configuration_detail::contentWidth(), 1e9 }).height;
}

std::shared_ptr<platform::View> MPSharingConfigurationViewController::viewForFooter(platform::TableView& table, int section)
{
    auto title = titleForFooter(table, section);
    return title ? headerFooterView(*title, true) : nullptr;
}

double MPSharingConfigurationViewController::heightForFooter(platform::TableView& table, int section)
{
    auto title = titleForFooter(table, section);
    if (!title)
        return 10;
    return headerFooterView(*title, true)->sizeThatFits({ sharing_configuration_detail::contentWidth(), 1e9 }).height;
}

void MPSharingConfigurationViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    // Choosing a row only puts the focus in its field.
    if (auto cell = cellForRow(table, path); cell && cell->canBecomeFirstResponder())
        (void)cell->becomeFirstResponder();
}

// Reloads the listed rows and then the section as a whole. Nothing is done before the view is
// loaded, since the table reads the current cells when it first appears.
void MPSharingConfigurationViewController::tableViewSectionDidReloadRowsAtIndexes(MPTableViewSection& section, const std::vector<std::size_t>& rows)
{
    const int index = indexOfSection(section);
    if (index < 0 || !isViewLoaded())
        return;
    tableView()->reloadRows(paths(index, rows), platform::TableViewRowAnimation::None);
    tableView()->reloadSections({ index }, platform::TableViewRowAnimation::None);
}

void MPSharingConfigurationViewController::tableViewSectionDidInsertRowsAtIndexes(MPTableViewSection& section, const std::vector<std::size_t>& rows)
{
    const int index = indexOfSection(section);
    if (index >= 0 && isViewLoaded())
        tableView()->insertRows(paths(index, rows), platform::TableViewRowAnimation::Fade);
}

void MPSharingConfigurationViewController::tableViewSectionDidDeleteRowsAtIndexes(MPTableViewSection& section, const std::vector<std::size_t>& rows)
{
    const int index = indexOfSection(section);
    if (index >= 0 && isViewLoaded())
        tableView()->deleteRows(paths(index, rows), platform::TableViewRowAnimation::Fade);
}

void MPSharingConfigurationViewController::tableViewSectionNeedsReload(MPTableViewSection& section)
{
    const int index = indexOfSection(section);
    if (index >= 0 && isViewLoaded())
        tableView()->reloadSections({ index }, platform::TableViewRowAnimation::Automatic);
}

// Brings the security section in line with the sharing state. Repeated reports of the same state
// fall through both branches, so the section is never added or removed twice.
void MPSharingConfigurationViewController::sharingSectionDidUpdate(MPSharingTableViewSection& section)
{
    if (m_sections.empty())
        return; // still being built: the list is made from the section's state
    if (section.sharingState() && !m_securitySection) {
        m_securitySection = MPSecurityTableViewSection::create(m_manager);
        m_securitySection->setDelegate(self());
        // The list changes before the table is told, because the table asks numberOfSections for
        // the new count: 3 after the insert at index 2.
        m_sections = { m_syncSection, m_sharingSection, m_securitySection };
        if (isViewLoaded())
            tableView()->insertSections({ 2 }, platform::TableViewRowAnimation::Fade);
        // Updated only once it is in both the list and the table, so the row changes it reports
        // can be matched to index 2.
        m_securitySection->update();
    } else if (!section.sharingState() && m_securitySection) {
        // The list shrinks to two before the table deletes index 2. Clearing the delegate first
        // keeps a section still held elsewhere from reporting, and turning sharing on again makes
        // a new one.
        m_sections = { m_syncSection, m_sharingSection };
        m_securitySection->setDelegate({});
        m_securitySection.reset();
        if (isViewLoaded())
            tableView()->deleteSections({ 2 }, platform::TableViewRowAnimation::Fade);
    }
}

// Sharing is disabled while document sync is on. The state comes from the static query, the same
// source used when the list is built, so both places follow one rule.
void MPSharingConfigurationViewController::syncDocumentSectionDidSwitchSync(MPSyncDocumentsTableViewSection&)
{
    if (m_sharingSection)
        m_sharingSection->setSharingDisabled(MPSyncDocumentsTableViewSection::syncDocumentsState());
}
