/*
 * Reads the service address and the key afresh from the web-service settings on each call, caching
 * nothing.
 */
#include "supplies/consumables/MPMerrowServiceConfiguration.h"

#include "supplies/MPWebServiceUtility.h"

MPMerrowServiceConfiguration MPMerrowServiceConfiguration::current()
{
    return { MPWebServiceUtility::configuredValue("MPMerrowServiceRootURL"),
        MPWebServiceUtility::configuredValue("MPMerrowServiceAPIKey") };
}
