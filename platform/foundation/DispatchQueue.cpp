/*
 * Implements three kinds of queue behind one interface: global queues hand each block to the
 * worker pool, the main queue hands it to the main run loop, and serial queues keep their own list
 * that one pool job at a time drains. A thread-local pointer records the queue whose block is
 * running, which lets isCurrent answer and lets sync run nested calls in place. Delayed blocks for
 * global and serial queues wait on a separate run loop thread and are then submitted through async
 * like others.
 */
#include "platform/foundation/DispatchQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/foundation/DispatchGroup.h"
#include "platform/foundation/PostedWork.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/WorkerPool.h"

namespace platform {

namespace {

// Null on a thread that is running no block of a global or serial queue.
thread_local const DispatchQueue* t_currentQueue = nullptr;

// Marks the queue whose block the thread runs, for isCurrent() and sync().
class RunningOn {
public:
    // Keeps the former mark, so nesting unwinds: a sync onto a global queue from a serial block
    // marks the global queue, then the serial one again.
    explicit RunningOn(const DispatchQueue* queue) : m_previous(t_currentQueue) { t_currentQueue = queue; }
    ~RunningOn() { t_currentQueue = m_previous; }
    RunningOn(const RunningOn&) = delete;
    RunningOn& operator=(const RunningOn&) = delete;

private:
    const DispatchQueue* m_previous;
};

// The thread whose run loop times the delayed submissions of the queues
// that are not the main queue. It runs for the life of the process.
std::shared_ptr<RunLoop> delayLoop()
{
    static auto* loop = new std::shared_ptr<RunLoop>(Thread::detachNewThread([] {
        RunLoop::current()->run();
    }, "platform.after")->runLoop());
    return *loop;
}

WorkerPool::Priority poolPriority(DispatchQueue::Priority priority)
{
    switch (priority) {
    case DispatchQueue::Priority::High: return WorkerPool::kHigh;
    case DispatchQueue::Priority::Default: return WorkerPool::kDefault;
    case DispatchQueue::Priority::Low: return WorkerPool::kLow;
    case DispatchQueue::Priority::Background: return WorkerPool::kBackground;
    }
    return WorkerPool::kDefault;
}

class GlobalQueue final : public DispatchQueue {
public:
    GlobalQueue(std::string label, Priority priority)
        : DispatchQueue(std::move(label))
        , m_priority(poolPriority(priority))
    {
    }

    bool isSerial() const override { return false; }

    void async(Block block, SourceLocation where) override
    {
        // The plain `this` is enough because the global queues are never destroyed.
        WorkerPool::shared().submit([this, block = std::move(block), where] {
            RunningOn running(this);
            PostedWork posted(where);
            block();
        }, m_priority);
    }

    // Runs on the calling thread without the pool; a concurrent queue has no order that this could
    // break.
    void sync(const Block& block) override
    {
        RunningOn running(this);
        block();
    }

private:
    const WorkerPool::Priority m_priority;
};

class MainQueue final : public DispatchQueue {
public:
    MainQueue() : DispatchQueue("com.apple.main-thread") { }

    bool isSerial() const override { return true; }
    bool isCurrent() const override { return RunLoop::isMainThread(); }

    void async(Block block, SourceLocation where) override
    {
        RunLoop::main()->perform(std::move(block), kRunLoopCommonModes, where);
    }

    void sync(const Block& block) override { RunLoop::main()->performAndWait(block); }

    void after(double seconds, Block block, SourceLocation where) override
    {
        RunLoop::main()->performAfterDelay(seconds, nullptr, std::move(block), kRunLoopCommonModes, where);
    }
};

// m_scheduled is true from the first submission until a drain finds the list empty. At most one
// drain is therefore pending or running, which keeps blocks in order and apart.
class SerialQueue final : public DispatchQueue {
public:
    explicit SerialQueue(std::string label) : DispatchQueue(std::move(label)) { }

    bool isSerial() const override { return true; }

    void async(Block block, SourceLocation where) override
    {
        bool schedule = false;
        {
            std::lock_guard lock(m_mutex);
            m_blocks.push_back({ std::move(block), where });
            schedule = !m_scheduled;
            m_scheduled = true;
        }
        if (schedule)
            scheduleDrain();
    }

private:
    // Bounds how long one queue keeps a worker before others get a turn.
    static constexpr int kBlocksPerTurn = 64;

    void scheduleDrain()
    {
        // The job holds a strong reference, so a queue its owner has dropped still runs what was
        // submitted.
        auto self = std::static_pointer_cast<SerialQueue>(shared_from_this());
        WorkerPool::shared().submit([self] { self->drain(); });
    }

    void drain()
    {
        RunningOn running(this);
        for (int ran = 0;; ++ran) {
            Submitted next;
            {
                std::lock_guard lock(m_mutex);
                // The check and the clearing share one lock with async: a block is either pushed
                // in time to be seen here or finds the flag cleared and schedules a new drain.
                if (m_blocks.empty()) {
                    m_scheduled = false;
                    return;
                }
                // Tested after emptiness, so a list of exactly 64 ends without an extra turn; 200
                // waiting blocks run as 64, 64, 64 and 8. The flag stays true across the break, so
                // async starts no second drain in between.
                if (ran == kBlocksPerTurn)
                    break;
                next = std::move(m_blocks.front());
                m_blocks.pop_front();
            }
            // Both the block and this marker run outside the lock, so a block may submit to its
            // own queue.
            PostedWork posted(next.where);
            next.block();
        }
        scheduleDrain();
    }

    struct Submitted {
        Block block;
        SourceLocation where;
    };
    std::mutex m_mutex;
    std::deque<Submitted> m_blocks;
    bool m_scheduled { false };
};

} // namespace

std::shared_ptr<DispatchQueue> DispatchQueue::global(Priority priority)
{
    // Never destroyed: workers may still run their blocks while the process exits.
    static const auto* queues = new std::shared_ptr<DispatchQueue>[4] {
        // The order must match the Priority enumerators, whose values index this array.
        std::make_shared<GlobalQueue>("com.apple.root.high-priority", Priority::High),
        std::make_shared<GlobalQueue>("com.apple.root.default-priority", Priority::Default),
        std::make_shared<GlobalQueue>("com.apple.root.low-priority", Priority::Low),
        std::make_shared<GlobalQueue>("com.apple.root.background-priority", Priority::Background),
    };
    return queues[static_cast<int>(priority)];
}

std::shared_ptr<DispatchQueue> DispatchQueue::main()
{
    static const auto* queue = new std::shared_ptr<DispatchQueue>(std::make_shared<MainQueue>());
    return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::createSerial(std::string label)
{
    return std::make_shared<SerialQueue>(std::move(label));
}

bool DispatchQueue::isCurrent() const
{
    return t_currentQueue == this;
}

void DispatchQueue::async(const std::shared_ptr<DispatchGroup>& group, Block block, SourceLocation where)
{
    // Entered before submission; otherwise a wait right after this call could find the group empty
    // while the block is still queued.
    group->enter();
    // `where` is passed on explicitly, or the default argument would record this line instead of
    // the caller's.
    async([group, block = std::move(block)] {
        block();
        group->leave();
    }, where);
}

void DispatchQueue::sync(const Block& block)
{
    if (isCurrent()) {
        block();
        return;
    }
    std::mutex mutex;
    std::condition_variable ran;
    bool done = false;
    // Capturing locals by reference works because this frame stays until `done` is set. Notifying
    // under the lock keeps the waiter from returning and destroying `ran` during the call.
    async([&] {
        block();
        std::lock_guard lock(mutex);
        done = true;
        ran.notify_one();
    });
    std::unique_lock lock(mutex);
    ran.wait(lock, [&] { return done; });
}

void DispatchQueue::after(double seconds, Block block, SourceLocation where)
{
    // Keeps the queue alive through the delay. The delay runs until submission; blocks already
    // queued can push the start later.
    auto self = shared_from_this();
    delayLoop()->performAfterDelay(seconds, nullptr, [self, block = std::move(block), where]() mutable {
        self->async(std::move(block), where);
    }, kRunLoopCommonModes, where);
}

} // namespace platform
