#include "platform/foundation/ThreadAffinity.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace platform {

void ThreadAffinity::rebindToCurrentThread() noexcept
{
#ifndef NDEBUG
    m_owner = std::this_thread::get_id();
#endif
}

bool ThreadAffinity::isOnOwningThread() const noexcept
{
#ifndef NDEBUG
    return m_owner == std::this_thread::get_id();
#else
    return true;
#endif
}

void ThreadAffinity::failCheck(const std::source_location& where) const noexcept
{
    std::ostringstream text;
    text << where.file_name() << ':' << where.line() << ": " << where.function_name()
         << " called on thread " << std::this_thread::get_id();
#ifndef NDEBUG
    text << "; the object lives on thread " << m_owner;
#endif
    std::fprintf(stderr, "thread affinity violated: %s\n", text.str().c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace platform
