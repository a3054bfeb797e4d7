#pragma once
// Error codes of the platform's own domain (kCocoaErrorDomain) for files,
// property lists and archives, with the numbers the object model uses, and
// a helper that builds such an error with a readable description.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/Error.h"

namespace platform {

enum FoundationErrorCode : std::int64_t {
    kFileNoSuchFileError = 4,
    kFileReadUnknownError = 256,
    kFileReadCorruptFileError = 259,
    kFileReadNoSuchFileError = 260,
    kFileWriteUnknownError = 512,
    kFileWriteFileExistsError = 516,
    kPropertyListReadCorruptError = 3840,
    kPropertyListWriteInvalidError = 3852,
    kCoderReadCorruptError = 4864,
    kCoderValueNotFoundError = 4865,
    kCoderInvalidValueError = 4866,
};

// An error in kCocoaErrorDomain with `description` as its localised
// description and, when given, the path it concerns.
Error foundationError(std::int64_t code, std::string_view description, std::string_view path = {});

} // namespace platform
