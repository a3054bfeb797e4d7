/*
 * Turns a job status's state into display text through the main bundle's localized strings.
 */
#include "cloudprint/resources/GBCloudPrintJobResources.h"

#include "platform/foundation/Bundle.h"

std::string GBCloudPrintJobStatus::localizedState() const
{
    return platform::Bundle::mainBundle()->localizedString(localizationKeyForState(state.value_or(std::string())));
}
