#include "platform/foundation/RunLoop.h"

#include <glib-unix.h>
#include <glib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <iomanip>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/foundation/CrossThreadPostHook.h"
#include "platform/foundation/PostedWork.h"
#include "platform/foundation/Timer.h"

namespace platform {

namespace {

// The thread that runs static initialisation is the main thread.
const std::thread::id kMainThreadId = std::this_thread::get_id();

struct QueuedBlock {
    std::uint64_t sequence;
    std::function<void()> block;
    SourceLocation postedFrom;
};

} // namespace

struct ModeContext {
    std::string name;
    GMainContext* context { nullptr };
    GSource* performSource { nullptr };
};

struct RunLoop::Impl {
    std::thread::id thread;
    bool isMain { false };
    bool pushedThreadDefault { false };

    mutable std::mutex mutex;
    std::map<std::string, ModeContext, std::less<>> modes;
    std::set<std::string, std::less<>> commonModes { std::string(kDefaultRunLoopMode) };
    // By mode, and the common-modes key. A drain takes a whole queue at once
    // (see t_spareQueues).
    std::map<std::string, std::vector<QueuedBlock>, std::less<>> queues;
    std::uint64_t nextSequence { 0 };
    std::multimap<const void*, std::shared_ptr<Timer>> delayedPerforms;
    // Every timer added, with its mode, for dumpPendingWork. Timers that
    // ended are pruned once the list has doubled since the last pruning,
    // so adding a timer stays cheap; a timer added twice in one mode is
    // listed once by dumpPendingWork.
    std::vector<std::pair<std::weak_ptr<Timer>, const std::string*>> timers;
    std::size_t timersAfterPruning { 0 };
    std::set<std::string, std::less<>> timerModes; // the names `timers` points to
    void listTimer(const std::shared_ptr<Timer>& timer, std::string_view mode); // mutex held

    // Touched only on the loop's own thread.
    std::vector<const std::string*> modeStack;
    std::atomic<int> runDepth { 0 };
    std::atomic<bool> stopRequested { false };

    ModeContext& contextFor(std::string_view mode); // mutex held
    // `own` and `common`: the queues of the mode and of the common modes
    // (its perform source keeps them: the map's nodes stay put).
    bool hasWork(const std::string& mode, const std::vector<QueuedBlock>& own, const std::vector<QueuedBlock>& common) const;
    void drain(const std::string& mode, std::vector<QueuedBlock>& own, std::vector<QueuedBlock>& common);
    // The contexts serving `mode`: its own, or every common mode's. Mutex held.
    template <class F>
    void forEachContext(std::string_view mode, F&& f);
    template <class F>
    void forEachPerformSource(std::string_view mode, F&& f);
    // Blocks queued and not yet drained, in any mode: lets the perform
    // sources answer "nothing to do" without taking the mutex.
    std::atomic<std::size_t> queuedBlocks { 0 };
};

// ---- the source that runs performed blocks ------------------------------

namespace {

struct PerformGSource {
    GSource base;
    RunLoop::Impl* impl;
    std::string* mode;
    // The mode's queue and the common modes' one, looked up once.
    std::vector<QueuedBlock>* ownQueue;
    std::vector<QueuedBlock>* commonQueue;
    // Set by the thread that wakes the context, cleared by the context
    // before it looks at the queues: posts in between need no wake-up of
    // their own, the pending one makes the loop see their blocks.
    std::atomic<bool>* wakePending;
};

bool hasWorkAfterWake(PerformGSource* s)
{
    s->wakePending->store(false, std::memory_order_seq_cst);
    return s->impl->hasWork(*s->mode, *s->ownQueue, *s->commonQueue);
}

gboolean performPrepare(GSource* source, gint* timeout)
{
    *timeout = -1;
    return hasWorkAfterWake(reinterpret_cast<PerformGSource*>(source));
}

gboolean performCheck(GSource* source)
{
    return hasWorkAfterWake(reinterpret_cast<PerformGSource*>(source));
}

gboolean performDispatch(GSource* source, GSourceFunc, gpointer)
{
    auto* s = reinterpret_cast<PerformGSource*>(source);
    s->impl->drain(*s->mode, *s->ownQueue, *s->commonQueue);
    return G_SOURCE_CONTINUE;
}

void performFinalize(GSource* source)
{
    auto* s = reinterpret_cast<PerformGSource*>(source);
    delete s->mode;
    delete s->wakePending;
}

GSourceFuncs performFuncs = { performPrepare, performCheck, performDispatch, performFinalize, nullptr, nullptr };

} // namespace

ModeContext& RunLoop::Impl::contextFor(std::string_view mode)
{
    auto it = modes.find(mode);
    if (it != modes.end())
        return it->second;
    ModeContext mc;
    mc.name = std::string(mode);
    if (mode == kDefaultRunLoopMode && isMain)
        mc.context = g_main_context_ref(g_main_context_default());
    else
        mc.context = g_main_context_new();
    GSource* source = g_source_new(&performFuncs, sizeof(PerformGSource));
    auto* ps = reinterpret_cast<PerformGSource*>(source);
    ps->impl = this;
    ps->mode = new std::string(mode);
    ps->ownQueue = &queues.try_emplace(std::string(mode)).first->second;
    ps->commonQueue = &queues.try_emplace(std::string(kRunLoopCommonModes)).first->second;
    ps->wakePending = new std::atomic<bool>(false);
    g_source_set_can_recurse(source, TRUE);
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_static_name(source, "RunLoop.perform");
    g_source_attach(source, mc.context);
    mc.performSource = source;
    return modes.emplace(std::string(mode), mc).first->second;
}

template <class F>
void RunLoop::Impl::forEachContext(std::string_view mode, F&& f)
{
    forEachPerformSource(mode, [&](GSource* source) { f(g_source_get_context(source)); });
}

template <class F>
void RunLoop::Impl::forEachPerformSource(std::string_view mode, F&& f)
{
    if (mode != kRunLoopCommonModes) {
        f(contextFor(mode).performSource);
        return;
    }
    for (const std::string& m : commonModes)
        f(contextFor(m).performSource);
}

bool RunLoop::Impl::hasWork(const std::string& mode, const std::vector<QueuedBlock>& own,
    const std::vector<QueuedBlock>& common) const
{
    if (queuedBlocks.load(std::memory_order_seq_cst) == 0)
        return false;
    std::lock_guard lock(mutex);
    if (!own.empty())
        return true;
    return !common.empty() && commonModes.count(mode);
}

// Room for the queues, handed from one drain to the next on the same
// thread: a drain takes a whole queue at once (the mode's own, and the
// common modes' one) and leaves room in its place, so posting and draining
// allocate nothing once a loop has settled.
// Reached once a drain (each thread-local access is a call).
struct SpareQueues {
    std::vector<QueuedBlock> own;
    std::vector<QueuedBlock> common;
};
thread_local SpareQueues t_spareQueues;

void RunLoop::Impl::drain(const std::string& mode, std::vector<QueuedBlock>& own, std::vector<QueuedBlock>& common)
{
    SpareQueues& spares = t_spareQueues;
    std::vector<QueuedBlock> batch;
    std::vector<QueuedBlock> room = std::move(spares.own);
    spares.own.clear();
    std::vector<QueuedBlock> commonRoom = std::move(spares.common);
    spares.common.clear();
    std::vector<QueuedBlock> shared;
    {
        std::lock_guard lock(mutex);
        if (!own.empty()) {
            batch.swap(own);
            own.swap(room);
        }
        if (!common.empty() && &common != &own && commonModes.count(mode)) {
            shared.swap(common);
            common.swap(commonRoom);
            if (batch.empty()) {
                batch.swap(shared);
            } else {
                std::vector<QueuedBlock> merged;
                merged.reserve(batch.size() + shared.size());
                std::merge(std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()),
                    std::make_move_iterator(shared.begin()), std::make_move_iterator(shared.end()),
                    std::back_inserter(merged),
                    [](const QueuedBlock& a, const QueuedBlock& b) { return a.sequence < b.sequence; });
                batch.swap(merged);
                shared.clear();
            }
        }
    }
    queuedBlocks.fetch_sub(batch.size(), std::memory_order_relaxed);
    for (QueuedBlock& queued : batch) {
        PostedWork posted(queued.postedFrom);
        queued.block();
    }
    // Only thread-local room is touched from here: a block may have ended
    // this loop. The blocks go first, as what they hold may post again as
    // it is released. The two largest rooms left (the batch's, and any not
    // handed to a queue because it was empty) are kept.
    batch.clear();
    auto keep = [&spares](std::vector<QueuedBlock>& spare) {
        if (spare.capacity() > spares.own.capacity())
            spare.swap(spares.own);
        if (spare.capacity() > spares.common.capacity())
            spare.swap(spares.common);
    };
    keep(batch);
    keep(room);
    keep(commonRoom);
    keep(shared);
}

// ---- run loops per thread -----------------------------------------------

namespace {

struct ThreadLoopHolder {
    std::shared_ptr<RunLoop> loop;
    ~ThreadLoopHolder();
};

thread_local ThreadLoopHolder t_holder;

std::shared_ptr<RunLoop>& mainLoopStorage()
{
    // Never destroyed: timers and sources of the main loop may outlive
    // static destruction.
    static auto* storage = new std::shared_ptr<RunLoop>();
    return *storage;
}

std::mutex& mainLoopMutex()
{
    static std::mutex m;
    return m;
}

} // namespace

RunLoop::RunLoop(bool isMainLoop)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->isMain = isMainLoop;
    m_impl->thread = isMainLoop ? kMainThreadId : std::this_thread::get_id();
}

RunLoop::~RunLoop()
{
    std::map<std::string, ModeContext, std::less<>> modes;
    std::multimap<const void*, std::shared_ptr<Timer>> delayed;
    {
        std::lock_guard lock(m_impl->mutex);
        modes.swap(m_impl->modes);
        delayed.swap(m_impl->delayedPerforms);
    }
    for (auto& [key, timer] : delayed)
        timer->invalidate();
    for (auto& [name, mc] : modes) {
        g_source_destroy(mc.performSource);
        g_source_unref(mc.performSource);
        g_main_context_unref(mc.context);
    }
}

std::shared_ptr<RunLoop> RunLoop::current()
{
    if (t_holder.loop)
        return t_holder.loop;
    if (std::this_thread::get_id() == kMainThreadId) {
        t_holder.loop = main();
        return t_holder.loop;
    }
    auto loop = std::shared_ptr<RunLoop>(new RunLoop(false));
    {
        std::lock_guard lock(loop->m_impl->mutex);
        ModeContext& mc = loop->m_impl->contextFor(kDefaultRunLoopMode);
        g_main_context_push_thread_default(mc.context);
    }
    loop->m_impl->pushedThreadDefault = true;
    t_holder.loop = loop;
    return loop;
}

ThreadLoopHolder::~ThreadLoopHolder()
{
    if (!loop)
        return;
    if (loop->impl().pushedThreadDefault) {
        std::lock_guard lock(loop->impl().mutex);
        auto it = loop->impl().modes.find(kDefaultRunLoopMode);
        if (it != loop->impl().modes.end())
            g_main_context_pop_thread_default(it->second.context);
    }
    loop.reset();
}

std::shared_ptr<RunLoop> RunLoop::main()
{
    std::lock_guard lock(mainLoopMutex());
    auto& storage = mainLoopStorage();
    if (!storage) {
        storage = std::shared_ptr<RunLoop>(new RunLoop(true));
        std::lock_guard inner(storage->m_impl->mutex);
        storage->m_impl->contextFor(kDefaultRunLoopMode);
    }
    return storage;
}

bool RunLoop::isMainThread()
{
    return std::this_thread::get_id() == kMainThreadId;
}

bool RunLoop::isCurrent() const
{
    return std::this_thread::get_id() == m_impl->thread;
}

bool RunLoop::isMain() const
{
    return m_impl->isMain;
}

// ---- performing ---------------------------------------------------------

namespace {

std::atomic<bool> g_crossThreadPostHookInstalled { false };

std::mutex& crossThreadPostHookMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}

std::shared_ptr<const CrossThreadPostHook>& crossThreadPostHook()
{
    static auto* hook = new std::shared_ptr<const CrossThreadPostHook>();
    return *hook;
}

} // namespace

void setCrossThreadPostHookForTesting(std::shared_ptr<const CrossThreadPostHook> hook)
{
    std::lock_guard lock(crossThreadPostHookMutex());
    g_crossThreadPostHookInstalled.store(hook != nullptr, std::memory_order_relaxed);
    crossThreadPostHook() = std::move(hook);
}

void run_loop_detail::runCrossThreadPostHook(const SourceLocation& postedFrom)
{
    if (!g_crossThreadPostHookInstalled.load(std::memory_order_relaxed))
        return;
    std::shared_ptr<const CrossThreadPostHook> hook;
    {
        std::lock_guard lock(crossThreadPostHookMutex());
        hook = crossThreadPostHook();
    }
    if (hook && *hook)
        (*hook)(postedFrom);
}

void RunLoop::perform(std::function<void()> block, std::string_view mode, SourceLocation where)
{
    // The sources to wake: a loop mostly serves a mode or two, listed
    // without allocating.
    constexpr std::size_t kListed = 4;
    std::array<GSource*, kListed> listed {};
    std::size_t count = 0;
    std::vector<GSource*> more;
    const bool onOwnThread = isCurrent();
    {
        std::lock_guard lock(m_impl->mutex);
        auto queue = m_impl->queues.find(mode);
        if (queue == m_impl->queues.end())
            queue = m_impl->queues.emplace(std::string(mode), std::vector<QueuedBlock>()).first;
        queue->second.push_back({ m_impl->nextSequence++, std::move(block), where });
        m_impl->queuedBlocks.fetch_add(1, std::memory_order_seq_cst);
        // On the loop's own thread the loop is not waiting: its perform
        // source sees the block before it next polls.
        if (onOwnThread)
            return;
        m_impl->forEachPerformSource(mode, [&](GSource* source) {
            if (count < kListed)
                listed[count++] = source;
            else
                more.push_back(source);
        });
    }
    auto wake = [](GSource* source) {
        if (!reinterpret_cast<PerformGSource*>(source)->wakePending->exchange(true, std::memory_order_seq_cst))
            g_main_context_wakeup(g_source_get_context(source));
    };
    for (std::size_t i = 0; i < count; ++i)
        wake(listed[i]);
    for (GSource* source : more)
        wake(source);
    run_loop_detail::runCrossThreadPostHook(where);
}

void RunLoop::performAndWait(const std::function<void()>& block, SourceLocation where)
{
    if (isCurrent()) {
        block();
        return;
    }
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    perform([&] {
        block();
        std::lock_guard lock(m);
        done = true;
        cv.notify_one();
    }, kRunLoopCommonModes, where);
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return done; });
}

void RunLoop::performAfterDelay(double seconds, const void* target, std::function<void()> block, std::string_view mode,
    SourceLocation where)
{
    auto timer = Timer::create(std::max(seconds, 0.0), false, nullptr, where);
    std::weak_ptr<RunLoop> weakSelf = weak_from_this();
    std::weak_ptr<Timer> weakTimer = timer;
    timer->m_block = [weakSelf, weakTimer, target, block = std::move(block)](Timer&) {
        if (auto self = weakSelf.lock()) {
            std::lock_guard lock(self->m_impl->mutex);
            auto range = self->m_impl->delayedPerforms.equal_range(target);
            for (auto it = range.first; it != range.second; ++it) {
                if (it->second == weakTimer.lock()) {
                    self->m_impl->delayedPerforms.erase(it);
                    break;
                }
            }
        }
        block();
    };
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->delayedPerforms.emplace(target, timer);
    }
    addTimer(timer, mode);
}

void RunLoop::cancelPerforms(const void* target)
{
    std::vector<std::shared_ptr<Timer>> cancelled;
    {
        std::lock_guard lock(m_impl->mutex);
        auto range = m_impl->delayedPerforms.equal_range(target);
        for (auto it = range.first; it != range.second; ++it)
            cancelled.push_back(it->second);
        m_impl->delayedPerforms.erase(range.first, range.second);
    }
    for (auto& timer : cancelled)
        timer->invalidate();
}

void RunLoop::Impl::listTimer(const std::shared_ptr<Timer>& timer, std::string_view mode)
{
    if (timers.size() >= std::max<std::size_t>(2 * timersAfterPruning, 16)) {
        std::erase_if(timers, [](const auto& entry) { return entry.first.expired(); });
        timersAfterPruning = timers.size();
    }
    auto name = timerModes.find(mode);
    if (name == timerModes.end())
        name = timerModes.emplace(mode).first;
    timers.emplace_back(timer, &*name);
}

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer, std::string_view mode)
{
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->listTimer(timer, mode);
    }
    timer->attach(shared_from_this(), mode);
}

std::vector<void*> RunLoop::contextsFor(std::string_view mode)
{
    std::lock_guard lock(m_impl->mutex);
    std::vector<void*> contexts;
    m_impl->forEachContext(mode, [&](GMainContext* context) { contexts.push_back(context); });
    return contexts;
}

void RunLoop::addCommonMode(std::string_view mode)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->commonModes.insert(std::string(mode));
}

// ---- file descriptors ---------------------------------------------------

namespace {

GIOCondition conditionFor(unsigned events)
{
    unsigned condition = G_IO_ERR | G_IO_HUP | G_IO_NVAL;
    if (events & kIORead)
        condition |= G_IO_IN | G_IO_PRI;
    if (events & kIOWrite)
        condition |= G_IO_OUT;
    return static_cast<GIOCondition>(condition);
}

// The descriptor is watched through a poll record of our own rather than
// a GLib unix-fd tag: GLib reads the record's events at every iteration, so
// the thread running the context can change them in place. Changing a tag
// instead wakes the context each time, which for a socket whose interest
// flips with every request is a needless extra pass of the loop.
struct FdGSource {
    GSource base;
    GPollFD pollFd;
    gushort ready; // the events seen by check, for dispatch
    std::function<void(unsigned)>* handler;
};

gboolean fdPrepare(GSource*, gint* timeout)
{
    *timeout = -1;
    return FALSE;
}

gboolean fdCheck(GSource* source)
{
    auto* s = reinterpret_cast<FdGSource*>(source);
    s->ready = s->pollFd.revents;
    return s->ready != 0;
}

gboolean fdDispatch(GSource* source, GSourceFunc, gpointer)
{
    auto* s = reinterpret_cast<FdGSource*>(source);
    unsigned ready = s->ready;
    s->ready = 0;
    unsigned events = 0;
    if (ready & (G_IO_IN | G_IO_PRI))
        events |= kIORead;
    if (ready & G_IO_OUT)
        events |= kIOWrite;
    if (ready & (G_IO_ERR | G_IO_HUP | G_IO_NVAL))
        events |= kIOError;
    if (events && *s->handler) {
        auto handler = *s->handler; // the handler may invalidate its own source
        handler(events);
    }
    return G_SOURCE_CONTINUE;
}

void fdFinalize(GSource* source)
{
    delete reinterpret_cast<FdGSource*>(source)->handler;
}

GSourceFuncs fdFuncs = { fdPrepare, fdCheck, fdDispatch, fdFinalize, nullptr, nullptr };

class GLibFileDescriptorSource final : public FileDescriptorSource {
public:
    GLibFileDescriptorSource(int fd, unsigned events) : m_fd(fd), m_events(events) { }
    ~GLibFileDescriptorSource() override { invalidate(); }

    void add(GMainContext* context, const std::function<void(unsigned)>& handler)
    {
        GSource* source = g_source_new(&fdFuncs, sizeof(FdGSource));
        auto* s = reinterpret_cast<FdGSource*>(source);
        s->handler = new std::function<void(unsigned)>(handler);
        s->pollFd.fd = m_fd;
        s->pollFd.events = static_cast<gushort>(conditionFor(m_events));
        s->pollFd.revents = 0;
        s->ready = 0;
        g_source_add_poll(source, &s->pollFd);
        g_source_set_can_recurse(source, TRUE);
        g_source_set_static_name(source, "RunLoop.fd");
        g_source_attach(source, context);
        std::lock_guard lock(m_mutex);
        m_sources.push_back(source);
    }

    int fileDescriptor() const override { return m_fd; }

    void setEvents(unsigned events) override
    {
        std::lock_guard lock(m_mutex);
        if (events == m_events)
            return;
        m_events = events;
        const auto condition = static_cast<gushort>(conditionFor(events));
        for (GSource* source : m_sources) {
            auto* s = reinterpret_cast<FdGSource*>(source);
            if (g_main_context_is_owner(g_source_get_context(source))) {
                // Only this thread iterates the context: the next poll
                // simply uses the new events. Readiness already seen and
                // not yet handled answered the old interest, perhaps about
                // a descriptor since closed whose number now names another:
                // it is dropped, and the next poll reports what still holds.
                s->pollFd.events = condition;
                s->pollFd.revents = 0;
                s->ready = 0;
                continue;
            }
            // The context may be polling on another thread: hand it the
            // record anew, which wakes it.
            g_source_remove_poll(source, &s->pollFd);
            s->pollFd.events = condition;
            g_source_add_poll(source, &s->pollFd);
        }
    }

    void invalidate() override
    {
        std::vector<GSource*> sources;
        {
            std::lock_guard lock(m_mutex);
            sources.swap(m_sources);
        }
        for (GSource* source : sources) {
            g_source_destroy(source);
            g_source_unref(source);
        }
    }

    bool isValid() const override
    {
        std::lock_guard lock(m_mutex);
        return !m_sources.empty();
    }

private:
    const int m_fd;
    unsigned m_events;
    mutable std::mutex m_mutex;
    std::vector<GSource*> m_sources;
};

} // namespace

std::shared_ptr<FileDescriptorSource> RunLoop::addFileDescriptor(int fd, unsigned events,
    std::function<void(unsigned)> handler, std::string_view mode)
{
    auto source = std::make_shared<GLibFileDescriptorSource>(fd, events);
    std::vector<GMainContext*> contexts;
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->forEachContext(mode, [&](GMainContext* context) { contexts.push_back(context); });
    }
    for (GMainContext* context : contexts)
        source->add(context, handler);
    return source;
}

// ---- running ------------------------------------------------------------

namespace {

// One pass of the context: prepare, poll until something is ready or the
// deadline, check and dispatch. Returns whether any source was dispatched.
// Done by hand rather than with g_main_context_iteration so that the run's
// time limit bounds the poll directly, without a timer source per run.
class ContextIteration {
public:
    explicit ContextIteration(GMainContext* context) : m_context(context) { g_main_context_acquire(context); }
    ~ContextIteration()
    {
        g_main_context_release(m_context);
        g_free(m_heapFds);
    }
    ContextIteration(const ContextIteration&) = delete;
    ContextIteration& operator=(const ContextIteration&) = delete;

    bool run(gint64 deadlineUs)
    {
        gint maxPriority = 0;
        g_main_context_prepare(m_context, &maxPriority);
        gint timeout = -1;
        gint count;
        while ((count = g_main_context_query(m_context, maxPriority, &timeout, fds(), m_capacity)) > m_capacity)
            grow(count);
        timeout = clampToDeadline(timeout, deadlineUs);
        if (count > 0 || timeout != 0)
            g_main_context_get_poll_func(m_context)(fds(), static_cast<guint>(count), timeout);
        if (!g_main_context_check(m_context, maxPriority, fds(), count))
            return false;
        g_main_context_dispatch(m_context);
        return true;
    }

private:
    static gint clampToDeadline(gint timeout, gint64 deadlineUs)
    {
        if (timeout == 0)
            return 0;
        gint64 remainingUs = deadlineUs - g_get_monotonic_time();
        if (remainingUs <= 0)
            return 0;
        // Round up: waking a little early would only poll again at once.
        gint64 remainingMs = (remainingUs + 999) / 1000;
        if (timeout < 0 || remainingMs < timeout)
            return static_cast<gint>(std::min<gint64>(remainingMs, G_MAXINT));
        return timeout;
    }

    GPollFD* fds() { return m_heapFds ? m_heapFds : m_stackFds; }
    void grow(gint count)
    {
        g_free(m_heapFds);
        m_heapFds = g_new(GPollFD, count);
        m_capacity = count;
    }

    static constexpr gint kStackFds = 16;
    GMainContext* m_context;
    GPollFD m_stackFds[kStackFds];
    GPollFD* m_heapFds { nullptr };
    gint m_capacity { kStackFds };
};

} // namespace

RunLoop::RunResult RunLoop::runInMode(std::string_view mode, double seconds, bool returnAfterSourceHandled)
{
    assert(isCurrent() && "a run loop runs only on its own thread");
    GMainContext* context;
    const std::string* modeName;
    {
        std::lock_guard lock(m_impl->mutex);
        ModeContext& mc = m_impl->contextFor(mode);
        context = mc.context;
        modeName = &mc.name; // map nodes are stable for the loop's life
    }
    seconds = std::clamp(seconds, 0.0, 1e9);
    const gint64 deadlineUs = g_get_monotonic_time() + static_cast<gint64>(seconds * 1e6);

    ContextIteration iteration(context);
    m_impl->modeStack.push_back(modeName);
    ++m_impl->runDepth;
    RunResult result = RunResult::TimedOut;
    for (;;) {
        if (m_impl->stopRequested.exchange(false)) {
            result = RunResult::Stopped;
            break;
        }
        bool dispatched = iteration.run(deadlineUs);
        if (m_impl->stopRequested.exchange(false)) {
            result = RunResult::Stopped;
            break;
        }
        if (dispatched && returnAfterSourceHandled) {
            result = RunResult::HandledSource;
            break;
        }
        if (g_get_monotonic_time() >= deadlineUs) {
            result = RunResult::TimedOut;
            break;
        }
    }
    --m_impl->runDepth;
    m_impl->modeStack.pop_back();
    return result;
}

bool RunLoop::runModeBeforeDate(std::string_view mode, Date limit)
{
    runInMode(mode, limit.timeIntervalSinceNow(), true);
    return true;
}

void RunLoop::runUntilDate(Date limit)
{
    runInMode(kDefaultRunLoopMode, limit.timeIntervalSinceNow(), false);
}

void RunLoop::run()
{
    while (runInMode(kDefaultRunLoopMode, 1e9, false) != RunResult::Stopped) { }
}

void RunLoop::stop()
{
    if (m_impl->runDepth.load() == 0)
        return;
    m_impl->stopRequested = true;
    wakeUp();
}

void RunLoop::wakeUp()
{
    std::lock_guard lock(m_impl->mutex);
    for (auto& [name, mc] : m_impl->modes)
        g_main_context_wakeup(mc.context);
}

std::string RunLoop::currentMode() const
{
    if (!isCurrent() || m_impl->modeStack.empty())
        return {};
    return *m_impl->modeStack.back();
}

// ---- diagnostics ----------------------------------------------------------

namespace {

std::ostream& operator<<(std::ostream& out, const SourceLocation& where)
{
    return out << where.file_name() << ':' << where.line();
}

} // namespace

void RunLoop::dumpPendingWork(std::ostream& out) const
{
    struct Block {
        std::string mode;
        SourceLocation postedFrom;
    };
    std::vector<Block> blocks;
    std::vector<std::pair<std::shared_ptr<Timer>, std::string>> timers;
    std::multimap<const Timer*, const void*> delayedTargets;
    {
        std::lock_guard lock(m_impl->mutex);
        for (const auto& [mode, queue] : m_impl->queues)
            for (const QueuedBlock& queued : queue)
                blocks.push_back({ mode, queued.postedFrom });
        // Newest first, a timer listed again in the same mode once, then
        // back to the order they were added in.
        std::set<std::pair<const Timer*, const std::string*>> seen;
        for (auto entry = m_impl->timers.rbegin(); entry != m_impl->timers.rend(); ++entry)
            if (auto alive = entry->first.lock(); alive && seen.emplace(alive.get(), entry->second).second)
                timers.emplace_back(std::move(alive), *entry->second);
        std::reverse(timers.begin(), timers.end());
        for (const auto& [target, timer] : m_impl->delayedPerforms)
            delayedTargets.emplace(timer.get(), target);
    }
    // Timers are asked outside the loop's lock: they take their own.
    std::erase_if(timers, [](const auto& entry) { return !entry.first->isValid(); });

    out << "RunLoop ";
    if (isMain())
        out << "main";
    else
        out << "of thread " << m_impl->thread;
    out << '\n';
    out << "  blocks: " << blocks.size() << '\n';
    for (const Block& block : blocks)
        out << "    mode " << block.mode << ", posted from " << block.postedFrom << '\n';
    const auto delayedCount = static_cast<std::size_t>(std::count_if(timers.begin(), timers.end(),
        [&](const auto& entry) { return delayedTargets.count(entry.first.get()) > 0; }));
    out << "  delayed performs: " << delayedCount << '\n';
    for (const auto& [timer, mode] : timers) {
        auto target = delayedTargets.find(timer.get());
        if (target == delayedTargets.end())
            continue;
        out << "    fires in " << std::fixed << std::setprecision(3) << timer->fireDate().timeIntervalSinceNow() << " s, mode " << mode
            << ", target " << target->second << ", posted from " << timer->createdAt() << '\n';
    }
    out << "  timers: " << timers.size() - delayedCount << '\n';
    for (const auto& [timer, mode] : timers) {
        if (delayedTargets.count(timer.get()))
            continue;
        out << "    fires in " << std::fixed << std::setprecision(3) << timer->fireDate().timeIntervalSinceNow() << " s, ";
        if (timer->repeats())
            out << "every " << timer->timeInterval() << " s, ";
        else
            out << "once, ";
        out << "mode " << mode << ", created at " << timer->createdAt() << '\n';
    }
}

std::string RunLoop::debugDescription() const
{
    std::ostringstream out;
    dumpPendingWork(out);
    return out.str();
}

} // namespace platform
