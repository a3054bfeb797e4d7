#pragma once
// Questions on a scan job's state dictionary, and the error record it
// carries under "kMPScanJobErrorKey".

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"

// An error as a value of a state dictionary.
class MPScanJobErrorInfo : public platform::Object {
    PLATFORM_CLASS(MPScanJobErrorInfo, platform::Object)
public:
    MPScanJobErrorInfo() : m_error("", 0) { }
    explicit MPScanJobErrorInfo(platform::Error error) : m_error(std::move(error)) { }
    const platform::Error& error() const { return m_error; }

private:
    platform::Error m_error;
};

namespace NSDictionary_MPScanJobExtension {

bool isScanJobPageReadyToUpload(const platform::Value& state);
bool isScanJobPageUploadCompleted(const platform::Value& state);
bool isScanJobCanceledByClient(const platform::Value& state);
// Looks at the post-page state only.
bool isScanJobCanceledByDevice(const platform::Value& state);
bool isScanJobCompleted(const platform::Value& state);
std::optional<platform::Error> scanJobError(const platform::Value& state);
// The image size the state announces, zero when none.
platform::Size scanJobImageSize(const platform::Value& state);

// {"kMPScanJobErrorKey": error}.
platform::Value stateWithError(const platform::Error& error);
// An error of "ScanJobErrorDomain".
platform::Error scanJobError(int code, platform::Value userInfo = {});
// Code 0 with the failure under the underlying-error key.
platform::Error scanJobErrorWithUnderlyingError(const platform::Error& underlying);

} // namespace NSDictionary_MPScanJobExtension
