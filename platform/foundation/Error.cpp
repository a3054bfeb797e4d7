/*
 * Builds Error values, wraps one in another and turns them into text. posixError stores its
 * message under the same key that localizedDescription reads, so the system's reason comes back as
 * the description.
 */
#include "platform/foundation/Error.h"

#include <cstring>
#include <ostream>

namespace platform {

Error::Error(std::string domain, std::int64_t code, Value userInfo)
    : m_domain(std::move(domain))
    , m_code(code)
    , m_userInfo(std::move(userInfo))
{
}

Error Error::withUnderlyingError(const Error& underlying) const
{
    // The receiver stays unchanged. The wrapped error is copied to shared storage, which copies of
    // the result share, and replaces an underlying error set earlier.
    Error copy = *this;
    copy.m_underlying = std::make_shared<const Error>(underlying);
    return copy;
}

std::string Error::localizedDescription() const
{
    const Value& description = m_userInfo[kLocalizedDescriptionKey];
    // A description that is missing or not a string falls through to the generic sentence.
    if (description.isString())
        return *description.asString();
    return "The operation couldn't be completed. (" + m_domain + " error " + std::to_string(m_code) + ".)";
}

std::ostream& operator<<(std::ostream& out, const Error& error)
{
    out << "Error Domain=" << error.domain() << " Code=" << error.code();
    if (error.userInfo().count())
        out << " UserInfo=" << error.userInfo();
    return out;
}

Error posixError(int code, std::string_view context)
{
    std::string message = std::strerror(code);
    // A context of "connect" gives "connect: " followed by the system's text.
    if (!context.empty())
        message = std::string(context) + ": " + message;
    return Error(kPOSIXErrorDomain, code, Value::dictionary({ { Error::kLocalizedDescriptionKey, message } }));
}

} // namespace platform
