#pragma once
// Reads the modification dates of entries named relative to open folders,
// following links. Where the system has io_uring, many reads are in the
// kernel's hands at once and a batch costs one system call; otherwise (or
// when it is switched off) each is read at once with fstatat. Used by the
// directory walk, whose folders stay open until `drain` returns.
// Not thread-safe: one reader belongs to one walk on one thread.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/ThreadAffinity.h"

namespace platform {

class DateReader {
public:
    // Hears each requested date (nothing for an entry that cannot be read),
    // in no particular order, possibly during the `request` that asked.
    using Handler = std::function<void(std::size_t tag, std::optional<Date> date)>;

    explicit DateReader(Handler handler);
    ~DateReader();
    DateReader(const DateReader&) = delete;
    DateReader& operator=(const DateReader&) = delete;

    // `folder` stays open until the next `drain`.
    void request(int folder, std::string_view name, std::size_t tag);
    // Returns when every requested date has been handed over.
    void drain();

    // Tests: false reads each date at once, as a system without io_uring does.
    static void setBatched(bool batched) { s_batched = batched; }

private:
    struct Queue;
    void readAtOnce(int folder, std::string_view name, std::size_t tag);
    // Hands the waiting reads to the kernel and the finished ones to the
    // handler; with `wait`, first waits for at least one.
    void collect(bool wait);

    Handler m_handler;
    std::unique_ptr<Queue> m_queue;
    bool m_queueTried { false };
    std::string m_name; // the name being read at once, zero-terminated
    std::vector<std::pair<unsigned, int>> m_done; // finished reads: slot, result
    ThreadAffinity m_thread;
    static std::atomic<bool> s_batched;
};

} // namespace platform
