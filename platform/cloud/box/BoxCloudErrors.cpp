// The shared requests' errors in the Box client's terms.

#include "platform/cloud/CloudError.h"
#include "platform/cloud/box/BoxErrors.h"

namespace platform::box {

Error errorFromCloudError(const Error& error)
{
    if (error.domain() != cloud::kCloudServiceErrorDomain)
        return error;
    // The status is asked for before the code, so an error that carries an HTTP answer becomes
    // Box's status error whatever its cloud code is: a 401 comes out as kErrorAccessTokenExpired,
    // a 409 as kErrorNameConflict.
    if (auto status = cloud::httpStatusOfError(error))
        return errorForHTTPStatus(*status, cloud::serviceBodyOfError(error));
    switch (error.code()) {
    case cloud::kCloudServiceErrorBadAnswer:
    case cloud::kCloudServiceErrorAnswerTooLarge:
        return makeError(kErrorBadAnswer, error.localizedDescription());
    case cloud::kCloudServiceErrorNotSignedIn:
        return makeError(kErrorNotSignedIn);
    default:
        return error;
    }
}

} // namespace platform::box
