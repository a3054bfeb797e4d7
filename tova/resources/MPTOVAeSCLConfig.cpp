/*
 * A missing "State" or any other text, even "Enabled", reads as switched off.
 */
#include "tova/resources/MPTOVAeSCLConfig.h"

#include "core/xml/MPXMLCoder.h"

PLATFORM_DEFINE_CLASS(MPTOVAeSCLConfig);

bool MPTOVAeSCLConfig::initWithXMLCoder(MPXMLCoder& coder)
{
    m_state = coder.decodeStringForKey("State") == std::optional<std::string>("enabled");
    return true;
}
