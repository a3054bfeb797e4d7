/*
 * Builds errors in the client's own domain and recognises them. An empty description adds no text,
 * and a match needs both domain and code, so an absent error matches nothing.
 */
#include "platform/cloud/evernote/EvernoteErrors.h"

namespace platform::cloud::evernote {

Error clientError(int code, std::string description)
{
    Value info = Value::dictionary();
    if (!description.empty())
        info.set(Error::kLocalizedDescriptionKey, Value(std::move(description)));
    return Error(kClientErrorDomain, code, std::move(info));
}

bool isClientError(const std::optional<Error>& error, int code)
{
    return error && error->domain() == kClientErrorDomain && error->code() == code;
}

} // namespace platform::cloud::evernote
