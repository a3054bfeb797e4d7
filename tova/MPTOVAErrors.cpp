/*
 * Builds errors that share one domain and differ by code.
 */
#include "tova/MPTOVAErrors.h"

platform::Error MPTOVAError(MPTOVAErrorCode code)
{
    return platform::Error(kMPTOVAProviderDomain, code);
}

platform::Error MPTOVAIncompleteOperationError()
{
    // Same code as a plain decoding failure; only the description tells them apart.
    return platform::Error(kMPTOVAProviderDomain, kMPTOVAErrorDecoding,
        platform::Value::dictionary({ { platform::Error::kLocalizedDescriptionKey, "Operation could not be completed." } }));
}
