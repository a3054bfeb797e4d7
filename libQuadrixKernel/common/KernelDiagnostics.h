#pragma once
// The kernel's diagnostics: misuse warnings go one line each to standard
// error; the trace and timing hooks are kept at their call sites but print
// nothing. Thread-safe.

namespace quadrix {

// printf-style, formatted into 1024 bytes and written with a line feed; a
// null format writes nothing.
void KernelWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Debug text and step timing: discarded.
inline void KernelTrace(const char*, ...) { }
inline void KernelTiming(const char*) { }

} // namespace quadrix
