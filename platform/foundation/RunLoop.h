#pragma once
// Run loops: one per thread, created on first use. Work reaches a thread by
// posting a block to its run loop; results go back to the asking thread the
// same way (capture RunLoop::current() when the request is made, perform
// the callback there).
//
// Built on GLib: each mode of a run loop is a GMainContext; the default
// mode's context is the thread's default context (the global default on the
// main thread), so GIO work started on a thread completes on its run loop.
// A block, timer or descriptor source added in the common modes is served
// by every mode marked common ("default" and any added with addCommonMode).
//
// Posted work remembers where it was posted from (a defaulted source
// location): while a block, delayed perform or timer runs, PostedWork.h
// says where, and dumpPendingWork lists what waits with those lines.

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/SourceLocation.h"

namespace platform {

inline constexpr std::string_view kDefaultRunLoopMode = "kCFRunLoopDefaultMode";
inline constexpr std::string_view kRunLoopCommonModes = "kCFRunLoopCommonModes";

class Timer;

// Readiness a descriptor source waits for, and reports.
enum IOEvents : unsigned {
    kIORead = 1,
    kIOWrite = 2,
    kIOError = 4, // error or hang-up; always reported
};

// A file descriptor watched by a run loop. The handler runs on the run
// loop's thread with the events that are ready. Invalidate (or drop the last
// reference) to stop watching; the descriptor is never closed by this.
// setEvents on the loop's own thread takes effect at the next poll, and
// readiness seen before the change but not yet handed to the handler is
// dropped (the next poll reports what still holds); made elsewhere, the
// change wakes the loop.
class FileDescriptorSource {
public:
    virtual ~FileDescriptorSource() = default;
    virtual int fileDescriptor() const = 0;
    virtual void setEvents(unsigned events) = 0;
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
};

class RunLoop : public std::enable_shared_from_this<RunLoop> {
public:
    enum class RunResult { Stopped, TimedOut, HandledSource };

    // The calling thread's run loop, made on first use.
    static std::shared_ptr<RunLoop> current();
    // The main thread's run loop (the thread that loaded the program).
    static std::shared_ptr<RunLoop> main();
    static bool isMainThread();

    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    bool isCurrent() const;
    bool isMain() const;

    // Queues a block to run on this run loop's thread when it runs in `mode`;
    // safe from any thread, never runs the block before returning. Blocks
    // posted from one thread run in the order they were posted.
    void perform(std::function<void()> block, std::string_view mode = kRunLoopCommonModes,
        SourceLocation where = SourceLocation::current());
    // Runs the block on this run loop and waits for it: at once when called on
    // this loop's thread, else queued and the caller blocks until it has run.
    void performAndWait(const std::function<void()>& block, SourceLocation where = SourceLocation::current());

    // Runs the block after `seconds` in the given mode, unless cancelled
    // first with cancelPerforms(target). `target` is only a key: any pointer
    // identifying the requester (usually `this`); it may be null.
    void performAfterDelay(double seconds, const void* target, std::function<void()> block,
        std::string_view mode = kDefaultRunLoopMode, SourceLocation where = SourceLocation::current());
    // Cancels the delayed performs that `target` queued on this run loop.
    void cancelPerforms(const void* target);

    void addTimer(const std::shared_ptr<Timer>& timer, std::string_view mode);

    std::shared_ptr<FileDescriptorSource> addFileDescriptor(int fd, unsigned events,
        std::function<void(unsigned events)> handler, std::string_view mode = kDefaultRunLoopMode);

    // Marks a mode as one of the common modes.
    void addCommonMode(std::string_view mode);

    // Runs the loop in `mode` until `seconds` have passed, stop() is called,
    // or, when asked, one source has been handled. Must be called on this
    // loop's thread. Runs may nest.
    RunResult runInMode(std::string_view mode, double seconds, bool returnAfterSourceHandled = false);
    // Handles at most one batch of sources, waiting at most until `limit`.
    bool runModeBeforeDate(std::string_view mode, Date limit);
    // Runs the default mode until `limit` or until stopped.
    void runUntilDate(Date limit);
    // Runs the default mode until stopped.
    void run();
    // Ends the innermost run of this loop; safe from any thread.
    void stop();
    void wakeUp();

    // The mode of the innermost run, empty when the loop is not running.
    std::string currentMode() const;

    // What waits on this run loop, one line each with where it was posted
    // from: blocks not yet run, delayed performs and timers (next firing,
    // interval, mode). Safe from any thread; for diagnostics, not parsing.
    void dumpPendingWork(std::ostream& out) const;
    std::string debugDescription() const;

    struct Impl; // internal
    Impl& impl() { return *m_impl; }

private:
    friend class Timer;
    explicit RunLoop(bool isMainLoop);
    // The event contexts that serve `mode`, opaque outside the implementation.
    std::vector<void*> contextsFor(std::string_view mode);
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
