#pragma once
// The outcome of an operation that gives back no value: success, or the
// Error that stopped it. A caller must look at it; dropping one on the floor
// is how a failure quietly becomes "success", so the type is [[nodiscard]].
//
// A Status tests TRUE WHEN IT HOLDS AN ERROR, the way the std::optional<Error>
// it replaces did:
//
//     if (auto failure = FileManager::removeItem(path))
//         report(*failure);
//     if (!FileManager::createDirectory(folder, true))
//         ... // created
//
// (Result<T> tests true on success; a Status has no value, only the error
// worth looking at.) Where ignoring the outcome is truly right, say why:
// `status.ignore("best effort: the cache is rebuilt on the next launch")`.

#include <optional>
#include <ostream>
#include <string_view>
#include <utility>

#include "platform/foundation/Error.h"

namespace platform {

class [[nodiscard]] Status {
public:
    // Success.
    Status() = default;
    Status(std::nullopt_t) { }
    // Failure.
    Status(Error error) : m_error(std::move(error)) { }
    // An error or nil, as delegates and completions carry it.
    Status(std::optional<Error> error) : m_error(std::move(error)) { }

    bool ok() const { return !m_error; }
    // True when the operation failed.
    explicit operator bool() const { return m_error.has_value(); }

    // The error; only when the operation failed.
    const Error& error() const { return *m_error; }
    const Error& operator*() const { return *m_error; }
    const Error* operator->() const { return &*m_error; }

    // The error or nil, for a delegate or completion that takes one.
    operator std::optional<Error>() const { return m_error; }

    // Drops the outcome on purpose; `reason` says why that is right here.
    void ignore(std::string_view reason) const { (void)reason; }

    bool operator==(const Status&) const = default;

private:
    std::optional<Error> m_error;
};

inline std::ostream& operator<<(std::ostream& out, const Status& status)
{
    if (status.ok())
        return out << "ok";
    return out << status.error();
}

} // namespace platform
