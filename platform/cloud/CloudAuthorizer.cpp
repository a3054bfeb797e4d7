/*
 * Gives authorizers that cannot renew their credentials an immediate not-signed-in error through
 * the completion, which may be empty.
 */
#include "platform/cloud/CloudAuthorizer.h"

#include "platform/cloud/CloudError.h"

namespace platform::cloud {

void CloudAuthorizer::refreshAfterUnauthorized(std::function<void(const Status&)> completion)
{
    if (completion)
        completion(Status(cloudError(kCloudServiceErrorNotSignedIn, "The account's sign-in cannot be renewed.")));
}

} // namespace platform::cloud
