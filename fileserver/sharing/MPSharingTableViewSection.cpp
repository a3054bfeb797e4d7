/*
 * Runs a settings section of one or two rows, keeping its cells, footer and reload notices in step
 * with the sharing manager. A flip of the switch enters through setSharingState(), which stores
 * the new state, adds or drops the port row, then hands the state to the manager. Wi-Fi changes
 * come in through update(), which either locks the switch off or copies the manager's state into
 * the section. Instances must be owned by a shared_ptr, because the section passes itself to cells
 * as a shared delegate.
 */
#include "fileserver/sharing/MPSharingTableViewSection.h"

#include <algorithm>

#include "fileserver/processors/MPWebDAVAnalytics.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"

PLATFORM_DEFINE_CLASS(MPSharingTableViewSection);

namespace sharing_section_detail {

constexpr const char* kTurnCellIdentifier = "com.vq.settings.sharingturncell";
constexpr const char* kPortCellIdentifier = "com.vq.settings.sharingportcell";

// Replaces the first "%@" only: "Use your %@" with "tablet" gives "Use your tablet". A format
// without the marker comes back unchanged.
std::string fillFormat(std::string format, const std::string& argument)
{
    if (auto at = format.find("%@"); at != std::string::npos)
        format.replace(at, 2, argument);
    return format;
}

} // namespace sharing_section_detail

MPSharingTableViewSection::MPSharingTableViewSection(std::shared_ptr<MPLocalStorageSharingManager> manager)
    : m_manager(manager ? std::move(manager) : MPLocalStorageSharingManager::defaultStorageSharingManager())
    , m_reachability(MPReachability::sharedReachabilityForLocalWiFiConnection())
{
    m_sharingTurnCell = platform::makeView<MPSwitchControlCell>(sharing_section_detail::kTurnCellIdentifier);
    m_sharingTurnCell->setLabelText(platform::localized("cFileSharing"));
    m_sharingTurnCell->titleLabel()->setNumberOfLines(0);
    setCells({ m_sharingTurnCell });
}

std::shared_ptr<MPSharingTableViewSection> MPSharingTableViewSection::create(std::shared_ptr<MPLocalStorageSharingManager> manager)
{
    auto section = std::make_shared<MPSharingTableViewSection>(std::move(manager));
    // The delegates need a shared_ptr to the section, which does not exist yet while the
    // constructor runs, so they are wired here.
    section->m_sharingTurnCell->setDelegate(std::static_pointer_cast<MPSwitchControlCellDelegate>(section));
    if (section->m_reachability)
        section->m_reachability->addDelegate(section);
    section->setFooterTitle(section->footerTitleText());
    return section;
}

MPSharingTableViewSection::~MPSharingTableViewSection()
{
    // Passes the raw pointer, as shared_from_this() can no longer yield an owner during
    // destruction.
    if (m_reachability)
        m_reachability->removeDelegate(this);
    if (m_sharingPortCell)
        m_sharingPortCell->setDelegate({});
}

// A null reachability object counts as no Wi-Fi, so update() then locks the switch.
bool MPSharingTableViewSection::isReachableViaWiFi() const
{
    return m_reachability && m_reachability->isReachableViaWiFi();
}

void MPSharingTableViewSection::update()
{
    if (m_sharingDisabled)
        return;
    if (!isReachableViaWiFi()) {
        doOffSharing(true);
        return;
    }
    setSharingState(m_manager->isSharingTurnedOn());
    m_sharingTurnCell->setSwitchControlState(m_sharingState);
    // doOffSharing() may have locked the switch earlier. The reload is sent here because
    // setSharingState() sends none when the state has not changed.
    if (!m_sharingTurnCell->switchControlEnabled()) {
        m_sharingTurnCell->setSwitchControlEnabled(true);
        notifyReloadNeeded();
    }
}

void MPSharingTableViewSection::setSharingState(bool on)
{
    // An unchanged state stops here, so repeated update() calls neither send analytics nor write
    // to the manager.
    if (on == m_sharingState)
        return;
    MPWebDAVAnalytics::send({ "App-settings", std::string("File-sharing"), std::string(on ? "On" : "Off"), 0 });
    // Stored before the cells are updated, because footerTitleText() reads it.
    m_sharingState = on;
    updateCellsWithSharingState(on);
}

// The row count guards the insert and delete, so a repeated call with the same state leaves the
// rows alone but still writes to the manager. The cells are replaced before the host is told, so
// its row notice matches the list it finds.
void MPSharingTableViewSection::updateCellsWithSharingState(bool on)
{
    if (on && cells().size() == 1) {
        setSharingPortCell(newSharingPortCell());
        setCells({ m_sharingTurnCell, m_sharingPortCell });
        setFooterTitle(footerTitleText());
        tellDidInsertRows({ 1 });
    } else if (!on && cells().size() == 2) {
        setSharingPortCell(nullptr);
        setCells({ m_sharingTurnCell });
        setFooterTitle(footerTitleText());
        tellDidDeleteRows({ 1 });
    }
    updateWithSharingState(on);
    if (auto host = std::dynamic_pointer_cast<MPSharingTableViewSectionDelegate>(delegate()))
        host->sharingSectionDidUpdate(*this);
    // Builds the footer again, since the share URL is now read after the manager has synchronized
    // its server.
    notifyReloadNeeded();
}

void MPSharingTableViewSection::updateWithSharingState(bool on)
{
    m_manager->setSharingTurnedOn(on);
    m_manager->saveSelectedConfiguration();
    m_manager->synchronizeServerWithCurrentConfiguration();
}

void MPSharingTableViewSection::updateWithSharingPort(std::uint32_t port)
{
    // A port out of range, such as 0 or 70000, leaves the manager's port as it was; the
    // configuration is still saved and synchronized.
    if (port >= 1 && port <= 65535)
        m_manager->setPort(port);
    m_manager->saveSelectedConfiguration();
    m_manager->synchronizeServerWithCurrentConfiguration();
}

void MPSharingTableViewSection::updatePortCell()
{
    if (m_sharingPortCell)
        m_sharingPortCell->setValueText(std::to_string(m_manager->port()));
}

std::shared_ptr<MPEditControlCell> MPSharingTableViewSection::newSharingPortCell()
{
    auto cell = platform::makeView<MPEditControlCell>(sharing_section_detail::kPortCellIdentifier, platform::KeyboardType::NumberPad,
        platform::AutocapitalizationType::None, false);
    cell->setLabelText(platform::localized("cPort"));
    cell->valueTextField()->setTextAlignment(platform::TextAlignment::Right);
    return cell;
}

void MPSharingTableViewSection::setSharingPortCell(std::shared_ptr<MPEditControlCell> cell)
{
    if (cell == m_sharingPortCell)
        return;
    // Detaches the old cell first, so that it no longer reports edits to this section.
    if (m_sharingPortCell)
        m_sharingPortCell->setDelegate({});
    m_sharingPortCell = std::move(cell);
    if (m_sharingPortCell) {
        m_sharingPortCell->setDelegate(std::static_pointer_cast<MPEditControlCellDelegate>(
            std::static_pointer_cast<MPSharingTableViewSection>(shared_from_this())));
        updatePortCell();
    }
}

void MPSharingTableViewSection::doOffSharing(bool disable)
{
    // With disable false, the section goes off but the switch stays usable if Wi-Fi is there.
    const bool reachable = isReachableViaWiFi();
    setSharingState(false);
    m_sharingTurnCell->setSwitchControlState(false);
    if (disable) {
        m_sharingTurnCell->setSwitchControlEnabled(false);
        // Switches the manager off and saves that even when the section
        // already showed off.
        updateCellsWithSharingState(false);
    } else {
        m_sharingTurnCell->setSwitchControlEnabled(reachable);
    }
    notifyReloadNeeded();
}

void MPSharingTableViewSection::setSharingDisabled(bool disabled)
{
    if (disabled == m_sharingDisabled)
        return;
    // Set before doOffSharing(), whose reload picks the footer by this flag. While it is true,
    // update() returns at once.
    m_sharingDisabled = disabled;
    doOffSharing(disabled);
}

void MPSharingTableViewSection::notifyReloadNeeded()
{
    setFooterTitle(footerTitleText());
    // Row 1 exists only along with the port cell, so it is named only then.
    if (m_sharingPortCell)
        tellDidReloadRows({ 0, 1 });
    else
        tellDidReloadRows({ 0 });
}

// The first matching reason wins: disabled by the host, then no Wi-Fi, then the address while on,
// then the invitation to share. While on without a URL, the footer is empty.
std::string MPSharingTableViewSection::footerTitleText() const
{
    if (m_sharingDisabled)
        return platform::localized("cYouNeedToTurnSync_Message");
    if (!isReachableViaWiFi())
        return platform::localized("cSharingIsNotAvailableDotMake_Message");
    if (m_sharingState) {
        auto url = m_manager->shareURL();
        return url ? url->absoluteString() : std::string();
    }
    return sharing_section_detail::fillFormat(platform::localized("cShareDocumentsBetweenMessage"),
        platform::Device::currentDevice()->localizedModel());
}

void MPSharingTableViewSection::switchControlCellDidChangeState(MPSwitchControlCell&, bool on)
{
    setSharingState(on);
}

bool MPSharingTableViewSection::editControlCellShouldChangeValue(MPEditControlCell&, const std::string& proposed, const std::string&)
{
    // Empty text passes too, so the field can be cleared while typing.
    return std::all_of(proposed.begin(), proposed.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void MPSharingTableViewSection::editControlCellDidEndEditing(MPEditControlCell& cell)
{
    const std::string text = cell.valueText();
    // Digits only; anything longer than a port cannot be one.
    std::uint32_t port = 0;
    // Nine digits give at most 999999999, which fits 32 bits. Empty or longer text keeps port at
    // 0, which updateWithSharingPort() does not store. std::stoul throws on text without a number,
    // so this relies on the digit filter above.
    if (!text.empty() && text.size() <= 9)
        port = static_cast<std::uint32_t>(std::stoul(text));
    updateWithSharingPort(port);
}

void MPSharingTableViewSection::reachabilityDidChange(MPReachability&)
{
    update();
}
