/*
 * Turns attributes of a device into table rows. An update attaches a holder to an info object and
 * schedules its attribute; when the info reports a result or an error, the holder tells its
 * delegate if `shouldNotifyDelegateWithAttributeName` accepts the name. `cellForTableView` then
 * fills the kept cell from the info's current value. Derived holders change where the value comes
 * from, how it is shown and whether the row opens a picker. A holder has to be owned by a
 * `shared_ptr` before it gets an info, because it registers itself through `shared_from_this`.
 */
#include "devices/screens/MPDeviceInfoHolder.h"

#include "devices/MPDeviceLocaleInfo.h"
#include "devices/MPDeviceStateInfo.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassObject.h"
#include "platform/foundation/UUID.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "ui/MPCellTheme.h"
#include "ui/MPDynamicStyleTableViewCell.h"

PLATFORM_DEFINE_CLASS(MPDeviceInfoHolder);
PLATFORM_DEFINE_CLASS(MPBasicDeviceInfoHolder);
PLATFORM_DEFINE_CLASS(MPSelectiveDeviceInfoHolder);
PLATFORM_DEFINE_CLASS(MPWendraDeviceInfoHolder);

namespace device_info_rows_detail {

// A selective row must carry exactly this class name, or its `contentViewController` returns null.
constexpr const char* kPickerClass = "MPSupportedElementsViewController";

std::string localized(const std::string& key)
{
    return platform::Bundle::mainBundle()->localizedString(key, key);
}

} // namespace device_info_rows_detail

MPDeviceInfoHolder::MPDeviceInfoHolder(std::string title, std::string attribute, std::optional<std::string> contentViewControllerClass)
    : m_attribute(std::move(attribute))
    , m_title(std::move(title))
    , m_contentViewControllerClass(std::move(contentViewControllerClass))
{
}

// The identifier is made on first use and then stays the same. Being a fresh UUID, it keeps the
// cells of one holder apart from those of another.
const std::string& MPDeviceInfoHolder::tableViewCellIdentifier()
{
    if (m_tableViewCellIdentifier.empty())
        m_tableViewCellIdentifier = platform::UUID::create().string();
    return m_tableViewCellIdentifier;
}

std::shared_ptr<platform::ViewController> MPDeviceInfoHolder::contentViewController()
{
    // The controller is made once and kept. An unknown class name, or a class that is not a view
    // controller, leaves it null, and the next call tries again.
    if (!m_contentViewController && m_contentViewControllerClass) {
        if (const auto* cls = platform::ClassObject::named(*m_contentViewControllerClass))
            m_contentViewController = std::dynamic_pointer_cast<platform::ViewController>(cls->instantiate());
    }
    return m_contentViewController;
}

platform::TableViewCellSelectionStyle MPDeviceInfoHolder::cellSelectionStyle()
{
    // Decided by the class name alone, so drawing a row does not create its controller.
    return m_contentViewControllerClass ? platform::TableViewCellSelectionStyle::Default : platform::TableViewCellSelectionStyle::None;
}

platform::TableViewCellAccessoryType MPDeviceInfoHolder::cellAccessoryType()
{
    return m_contentViewControllerClass ? platform::TableViewCellAccessoryType::DisclosureIndicator : platform::TableViewCellAccessoryType::None;
}

// Cells are kept here by section and row and not taken from the table's reuse queue. Title, style
// and accessory are set only when a cell is made, while the value is refreshed on each call. A
// derived holder whose style can change therefore has to set it again in `updateTableViewCell`.
platform::TableViewCellRef MPDeviceInfoHolder::cellForTableView(platform::TableView& table, const platform::IndexPath& path)
{
    const auto key = std::make_pair(path.section, path.row);
    auto cached = m_cellsByIndexPath.find(key);
    platform::TableViewCellRef cell;
    if (cached != m_cellsByIndexPath.end()) {
        cell = cached->second;
    } else {
        auto made = platform::makeView<MPDynamicStyleTableViewCell>(MPDynamicStyleTableViewCell::kValueStyle, tableViewCellIdentifier());
        made->setSelectionStyle(cellSelectionStyle());
        made->setAccessoryType(cellAccessoryType());
        made->textLabel()->setText(device_info_rows_detail::localized(m_title));
        made->textLabel()->setHighlightedTextColor(platform::Color::whiteColor());
        made->detailTextLabel()->setHighlightedTextColor(platform::Color::whiteColor());
        // Pads keep the cell's own background, and so does any other device when the image cannot
        // be loaded.
        if (!MPCellTheme::isPad()) {
            if (auto image = platform::Image::named("iPhonzAdadeerSettingsCellBackground"))
                made->setBackgroundView(platform::makeView<platform::ImageView>(
                    image->resizable({ 0, 0, 1, 0 }, platform::ImageResizingMode::Stretch)));
        }
        cell = made;
        m_cellsByIndexPath[key] = cell;
    }
    updateTableViewCell(*cell);
    cell->setNeedsUpdateConstraints();
    return cell;
}

bool MPDeviceInfoHolder::shouldNotifyDelegateWithAttributeName(const std::optional<std::string>& name)
{
    // A report without a name matches no row.
    return name && *name == m_attribute;
}

void MPDeviceInfoHolder::notifyDidUpdate()
{
    if (auto delegate = m_delegate.lock())
        delegate->deviceInfoHolderDidUpdate(*this);
}

void MPDeviceInfoHolder::infoDidRetrieveAttribute(MPInfo&, const platform::Value&, const std::optional<std::string>& name)
{
    // The value passed in is not used: the row reads it from the info when its cell is next
    // refreshed.
    if (shouldNotifyDelegateWithAttributeName(name))
        notifyDidUpdate();
}

void MPDeviceInfoHolder::infoDidFailWithError(MPInfo&, const std::optional<platform::Error>&, const std::optional<std::string>& name)
{
    // A failure is passed on like a success, so the row is refreshed with whatever the info holds
    // by then.
    if (shouldNotifyDelegateWithAttributeName(name))
        notifyDidUpdate();
}

// Registrations are removed by raw pointer because `shared_from_this` no longer works in a
// destructor. Only this row's attribute is cancelled, so retrievals of the info's other attributes
// go on.
MPBasicDeviceInfoHolder::~MPBasicDeviceInfoHolder()
{
    if (m_basicDeviceInfo) {
        m_basicDeviceInfo->cancelRetrievingAttributeWithName(attribute());
        if (const auto& device = m_basicDeviceInfo->device())
            device->removeDelegate(this);
        m_basicDeviceInfo->removeDelegate(this);
    }
}

void MPBasicDeviceInfoHolder::setBasicDeviceInfo(const std::shared_ptr<MPBasicDeviceInfo>& info)
{
    // Returning early for the same info avoids registering this holder a second time.
    if (info == m_basicDeviceInfo)
        return;
    // The old info has to be left before the member is overwritten, since the old device is
    // reached only through it.
    if (m_basicDeviceInfo) {
        m_basicDeviceInfo->cancelRetrievingAttributeWithName(attribute());
        if (const auto& device = m_basicDeviceInfo->device())
            device->removeDelegate(this);
        m_basicDeviceInfo->removeDelegate(this);
    }
    m_basicDeviceInfo = info;
    if (m_basicDeviceInfo) {
        auto self = std::static_pointer_cast<MPBasicDeviceInfoHolder>(shared_from_this());
        m_basicDeviceInfo->addDelegate(self);
        if (const auto& device = m_basicDeviceInfo->device()) {
            device->addDelegate(self);
            // Records the starting state, so that `deviceStateDidChange` can tell a device that
            // has just come back from one that was available all along.
            m_deviceIsAvailable = device->isAvailable();
        }
    }
}

void MPBasicDeviceInfoHolder::updateWithBasicInfo(const std::shared_ptr<MPBasicDeviceInfo>& info)
{
    setBasicDeviceInfo(info);
    // Runs even when the info is the same as before, so calling this again with the same info asks
    // for the attribute anew.
    if (m_basicDeviceInfo)
        m_basicDeviceInfo->scheduleRetrievingAttributeWithName(attribute());
}

// Only text and device states are written. For any other value, or none, the label keeps what it
// showed before.
void MPBasicDeviceInfoHolder::updateTableViewCell(platform::TableViewCell& cell)
{
    auto* dynamic = dynamic_cast<MPDynamicStyleTableViewCell*>(&cell);
    if (!dynamic || !m_basicDeviceInfo)
        return;
    const auto value = m_basicDeviceInfo->attributeWithName(attribute());
    if (const auto* text = value.asString())
        dynamic->detailTextLabel()->setText(device_info_rows_detail::localized(*text));
    else if (auto state = value.as<MPDeviceStateInfo>())
        dynamic->detailTextLabel()->setText(device_info_rows_detail::localized(state->humanReadableName()));
}

// Going from unavailable to available asks for the attribute again, and the row is refreshed when
// the answer arrives. An unavailable device refreshes the row at once, on every such report.
// Available to available does nothing. The stored state is overwritten last because the comparison
// needs the old one.
void MPBasicDeviceInfoHolder::deviceStateDidChange(MPDevice& device)
{
    const bool available = device.isAvailable();
    if (available && !m_deviceIsAvailable && m_basicDeviceInfo)
        m_basicDeviceInfo->scheduleRetrievingAttributeWithName(attribute());
    if (!available)
        notifyDidUpdate();
    m_deviceIsAvailable = available;
}

// Names the attribute that lists the possible choices for this row's own attribute. Rows other
// than these two have none.
std::optional<std::string> MPSelectiveDeviceInfoHolder::capabilityAttributeName() const
{
    if (attribute() == "language")
        return std::string("supportedLanguages");
    if (attribute() == "region")
        return std::string("countriesAndRegions");
    return std::nullopt;
}

bool MPSelectiveDeviceInfoHolder::isSelective() const
{
    const auto& info = basicDeviceInfo();
    if (!info || !info->isAttributeSelective(attribute()))
        return false;
    const auto& device = info->device();
    // An info without a device still counts as selective; the two excluded kinds of device can
    // only be recognised when there is one.
    return !device || (!device->isYarrowinPro() && !device->isRowlite());
}

platform::TableViewCellSelectionStyle MPSelectiveDeviceInfoHolder::cellSelectionStyle()
{
    return isSelective() ? platform::TableViewCellSelectionStyle::Default : platform::TableViewCellSelectionStyle::None;
}

platform::TableViewCellAccessoryType MPSelectiveDeviceInfoHolder::cellAccessoryType()
{
    return isSelective() ? platform::TableViewCellAccessoryType::DisclosureIndicator : platform::TableViewCellAccessoryType::None;
}

void MPSelectiveDeviceInfoHolder::updateWithBasicInfo(const std::shared_ptr<MPBasicDeviceInfo>& info)
{
    // A copy taken before the base class replaces the info; without it the comparison below could
    // not see a change.
    const auto previous = basicDeviceInfo();
    MPBasicDeviceInfoHolder::updateWithBasicInfo(info);
    // The base class has scheduled the current value; this also asks for the list to choose from.
    if (auto capability = capabilityAttributeName(); capability && basicDeviceInfo())
        basicDeviceInfo()->scheduleRetrievingAttributeWithName(*capability);
    if (previous != basicDeviceInfo()) {
        if (auto* picker = supportedElementsController())
            picker->updateWithDeviceInfo(basicDeviceInfo());
    }
}

MPSupportedElementsPicking* MPSelectiveDeviceInfoHolder::supportedElementsController() const
{
    // Null until `contentViewController` has made a picker, so an update does not create one
    // early.
    return dynamic_cast<MPSupportedElementsPicking*>(m_supportedElementsController.get());
}

std::shared_ptr<platform::ViewController> MPSelectiveDeviceInfoHolder::contentViewController()
{
    // Checked on each call, so a row that has stopped being selective returns null even if its
    // picker was made earlier.
    if (!isSelective() || contentViewControllerClass() != std::optional<std::string>(device_info_rows_detail::kPickerClass))
        return nullptr;
    auto controller = MPDeviceInfoHolder::contentViewController();
    auto* picker = dynamic_cast<MPSupportedElementsPicking*>(controller.get());
    if (!picker)
        return controller;
    // The type is set once for a new picker, and before it receives the info. The info itself is
    // handed over on each call.
    if (controller != m_supportedElementsController) {
        m_supportedElementsController = controller;
        picker->setupWithSupportedElementsType(attribute() == "language" ? MPSupportedElementsPicking::kLanguages
                                                                         : MPSupportedElementsPicking::kCountriesAndRegions);
    }
    picker->updateWithDeviceInfo(basicDeviceInfo());
    return controller;
}

void MPSelectiveDeviceInfoHolder::updateTableViewCell(platform::TableViewCell& cell)
{
    if (auto* dynamic = dynamic_cast<MPDynamicStyleTableViewCell*>(&cell); dynamic && basicDeviceInfo()) {
        const auto value = basicDeviceInfo()->attributeWithName(attribute());
        if (auto locale = value.as<MPDeviceLocaleInfo>())
            dynamic->detailTextLabel()->setText(locale->humanReadableRep());
    }
    // Set on each refresh because the cell is kept, while `isSelective` can give another answer
    // once the info or its device has changed.
    cell.setSelectionStyle(cellSelectionStyle());
    cell.setAccessoryType(cellAccessoryType());
}

bool MPSelectiveDeviceInfoHolder::shouldNotifyDelegateWithAttributeName(const std::optional<std::string>& name)
{
    // Replaces the base rule: a "language" row reacts to "supportedLanguages" and not to
    // "language". The test of `name` itself is needed because two empty optionals compare equal,
    // which would let an unnamed report through for a row without a capability.
    return name && name == capabilityAttributeName();
}

MPWendraDeviceInfoHolder::~MPWendraDeviceInfoHolder()
{
    if (m_WendraInfo) {
        m_WendraInfo->cancelRetrievingAllAttributes();
        m_WendraInfo->removeDelegate(this);
    }
}

// Follows the same order as `setBasicDeviceInfo`, but cancels all attributes of the old info
// instead of just this row's.
void MPWendraDeviceInfoHolder::setWendraInfo(const std::shared_ptr<MPWendraDeviceInfo>& info)
{
    if (info == m_WendraInfo)
        return;
    if (m_WendraInfo) {
        m_WendraInfo->cancelRetrievingAllAttributes();
        m_WendraInfo->removeDelegate(this);
    }
    m_WendraInfo = info;
    if (m_WendraInfo)
        m_WendraInfo->addDelegate(std::static_pointer_cast<MPWendraDeviceInfoHolder>(shared_from_this()));
}

void MPWendraDeviceInfoHolder::updateWithBasicInfo(const std::shared_ptr<MPBasicDeviceInfo>& info)
{
    // The basic info serves only to find the device. Without one a null device is passed on, and
    // the result is checked before use.
    setWendraInfo(MPWendraDeviceInfo::WendraDeviceInfoForDevice(info ? info->device() : nullptr));
    if (m_WendraInfo)
        m_WendraInfo->scheduleRetrievingAttributeWithName(attribute());
}

void MPWendraDeviceInfoHolder::updateTableViewCell(platform::TableViewCell& cell)
{
    auto* dynamic = dynamic_cast<MPDynamicStyleTableViewCell*>(&cell);
    if (!dynamic)
        return;
    // Each branch writes the label, so a kept cell does not go on showing an old address after
    // deactivation. An activated device without an email shows an empty value, not the "cOff"
    // text.
    if (m_WendraInfo && m_WendraInfo->isWendraActivated())
        dynamic->detailTextLabel()->setText(m_WendraInfo->email().value_or(""));
    else
        dynamic->detailTextLabel()->setText(device_info_rows_detail::localized("cOff"));
}
