/*
 * Builds errors of the URL domain; the URL key is left out when the URL is empty.
 */
#include "platform/net/URLError.h"

namespace platform {

Error urlError(long code, const std::string& description, const std::string& url)
{
    Value info = Value::dictionary();
    info.set(Error::kLocalizedDescriptionKey, description);
    if (!url.empty())
        info.set(Error::kURLKey, url);
    return Error(kURLErrorDomain, code, std::move(info));
}

} // namespace platform
