/*
 * Keeps a per-thread pointer to the innermost posting location; each scope saves the outer one and
 * puts it back when destroyed.
 */
#include "platform/foundation/PostedWork.h"

namespace platform {

namespace {

thread_local const SourceLocation* t_postedFrom = nullptr;

} // namespace

PostedWork::PostedWork(const SourceLocation& postedFrom) noexcept
    : m_outer(t_postedFrom)
{
    t_postedFrom = &postedFrom;
}

PostedWork::~PostedWork()
{
    t_postedFrom = m_outer;
}

const SourceLocation* PostedWork::current() noexcept
{
    return t_postedFrom;
}

} // namespace platform
