/*
 * Carries a new wireless-direct name to the printer as one update request. The text goes into a
 * profile tree that is built once and then reused, and the request is built from that same tree
 * and the path of the current printer's adapter.
 */
#include "tools/names/MPWirelessDirectNameWriter.h"

#include "core/values/NSString+MPExtension.h"
#include "devices/MPDevicesManager.h"
#include "tova/MPTOVARequest.h"
#include "tova/resources/MPTOVAIOProfile.h"

PLATFORM_DEFINE_CLASS(MPWirelessDirectNameWriter);

const std::shared_ptr<MPTOVAIOProfile>& MPWirelessDirectNameWriter::ioProfile()
{
    // The chain of getters in writeName needs all three levels, so they are built together,
    // innermost first.
    if (!m_ioProfile)
        m_ioProfile = std::make_shared<MPTOVAIOProfile>(
            std::make_shared<MPTOVAIOWirelessAdapterProfile>(std::make_shared<MPTOVAIOAccessPointProfile>()));
    return m_ioProfile;
}

std::string MPWirelessDirectNameWriter::TOVAAdapterName() const
{
    // Looked up on each call; with no current device the name is "Wifi1".
    auto current = MPDevicesManager::defaultManager()->currentDevice();
    return current && current->isRowlite() ? "wifi1" : "Wifi1";
}

std::string MPWirelessDirectNameWriter::TOVAAccessPointProfilePath() const
{
    return "/IoMgmt/Adapters/" + TOVAAdapterName() + "/Profiles/Active";
}

void MPWirelessDirectNameWriter::writeName(const std::string& name)
{
    m_threadAffinity.check();
    // For example, "AB" is stored as "4142".
    ioProfile()->adapterProfile()->wirelessProfile()->setSSID(NSString_MPExtension::hexadecimalRepresentationString(name));
    scheduleRequest(requestToUpdateWirelessDirectName());
}

std::shared_ptr<MPTOVARequest> MPWirelessDirectNameWriter::requestToUpdateWirelessDirectName()
{
    auto request = MPTOVARequest::requestToUpdateObject(ioProfile(), TOVAAccessPointProfilePath(), nullptr);
    request->setShouldBypassObjectCache(true);
    return request;
}
