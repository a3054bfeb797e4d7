/*
 * Turns one printer into a list row by pairing the device with its status information and
 * listening to both. Creation goes through deviceHolderForDevice, because registering as a
 * delegate needs shared_from_this, which does not work inside a constructor. A device change
 * reaches the delegate only when shouldUpdate finds a difference from the saved values, whereas a
 * retrieved status attribute is passed on unfiltered. Cells are filled from that same status
 * object. A search first collects texts from the device and then matches them without touching the
 * holder.
 */
#include "devices/screens/MPDeviceHolder.h"

#include <algorithm>
#include <cctype>

#include "core/network/MPIPAddress.h"
#include "devices/MPPrintInterface.h"
#include "devices/screens/MPDeviceListCell.h"
#include "platform/foundation/Bundle.h"

PLATFORM_DEFINE_CLASS(MPDeviceHolder);

namespace device_holder_detail {

constexpr double kRowHeight = 75;

std::string lowercased(std::string_view text)
{
    std::string result(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes of UTF-8 text can be where char is signed.
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// Only the haystack is lowered here, so the needle must arrive in lower case. An empty needle is
// found at position 0 and matches every text.
bool containsIgnoringCase(std::string_view haystack, const std::string& loweredNeedle)
{
    return lowercased(haystack).find(loweredNeedle) != std::string::npos;
}

} // namespace device_holder_detail

std::string MPDeviceDisplayText(const std::optional<std::string>& key)
{
    if (!key || key->empty())
        return {};
    return platform::Bundle::mainBundle()->localizedString(*key, *key);
}

std::shared_ptr<MPDeviceHolder> MPDeviceHolder::deviceHolderForDevice(const std::shared_ptr<MPDevice>& device)
{
    if (!device)
        return nullptr;
    auto holder = std::make_shared<MPDeviceHolder>();
    holder->initWithDevice(device);
    return holder;
}

void MPDeviceHolder::initWithDevice(const std::shared_ptr<MPDevice>& device)
{
    // The status information comes first because device() reads the device through it; without it
    // the holder answers as one that has no device.
    m_deviceStatus = MPDeviceStatusInfo::deviceStatusInfoWithDevice(device);
    auto self = std::static_pointer_cast<MPDeviceHolder>(shared_from_this());
    device->addDelegate(self);
    if (m_deviceStatus) {
        // Registered before the request is scheduled, so that the answer cannot arrive while
        // nobody listens.
        m_deviceStatus->addDelegate(self);
        m_deviceStatus->scheduleRetrievingAttributeWithName(std::string(kMPDeviceStatusInfoTopPriorityStatusKey));
    }
    m_tableViewCellIdentifier = kMPDeviceHolderCellIdentifier;
}

MPDeviceHolder::~MPDeviceHolder()
{
    // Passes the plain this pointer, since shared_from_this no longer works once the last owner is
    // gone. Outstanding retrievals are cancelled before the holder leaves the delegate lists.
    if (m_deviceStatus) {
        m_deviceStatus->cancelRetrievingAllAttributes();
        m_deviceStatus->removeDelegate(this);
        if (const auto& device = m_deviceStatus->device())
            device->removeDelegate(this);
    }
}

std::shared_ptr<MPDevice> MPDeviceHolder::device() const
{
    return m_deviceStatus ? m_deviceStatus->device() : nullptr;
}

bool MPDeviceHolder::isEqual(const MPDeviceHolder& other) const
{
    if (this == &other)
        return true;
    // Two different holders that both lack a device are not equal, and neither is a holder of a
    // derived class with its own class object, even for the same device.
    return &other.objectClass() == &objectClass() && device() && device() == other.device();
}

double MPDeviceHolder::heightForTableViewCell(platform::TableView&) const
{
    return device_holder_detail::kRowHeight;
}

platform::TableViewCellRef MPDeviceHolder::tableViewCellWithIdentifier(const std::string& identifier)
{
    auto cell = MPDeviceListCell::initWithReuseIdentifier(identifier);
    fillTableViewCell(*cell);
    return cell;
}

void MPDeviceHolder::fillTableViewCell(platform::TableViewCell& cell)
{
    m_threadAffinity.check();
    // A cell made for another kind of row is left untouched, whatever its class.
    if (cell.reuseIdentifier() != m_tableViewCellIdentifier)
        return;
    if (auto* listCell = dynamic_cast<MPDeviceListCell*>(&cell))
        listCell->updateWithDeviceInfo(m_deviceStatus);
}

// A device without a print interface and one whose interface has no e-mail give the same empty
// result, so moving between the two causes no redraw.
std::optional<std::string> MPDeviceHolder::printEmail(const MPDevice& device)
{
    auto print = std::dynamic_pointer_cast<MPPrintInterface>(device.interfaceForIdentifier("print"));
    return print ? print->email() : std::nullopt;
}

bool MPDeviceHolder::shouldUpdate() const
{
    auto device = this->device();
    if (!device)
        return false;
    if (device->isAvailable() != m_savedDeviceAvailableFlag)
        return true;
    // Compares optionals, so gaining, losing or changing the e-mail each count as a difference.
    // For devices without this capability only availability matters.
    return device->isWendraCapable() && printEmail(*device) != m_savedEmail;
}

void MPDeviceHolder::deviceStateDidChange(MPDevice& changed)
{
    m_threadAffinity.check();
    auto device = this->device();
    if (!device)
        return;
    // The comparison must come before the saved values are overwritten below, or it would never
    // find a difference. A new holder has false saved, so the first notification from an available
    // printer redraws the row and the next one does not.
    if (&changed == device.get() && shouldUpdate()) {
        if (auto delegate = m_delegate.lock())
            delegate->deviceHolderDidUpdate(*this);
    }
    // Saved even when no delegate was told, so a later notification is measured against the latest
    // state and not against the last redraw.
    m_savedDeviceAvailableFlag = device->isAvailable();
    m_savedEmail = printEmail(*device);
}

void MPDeviceHolder::infoDidRetrieveAttribute(MPInfo&, const platform::Value&, const std::optional<std::string>&)
{
    m_threadAffinity.check();
    if (auto delegate = m_delegate.lock())
        delegate->deviceHolderDidUpdate(*this);
}

bool MPDeviceHolder::deviceInfoContainsString(const std::string& text) const
{
    return textsContainString(searchableTexts(), text);
}

std::vector<std::string> MPDeviceHolder::searchableTexts() const
{
    std::vector<std::string> texts;
    auto device = this->device();
    if (!device)
        return texts;
    for (const auto& address : device->IPAddresses()) {
        if (!address)
            continue;
        // Both forms are offered, so a printer can be found by its host name as well as by its
        // numeric address.
        texts.push_back(address->hostString());
        texts.push_back(address->addressString());
    }
    // Searches the localised text and not the raw key, so that the user finds what the row
    // displays.
    if (device->name())
        texts.push_back(MPDeviceDisplayText(device->name()));
    if (device->modelName())
        texts.push_back(MPDeviceDisplayText(device->modelName()));
    return texts;
}

bool MPDeviceHolder::textsContainString(const std::vector<std::string>& texts, const std::string& text)
{
    // Lowered once here, as containsIgnoringCase expects, and not again for each candidate.
    const std::string needle = device_holder_detail::lowercased(text);
    for (const auto& candidate : texts)
        if (device_holder_detail::containsIgnoringCase(candidate, needle))
            return true;
    return false;
}
