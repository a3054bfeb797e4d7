/*
 * Supplies one lazily built cell and answers a tap on it with a new provider picker. The
 * constructor hands the cell to the section through addAccountCell(), and update() writes to that
 * same cell, so the section never has to replace it.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAddAccountTableViewSection.h"

#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProviderPickerViewController.h"
#include "platform/foundation/Bundle.h"

PLATFORM_DEFINE_CLASS(MPAddAccountTableViewSection);

MPAddAccountTableViewSection::MPAddAccountTableViewSection()
{
    setCells({ addAccountCell() });
}

const std::shared_ptr<MPDefaultStyleTableViewCell>& MPAddAccountTableViewSection::addAccountCell()
{
    // Built once and then shared: the constructor and update() both reach the cell through here,
    // whichever asks first.
    if (!m_addAccountCell) {
        m_addAccountCell = platform::makeView<MPDefaultStyleTableViewCell>(platform::TableViewCellStyle::Value1, kCellIdentifier);
        m_addAccountCell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
        m_addAccountCell->setTitle(platform::localized("cAddAccountEllipsis"));
        m_addAccountCell->setDetails(std::nullopt);
    }
    return m_addAccountCell;
}

void MPAddAccountTableViewSection::update()
{
    addAccountCell()->setTitle(platform::localized("cAddAccountEllipsis"));
    addAccountCell()->setDetails(std::nullopt);
}

std::shared_ptr<platform::ViewController> MPAddAccountTableViewSection::contentViewControllerForRowAtIndex(std::size_t row)
{
    // The section has a single row, so another index has no screen to open and gets null.
    if (row != 0)
        return nullptr;
    auto picker = std::make_shared<MPAccountProviderPickerViewController>(MPAccountProvider::kProviderTypeAny);
    picker->setAccountsPresentationStyle(platform::ModalPresentationStyle::CurrentContext);
    return picker;
}
