/*
 * Turns the favourite accounts into table rows and keeps the accounts themselves in a list
 * parallel to the cells. generateCells refreshes both from MPAccount in one pass, so a row index
 * finds its account in m_storedAccounts. rowWasDeletedAtIndex only invalidates the provider and
 * leaves list and cells as they are, so the caller has to update the section afterwards.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/MPFavoriteAccountsTableViewSection.h"

#include "app/analytics/MPGANEnvironment.h"
#include "ui/MPDefaultStyleTableViewCell.h"

PLATFORM_DEFINE_CLASS(MPFavoriteAccountsTableViewSection);

MPFavoriteAccountsTableViewSection::MPFavoriteAccountsTableViewSection()
{
    // Must come before the loop, because this call fills m_storedAccounts.
    generateCells();
    // Sent only while analytics are on (the environment drops them otherwise).
    for (const auto& account : m_storedAccounts)
        MPGANEnvironment::environment().trackEvent(std::string("Accounts"), account->name(), std::nullopt, 0);
}

void MPFavoriteAccountsTableViewSection::generateCells()
{
    m_storedAccounts = MPAccount::favouriteAccounts();
    Cells cells;
    for (const auto& account : m_storedAccounts) {
        auto cell = platform::makeView<MPDefaultStyleTableViewCell>(platform::TableViewCellStyle::Value1, kCellIdentifier);
        // The address tells two accounts of one service apart: it is the
        // text kept whole.
        cell->setDetailsTakePrecedence(true);
        cell->setTitle(account->displayName().value_or(std::string()));
        cell->setDetails(account->accountIdentifier());
        cells.push_back(cell);
    }
    setCells(std::move(cells));
}

void MPFavoriteAccountsTableViewSection::rowWasDeletedAtIndex(std::size_t index)
{
    if (index >= m_storedAccounts.size())
        return;
    if (auto provider = m_storedAccounts[index]->accountProvider())
        provider->invalidateConfiguration();
}
