#pragma once
// The process environment, read and changed under one lock.
//
// The C library's setenv may move the table of variables while another
// thread's getenv walks it. Our code reads variables on its worker threads
// (the data-model thread asks for the Wi-Fi network on every request), so
// every read and every change of ours goes through here. Thread-safe.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

namespace platform::environment {

// The variable's value, or nothing when it is not set.
[[nodiscard]] std::optional<std::string> value(const char* name);

// The value of the first of `names` that is set and not empty.
[[nodiscard]] std::optional<std::string> firstNonEmpty(std::initializer_list<const char*> names);

// The locale the user's messages come from, as the C library picks it:
// LC_ALL, then LC_MESSAGES, then LANG. Empty when none is set.
[[nodiscard]] std::string messagesLocale();

void set(const char* name, const std::string& value);
void unset(const char* name);

// Counts the changes made through set and unset (and so Scoped): a value
// read while this count stayed the same is still the value. Lets a caller
// that reads a variable on every request keep what it read.
[[nodiscard]] std::uint64_t changeCount();

// Sets (or, with nothing, unsets) one variable for the life of the object
// and puts the previous state back.
class Scoped {
public:
    Scoped(std::string name, std::optional<std::string> value);
    ~Scoped();
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

} // namespace platform::environment
