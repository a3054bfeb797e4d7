#pragma once
// A group of dispatched blocks (or any work bracketed by enter/leave): wait
// for all of them, or have a block submitted when the last one has left.
// Thread-safe.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/foundation/DispatchQueue.h"

namespace platform {

class DispatchGroup {
public:
    static std::shared_ptr<DispatchGroup> create() { return std::make_shared<DispatchGroup>(); }

    void enter();
    // A leave without a matching enter is ignored.
    void leave();
    // Waits until every entered piece of work has left; false when
    // `timeoutSeconds` passed first.
    bool wait(double timeoutSeconds = kDispatchTimeForever);
    // Submits the block to `queue` once the group is empty (at once when it
    // already is).
    void notify(const std::shared_ptr<DispatchQueue>& queue, std::function<void()> block);

private:
    std::mutex m_mutex;
    std::condition_variable m_empty;
    long m_count { 0 };
    std::vector<std::pair<std::shared_ptr<DispatchQueue>, std::function<void()>>> m_notifications;
};

} // namespace platform
