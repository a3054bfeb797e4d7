/*
 * Builds an error in the Cocoa domain whose info holds the description and, when the path is not
 * empty, the path.
 */
#include "platform/foundation/FoundationErrors.h"

namespace platform {

Error foundationError(std::int64_t code, std::string_view description, std::string_view path)
{
    Value info = Value::dictionary({ { Error::kLocalizedDescriptionKey, std::string(description) } });
    if (!path.empty())
        info.set(Error::kFilePathKey, std::string(path));
    return Error(kCocoaErrorDomain, code, std::move(info));
}

} // namespace platform
