/*
 * Lists print sources in a grouped table and brings an incoming URL to the section that takes it,
 * together with the screen that shows the result. The base answers the table from sections(),
 * which the phone and tablet screens fill on first use, and their order matters because section
 * positions are used as plain numbers. A URL enters through the subclass's handleURL, which
 * prepares the list, and goes on to the base, which picks the handler, remembers the URL and
 * navigates. The received-file section exists from construction but joins the list only when a URL
 * needs it.
 */
#include "ContentProviders/DocumentsStorage/Screens/MPFilesTableViewController.h"

#include <algorithm>

#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPFilesTableViewController);
PLATFORM_DEFINE_CLASS(MPiPhoneFilesContentViewController);
PLATFORM_DEFINE_CLASS(MPiPadFilesContentViewController);

using namespace platform;

namespace files_table_detail {

// Such a URL acts as a command, not a document: both screens turn it into a tap on the photo row,
// and the base never remembers it as handled.
bool isTestPrint(const URL& url) { return url.scheme() == kMPApplicationURLScheme && url.host() == "testPrint"; }

} // namespace files_table_detail

MPFilesTableViewController::MPFilesTableViewController()
{
    ViewController::setTitle(localized("cPrintShare"));
    // Made here and not in loadView, so the member is valid before the view loads; the frame and
    // the connections to this screen follow in loadView.
    m_tableView = makeView<TableView>(Rect {}, TableViewStyle::Grouped);
}

MPFilesTableViewController::~MPFilesTableViewController() = default;

// Asking for the view first makes loadView run, so a caller gets a table that already has its data
// source and delegate.
std::shared_ptr<TableView> MPFilesTableViewController::tableView()
{
    (void)view();
    return m_tableView;
}

void MPFilesTableViewController::loadView()
{
    auto root = makeView<View>(Rect { 0, 0, 320, 480 });
    root->setBackgroundColor(Color::groupTableViewBackground());
    m_tableView->setFrame(root->bounds());
    m_tableView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    auto self = selfRef();
    // Aliasing pointers: they share the ownership count of the screen but point at its table
    // interfaces, so no separate adapter objects are needed.
    m_tableView->setDataSource(std::shared_ptr<TableViewDataSource>(self, static_cast<TableViewDataSource*>(this)));
    m_tableView->setDelegate(std::shared_ptr<TableViewDelegate>(self, static_cast<TableViewDelegate*>(this)));
    auto inset = m_tableView->separatorInset();
    inset.left = 10;
    m_tableView->setSeparatorInset(inset);
    root->addSubview(m_tableView);
    setView(root);
}

void MPFilesTableViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    m_tableView->setContentInset({});
    updateSections();
}

// Sections refresh their cells first and the table reloads after, so the reload picks up current
// titles and icons and any change in the row count.
void MPFilesTableViewController::updateSections()
{
    for (const auto& section : sections())
        section->update();
    m_tableView->reloadData();
}

// Gives null for a negative index or one past the end, so the table callbacks can answer with
// nothing. With three sections, 0 to 2 give a section and 3 gives null.
std::shared_ptr<MPTableViewSection> MPFilesTableViewController::sectionAt(int index)
{
    const auto& list = sections();
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)] : nullptr;
}

// Compares by address, so it asks for this very object and not for one of the same kind. Calling
// sections() also builds the list on first use, which the phone's handleURL depends on.
bool MPFilesTableViewController::listsSection(const MPTableViewSection* section)
{
    const auto& list = sections();
    return std::any_of(list.begin(), list.end(), [&](const auto& entry) { return entry.get() == section; });
}

int MPFilesTableViewController::numberOfRows(TableView&, int section)
{
    auto entry = sectionAt(section);
    return entry ? static_cast<int>(entry->numberOfRows()) : 0;
}

TableViewCellRef MPFilesTableViewController::cellForRow(TableView&, const IndexPath& path)
{
    auto entry = sectionAt(path.section);
    // An unknown section or a row past the end gets a blank cell, since the table must be given
    // one.
    if (!entry || path.row >= static_cast<int>(entry->numberOfRows()))
        return makeView<TableViewCell>(TableViewCellStyle::Default);
    return entry->cells()[static_cast<std::size_t>(path.row)];
}

double MPFilesTableViewController::heightForHeader(TableView&, int section)
{
    auto entry = sectionAt(section);
    // A section without rows takes no header space. viewForHeader tests the same condition, and
    // the two must change together.
    return entry && entry->numberOfRows() > 0 ? 48 : 0;
}

std::shared_ptr<View> MPFilesTableViewController::viewForHeader(TableView&, int section)
{
    auto entry = sectionAt(section);
    return entry && entry->numberOfRows() > 0 ? entry->headerView() : nullptr;
}

// Goes by position alone, so reordering what sections() builds changes what is reported. Row 0 of
// section 1, the photo library, sends nothing.
void MPFilesTableViewController::sendGANScreenNameForFileContentsItem(const IndexPath& path)
{
    if (path.row != 0)
        return;
    if (path.section == 0)
        MPDocumentsStorageAnalytics::sendScreenView("/print-share/documents");
    else if (path.section == 2)
        MPDocumentsStorageAnalytics::sendScreenView("/print-share/add-account");
}

// Refuses the URL handled last, so the same file offered twice in a row is taken once. It becomes
// acceptable again after another URL is handled, a handler fails, or a test print runs.
bool MPFilesTableViewController::canHandleURL(const URL& url)
{
    const bool ours = url.scheme() == "file"
        || (url.scheme() == kMPApplicationURLScheme && (url.host() == "files" || url.host() == "testPrint"));
    return ours && !(m_handledURL && *m_handledURL == url);
}

std::shared_ptr<MPFilesSourceSection> MPFilesTableViewController::inboxHandlerWithURL(const URL& url)
{
    const auto& inbox = inboxFileSection();
    return inbox && inbox->canHandleURL(url) ? inbox : nullptr;
}

std::shared_ptr<MPFilesSourceSection> MPFilesTableViewController::handlerWithURL(const URL& url)
{
    // The received-file section is asked separately because it may not be in the list yet. In the
    // loop below, sections that are not source sections are skipped.
    if (auto inbox = inboxHandlerWithURL(url))
        return inbox;
    for (const auto& section : sections())
        if (auto source = std::dynamic_pointer_cast<MPFilesSourceSection>(section); source && source->canHandleURL(url))
            return source;
    return nullptr;
}

bool MPFilesTableViewController::handleURL(const URL& url)
{
    auto handler = handlerWithURL(url);
    // Without a handler nothing changes: the remembered URL and the navigation stack stay as they
    // were.
    if (!handler)
        return false;
    const bool handled = handler->handleURL(url);
    // Remembering a test print would make canHandleURL refuse the next one. A failed URL is
    // forgotten too, so it can be tried again.
    if (handled && !files_table_detail::isTestPrint(url))
        m_handledURL = url;
    else
        m_handledURL.reset();
    if (auto controller = handler->handlerViewController()) {
        auto* shower = dynamic_cast<MPURLHandlerViewController*>(controller.get());
        // The item shown before goes first, so on the tablet the received-file section leaves the
        // list and is appended afresh by higlightHandledURL below.
        if (shower && shower->hasHighlightedURL()) {
            shower->dismissHandledItem();
            shower->setHasHighlightedURL(false);
        }
        if (auto* navigation = navigationController()) {
            // The tablet names itself as the handler screen of received files. It is already in
            // the stack, so the way to it is back to the root, not a second push.
            if (controller.get() == this)
                (void)navigation->popToRootViewController(false);
            else
                navigation->pushViewController(controller, false);
        }
        if (shower)
            shower->higlightHandledURL(url);
    }
    return handled;
}

// Phone.

MPiPhoneFilesContentViewController::MPiPhoneFilesContentViewController() : m_inboxFileSection(std::make_shared<MPInboxFileTableViewSection>())
{
    // The manager is given a plain pointer to this screen, so the destructor must take it out
    // again.
    if (auto manager = MPModalActivityTaskManaging::defaultManager())
        manager->addModalActivityTask(this);
}

MPiPhoneFilesContentViewController::~MPiPhoneFilesContentViewController()
{
    if (auto manager = MPModalActivityTaskManaging::defaultManager())
        manager->removeModalActivityTask(this);
    for (const auto& section : m_sections)
        section->setDelegate({});
    // Cleared on its own because this section may never have joined m_sections.
    m_inboxFileSection->setDelegate({});
}

// Built once, while the list is empty. The order is fixed: saved files 0, photos 1, then the cloud
// section at 2 if there is one; the test print and the analytics rely on these numbers.
const std::vector<std::shared_ptr<MPTableViewSection>>& MPiPhoneFilesContentViewController::sections()
{
    if (m_sections.empty()) {
        m_sections = { std::make_shared<MPSavedFilesTableViewSection>(), std::make_shared<MPPhotoAlbumsSection>() };
        if (auto cloud = cloudStoragesSection())
            m_sections.push_back(cloud);
        // A weak pointer, since the screen owns the sections and a strong one back would keep both
        // alive.
        const std::weak_ptr<MPTableViewSectionDelegate> delegate = std::static_pointer_cast<MPiPhoneFilesContentViewController>(selfRef());
        for (const auto& section : m_sections)
            section->setDelegate(delegate);
        m_inboxFileSection->setDelegate(delegate);
    }
    return m_sections;
}

void MPiPhoneFilesContentViewController::viewWillAppear(bool animated)
{
    MPFilesTableViewController::viewWillAppear(animated);
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
    UIViewController_UIAdditions::setupBackButtonItem(*this);
}

void MPiPhoneFilesContentViewController::viewDidAppear(bool animated)
{
    MPFilesTableViewController::viewDidAppear(animated);
    presentBannerIfNeeded();
}

// Runs at each appearance. Only a returned controller sets the flag, so when no banner comes up
// the next appearance asks again; closing the banner leaves the flag set.
void MPiPhoneFilesContentViewController::presentBannerIfNeeded()
{
    if (m_bannerShown)
        return;
    m_bannerController = MPNotificationBannerController::showOnceInViewController(kBannerType, *this,
        std::shared_ptr<IMPNotificationBannerControllerDelegate>(selfRef(), static_cast<IMPNotificationBannerControllerDelegate*>(this)));
    m_bannerShown = m_bannerController != nullptr;
}

void MPiPhoneFilesContentViewController::addPositionConstraintsForView(const std::shared_ptr<View>& banner)
{
    auto container = bannerPlaceholderView();
    // A constraint needs both views in one hierarchy, so a banner that is not a direct child of
    // the placeholder is left alone. With a top guide of 64, the banner starts 64 points below the
    // container's top.
    if (!container || banner->superview() != container.get())
        return;
    // Just under the navigation bar when the list lies beneath it.
    LayoutConstraint::activate({ LayoutConstraint::make(banner, LayoutAttribute::Top, LayoutRelation::Equal, container, LayoutAttribute::Top, 1,
        topLayoutGuideLength()) });
}

void MPiPhoneFilesContentViewController::notificationBannerWantsToClose(MPNotificationBannerController& banner, bool knowledge)
{
    // The screen keeps its hold on the banner controller until closing reports back. The callback
    // holds the screen weakly, as it may be gone by then.
    std::weak_ptr<ViewController> weak = selfRef();
    banner.closeOverHostView(knowledge, view(), [weak] {
        if (auto self = std::static_pointer_cast<MPiPhoneFilesContentViewController>(weak.lock()))
            self->m_bannerController.reset();
    });
}

void MPiPhoneFilesContentViewController::didSelectRow(TableView& table, const IndexPath& path)
{
    table.deselectRow(path, true);
    auto section = sectionAt(path.section);
    auto* navigation = navigationController();
    // While another screen is on top the tap is dropped, so a quick second tap does not push a
    // second screen.
    if (!section || !navigation || navigation->topViewController() != this)
        return;
    const auto row = static_cast<std::size_t>(path.row);
    // No content screen means the section acts on the tap itself; the screen view is then not
    // reported.
    if (auto content = section->contentViewControllerForRowAtIndex(row)) {
        navigation->pushViewController(content, true);
        sendGANScreenNameForFileContentsItem(path);
    } else {
        section->rowWasSelectedAtIndex(row);
    }
}

namespace files_table_detail {

// Full-window screens are presented from the outermost container.
ViewController& presenterOf(const ViewController& screen)
{
    auto* outer = const_cast<ViewController*>(&screen);
    // Climbs from the list through its navigation controller to the container that has no parent.
    // The presented screen is looked up there, so showing and closing agree on one presenter.
    while (outer->parentViewController())
        outer = outer->parentViewController();
    return *outer;
}

void dismissPresented(const ViewController& screen)
{
    auto& presenter = presenterOf(screen);
    if (presenter.presentedViewController())
        presenter.dismissViewController(false);
}

} // namespace files_table_detail

void MPiPhoneFilesContentViewController::taskControllerShouldDismiss(MPFilesSourceTask& task)
{
    // The task frees what it holds before its screen is taken away.
    task.clearResources();
    files_table_detail::dismissPresented(*this);
}

bool MPiPhoneFilesContentViewController::hasModalActivity() const
{
    // Counts whatever the outermost container presents, not only what a row of this list opened.
    return files_table_detail::presenterOf(*this).presentedViewController() != nullptr;
}

void MPiPhoneFilesContentViewController::interruptModalActivity() { files_table_detail::dismissPresented(*this); }

bool MPiPhoneFilesContentViewController::handleURL(const URL& url)
{
    if (files_table_detail::isTestPrint(url)) {
        // As if the photo library row was tapped.
        auto table = tableView();
        // Row 0 of section 1 is the photo library. That section names no handler screen, so if it
        // takes the URL in the base call, nothing further is pushed.
        didSelectRow(*table, IndexPath::forRow(0, 1));
    } else if (m_inboxFileSection->canHandleURL(url) && !listsSection(m_inboxFileSection.get())) {
        // listsSection has already made sections() build the list. Appending to an empty list
        // would stop the other sections from ever being made, because sections() builds only while
        // it is empty.
        m_sections.push_back(m_inboxFileSection);
        tableView()->reloadData();
    }
    return MPFilesTableViewController::handleURL(url);
}

// Tablet.

MPiPadFilesContentViewController::MPiPadFilesContentViewController() : m_inboxFileSection(std::make_shared<MPInboxFileTableViewSection>())
{
    setHasHighlightedURL(false);
}

MPiPadFilesContentViewController::~MPiPadFilesContentViewController()
{
    for (const auto& section : m_sections)
        section->setDelegate({});
    m_inboxFileSection->setHandlerViewController({});
}

const std::vector<std::shared_ptr<MPTableViewSection>>& MPiPadFilesContentViewController::sections()
{
    if (!m_sectionsMade) {
        // Set before the work, so a nested call returns at once instead of building a second time.
        m_sectionsMade = true;
        // Makes this screen the one that shows received files, which is why the base pops back to
        // it. The section itself is not listed until higlightHandledURL.
        m_inboxFileSection->setHandlerViewController(selfRef());
        auto saved = std::make_shared<MPSavedFilesTableViewSection>();
        auto photos = std::make_shared<MPPhotoAlbumsSection>();
        saved->setDisplayController(m_displayController);
        photos->setDisplayController(m_displayController);
        m_sections = { saved, photos };
        if (auto cloud = cloudStoragesSection()) {
            if (auto* display = dynamic_cast<MPDocumentDisplaySection*>(cloud.get()))
                display->setDisplayController(m_displayController);
            m_sections.push_back(cloud);
        }
    }
    return m_sections;
}

void MPiPadFilesContentViewController::setDocumentDisplayController(std::weak_ptr<MPDocumentDisplayController> controller)
{
    // Stored first, so sections made later receive it in sections(). The loop brings those already
    // made up to date; an unlisted received-file section gets it in higlightHandledURL.
    m_displayController = std::move(controller);
    for (const auto& section : m_sections)
        if (auto source = std::dynamic_pointer_cast<MPFilesSourceSection>(section))
            source->setDisplayController(m_displayController);
        else if (auto* display = dynamic_cast<MPDocumentDisplaySection*>(section.get()))
            display->setDisplayController(m_displayController);
}

void MPiPadFilesContentViewController::viewDidLoad()
{
    MPFilesTableViewController::viewDidLoad();
    std::weak_ptr<ViewController> weak = selfRef();
    // The screen owns the bar button and the button owns this closure, so a strong reference here
    // would be a cycle.
    auto back = [weak] {
        if (auto self = std::static_pointer_cast<MPiPadFilesContentViewController>(weak.lock()))
            self->onBackButton();
    };
    // The theme's back item; a plain one before the shell installed a theme.
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        navigationItem().setLeftBarButtonItem(builder->backNavigationBarButtonItemWithTarget(back));
    else
        navigationItem().setLeftBarButtonItem(
            std::make_shared<BarButtonItem>(localized("cBack"), BarButtonItemStyle::Plain, [back](BarButtonItem&) { back(); }));
}

void MPiPadFilesContentViewController::viewWillAppear(bool animated)
{
    MPFilesTableViewController::viewWillAppear(animated);
    // Comes after the base call, which reloads the table, so the row whose content is in the right
    // pane is marked again.
    if (m_selectedIndexPath)
        tableView()->selectRow(m_selectedIndexPath, animated, TableViewScrollPosition::None);
}

void MPiPadFilesContentViewController::onBackButton()
{
    if (auto display = documentDisplayController())
        display->hideDisplayController();
    // Forgetting the row lets willSelectRow accept it again and keeps viewWillAppear from marking
    // it.
    m_selectedIndexPath.reset();
}

std::optional<IndexPath> MPiPadFilesContentViewController::willSelectRow(TableView& table, const IndexPath& path)
{
    // Refuses a tap on the row already showing, so its content does not start over.
    if (m_selectedIndexPath == path || table.indexPathForSelectedRow() == path)
        return std::nullopt;
    return path;
}

void MPiPadFilesContentViewController::didSelectRow(TableView& table, const IndexPath& path)
{
    m_selectedIndexPath.reset();
    auto section = sectionAt(path.section);
    if (!section)
        return;
    // The received file's row stays marked while its content shows; the others lose the table's
    // mark at once.
    if (section != m_inboxFileSection)
        table.deselectRow(path, true);
    auto* navigation = navigationController();
    if (!navigation || navigation->topViewController() != this || presentedViewController())
        return;
    const auto row = static_cast<std::size_t>(path.row);
    if (auto content = section->contentViewControllerForRowAtIndex(row)) {
        navigation->pushViewController(content, true);
        sendGANScreenNameForFileContentsItem(path);
        return;
    }
    // Remembered only for rows that act in place. A row that pushes a screen has returned above,
    // leaving no selection.
    m_selectedIndexPath = path;
    section->rowWasSelectedAtIndex(row);
}

bool MPiPadFilesContentViewController::handleURL(const URL& url)
{
    if (files_table_detail::isTestPrint(url)) {
        auto table = tableView();
        didSelectRow(*table, IndexPath::forRow(0, 1));
    }
    return MPFilesTableViewController::handleURL(url);
}

void MPiPadFilesContentViewController::higlightHandledURL(const URL&)
{
    (void)sections();
    // Given here because setDocumentDisplayController passes over this section while it is not
    // listed.
    m_inboxFileSection->setDisplayController(m_displayController);
    if (!listsSection(m_inboxFileSection.get()))
        m_sections.push_back(m_inboxFileSection);
    auto table = tableView();
    table->reloadData();
    // The section was appended last, so its index is the size less one: with saved files, photos
    // and cloud before it, size 4 gives section 3.
    const IndexPath path = IndexPath::forRow(0, static_cast<int>(m_sections.size()) - 1);
    m_selectedIndexPath = path;
    table->selectRow(path, false, TableViewScrollPosition::Middle);
    // Told directly, without going through didSelectRow and its checks on the navigation stack.
    // The flag set next makes the base remove this item before it shows another URL.
    m_inboxFileSection->rowWasSelectedAtIndex(0);
    setHasHighlightedURL(true);
}

bool MPiPadFilesContentViewController::isItemShowedAtURL(const URL& url)
{
    // Does not compare with the file on show: while the section is listed, a URL it can take
    // counts as shown.
    return m_inboxFileSection->canHandleURL(url) && listsSection(m_inboxFileSection.get());
}

void MPiPadFilesContentViewController::dismissHandledItem()
{
    if (!listsSection(m_inboxFileSection.get()))
        return;
    // The cast gives the pointer the list's element type, so std::erase can compare it. The
    // section object lives on in its own member, ready to be listed again.
    std::erase(m_sections, std::static_pointer_cast<MPTableViewSection>(m_inboxFileSection));
    tableView()->reloadData();
}
