#include "platform/foundation/DateReader.h"

#include <cerrno>
#include <chrono>
#include <vector>

#include <fcntl.h>
#include <liburing.h>
#include <sys/stat.h>

namespace platform {

std::atomic<bool> DateReader::s_batched { true };

namespace {

// As the file manager turns a stat's date into a Date, to the same value.
Date dateOf(std::int64_t seconds, std::uint32_t nanoseconds)
{
    const auto since = std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds);
    return Date(std::chrono::duration<double>(since).count());
}

// Reads in flight at most, and how many wait before they are handed to the
// kernel together.
constexpr unsigned kDepth = 256;
constexpr unsigned kBatch = 32;

} // namespace

struct DateReader::Queue {
    struct Slot {
        std::string name;
        struct statx buffer { };
        std::size_t tag { 0 };
        int folder { -1 };
    };

    io_uring ring { };
    std::vector<Slot> slots { kDepth };
    std::vector<unsigned> free;
    unsigned waiting { 0 }; // prepared, not yet submitted
    unsigned inFlight { 0 };

    // Null where the system gives no queue or no statx through it.
    static std::unique_ptr<Queue> make()
    {
        auto queue = std::make_unique<Queue>();
        if (::io_uring_queue_init(kDepth, &queue->ring, 0) < 0)
            return nullptr;
        io_uring_probe* probe = ::io_uring_get_probe_ring(&queue->ring);
        const bool statx = probe && ::io_uring_opcode_supported(probe, IORING_OP_STATX);
        if (probe)
            ::io_uring_free_probe(probe);
        if (!statx) {
            ::io_uring_queue_exit(&queue->ring);
            return nullptr;
        }
        for (unsigned index = kDepth; index > 0; --index)
            queue->free.push_back(index - 1);
        return queue;
    }

    ~Queue() { ::io_uring_queue_exit(&ring); }
};

DateReader::DateReader(Handler handler)
    : m_handler(std::move(handler))
{
}

DateReader::~DateReader()
{
    drain();
}

void DateReader::readAtOnce(int folder, std::string_view name, std::size_t tag)
{
    m_name.assign(name);
    struct stat info { };
    if (::fstatat(folder, m_name.c_str(), &info, 0) != 0) {
        m_handler(tag, std::nullopt);
        return;
    }
    m_handler(tag, dateOf(info.st_mtim.tv_sec, static_cast<std::uint32_t>(info.st_mtim.tv_nsec)));
}

void DateReader::request(int folder, std::string_view name, std::size_t tag)
{
    m_thread.check();
    if (!m_queueTried) {
        m_queueTried = true;
        if (s_batched)
            m_queue = Queue::make();
    }
    if (!m_queue) {
        readAtOnce(folder, name, tag);
        return;
    }
    auto& queue = *m_queue;
    if (queue.free.empty())
        collect(true);
    const unsigned index = queue.free.back();
    queue.free.pop_back();
    auto& slot = queue.slots[index];
    slot.name.assign(name);
    slot.tag = tag;
    slot.folder = folder;
    io_uring_sqe* entry = ::io_uring_get_sqe(&queue.ring);
    if (!entry) { // the submission ring is full: hand it over first
        ::io_uring_submit(&queue.ring);
        queue.waiting = 0;
        entry = ::io_uring_get_sqe(&queue.ring);
    }
    ::io_uring_prep_statx(entry, folder, slot.name.c_str(), 0, STATX_MTIME, &slot.buffer);
    entry->user_data = index;
    ++queue.inFlight;
    if (++queue.waiting >= kBatch)
        collect(false);
}

void DateReader::collect(bool wait)
{
    auto& queue = *m_queue;
    // Interrupted, or short of kernel memory for a moment: again. (The
    // other errors come only from a misused ring; the sizes here rule
    // them out, as the completion ring holds twice the reads in flight.)
    int submitted = wait ? ::io_uring_submit_and_wait(&queue.ring, 1) : ::io_uring_submit(&queue.ring);
    while (submitted == -EINTR || submitted == -EAGAIN || submitted == -EBUSY)
        submitted = wait ? ::io_uring_submit_and_wait(&queue.ring, 1) : ::io_uring_submit(&queue.ring);
    queue.waiting = 0;
    // The results first, then the handler: it may ask for more.
    std::vector<std::pair<unsigned, int>>& done = m_done;
    done.clear();
    io_uring_cqe* completion = nullptr;
    unsigned head = 0;
    unsigned count = 0;
    io_uring_for_each_cqe(&queue.ring, head, completion)
    {
        done.emplace_back(static_cast<unsigned>(completion->user_data), completion->res);
        ++count;
    }
    ::io_uring_cq_advance(&queue.ring, count);
    for (const auto& [index, result] : done) {
        auto& slot = queue.slots[index];
        --queue.inFlight;
        if (result == 0)
            m_handler(slot.tag, dateOf(slot.buffer.stx_mtime.tv_sec, slot.buffer.stx_mtime.tv_nsec));
        else if (result == -EINVAL || result == -EOPNOTSUPP || result == -ENOSYS)
            readAtOnce(slot.folder, slot.name, slot.tag); // the queue would not read it: the plain call does
        else
            m_handler(slot.tag, std::nullopt);
        queue.free.push_back(index);
    }
}

void DateReader::drain()
{
    m_thread.check();
    while (m_queue && m_queue->inFlight > 0)
        collect(true);
}

} // namespace platform
