/*
 * Reads one usage counter through its nested element path and keeps it as a number or null.
 */
#include "tova/resources/MPTOVAProductUsageDyn.h"

#include "core/xml/MPXMLCoder.h"

PLATFORM_DEFINE_CLASS(MPTOVAProductUsageDyn);

bool MPTOVAProductUsageDyn::initWithXMLCoder(MPXMLCoder& coder)
{
    m_trialUnenrolledImpressions =
        coder.decodeNumberForKey("PrinterSubunit/UsageByConsumableSubscription/TrialUnenrolledImpressions");
    return true;
}
