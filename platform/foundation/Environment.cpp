/*
 * Wraps getenv, setenv and unsetenv in one process-wide lock, shared for reads and exclusive for
 * changes, and counts the changes. Scoped builds on the same functions, so its changes are locked
 * and counted too.
 */
#include "platform/foundation/Environment.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>

namespace platform::environment {

namespace {

std::shared_mutex& tableMutex()
{
    // A function-local static is built on first use, so static initialisers in other files can
    // call in here.
    static std::shared_mutex mutex;
    return mutex;
}

// Raised after each change, under the table's lock: a reader that took the
// count before reading sees a later count once the change is made.
std::atomic<std::uint64_t> gChanges { 0 };

} // namespace

std::optional<std::string> value(const char* name)
{
    std::shared_lock lock(tableMutex());
    // Copied while the lock is held, because getenv's pointer may dangle after a later change.
    if (const char* found = std::getenv(name))
        return std::string(found);
    return std::nullopt;
}

std::optional<std::string> firstNonEmpty(std::initializer_list<const char*> names)
{
    // One lock spans the whole list, so no change made through set or unset falls between two
    // names.
    std::shared_lock lock(tableMutex());
    for (const char* name : names)
        if (const char* found = std::getenv(name); found && *found)
            return std::string(found);
    return std::nullopt;
}

std::string messagesLocale()
{
    return firstNonEmpty({ "LC_ALL", "LC_MESSAGES", "LANG" }).value_or(std::string());
}

void set(const char* name, const std::string& value)
{
    std::unique_lock lock(tableMutex());
    ::setenv(name, value.c_str(), 1);
    gChanges.fetch_add(1, std::memory_order_release);
}

void unset(const char* name)
{
    std::unique_lock lock(tableMutex());
    ::unsetenv(name);
    gChanges.fetch_add(1, std::memory_order_release);
}

std::uint64_t changeCount()
{
    return gChanges.load(std::memory_order_acquire);
}

// m_previous is read through m_name, since `name` has been moved from by then; this relies on
// m_name being declared first.
Scoped::Scoped(std::string name, std::optional<std::string> value)
    : m_name(std::move(name))
    , m_previous(environment::value(m_name.c_str()))
{
    if (value)
        set(m_name.c_str(), *value);
    else
        unset(m_name.c_str());
}

Scoped::~Scoped()
{
    if (m_previous)
        set(m_name.c_str(), *m_previous);
    else
        unset(m_name.c_str());
}

} // namespace platform::environment
