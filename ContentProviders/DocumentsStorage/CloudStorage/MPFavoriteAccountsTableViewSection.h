#pragma once
// The accounts list's section of configured accounts: one row per account
// of MPAccount::favouriteAccounts (display name, identity as details).
// Deleting a row signs its provider out. Made once per accounts list, when
// it sends one analytics event per account. Lives on the main thread.

#include <memory>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccount.h"
#include "ui/MPTableViewSection.h"

class MPFavoriteAccountsTableViewSection : public MPTableViewSection {
    PLATFORM_CLASS(MPFavoriteAccountsTableViewSection, MPTableViewSection)

public:
    static constexpr const char* kCellIdentifier = "FavoriteAccountsCellIdentifier";

    MPFavoriteAccountsTableViewSection();

    const std::vector<std::shared_ptr<MPAccount>>& storedAccounts() const { return m_storedAccounts; }
    void generateCells();
    void update() override { generateCells(); }
    // Signs the account's provider out.
    void rowWasDeletedAtIndex(std::size_t index);

private:
    std::vector<std::shared_ptr<MPAccount>> m_storedAccounts;
};
