/*
 * Shows the accounts and an add-account row in one table and carries a deletion from the tap to
 * the sign-out. The table's section indices count only sections that have rows, so the table
 * callbacks look sections up through noEmptySections. A deletion spans several calls:
 * commitEditingStyle stores the index path, the subclass's dialog asks, and the answer runs
 * validateDeletion if confirmed and then clearEditingIndexPath. Edit mode changes m_sections
 * through applyEditingFlag, and reloadData then brings cells, table and edit button back in line.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/MPFavouriteAccountsViewController.h"

#include <algorithm>

#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassObject.h"
#include "platform/foundation/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPFavouriteAccountsViewController);
// favoriteViewController looks up these two classes by name as strings, so a rename here has to be
// repeated there.
PLATFORM_DEFINE_CLASS(MPiPadFavoriteAccountsViewController);
PLATFORM_DEFINE_CLASS(MPiPhoneFavoriteAccountsViewController);

namespace favourite_accounts_detail {

// Posted when the photo-sharing account's user name changes.
constexpr const char* kFacebookUserNameDidChangeNotification = "MPFacebookUserNameDidChangeNotificationName";

// Gives null once the list is gone or when it is not a T, so button actions test the result before
// using it.
template <class T>
std::shared_ptr<T> self(const std::weak_ptr<platform::ViewController>& weak)
{
    return std::dynamic_pointer_cast<T>(weak.lock());
}

} // namespace favourite_accounts_detail

MPFavouriteAccountsViewController::MPFavouriteAccountsViewController()
    : TableViewController(platform::TableViewStyle::Grouped)
{
    setTitle(platform::localized("cAccounts"));
    m_facebookObserver = platform::NotificationCenter::defaultCenter().addObserver(
        favourite_accounts_detail::kFacebookUserNameDidChangeNotification, nullptr, [this](const platform::Notification&) { reloadData(); });
}

MPFavouriteAccountsViewController::~MPFavouriteAccountsViewController()
{
    // The observer's callback captures a plain this, so it has to be unregistered here; a later
    // notification would otherwise call reloadData on a destroyed list.
    platform::NotificationCenter::defaultCenter().removeObserver(m_facebookObserver);
}

std::shared_ptr<MPFavouriteAccountsViewController> MPFavouriteAccountsViewController::favoriteViewController()
{
    const bool pad = platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
    // The concrete class is created through the class registry. The result is null if the name is
    // not registered or the instance is not one of these lists, so callers must check it.
    const auto* cls = platform::ClassObject::named(pad ? "MPiPadFavoriteAccountsViewController" : "MPiPhoneFavoriteAccountsViewController");
    return cls ? std::dynamic_pointer_cast<MPFavouriteAccountsViewController>(cls->instantiate()) : nullptr;
}

// Creates the section on first use and keeps it. Constructing one sends the analytics events, so a
// second instance would send them again.
const std::shared_ptr<MPFavoriteAccountsTableViewSection>& MPFavouriteAccountsViewController::favoriteAccountsSection()
{
    if (!m_favoriteAccountsSection)
        m_favoriteAccountsSection = std::make_shared<MPFavoriteAccountsTableViewSection>();
    return m_favoriteAccountsSection;
}

const std::shared_ptr<MPAddAccountTableViewSection>& MPFavouriteAccountsViewController::addAccountSection()
{
    if (!m_addAccountSection)
        m_addAccountSection = std::make_shared<MPAddAccountTableViewSection>();
    return m_addAccountSection;
}

const std::shared_ptr<MPBarItemButton>& MPFavouriteAccountsViewController::editBarItemButton()
{
    if (!m_editBarItemButton) {
        // The list owns the button and the button holds this action, so a strong reference here
        // would keep both alive for good.
        std::weak_ptr<platform::ViewController> weak = selfRef();
        m_editBarItemButton = MPBarItemButton::create(1, platform::localized("cEdit"), [weak] {
            if (auto list = favourite_accounts_detail::self<MPFavouriteAccountsViewController>(weak))
                list->editButtonDidPressed();
        });
        m_editBarItemButton->setExclusiveTouch(true);
    }
    return m_editBarItemButton;
}

const std::shared_ptr<platform::BarButtonItem>& MPFavouriteAccountsViewController::editButton()
{
    if (!m_editButton)
        m_editButton = std::make_shared<platform::BarButtonItem>(std::static_pointer_cast<platform::View>(editBarItemButton()));
    return m_editButton;
}

const std::shared_ptr<platform::BarButtonItem>& MPFavouriteAccountsViewController::backButton()
{
    // Nothing is stored when there is no builder, so the result can be null and the next call
    // tries again.
    if (!m_backButton)
        if (auto builder = UIViewController_UIAdditions::UIBuilder(*this)) {
            std::weak_ptr<platform::ViewController> weak = selfRef();
            m_backButton = builder->backNavigationBarButtonItemWithTarget([weak] {
                if (auto list = favourite_accounts_detail::self<MPFavouriteAccountsViewController>(weak))
                    list->backButtonDidTap();
            });
        }
    return m_backButton;
}

// Keeps the order of m_sections but closes the gaps. With 0 accounts and 1 add-account row, the
// add-account section moves from index 1 to index 0.
std::vector<std::shared_ptr<MPTableViewSection>> MPFavouriteAccountsViewController::noEmptySections() const
{
    std::vector<std::shared_ptr<MPTableViewSection>> shown;
    std::copy_if(m_sections.begin(), m_sections.end(), std::back_inserter(shown), [](const auto& section) { return section->numberOfRows() > 0; });
    return shown;
}

// Translates a section index from the table into a section. It returns null for a negative index
// or one past the last non-empty section, and callers that use the section's contents test for
// that.
std::shared_ptr<MPTableViewSection> MPFavouriteAccountsViewController::visibleSection(int index) const
{
    const auto shown = noEmptySections();
    return index >= 0 && static_cast<std::size_t>(index) < shown.size() ? shown[static_cast<std::size_t>(index)] : nullptr;
}

void MPFavouriteAccountsViewController::updateEditButtonEnabled()
{
    // An empty list normally disables the button, but it stays enabled while the table is editing,
    // since it is also the way out of edit mode.
    const bool enabled = favoriteAccountsSection()->numberOfRows() > 0 || (isViewLoaded() && tableView()->isEditing());
    editButton()->setEnabled(enabled);
    editBarItemButton()->setEnabled(enabled);
}

// The sections rebuild their cells first, because the table asks for counts and cells again when
// it reloads. Before viewDidLoad has filled m_sections there is nothing to update, and the table
// is left alone until the view is loaded.
void MPFavouriteAccountsViewController::reloadData()
{
    for (const auto& section : m_sections)
        section->update();
    if (isViewLoaded())
        tableView()->reloadData();
    updateEditButtonEnabled();
}

// Switches edit mode on or off. The table's flag is set first because updateEditButtonEnabled,
// reached through reloadData, reads it; m_sections is changed before that reload so that the table
// sees the new set of sections. Entering turns accounts and add-account into accounts alone, and
// leaving appends add-account again.
void MPFavouriteAccountsViewController::applyEditingFlag(bool editing)
{
    tableView()->setEditing(editing, true);
    if (editing) {
        std::erase(m_sections, std::static_pointer_cast<MPTableViewSection>(addAccountSection()));
        navigationItem().setHidesBackButton(true);
        navigationItem().setLeftBarButtonItem(nullptr);
    } else {
        // The check keeps the add-account section from appearing twice when editing is switched
        // off while it was not on.
        if (std::find(m_sections.begin(), m_sections.end(), addAccountSection()) == m_sections.end())
            m_sections.push_back(addAccountSection());
        navigationItem().setHidesBackButton(false);
        UIViewController_UIAdditions::setupBackButtonItem(*this);
    }
    reloadData();
    editBarItemButton()->setTitleColorType(editing ? 2 : 1);
    editBarItemButton()->setTitle(platform::localized(editing ? "cDone" : "cEdit"), platform::ControlStateNormal);
}

void MPFavouriteAccountsViewController::backButtonDidTap()
{
    auto holder = accountsHolderDelegate();
    // A delegate that implements the finish call decides how the list closes; the pop is only for
    // a list without one.
    if (holder && holder->implementsWantsToFinish()) {
        holder->accountsHolderWantsToFinish(*this);
        return;
    }
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

void MPFavouriteAccountsViewController::presentNewHolderForIndexPath(const platform::IndexPath& path)
{
    // The delegate comes first and is given no index path. That matters after the last account is
    // deleted, when validateDeletion passes the path of a row that no longer exists.
    auto holder = accountsHolderDelegate();
    if (holder && holder->implementsWantsToPresentNewHolder()) {
        holder->accountsHolderWantsToPresentNewHolder(*this);
        return;
    }
    auto section = visibleSection(path.section);
    if (!section || path.row < 0)
        return;
    if (auto next = section->contentViewControllerForRowAtIndex(static_cast<std::size_t>(path.row)))
        if (auto* navigation = navigationController())
            navigation->pushViewController(next, true);
}

// Carries out the confirmed deletion and does nothing without a pending path. It indexes
// m_sections directly, which agrees with the table's index because deletions start in edit mode,
// when the accounts section is the only one left in m_sections.
void MPFavouriteAccountsViewController::validateDeletion()
{
    if (!m_editingIndexPath)
        return;
    const platform::IndexPath path = *m_editingIndexPath;
    if (path.section < 0 || static_cast<std::size_t>(path.section) >= m_sections.size())
        return;
    auto section = m_sections[static_cast<std::size_t>(path.section)];
    if (auto accounts = std::dynamic_pointer_cast<MPFavoriteAccountsTableViewSection>(section))
        accounts->rowWasDeletedAtIndex(static_cast<std::size_t>(std::max(path.row, 0)));
    // Reads the accounts again after the sign-out, so the count below is of those that remain. If
    // 1 of 2 is left, the table reloads and edit mode stays on; if 0 are left, the list hands over
    // and leaves edit mode.
    section->update();
    if (section->numberOfRows() > 0) {
        tableView()->reloadData();
    } else {
        presentNewHolderForIndexPath(path);
        // Also reloads the table, which is why this branch has no reload of its own.
        applyEditingFlag(false);
    }
    updateEditButtonEnabled();
}

// Runs after either answer to the dialog. It has to follow validateDeletion, which still needs the
// stored path.
void MPFavouriteAccountsViewController::clearEditingIndexPath()
{
    m_editingIndexPath.reset();
    for (const auto& cell : favoriteAccountsSection()->cells())
        cell->setShowingDeleteConfirmation(false);
}

void MPFavouriteAccountsViewController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    // Fills the sections only once, accounts before add-account; a repeated load would otherwise
    // add both again.
    if (m_sections.empty()) {
        m_sections.push_back(favoriteAccountsSection());
        m_sections.push_back(addAccountSection());
    }
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this)) {
        builder->setupTableView(*tableView());
        if (auto* navigation = navigationController())
            builder->setupNavigationBar(navigation->navigationBar());
    }
    navigationItem().setRightBarButtonItem(editButton());
    if (auto button = backButton())
        navigationItem().setLeftBarButtonItem(button);
}

void MPFavouriteAccountsViewController::viewWillAppear(bool animated)
{
    TableViewController::viewWillAppear(animated);
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
    // Picks up accounts that were added or signed out while another screen covered the list.
    reloadData();
}

int MPFavouriteAccountsViewController::numberOfSections(platform::TableView&)
{
    return static_cast<int>(noEmptySections().size());
}

int MPFavouriteAccountsViewController::numberOfRows(platform::TableView&, int section)
{
    auto shown = visibleSection(section);
    return shown ? static_cast<int>(shown->numberOfRows()) : 0;
}

platform::TableViewCellRef MPFavouriteAccountsViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    auto section = visibleSection(path.section);
    // An index outside the current cells gets a blank cell, as the table still needs one to show.
    if (!section || path.row < 0 || static_cast<std::size_t>(path.row) >= section->numberOfRows())
        return std::make_shared<platform::TableViewCell>();
    auto cell = section->cells()[static_cast<std::size_t>(path.row)];
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        builder->setupCell(*cell, table, path);
    return cell;
}

bool MPFavouriteAccountsViewController::shouldHighlightRow(platform::TableView&, const platform::IndexPath& path)
{
    // Only the add-account row reacts to a touch; this test has to match the one in willSelectRow.
    return visibleSection(path.section) == addAccountSection();
}

std::optional<platform::IndexPath> MPFavouriteAccountsViewController::willSelectRow(platform::TableView&, const platform::IndexPath& path)
{
    if (visibleSection(path.section) != addAccountSection())
        return std::nullopt;
    return path;
}

void MPFavouriteAccountsViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    presentNewHolderForIndexPath(path);
}

bool MPFavouriteAccountsViewController::canEditRow(platform::TableView&, const platform::IndexPath& path)
{
    // The opposite of the selection rule: account rows can be edited but not selected.
    return visibleSection(path.section) != addAccountSection();
}

platform::TableViewCellEditingStyle MPFavouriteAccountsViewController::editingStyleForRow(platform::TableView& table, const platform::IndexPath&)
{
    // Offers deletion only in edit mode. validateDeletion relies on this, since outside edit mode
    // m_sections can hold sections that the table does not count.
    return table.isEditing() ? platform::TableViewCellEditingStyle::Delete : platform::TableViewCellEditingStyle::None;
}

void MPFavouriteAccountsViewController::commitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle style, const platform::IndexPath& path)
{
    if (style != platform::TableViewCellEditingStyle::Delete || visibleSection(path.section) == addAccountSection())
        return;
    // Nothing is deleted yet. The path waits here because the dialog answers later through a
    // delegate call that does not carry it.
    m_editingIndexPath = path;
    showDeleteDialog();
}

bool MPFavouriteAccountsViewController::presentContentViewController(const platform::ViewControllerRef& controller, bool animated,
    std::function<void()> completion)
{
    if (auto* navigation = navigationController())
        navigation->pushViewController(controller, animated);
    // Runs straight after the push is requested, without waiting for the animation, and also when
    // there is no navigation controller.
    if (completion)
        completion();
    return true;
}

bool MPFavouriteAccountsViewController::dismissContentViewController(bool animated, std::function<void()> completion)
{
    if (auto* navigation = navigationController())
        navigation->popViewController(animated && !MPAccount::favouriteAccounts().empty());
    if (completion)
        completion();
    return true;
}

void MPFavouriteAccountsViewController::modalOperationDidFinish()
{
    // While at least one account exists the list stays open; with none, the delegate is asked to
    // close it.
    if (!MPAccount::favouriteAccounts().empty())
        return;
    auto holder = accountsHolderDelegate();
    if (holder && holder->implementsWantsToFinish())
        holder->accountsHolderWantsToFinish(*this);
}

MPiPadFavoriteAccountsViewController::~MPiPadFavoriteAccountsViewController()
{
    // The alert is shared and may outlive the list, so its link back is cut here.
    if (m_deleteAlert)
        m_deleteAlert->setDelegate({});
}

unsigned MPiPadFavoriteAccountsViewController::supportedInterfaceOrientations() const
{
    return platform::OrientationMaskLandscapeLeft | platform::OrientationMaskLandscapeRight;
}

void MPiPadFavoriteAccountsViewController::showDeleteDialog()
{
    const std::string message = MPDocumentsStorageTexts::format(platform::localized("cThisWillRemoveAccount_Message"),
        platform::Device::currentDevice()->localizedModel());
    // The list is its own alert delegate; the member keeps the alert so that the destructor can
    // reach it.
    m_deleteAlert = std::make_shared<platform::AlertView>(platform::localized("cDeleteAccount"), message,
        std::dynamic_pointer_cast<platform::AlertViewDelegate>(selfRef()), platform::localized("cCancel"),
        std::vector<std::string> { platform::localized("cDelete") });
    m_deleteAlert->show();
}

void MPiPadFavoriteAccountsViewController::clickedButtonAtIndex(platform::AlertView& alert, int index)
{
    // The alert has just one button besides cancel, so any other index means delete. A second
    // action would need its own test here.
    if (index != alert.cancelButtonIndex())
        validateDeletion();
    clearEditingIndexPath();
}

MPiPhoneFavoriteAccountsViewController::~MPiPhoneFavoriteAccountsViewController()
{
    if (m_deleteSheetController)
        m_deleteSheetController->setDelegate({});
}

unsigned MPiPhoneFavoriteAccountsViewController::supportedInterfaceOrientations() const
{
    return platform::OrientationMaskPortrait;
}

void MPiPhoneFavoriteAccountsViewController::showDeleteDialog()
{
    m_deleteSheetController = MPActionController::create(std::nullopt, platform::localized("cCancel"));
    m_deleteSheetController->addButtonWithTitle(platform::localized("cDeleteAccount"), MPActionButtonStyleDestructive);
    // Set before the sheet is presented, so that the answer has somewhere to go.
    m_deleteSheetController->setDelegate(std::dynamic_pointer_cast<MPActionControllerDelegate>(selfRef()));
    m_deleteSheetController->presentFromRect({}, view(), true);
}

void MPiPhoneFavoriteAccountsViewController::actionControllerClickedButtonAtIndex(MPActionController& controller, long index)
{
    // Goes by style and not by index: the delete button is the one added as destructive, so every
    // other button counts as a cancel.
    if (controller.buttonStyleAtIndex(index) == MPActionButtonStyleDestructive)
        validateDeletion();
    clearEditingIndexPath();
}
