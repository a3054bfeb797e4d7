/*
 * Cuts a warning to 1023 characters in a stack buffer, so that it reaches stderr in one fprintf
 * call.
 */
#include "libQuadrixKernel/common/KernelDiagnostics.h"

#include <cstdarg>
#include <cstdio>

namespace quadrix {

void KernelWarning(const char* format, ...)
{
    if (!format)
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", buffer);
}

} // namespace quadrix
