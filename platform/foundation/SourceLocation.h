#pragma once
// Where a call was written, taken as a defaulted argument
// (`SourceLocation where = SourceLocation::current()`): std::source_location
// where the standard library provides it, else the same from the compiler's
// builtins (clang before 15, which the fuzz builds use). A plain value,
// safe on any thread.

#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>

namespace platform {
using SourceLocation = std::source_location;
} // namespace platform

#else

namespace platform {

class SourceLocation {
public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
        const char* function = __builtin_FUNCTION(), unsigned line = __builtin_LINE()) noexcept
    {
        SourceLocation where;
        where.m_file = file;
        where.m_function = function;
        where.m_line = line;
        return where;
    }

    constexpr SourceLocation() noexcept = default;
    constexpr const char* file_name() const noexcept { return m_file; }
    constexpr const char* function_name() const noexcept { return m_function; }
    constexpr unsigned line() const noexcept { return m_line; }
    constexpr unsigned column() const noexcept { return 0; }

private:
    const char* m_file { "" };
    const char* m_function { "" };
    unsigned m_line { 0 };
};

} // namespace platform

#endif
