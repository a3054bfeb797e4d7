#pragma once
// The accounts list of the application settings: the configured accounts
// and an add-account row. In edit mode the add-account row and the back
// button go and account rows can be deleted after a confirmation (an alert
// on a tablet, an action sheet on a phone); deleting the last account hands
// over to the provider picker. Lives on the main thread.

#include <memory>
#include <optional>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountsHolder.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAddAccountTableViewSection.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPFavoriteAccountsTableViewSection.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPModalOperationIssuer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/TableViewController.h"
#include "ui/MPActionController.h"
#include "ui/MPBarItemButton.h"

class MPFavouriteAccountsViewController : public platform::TableViewController,
                                          public MPModalOperationIssuer,
                                          public IMPAccountsHolder {
    PLATFORM_CLASS(MPFavouriteAccountsViewController, platform::TableViewController)

public:
    MPFavouriteAccountsViewController();
    ~MPFavouriteAccountsViewController() override;

    // The tablet's or the phone's list (a phone when the device cannot tell).
    [[nodiscard]] static std::shared_ptr<MPFavouriteAccountsViewController> favoriteViewController();

    std::shared_ptr<IMPAccountsHolderDelegate> accountsHolderDelegate() const override { return m_accountsHolderDelegate.lock(); }
    void setAccountsHolderDelegate(std::weak_ptr<IMPAccountsHolderDelegate> delegate) override { m_accountsHolderDelegate = std::move(delegate); }

    const std::vector<std::shared_ptr<MPTableViewSection>>& sections() const { return m_sections; }
    [[nodiscard]] std::vector<std::shared_ptr<MPTableViewSection>> noEmptySections() const;
    const std::shared_ptr<MPFavoriteAccountsTableViewSection>& favoriteAccountsSection();
    const std::shared_ptr<MPAddAccountTableViewSection>& addAccountSection();
    const std::shared_ptr<platform::BarButtonItem>& editButton();
    const std::shared_ptr<MPBarItemButton>& editBarItemButton();
    const std::shared_ptr<platform::BarButtonItem>& backButton();
    const std::optional<platform::IndexPath>& editingIndexPath() const { return m_editingIndexPath; }

    void reloadData();
    void editButtonDidPressed() { applyEditingFlag(!tableView()->isEditing()); }
    void applyEditingFlag(bool editing);
    void backButtonDidTap();
    void presentNewHolderForIndexPath(const platform::IndexPath& path);
    // The confirmation; the tablet and phone lists provide it.
    virtual void showDeleteDialog() = 0;
    void validateDeletion();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    bool shouldHighlightRow(platform::TableView&, const platform::IndexPath& path) override;
    std::optional<platform::IndexPath> willSelectRow(platform::TableView&, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;
    bool canEditRow(platform::TableView&, const platform::IndexPath& path) override;
    bool canMoveRow(platform::TableView&, const platform::IndexPath&) override { return false; }
    platform::TableViewCellEditingStyle editingStyleForRow(platform::TableView& table, const platform::IndexPath&) override;
    void commitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle style, const platform::IndexPath& path) override;

    // Issuer of a sign-in started from the list.
    std::shared_ptr<platform::ViewController> rootViewControllerForModalOperationInterface() override { return selfRef(); }
    bool presentContentViewController(const platform::ViewControllerRef& controller, bool animated, std::function<void()> completion) override;
    bool dismissContentViewController(bool animated, std::function<void()> completion) override;
    bool modalOperationShouldDismissOnFinish() override { return true; }
    bool modalOperationShouldDismissOnCancel() override { return true; }
    void modalOperationDidFinish() override;

protected:
    // The answered confirmation: no pending row, no row showing its delete button.
    void clearEditingIndexPath();
    [[nodiscard]] std::shared_ptr<MPTableViewSection> visibleSection(int index) const;
    void updateEditButtonEnabled();

private:
    std::weak_ptr<IMPAccountsHolderDelegate> m_accountsHolderDelegate;
    std::vector<std::shared_ptr<MPTableViewSection>> m_sections;
    std::shared_ptr<MPFavoriteAccountsTableViewSection> m_favoriteAccountsSection;
    std::shared_ptr<MPAddAccountTableViewSection> m_addAccountSection;
    std::shared_ptr<platform::BarButtonItem> m_editButton;
    std::shared_ptr<MPBarItemButton> m_editBarItemButton;
    std::shared_ptr<platform::BarButtonItem> m_backButton;
    std::optional<platform::IndexPath> m_editingIndexPath;
    platform::NotificationCenter::ObserverToken m_facebookObserver;
};

// The tablet's list: landscape only, deletion confirmed by an alert.
class MPiPadFavoriteAccountsViewController : public MPFavouriteAccountsViewController, public platform::AlertViewDelegate {
    PLATFORM_CLASS(MPiPadFavoriteAccountsViewController, MPFavouriteAccountsViewController)

public:
    MPiPadFavoriteAccountsViewController() = default;
    ~MPiPadFavoriteAccountsViewController() override;
    unsigned supportedInterfaceOrientations() const override;
    void showDeleteDialog() override;
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;
    const std::shared_ptr<platform::AlertView>& deleteAlert() const { return m_deleteAlert; }

private:
    std::shared_ptr<platform::AlertView> m_deleteAlert;
};

// The phone's list: portrait only, deletion confirmed by an action sheet.
class MPiPhoneFavoriteAccountsViewController : public MPFavouriteAccountsViewController, public MPActionControllerDelegate {
    PLATFORM_CLASS(MPiPhoneFavoriteAccountsViewController, MPFavouriteAccountsViewController)

public:
    MPiPhoneFavoriteAccountsViewController() = default;
    ~MPiPhoneFavoriteAccountsViewController() override;
    unsigned supportedInterfaceOrientations() const override;
    void showDeleteDialog() override;
    void actionControllerClickedButtonAtIndex(MPActionController& controller, long index) override;
    const std::shared_ptr<MPActionController>& deleteSheetController() const { return m_deleteSheetController; }

private:
    std::shared_ptr<MPActionController> m_deleteSheetController;
};
