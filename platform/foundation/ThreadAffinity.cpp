/*
 * Records which thread owns an object and aborts with a report when a check fails. In debug builds
 * each thread has a thread-local token, and objects keep a weak pointer to it; when the thread
 * ends the token goes, the pointer expires and isOnOwningThread() accepts a caller on any thread.
 * With NDEBUG no owner is kept and the answer is true.
 */
#include "platform/foundation/ThreadAffinity.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/foundation/PostedWork.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#define STEWARD_HAS_SANITIZER_STACKS 1
#endif

namespace platform {

#ifndef NDEBUG
namespace {

// Trivially destructible, so it can be read during the thread's exit after
// the life below has gone.
thread_local bool t_threadEnded = false;

struct ThreadLife {
    std::shared_ptr<const void> token { std::make_shared<char>() };
    ~ThreadLife() { t_threadEnded = true; }
};

thread_local ThreadLife t_threadLife;

} // namespace

std::weak_ptr<const void> ThreadAffinity::currentThreadLife() noexcept
{
    if (t_threadEnded)
        return {};
    return t_threadLife.token;
}
#endif

void ThreadAffinity::endCurrentThread() noexcept
{
#ifndef NDEBUG
    if (t_threadEnded)
        return;
    // Set before the token goes, so objects made later on this thread get an empty weak pointer,
    // which counts as expired.
    t_threadEnded = true;
    t_threadLife.token.reset();
#endif
}

void ThreadAffinity::rebindToCurrentThread() noexcept
{
#ifndef NDEBUG
    // Both fields must change together: a new id beside the old thread's token would let every
    // thread in once that old thread ended.
    m_owner = std::this_thread::get_id();
    m_ownerLife = currentThreadLife();
#endif
}

bool ThreadAffinity::isOnOwningThread() const noexcept
{
#ifndef NDEBUG
    return m_owner == std::this_thread::get_id() || m_ownerLife.expired();
#else
    return true;
#endif
}

void ThreadAffinity::failCheck(const SourceLocation& where) const noexcept
{
    std::ostringstream text;
    text << where.file_name() << ':' << where.line() << ": " << where.function_name()
         << " called on thread " << std::this_thread::get_id();
#ifndef NDEBUG
    text << "; the object lives on thread " << m_owner;
#endif
    if (const SourceLocation* posted = PostedWork::current())
        text << "; posted from " << posted->file_name() << ':' << posted->line();
    std::fprintf(stderr, "thread affinity violated: %s\n", text.str().c_str());
    std::fflush(stderr);
#ifdef STEWARD_HAS_SANITIZER_STACKS
    // A log from a busy machine is often all there is of a rare violation.
    __sanitizer_print_stack_trace();
#endif
    std::abort();
}

} // namespace platform
