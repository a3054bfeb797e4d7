#pragma once
// Threads with run loops. A thread made here gets its run loop before its
// block starts, so others can perform work on it at once; the block decides
// whether to run that loop (typically in slices until cancelled):
//
//   auto thread = Thread::detachNewThread([] {
//       auto self = Thread::current();
//       while (!self->isCancelled())
//           RunLoop::current()->runUntilDate(Date::now().addingTimeInterval(10));
//   }, "browser");
//
// Cancellation is only a flag the thread reads; nothing is interrupted.
// Threads the program did not make here (the main thread, pool workers)
// get a Thread object on first use of Thread::current().

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SourceLocation.h"

namespace platform {

class Thread : public std::enable_shared_from_this<Thread> {
public:
    using Block = std::function<void()>;

    // A thread not yet started.
    static std::shared_ptr<Thread> create(Block block);
    // Starts a detached thread running `block`; returns once its run loop exists.
    static std::shared_ptr<Thread> detachNewThread(Block block, std::string name = {});

    static std::shared_ptr<Thread> current();
    static std::shared_ptr<Thread> mainThread();
    static bool isMainThread() { return RunLoop::isMainThread(); }

    static void sleepForTimeInterval(double seconds);
    static void sleepUntilDate(Date date);

    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread; does nothing when already started. Returns once the
    // thread's run loop exists.
    void start();

    std::string name() const;
    // Also names the system thread (its first 15 bytes) when called on it.
    void setName(std::string name);

    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    bool isExecuting() const { return m_state == State::Executing; }
    bool isFinished() const { return m_state == State::Finished; }
    bool isMain() const { return m_isMain; }

    // The thread's run loop; null before start() for threads made here.
    std::shared_ptr<RunLoop> runLoop() const;
    // Queues the block on the thread's run loop (common modes); with
    // `waitUntilDone`, the caller waits until it has run (at once when
    // called on this thread). False when the thread has no run loop (not
    // started) or has finished; the block is then dropped.
    bool perform(std::function<void()> block, bool waitUntilDone = false, SourceLocation where = SourceLocation::current());

    // Blocks until the thread's block has returned (at once for a thread
    // not made here). Must not be called on the thread itself.
    void waitUntilFinished();

private:
    enum class State { Created, Executing, Finished };
    explicit Thread(Block block, bool isMain = false);
    void body();

    Block m_block;
    const bool m_isMain;
    bool m_adopted { false }; // made by current() for a thread started elsewhere
    bool m_started { false };
    std::atomic<bool> m_cancelled { false };
    std::atomic<State> m_state { State::Created };
    mutable std::mutex m_mutex;
    std::condition_variable m_stateChanged;
    std::string m_name;
    std::shared_ptr<RunLoop> m_runLoop;
};

} // namespace platform
