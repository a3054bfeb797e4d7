#pragma once
// Reads the modification dates of entries named relative to open folders,
// following links. Requests wait until `drain` (or until many are waiting);
// a large batch is read by a few threads at once, since each read is a
// system call that mostly waits on the kernel's name look-up, and the
// handler then hears every date on the thread that drained. A small batch,
// or every batch when spreading is switched off, is read on that thread
// alone. Used by the directory walk, whose folders stay open until `drain`
// returns.
// Not thread-safe: one reader belongs to one walk on one thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <time.h>

#include "platform/foundation/Date.h"
#include "platform/foundation/ThreadAffinity.h"

namespace platform {

class DateReader {
public:
    // Hears each requested date (nothing for an entry that cannot be read),
    // in the order asked, possibly during the `request` that asked.
    using Handler = std::function<void(std::size_t tag, std::optional<Date> date)>;

    explicit DateReader(Handler handler);
    ~DateReader();
    DateReader(const DateReader&) = delete;
    DateReader& operator=(const DateReader&) = delete;

    // `folder` stays open until the next `drain`.
    void request(int folder, std::string_view name, std::size_t tag);
    // Returns when every requested date has been handed over.
    void drain();

    // Tests: false reads every batch on the draining thread alone.
    static void setSpread(bool spread) { s_spread = spread; }

private:
    struct Read {
        int folder;
        std::uint32_t nameAt; // offset in `m_names`
        std::size_t tag;
        bool found;
        timespec date;
    };
    void readWaiting();

    Handler m_handler;
    std::vector<Read> m_reads;
    std::string m_names; // zero-terminated, back to back
    std::vector<Read> m_reading; // the batch being handed over
    std::string m_readingNames;
    bool m_handingOver { false };
    ThreadAffinity m_thread;
    static std::atomic<bool> s_spread;
};

} // namespace platform
