/*
 * Reads and builds the state dictionaries through which a scan job reports progress. The readers
 * accept a value of another kind and then answer false, nullopt or a zero size, so callers need
 * not check first. Errors travel wrapped: stateWithError puts one into an MPScanJobErrorInfo, and
 * scanJobError takes it out again.
 */
#include "scanning/MPScanJobState.h"

#include "scanning/MPScanConstants.h"
#include "scanning/MPScanGeometry.h"

PLATFORM_DEFINE_CLASS(MPScanJobErrorInfo);

namespace NSDictionary_MPScanJobExtension {

namespace scan_job_state_detail {

// Compares the text, not the pointers. An entry that is not a string gives null and counts as no
// match.
bool stringAt(const platform::Value& state, const char* key, const char* expected)
{
    if (!state.isDictionary())
        return false;
    const std::string* text = state[key].asString();
    return text && *text == expected;
}

} // namespace scan_job_state_detail

bool isScanJobPageReadyToUpload(const platform::Value& state)
{
    return scan_job_state_detail::stringAt(state, kMPScanJobPrePageStateKey, kMPScanPageStateReadyToUpload);
}

bool isScanJobPageUploadCompleted(const platform::Value& state)
{
    return scan_job_state_detail::stringAt(state, kMPScanJobPostPageStateKey, kMPScanPageStateUploadCompleted);
}

// Looked up under the pre-page key, while the device's cancel is under the post-page key; the same
// text under the other key is not recognised.
bool isScanJobCanceledByClient(const platform::Value& state)
{
    return scan_job_state_detail::stringAt(state, kMPScanJobPrePageStateKey, kMPScanPageStateCanceledByClient);
}

bool isScanJobCanceledByDevice(const platform::Value& state)
{
    return scan_job_state_detail::stringAt(state, kMPScanJobPostPageStateKey, kMPScanPageStateCanceledByDevice);
}

// Judged by its own flag: a page whose upload is completed does not by itself make the job
// completed.
bool isScanJobCompleted(const platform::Value& state)
{
    return state.isDictionary() && state[kMPScanJobStateIsCompletedKey].boolValue();
}

std::optional<platform::Error> scanJobError(const platform::Value& state)
{
    if (!state.isDictionary())
        return std::nullopt;
    // The cast gives null for an object of another class, which is then reported as no error.
    auto info = std::dynamic_pointer_cast<MPScanJobErrorInfo>(state[kMPScanJobErrorKey].asObject());
    if (!info)
        return std::nullopt;
    return info->error();
}

platform::Size scanJobImageSize(const platform::Value& state)
{
    if (!state.isDictionary())
        return {};
    return MPScanGeometry::sizeFromValue(state[kMPScanJobStateImageSizeKey]);
}

platform::Value stateWithError(const platform::Error& error)
{
    return platform::Value::dictionary({ { kMPScanJobErrorKey, platform::Value(std::make_shared<MPScanJobErrorInfo>(error)) } });
}

platform::Error scanJobError(int code, platform::Value userInfo)
{
    return platform::Error(kMPScanJobErrorDomain, code, std::move(userInfo));
}

platform::Error scanJobErrorWithUnderlyingError(const platform::Error& underlying)
{
    return scanJobError(kMPScanJobErrorGeneral).withUnderlyingError(underlying);
}

} // namespace NSDictionary_MPScanJobExtension
