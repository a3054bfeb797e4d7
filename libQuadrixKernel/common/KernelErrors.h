#pragma once
// Kernel failures and cancellation as exceptions that carry where they were
// raised, and the error records made from them. Exceptions never leave the
// kernel's facade. Thread-safe: no shared state.

#include <exception>
#include <memory>
#include <optional>
#include <string>

// Where something was raised: method, source file and line.
struct QXBNWhere {
    std::string method;
    std::string file;
    int line { 0 };

    // Null C strings read as empty strings.
    static QXBNWhere whereWithMethod(const char* method, const char* file, int line);
    std::string description() const; // "method, file, (line)"
};

// An error record with the location keys "kQXFile", "kQXLine", "kQXMethod".
struct QXBNError {
    std::string domain;
    long code { 0 };
    std::string localizedDescription;
    std::optional<std::string> file;
    int line { 0 };
    std::optional<std::string> method;
    std::shared_ptr<const struct QXBNException> exception; // "kQXException"

    static QXBNError error(const QXBNWhere& where, const std::string& domain, long code, const std::string& description);
    QXBNWhere where() const;
};

// The kernel's exception: a name, a reason and the location keys.
struct QXBNException : std::exception {
    std::string name;
    std::string reason;
    std::optional<std::string> file;
    int line { 0 };
    std::optional<std::string> method;
    std::shared_ptr<const QXBNError> error; // "kQXError"

    const char* what() const noexcept override { return reason.c_str(); }
    QXBNWhere where() const;
    QXBNError errorWithCode(const QXBNWhere& where, long code) const;
};

class QXBNContext {
public:
    [[noreturn]] static void raise(const QXBNWhere& where, const std::string& name, const char* format, ...) __attribute__((format(printf, 3, 4)));
    [[noreturn]] static void raiseError(const QXBNWhere& where, const QXBNError* error);
    [[noreturn]] static void raiseNotImplementedException(const QXBNWhere& where);
    // Looks up the location the exception carries; no other effect.
    static void handleException(const QXBNWhere& where, const std::exception& exception);
};

// The kernel's cancellation signal: "NSException" with the reason
// "Thread Cancelled".
[[noreturn]] void raiseThreadCancelledException();
bool isThreadCancelledException(const std::exception& exception);
