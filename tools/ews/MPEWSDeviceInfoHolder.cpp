/*
 * Connects one printer's page information to its settings row. updateWithBasicInfo() takes the
 * device from the basic info, asks the availability manager about web services, installs the
 * MPEWSDeviceInfo and starts its retrieval. The answers land in m_WSAvailable and in the info
 * object, where isAvailable() and contentViewController() read them when called. The info object
 * is swapped through setEWSDeviceInfo(), which keeps the delegate registration in step.
 */
#include "tools/ews/MPEWSDeviceInfoHolder.h"

#include "devices/MPFeaturesAvailabilityManager.h"
#include "tools/ews/MPAdvanczAdadeerSettingsViewController.h"

PLATFORM_DEFINE_CLASS(MPEWSDeviceInfoHolder);

namespace ews_device_info_holder {

// The administrator allows web services (a printer without the resource does).
constexpr unsigned kWebServicesAllowed = 8;

} // namespace ews_device_info_holder

MPEWSDeviceInfoHolder::MPEWSDeviceInfoHolder()
    : MPDeviceInfoHolder("cAdvancedSettings", kMPEWSPagesAttributeName, std::string("MPAdvanczAdadeerSettingsViewController"))
{
}

MPEWSDeviceInfoHolder::~MPEWSDeviceInfoHolder()
{
    // The delegate is removed by raw pointer, because shared_from_this() no longer works during
    // destruction.
    if (m_EWSDeviceInfo) {
        m_EWSDeviceInfo->removeDelegate(this);
        m_EWSDeviceInfo->cancelRetrievingAllAttributes();
    }
}

void MPEWSDeviceInfoHolder::setEWSDeviceInfo(const std::shared_ptr<MPEWSDeviceInfo>& info)
{
    // Setting the same object again must not cancel a retrieval that is still running.
    if (info == m_EWSDeviceInfo)
        return;
    if (m_EWSDeviceInfo) {
        m_EWSDeviceInfo->cancelRetrievingAllAttributes();
        m_EWSDeviceInfo->removeDelegate(this);
    }
    m_EWSDeviceInfo = info;
    if (m_EWSDeviceInfo)
        m_EWSDeviceInfo->addDelegate(std::dynamic_pointer_cast<MPInfoDelegate>(shared_from_this()));
}

bool MPEWSDeviceInfoHolder::isAvailable() const
{
    // Absent pages and an empty set (a printer that listed none) both make the row unavailable.
    return m_EWSDeviceInfo && m_EWSDeviceInfo->EWSPages() && !m_EWSDeviceInfo->EWSPages()->empty();
}

void MPEWSDeviceInfoHolder::updateWithBasicInfo(const std::shared_ptr<MPBasicDeviceInfo>& info)
{
    auto device = info ? info->device() : nullptr;
    if (!device)
        return;
    m_availabilityManager = MPFeaturesAvailabilityManager::initWithDevice(device);
    if (m_availabilityManager) {
        // The answer may come after the holder is gone, so the callback holds it weakly.
        std::weak_ptr<MPEWSDeviceInfoHolder> weakSelf = std::static_pointer_cast<MPEWSDeviceInfoHolder>(shared_from_this());
        m_availabilityManager->availabilityWithType(ews_device_info_holder::kWebServicesAllowed,
            [weakSelf](bool available, const std::optional<platform::Error>&) {
                if (auto self = weakSelf.lock())
                    self->m_WSAvailable = available;
            });
    }
    setEWSDeviceInfo(MPEWSDeviceInfo::infoForDevice(device));
    if (m_EWSDeviceInfo)
        m_EWSDeviceInfo->scheduleRetrievingAttributeWithName(attribute());
}

std::shared_ptr<platform::ViewController> MPEWSDeviceInfoHolder::contentViewController()
{
    if (!m_contentViewController && isAvailable())
        m_contentViewController = std::make_shared<MPAdvanczAdadeerSettingsViewController>(m_EWSDeviceInfo->EWSPages(),
            m_EWSDeviceInfo->supportsDynamicPageRetrieving(), m_WSAvailable);
    return m_contentViewController;
}
