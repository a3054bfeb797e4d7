/*
 * Builds exceptions that carry a name, a reason and the place they were raised, and turns them
 * into error records and back. The raise functions fill a QXBNException and throw it by value;
 * raiseError also attaches a shared copy of the error it was given. In the other direction,
 * errorWithCode attaches a copy of the exception to the new record. Cancellation is an ordinary
 * QXBNException, told apart by its name and reason text.
 */
#include "libQuadrixKernel/common/KernelErrors.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace kernel_errors_detail {

// The "QXBNShared" texts; the application's table may translate them.
constexpr const char* kThreadCancelled = "Thread Cancelled";
constexpr const char* kNotImplemented = "Not Implemented";

std::string vformat(const char* format, va_list args)
{
    // The measuring pass uses up the argument list it is given, so it runs on a copy and leaves
    // args for the second pass.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0)
        return {};
    // One byte more for the terminator, which the returned string leaves out: "io_error" needs 9
    // bytes and returns 8.
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

} // namespace kernel_errors_detail

QXBNWhere QXBNWhere::whereWithMethod(const char* method, const char* file, int line)
{
    return QXBNWhere { method ? method : "", file ? file : "", line };
}

std::string QXBNWhere::description() const { return method + ", " + file + ", (" + std::to_string(line) + ")"; }

QXBNError QXBNError::error(const QXBNWhere& where, const std::string& domain, long code, const std::string& description)
{
    QXBNError e;
    e.domain = domain;
    e.code = code;
    e.localizedDescription = description;
    e.file = where.file;
    e.line = where.line;
    e.method = where.method;
    return e;
}

QXBNWhere QXBNError::where() const { return QXBNWhere { method.value_or(""), file.value_or(""), line }; }

QXBNWhere QXBNException::where() const
{
    if (error)
        return error->where();
    return QXBNWhere { method.value_or(""), file.value_or(""), line };
}

QXBNError QXBNException::errorWithCode(const QXBNWhere& where, long code) const
{
    QXBNError e = QXBNError::error(where, "NSException", code, reason);
    // The reason stays readable through the attached exception only.
    e.localizedDescription.clear();
    // A copy, because the record may outlive the catch block that holds this exception.
    e.exception = std::make_shared<QXBNException>(*this);
    return e;
}

void QXBNContext::raise(const QXBNWhere& where, const std::string& name, const char* format, ...)
{
    QXBNException e;
    e.name = name;
    if (format) {
        va_list args;
        va_start(args, format);
        e.reason = kernel_errors_detail::vformat(format, args);
        va_end(args);
    }
    e.file = where.file;
    e.line = where.line;
    e.method = where.method;
    throw e;
}

void QXBNContext::raiseError(const QXBNWhere& where, const QXBNError* error)
{
    // raise() does not return, so error is not null from here on.
    if (!error)
        raise(where, "", nullptr);
    QXBNException e;
    e.name = error->domain;
    e.reason = error->localizedDescription;
    e.file = error->file.value_or(where.file);
    e.line = error->line ? error->line : where.line;
    e.method = error->method.value_or(where.method);
    e.error = std::make_shared<QXBNError>(*error);
    throw e;
}

void QXBNContext::raiseNotImplementedException(const QXBNWhere& where) { raise(where, kernel_errors_detail::kNotImplemented, nullptr); }

void QXBNContext::handleException(const QXBNWhere& where, const std::exception& exception)
{
    const auto* kernel = dynamic_cast<const QXBNException*>(&exception);
    const QXBNWhere carried = kernel ? kernel->where() : where;
    (void)carried; // nothing reads it: the facade answers with plain results
}

void raiseThreadCancelledException()
{
    QXBNException e;
    e.name = "NSException";
    e.reason = kernel_errors_detail::kThreadCancelled;
    throw e;
}

// Foreign exception types fail the cast. The reason must match the constant that
// raiseThreadCancelledException() uses, so both have to change together.
bool isThreadCancelledException(const std::exception& exception)
{
    const auto* kernel = dynamic_cast<const QXBNException*>(&exception);
    return kernel && kernel->name == "NSException" && kernel->reason == kernel_errors_detail::kThreadCancelled;
}
