#pragma once
// The shape of the set-up's long printer procedures: a concurrent
// operation that runs on a thread of its own, whose run loop (default mode)
// carries the procedure's data-model answers and timed re-checks, and that
// reports through a success block and a failure block on that thread.
// Observers hear "isExecuting", "isFinished" and "isCancelled" change, on
// the thread that changed them.
//
// start() is called once, on the owner's thread; cancel() from any thread.
// The operation keeps itself alive while its thread runs; the thread ends
// once the operation has finished. Subclasses do their work in
// executeOperation() and everything after it on the operation's thread.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/Thread.h"

class MPOwnThreadOperation : public std::enable_shared_from_this<MPOwnThreadOperation> {
public:
    using StateObserver = std::function<void(const char* key)>;

    virtual ~MPOwnThreadOperation();
    MPOwnThreadOperation(const MPOwnThreadOperation&) = delete;
    MPOwnThreadOperation& operator=(const MPOwnThreadOperation&) = delete;

    // Set before start.
    void setStateObserver(StateObserver observer) { m_observer = std::move(observer); }

    // Already cancelled: finishes without work. Otherwise executing, and the
    // work begins on the operation's thread.
    void start();
    // Marks the operation cancelled; subclasses say what more it does.
    virtual void cancel();

    static constexpr bool isConcurrent() { return true; }
    bool isExecuting() const { return m_executing; }
    bool isFinished() const { return m_finished; }
    bool isCancelled() const { return m_cancelled; }
    // The operation's thread while it runs (empty before and after).
    std::shared_ptr<platform::Thread> thread() const;

protected:
    explicit MPOwnThreadOperation(std::string threadName);

    // On the operation's thread, once.
    virtual void executeOperation() = 0;
    // Finished and not executing; the thread ends after its current turn.
    // On the operation's thread.
    void completeOperation();
    // Runs the block on the operation's thread; false when it has ended.
    bool performOnOperationThread(std::function<void()> block);
    void markCancelled();
    void changeState(std::atomic<bool>& flag, bool value, const char* key);

    // Serialises the report (success or failure) with cancel.
    std::mutex m_reportMutex;

private:
    const std::string m_threadName;
    StateObserver m_observer;
    std::atomic<bool> m_executing { false };
    std::atomic<bool> m_finished { false };
    std::atomic<bool> m_cancelled { false };
    mutable std::mutex m_threadMutex;
    std::shared_ptr<platform::Thread> m_thread;
};
