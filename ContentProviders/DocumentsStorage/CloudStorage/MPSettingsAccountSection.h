#pragma once
// The accounts entry of the application settings ("cAccounts") and the
// settings item behind it, which keeps the settings' provider picker and
// the accounts list and decides which one is shown: the list when some
// account is configured, the picker otherwise. Lives on the main thread.

#include <memory>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProviderPickerViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountsHolder.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPFavouriteAccountsViewController.h"
#include "ui/MPTableViewSection.h"

class MPAccountsHolderSettingController : public IMPAccountsHolderDelegate, public std::enable_shared_from_this<MPAccountsHolderSettingController> {
public:
    MPAccountsHolderSettingController() = default;
    ~MPAccountsHolderSettingController() override;

    // Provider type 7, sign-ins in the current context.
    const std::shared_ptr<MPSettingsAccountProviderPickerViewController>& accountPicker();
    const std::shared_ptr<MPFavouriteAccountsViewController>& favoriteAccountsController();
    [[nodiscard]] bool hasAvailableAccounts() const;
    // The settings entry's screen.
    [[nodiscard]] platform::ViewControllerRef contentViewController();

    void accountsHolderWantsToFinish(IMPAccountsHolder& holder) override { updateContentAccountsHolder(holder); }
    void accountsHolderWantsToPresentNewHolder(IMPAccountsHolder& holder) override;
    bool implementsWantsToFinish() const override { return true; }
    bool implementsWantsToPresentNewHolder() const override { return true; }
    // Which screen follows the holder.
    void updateContentAccountsHolder(IMPAccountsHolder& holder);

private:
    std::shared_ptr<MPSettingsAccountProviderPickerViewController> m_accountPicker;
    std::shared_ptr<MPFavouriteAccountsViewController> m_favoriteAccountsController;
};

class MPSettingsAccountSection : public MPTableViewSection {
    PLATFORM_CLASS(MPSettingsAccountSection, MPTableViewSection)

public:
    static constexpr const char* kCellIdentifier = "MPSettingsCellIdentifier";

    MPSettingsAccountSection();

    const std::shared_ptr<MPAccountsHolderSettingController>& accountsController();
    const platform::TableViewCellRef& accountCell();
    std::shared_ptr<platform::ViewController> contentViewControllerForRowAtIndex(std::size_t) override;

private:
    std::shared_ptr<MPAccountsHolderSettingController> m_accountsController;
    platform::TableViewCellRef m_accountCell;
};
