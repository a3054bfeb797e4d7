/*
 * Copies three claim texts from the XML coder and reports success regardless, so callers must test
 * each optional.
 */
#include "tova/resources/MPTOVADiskClaimState.h"

#include "core/xml/MPXMLCoder.h"

PLATFORM_DEFINE_CLASS(MPTOVADiskClaimState);

bool MPTOVADiskClaimState::initWithXMLCoder(MPXMLCoder& coder)
{
    m_deviceID = coder.decodeStringForKey("DeviceId");
    m_claimStatus = coder.decodeStringForKey("ClaimStatus");
    m_scanToNC = coder.decodeStringForKey("ScanToNC");
    return true;
}
