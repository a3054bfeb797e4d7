#pragma once
// The one failure record that crosses subsystem boundaries: a domain, a
// code and a user-information dictionary. Nothing throws across a library's
// public interface; operations hand an Error to their delegate or
// completion, or return Result<T> / Status (platform/foundation/Status.h),
// both of which a caller must look at.
// A value: copies may go to any thread; one instance is not changed on
// one thread while another uses it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/foundation/Value.h"

namespace platform {

class Error {
public:
    // Keys of the user-information dictionary that the platform itself reads.
    static constexpr const char* kLocalizedDescriptionKey = "NSLocalizedDescription";
    static constexpr const char* kLocalizedFailureReasonKey = "NSLocalizedFailureReason";
    static constexpr const char* kFilePathKey = "NSFilePath";
    static constexpr const char* kURLKey = "NSErrorFailingURLKey";

    Error(std::string domain, std::int64_t code, Value userInfo = {});

    const std::string& domain() const { return m_domain; }
    std::int64_t code() const { return m_code; }
    const Value& userInfo() const { return m_userInfo; }

    // The error this one wraps, if any.
    const Error* underlyingError() const { return m_underlying.get(); }
    Error withUnderlyingError(const Error& underlying) const;

    // The user-information description, else a generic sentence naming the
    // domain and code.
    std::string localizedDescription() const;

    bool is(std::string_view domain, std::int64_t code) const { return m_domain == domain && m_code == code; }
    bool operator==(const Error& other) const
    {
        return m_domain == other.m_domain && m_code == other.m_code && m_userInfo == other.m_userInfo;
    }

private:
    std::string m_domain;
    std::int64_t m_code { 0 };
    Value m_userInfo;
    std::shared_ptr<const Error> m_underlying;
};

std::ostream& operator<<(std::ostream&, const Error&);

// A value or the error that stopped it. Tests true on success.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_storage(std::move(value)) { }
    Result(Error error) : m_storage(std::move(error)) { }

    bool ok() const { return m_storage.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(m_storage); }
    const T& value() const { return std::get<0>(m_storage); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    const Error& error() const { return std::get<1>(m_storage); }

private:
    std::variant<T, Error> m_storage;
};

// Domains the platform layer reports in.
inline constexpr const char* kPOSIXErrorDomain = "NSPOSIXErrorDomain";
inline constexpr const char* kCocoaErrorDomain = "NSCocoaErrorDomain";

// An error in the POSIX domain for errno value `code`, with its message.
Error posixError(int code, std::string_view context = {});

} // namespace platform
