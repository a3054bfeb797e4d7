#pragma once
// Dispatch queues: blocks submitted to a queue run on the pool's worker
// threads (global queues: concurrently; serial queues: one at a time, in
// submission order) or on the main thread's run loop (the main queue, in
// the common modes). A block keeps where it was submitted from, which
// PostedWork.h tells while it runs.

#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "platform/foundation/SourceLocation.h"

namespace platform {

class DispatchGroup;

// "Wait forever" for the waits of groups and semaphores.
inline constexpr double kDispatchTimeForever = std::numeric_limits<double>::infinity();

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    enum class Priority { High, Default, Low, Background };
    using Block = std::function<void()>;

    static std::shared_ptr<DispatchQueue> global(Priority priority = Priority::Default);
    static std::shared_ptr<DispatchQueue> main();
    static std::shared_ptr<DispatchQueue> createSerial(std::string label);

    virtual ~DispatchQueue() = default;
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    const std::string& label() const { return m_label; }
    virtual bool isSerial() const = 0;
    // True while the calling code runs as a block of this queue (for the
    // main queue: on the main thread).
    virtual bool isCurrent() const;

    virtual void async(Block block, SourceLocation where = SourceLocation::current()) = 0;
    // Runs the block as part of `group`: the group is entered now and left
    // when the block has run.
    void async(const std::shared_ptr<DispatchGroup>& group, Block block, SourceLocation where = SourceLocation::current());
    // Runs the block on the queue and waits for it. A sync onto the queue
    // the caller is already running on (or onto a global queue) runs the
    // block at once instead of deadlocking.
    virtual void sync(const Block& block);
    // Submits the block after `seconds`.
    virtual void after(double seconds, Block block, SourceLocation where = SourceLocation::current());

protected:
    explicit DispatchQueue(std::string label) : m_label(std::move(label)) { }

private:
    std::string m_label;
};

} // namespace platform
