/*
 * Serves the settings row for accounts and steers the navigation stack when a screen opened from
 * it reports back. The row's section makes one controller on demand, and that controller makes and
 * keeps two screens, each holding it only as a weak delegate. Opening the row checks the
 * configured accounts anew. A screen that finishes leads to a pop, and one that wants another
 * holder leads to a push of the picker.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/MPSettingsAccountSection.h"

#include <algorithm>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccount.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/NavigationController.h"

PLATFORM_DEFINE_CLASS(MPSettingsAccountSection);

namespace settings_account_section_detail {

// A cross-cast from the holder interface to the screen behind it. It yields null for a holder that
// is no view controller, which both callers check before asking for its navigation controller.
platform::ViewController* asController(IMPAccountsHolder& holder)
{
    return dynamic_cast<platform::ViewController*>(&holder);
}

} // namespace settings_account_section_detail

// Reads the members, not the accessors, since an accessor would create a missing screen here.
// Navigation stacks may still share the screens, so their link back is cleared.
MPAccountsHolderSettingController::~MPAccountsHolderSettingController()
{
    if (m_accountPicker)
        m_accountPicker->setAccountsHolderDelegate({});
    if (m_favoriteAccountsController)
        m_favoriteAccountsController->setAccountsHolderDelegate({});
}

const std::shared_ptr<MPSettingsAccountProviderPickerViewController>& MPAccountsHolderSettingController::accountPicker()
{
    if (!m_accountPicker) {
        m_accountPicker = std::make_shared<MPSettingsAccountProviderPickerViewController>(MPAccountProvider::kProviderTypeAny);
        m_accountPicker->setAccountsPresentationStyle(platform::ModalPresentationStyle::CurrentContext);
        // The weak link avoids a cycle, as this object owns the picker. weak_from_this() is empty
        // until a shared_ptr owns the object, hence make_shared in accountsController().
        m_accountPicker->setAccountsHolderDelegate(weak_from_this());
    }
    return m_accountPicker;
}

const std::shared_ptr<MPFavouriteAccountsViewController>& MPAccountsHolderSettingController::favoriteAccountsController()
{
    if (!m_favoriteAccountsController) {
        m_favoriteAccountsController = MPFavouriteAccountsViewController::favoriteViewController();
        // Without a list nothing is stored, so the next call tries again.
        if (m_favoriteAccountsController)
            m_favoriteAccountsController->setAccountsHolderDelegate(weak_from_this());
    }
    return m_favoriteAccountsController;
}

bool MPAccountsHolderSettingController::hasAvailableAccounts() const
{
    return !MPAccount::favouriteAccounts().empty();
}

platform::ViewControllerRef MPAccountsHolderSettingController::contentViewController()
{
    if (hasAvailableAccounts())
        return favoriteAccountsController();
    return accountPicker();
}

void MPAccountsHolderSettingController::accountsHolderWantsToPresentNewHolder(IMPAccountsHolder& holder)
{
    auto* controller = settings_account_section_detail::asController(holder);
    auto* navigation = controller ? controller->navigationController() : nullptr;
    if (navigation)
        navigation->pushViewController(accountPicker(), true);
}

void MPAccountsHolderSettingController::updateContentAccountsHolder(IMPAccountsHolder& holder)
{
    auto* controller = settings_account_section_detail::asController(holder);
    auto* navigation = controller ? controller->navigationController() : nullptr;
    if (!navigation)
        return;
    // Compares with the member so that no picker is created just for the test. A null controller
    // has already returned above, so two nulls cannot match.
    const bool isPicker = controller == m_accountPicker.get();
    if (isPicker && hasAvailableAccounts()) {
        auto list = favoriteAccountsController();
        auto stack = navigation->viewControllers();
        // After a first account the stack may be [settings, picker]; the list goes below the top,
        // giving [settings, list, picker], and the pop then lands on it. If the picker was pushed
        // from the list, the list is found and only the pop runs.
        if (std::find(stack.begin(), stack.end(), list) == stack.end()) {
            const auto at = stack.empty() ? stack.begin() : stack.end() - 1;
            stack.insert(at, list);
            navigation->setViewControllers(stack, false);
        }
        navigation->popToViewController(list.get(), true);
        return;
    }
    // Reached when the list itself finishes, or when the picker finishes with no account
    // configured.
    navigation->popToRootViewController(true);
}

MPSettingsAccountSection::MPSettingsAccountSection()
{
    setCells({ accountCell() });
}

const std::shared_ptr<MPAccountsHolderSettingController>& MPSettingsAccountSection::accountsController()
{
    if (!m_accountsController)
        m_accountsController = std::make_shared<MPAccountsHolderSettingController>();
    return m_accountsController;
}

const platform::TableViewCellRef& MPSettingsAccountSection::accountCell()
{
    if (!m_accountCell) {
        m_accountCell = platform::makeView<platform::TableViewCell>(platform::TableViewCellStyle::Default, kCellIdentifier);
        m_accountCell->textLabel().setNumberOfLines(0);
        m_accountCell->textLabel().setHighlightedTextColor(platform::Color::whiteColor());
        m_accountCell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
        m_accountCell->textLabel().setText(platform::localized("cAccounts"));
    }
    return m_accountCell;
}

// The index is ignored because the section holds a single cell.
std::shared_ptr<platform::ViewController> MPSettingsAccountSection::contentViewControllerForRowAtIndex(std::size_t)
{
    return accountsController()->contentViewController();
}
