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
// An object whose thread has ended belongs to no thread: nothing can race
// with it there any more, so any thread may use it (typically to destroy
// it). A thread made with platform::Thread ends for this purpose when its
// block returns, before waitUntilFinished() does; any other thread when it
// exits.

#include <memory>
#include <thread>

#include "platform/foundation/SourceLocation.h"

namespace platform {

class ThreadAffinity {
public:
    ThreadAffinity() = default;
    ThreadAffinity(const ThreadAffinity&) noexcept { }
    ThreadAffinity& operator=(const ThreadAffinity&) noexcept { return *this; }

    // Hands the object to the calling thread: for an object made on one
    // thread and passed whole to another before anything else uses it.
    void rebindToCurrentThread() noexcept;

    // True on the owning thread, or once that thread has ended (always true
    // in Release builds).
    [[nodiscard]] bool isOnOwningThread() const noexcept;

    // The calling thread is ending: the objects it owns belong to no thread
    // from now on, and so do any it makes afterwards. Called by
    // platform::Thread when its block returns; other threads need not.
    static void endCurrentThread() noexcept;

#ifdef NDEBUG
    void check(SourceLocation = SourceLocation::current()) const noexcept { }
#else
    void check(SourceLocation where = SourceLocation::current()) const noexcept
    {
        if (!isOnOwningThread())
            failCheck(where);
    }
#endif

private:
    [[noreturn]] void failCheck(const SourceLocation& where) const noexcept;

#ifndef NDEBUG
    // Expires when the owning thread ends.
    static std::weak_ptr<const void> currentThreadLife() noexcept;

    std::thread::id m_owner { std::this_thread::get_id() };
    std::weak_ptr<const void> m_ownerLife { currentThreadLife() };
#endif
};

} // namespace platform
