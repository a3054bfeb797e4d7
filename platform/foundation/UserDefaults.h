#pragma once
// User defaults: the application's persistent settings, keyed by string.
// A value is looked up in the persistent domain (the file) first, then in
// the registration domain (registerDefaults, not saved). Values must be
// property-list values (no null, no objects); archives of objects are
// stored as data made by KeyedArchiver.
//
// The standard instance keeps its file at
// "<container>/Library/Preferences/<bundle identifier>.plist" (binary
// property list), reads it on first use and writes it with synchronize()
// (atomically: a temporary file renamed over the old one). A damaged file
// does not stop the application: it is moved aside to "<file>.damaged",
// the defaults start empty, the reason is printed once on standard error
// and kept in loadError().
//
// Safe from any thread.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Error.h"
#include "platform/foundation/Status.h"
#include "platform/foundation/Value.h"

namespace platform {

class UserDefaults {
public:
    static std::shared_ptr<UserDefaults> standardUserDefaults();
    // Drops the standard instance without saving it; the next
    // standardUserDefaults() opens the file of the current container root
    // (tests point Container::setRoot at a fresh folder first).
    static void resetStandardUserDefaults();

    // Defaults kept in the file at `path`.
    explicit UserDefaults(std::string path);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    const std::string& path() const { return m_path; }

    // Adds to the registration domain; entries of `dictionary` replace
    // earlier registrations of the same key.
    void registerDefaults(const Value& dictionary);
    // Registers the dictionary in a property-list file (the application's
    // "Defaults" resource); a missing or damaged file registers nothing and
    // gives the error.
    Status registerDefaultsFromFile(std::string_view path);

    Value objectForKey(std::string_view key) const;
    // A null value removes the key. Returns false, storing nothing, for a
    // value a property list cannot hold.
    bool setObject(const Value& value, std::string_view key);
    void removeObjectForKey(std::string_view key);

    // Typed reads, lenient like the object model's: a missing key gives
    // false, 0, 0.0, or an empty/null result.
    bool boolForKey(std::string_view key) const;
    std::int64_t integerForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    std::optional<std::string> stringForKey(std::string_view key) const;
    Value arrayForKey(std::string_view key) const;
    Value dictionaryForKey(std::string_view key) const;
    std::optional<Data> dataForKey(std::string_view key) const;

    void setBool(bool value, std::string_view key) { setObject(Value(value), key); }
    void setInteger(std::int64_t value, std::string_view key) { setObject(Value(static_cast<long long>(value)), key); }
    void setDouble(double value, std::string_view key) { setObject(Value(value), key); }

    // Both domains merged, the persistent one winning.
    Value dictionaryRepresentation() const;

    // Writes unsaved changes to the file. False when the write failed
    // (the changes stay pending and lastWriteError() tells why).
    bool synchronize();

    // Why the file could not be read when it was loaded, if it could not.
    Status loadError() const;
    Status lastWriteError() const;

    // Called after every change, outside the lock, with the key that
    // changed (empty after registerDefaults). Where change notifications
    // are posted from.
    void setChangeHandler(std::function<void(const std::string& key)> handler);

private:
    void loadLocked() const;
    void changed(const std::string& key);

    std::string m_path;
    mutable std::mutex m_mutex;
    mutable bool m_loaded { false };
    mutable Value m_persistent;
    mutable std::optional<Error> m_loadError;
    Value m_registered;
    bool m_dirty { false };
    std::optional<Error> m_writeError;
    std::function<void(const std::string&)> m_changeHandler;
};

} // namespace platform
