#pragma once
// The window tests' last step for any account: Settings → Accounts shown,
// the account's row found, and the account deleted as a user does it (the
// list's Edit, the row's minus, its Delete, then the confirmation: the
// tablet's alert, the phone's action sheet). Over any stage that can
// `tap(const platform::View&)` a view of its window (false when the view is
// not on screen) and `settle()` its animations. Main thread only.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPFavouriteAccountsViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPSettingsAccountSection.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "ui/MPActionController.h"
#include "ui/MPDefaultStyleTableViewCell.h"

namespace cloud_storage_testing {

// The first button inside `view` whose normal title is `title`.
inline std::shared_ptr<platform::Button> buttonTitled(const std::shared_ptr<platform::View>& view, const std::string& title)
{
    if (!view)
        return nullptr;
    if (auto found = std::dynamic_pointer_cast<platform::Button>(view))
        if (found->titleForState(platform::ControlStateNormal) == title)
            return found;
    for (const auto& child : view->subviews())
        if (auto found = buttonTitled(child, title))
            return found;
    return nullptr;
}

// Settings → Accounts pushed on `navigation`, as the settings screen's
// accounts row opens it; null when there is no account to list.
template <class Stage>
[[nodiscard]] std::shared_ptr<MPFavouriteAccountsViewController> showAccountsList(Stage& stage, platform::NavigationController& navigation)
{
    auto section = std::make_shared<MPSettingsAccountSection>();
    auto list = std::dynamic_pointer_cast<MPFavouriteAccountsViewController>(section->contentViewControllerForRowAtIndex(0));
    if (!list)
        return nullptr;
    navigation.pushViewController(list, false);
    stage.settle();
    return list;
}

// The list's row whose second line reads `details` (the account's user),
// or -1.
[[nodiscard]] inline int accountRowWithDetails(MPFavouriteAccountsViewController& list, const std::string& details)
{
    auto table = list.tableView();
    for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
        auto cell = std::dynamic_pointer_cast<MPDefaultStyleTableViewCell>(table->cellForRow(platform::IndexPath::forRow(row, 0)));
        if (cell && cell->details() == details)
            return row;
    }
    return -1;
}

// The account in `row` of the shown list deleted by taps. Call it under
// ASSERT_NO_FATAL_FAILURE.
template <class Stage>
void deleteAccountInSettings(Stage& stage, MPFavouriteAccountsViewController& list, int row)
{
    auto table = list.tableView();
    ASSERT_GE(row, 0) << "the account's row";
    ASSERT_LT(row, table->numberOfRowsInSection(0));
    ASSERT_TRUE(list.editButton() && list.editButton()->customView());
    ASSERT_TRUE(stage.tap(*list.editButton()->customView())) << "Edit on screen";
    ASSERT_TRUE(table->isEditing());
    auto editingRow = table->cellForRow(platform::IndexPath::forRow(row, 0));
    ASSERT_TRUE(editingRow);
    auto minus = buttonTitled(editingRow, "\u2296");
    ASSERT_TRUE(minus && stage.tap(*minus)) << "the row's minus";
    auto remove = buttonTitled(editingRow, "Delete");
    ASSERT_TRUE(remove && stage.tap(*remove)) << "the row's Delete";
    if (auto ipad = dynamic_cast<MPiPadFavoriteAccountsViewController*>(&list)) {
        ASSERT_TRUE(ipad->deleteAlert()) << "the confirmation";
        auto controller = ipad->deleteAlert()->controller();
        ASSERT_TRUE(controller);
        auto button = controller->buttonForAction(controller->actions().at(1).get());
        ASSERT_TRUE(button && stage.tap(*button)) << "the alert's deleting button";
    } else {
        auto iphone = dynamic_cast<MPiPhoneFavoriteAccountsViewController*>(&list);
        ASSERT_TRUE(iphone && iphone->deleteSheetController()) << "the confirmation";
        ASSERT_TRUE(stage.tap(*iphone->deleteSheetController()->actionContentViewController()->buttons().at(0))) << "the sheet's deleting button";
    }
    stage.settle();
}

} // namespace cloud_storage_testing
