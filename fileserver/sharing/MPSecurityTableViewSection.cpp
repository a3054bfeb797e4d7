/*
 * Shows the password switch as row 0 and, while it is on, the user-name and password fields as
 * rows 1 and 2. The number of cells, 1 or 3, is the state that tells whether the fields are shown.
 * Edits travel from a cell through the delegate methods to the manager, which is set, saved and
 * then synchronised with the server, in that order. In the other direction, update() brings the
 * switch, rows and footer in line with the manager. The section must be owned by a shared_ptr,
 * because the cells get it as their delegate.
 */
#include "fileserver/sharing/MPSecurityTableViewSection.h"

#include <algorithm>

#include "platform/foundation/Bundle.h"

PLATFORM_DEFINE_CLASS(MPSecurityTableViewSection);

namespace security_section_detail {

constexpr const char* kRequirePasswordCellIdentifier = "com.vq.settings.sharing.security.requirepasswordcell";
constexpr const char* kUserNameCellIdentifier = "com.vq.settings.sharing.security.username";
constexpr const char* kPasswordCellIdentifier = "com.vq.settings.sharing.security.password";

} // namespace security_section_detail

MPSecurityTableViewSection::MPSecurityTableViewSection(std::shared_ptr<MPLocalStorageSharingManager> manager)
    : m_manager(manager ? std::move(manager) : MPLocalStorageSharingManager::defaultStorageSharingManager())
{
    setTitle(platform::localized("cSecurity"));
    m_requirePasswordCell = platform::makeView<MPSwitchControlCell>(security_section_detail::kRequirePasswordCellIdentifier);
    m_requirePasswordCell->setLabelText(platform::localized("cPasswordRequired"));
    setCells({ m_requirePasswordCell });
}

// The switch is connected here and not in the constructor, because no shared_ptr to the section
// exists while it is being constructed. A section made without create() would not hear the switch.
std::shared_ptr<MPSecurityTableViewSection> MPSecurityTableViewSection::create(std::shared_ptr<MPLocalStorageSharingManager> manager)
{
    auto section = std::make_shared<MPSecurityTableViewSection>(std::move(manager));
    section->m_requirePasswordCell->setDelegate(std::static_pointer_cast<MPSwitchControlCellDelegate>(section));
    return section;
}

// The cells are shared and can outlive the section, so they are told to forget it.
MPSecurityTableViewSection::~MPSecurityTableViewSection()
{
    m_requirePasswordCell->setDelegate({});
    if (m_userNameCell)
        m_userNameCell->setDelegate({});
    if (m_passwordCell)
        m_passwordCell->setDelegate({});
}

// The retry comes before the rows and the footer, because both read its outcome: the password
// field is filled from the manager, and the footer goes if the password can now be read. The
// footer is set here as well, since unchanged rows bring no reload.
void MPSecurityTableViewSection::update()
{
    const bool required = m_manager->isAuthorizationRequired();
    m_requirePasswordCell->setSwitchControlState(required);
    // A password that could not be read is tried again, and the server
    // follows when it now can be.
    if (m_manager->isPasswordUnreadable())
        m_manager->synchronizeServerWithCurrentConfiguration();
    updateWithAuthentificationState(required);
    setFooterTitle(footerTitleText());
}

std::string MPSecurityTableViewSection::footerTitleText() const
{
    if (!m_manager->isAuthorizationRequired() || !m_manager->isPasswordUnreadable())
        return {};
    return platform::localized("cSharingPasswordUnreadable_Message");
}

std::shared_ptr<MPEditControlCell> MPSecurityTableViewSection::newUserNameCell()
{
    auto cell = platform::makeView<MPEditControlCell>(security_section_detail::kUserNameCellIdentifier,
        platform::KeyboardType::ASCIICapable, platform::AutocapitalizationType::None, false);
    cell->setPlaceholder(platform::localized("cRequired") + " ");
    cell->setLabelText(platform::localized("cUserName153"));
    cell->valueTextField()->setTextAlignment(platform::TextAlignment::Right);
    return cell;
}

std::shared_ptr<MPEditControlCell> MPSecurityTableViewSection::newPasswordCell()
{
    auto cell = platform::makeView<MPEditControlCell>(security_section_detail::kPasswordCellIdentifier, platform::KeyboardType::Default,
        platform::AutocapitalizationType::None, true);
    cell->setLabelText(platform::localized("cPassword"));
    cell->valueTextField()->setTextAlignment(platform::TextAlignment::Right);
    return cell;
}

// The old cell is disconnected before it is let go, so a late end of editing in it cannot reach
// the manager. Passing the cell already in the slot does nothing, and null just empties the slot.
// shared_from_this() throws if no shared_ptr owns the section.
void MPSecurityTableViewSection::replaceFieldCell(std::shared_ptr<MPEditControlCell>& slot, std::shared_ptr<MPEditControlCell> cell)
{
    if (slot == cell)
        return;
    if (slot)
        slot->setDelegate({});
    slot = std::move(cell);
    if (slot)
        slot->setDelegate(std::static_pointer_cast<MPEditControlCellDelegate>(
            std::static_pointer_cast<MPSecurityTableViewSection>(shared_from_this())));
}

void MPSecurityTableViewSection::setUserNameCell(std::shared_ptr<MPEditControlCell> cell)
{
    replaceFieldCell(m_userNameCell, std::move(cell));
}

void MPSecurityTableViewSection::setPasswordCell(std::shared_ptr<MPEditControlCell> cell)
{
    replaceFieldCell(m_passwordCell, std::move(cell));
}

// Each call makes new cells and puts them in place of the held ones, so text not yet committed is
// lost. Reading the password here may be what first opens the keychain. A missing value shows as
// an empty field.
MPTableViewSection::Cells MPSecurityTableViewSection::toolCells()
{
    setUserNameCell(newUserNameCell());
    m_userNameCell->setValueText(m_manager->userName().value_or(""));
    setPasswordCell(newPasswordCell());
    m_passwordCell->setValueText(m_manager->password().value_or(""));
    return { m_userNameCell, m_passwordCell };
}

void MPSecurityTableViewSection::updateWithAuthentificationState(bool on)
{
    // Acts only on a real change: "on" with three cells or "off" with one returns without telling
    // the host. The cells are replaced before the host hears of rows 1 and 2, so a host that asks
    // for the cells then gets the new ones.
    if (on && cells().size() == 1) {
        auto tools = toolCells();
        setCells({ m_requirePasswordCell, tools[0], tools[1] });
        tellDidInsertRows({ 1, 2 });
    } else if (!on && cells().size() == 3) {
        setUserNameCell(nullptr);
        setPasswordCell(nullptr);
        setCells({ m_requirePasswordCell });
        tellDidDeleteRows({ 1, 2 });
    } else {
        return;
    }
    notifyReloadNeeded();
}

void MPSecurityTableViewSection::updateWithSecurityState(bool on)
{
    m_manager->setAuthorizationRequired(on);
    m_manager->saveSelectedConfiguration();
    m_manager->synchronizeServerWithCurrentConfiguration();
}

void MPSecurityTableViewSection::updateWithUserName(const std::string& userName)
{
    m_manager->setUserName(userName);
    m_manager->saveSelectedConfiguration();
    m_manager->synchronizeServerWithCurrentConfiguration();
}

void MPSecurityTableViewSection::updateWithPassword(const std::string& password)
{
    // Read first, because setting a password clears the unreadable state and the reason to refresh
    // the footer would be lost.
    const bool wasUnreadable = m_manager->isPasswordUnreadable();
    m_manager->setPassword(password);
    m_manager->saveSelectedConfiguration();
    m_manager->synchronizeServerWithCurrentConfiguration();
    if (wasUnreadable)
        notifyReloadNeeded(); // the footer goes
}

bool MPSecurityTableViewSection::isValidString(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, the byte 0xC3 is -61 and would pass the upper limit. As unsigned
        // it is 195 and is refused. Empty text passes.
        const auto code = static_cast<unsigned char>(c);
        return code <= 0x7E && code != '\r' && code != '\n';
    });
}

void MPSecurityTableViewSection::notifyReloadNeeded()
{
    // Set before the reload is announced, so that a host reading the footer then finds the new
    // text.
    setFooterTitle(footerTitleText());
    if (cells().size() == 3)
        tellDidReloadRows({ 0, 1, 2 });
    else
        tellDidReloadRows({ 0 });
}

void MPSecurityTableViewSection::switchControlCellDidChangeState(MPSwitchControlCell&, bool on)
{
    updateWithAuthentificationState(on);
    updateWithSecurityState(on);
}

bool MPSecurityTableViewSection::editControlCellShouldChangeValue(MPEditControlCell&, const std::string& proposed, const std::string&)
{
    // The whole resulting text is checked, so a paste with one bad character is refused as a
    // whole.
    return isValidString(proposed);
}

void MPSecurityTableViewSection::editControlCellDidEndEditing(MPEditControlCell& cell)
{
    // Cells are told apart by address; a cell that is no longer in either slot changes nothing.
    if (&cell == m_passwordCell.get())
        updateWithPassword(cell.valueText());
    else if (&cell == m_userNameCell.get())
        updateWithUserName(cell.valueText());
}

bool MPSecurityTableViewSection::editControlCellShouldReturn(MPEditControlCell& cell)
{
    if (&cell == m_userNameCell.get() && m_passwordCell)
        m_passwordCell->becomeFirstResponder();
    else
        cell.resignFirstResponder();
    return true;
}
