#pragma once
// Which thread an object lives on, checked in Debug builds.
//
// A class that is not thread-safe keeps one of these as a member and calls
// `check()` at its public entry points. The member records the thread that
// made the object; a call from any other thread aborts, naming the caller's
// file, line and function and both threads, instead of racing silently. In
// Release builds (NDEBUG) the member is empty and `check()` does nothing.
//
// Copies and moves belong to the thread that makes them, like a new object.

#include <source_location>
#include <thread>

namespace platform {

class ThreadAffinity {
public:
    ThreadAffinity() = default;
    ThreadAffinity(const ThreadAffinity&) noexcept { }
    ThreadAffinity& operator=(const ThreadAffinity&) noexcept { return *this; }

    // Hands the object to the calling thread: for an object made on one
    // thread and passed whole to another before anything else uses it.
    void rebindToCurrentThread() noexcept;

    // True on the owning thread (always true in Release builds).
    [[nodiscard]] bool isOnOwningThread() const noexcept;

#ifdef NDEBUG
    void check(std::source_location = std::source_location::current()) const noexcept { }
#else
    void check(std::source_location where = std::source_location::current()) const noexcept
    {
        if (!isOnOwningThread())
            failCheck(where);
    }
#endif

private:
    [[noreturn]] void failCheck(const std::source_location& where) const noexcept;

#ifndef NDEBUG
    std::thread::id m_owner { std::this_thread::get_id() };
#endif
};

} // namespace platform
