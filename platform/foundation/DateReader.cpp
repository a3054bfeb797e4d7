#include "platform/foundation/DateReader.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/foundation/WorkerPool.h"

namespace platform {

std::atomic<bool> DateReader::s_spread { true };

namespace {

// As the file manager turns a stat's date into a Date, to the same value.
Date dateOf(const timespec& time)
{
    const auto since = std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
    return Date(std::chrono::duration<double>(since).count());
}

// Fewer waiting reads than this are read by the draining thread alone: a
// hand-over costs about as much as that many reads.
constexpr std::size_t kSpreadFrom = 256;
// Reads taken at a time by each thread.
constexpr std::size_t kChunk = 64;
// Waiting reads at most, so a huge folder's batch stays small in memory.
constexpr std::size_t kMostWaiting = 8192;
// Threads reading one batch, the draining one included: the look-ups share
// the kernel's caches, and more than this gains little.
constexpr unsigned kMostReaders = 4;

unsigned readerCount()
{
    static const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, kMostReaders);
    return count;
}

} // namespace

struct DateReader::Batch {
    struct Read {
        int folder;
        std::uint32_t nameAt; // offset in `names`
        std::size_t tag;
        bool found;
        timespec date;
    };

    std::vector<Read> reads;
    std::string names; // zero-terminated, back to back
    // A helper that starts late touches only these three.
    std::atomic<std::size_t> count { 0 };
    std::atomic<std::size_t> next { 0 }; // first read not yet taken
    std::atomic<std::size_t> done { 0 };

    // Reads chunks until none is left to take.
    void readChunks()
    {
        for (;;) {
            const std::size_t begin = next.fetch_add(kChunk, std::memory_order_acq_rel);
            const std::size_t total = count.load(std::memory_order_relaxed);
            if (begin >= total)
                return;
            const std::size_t end = std::min(total, begin + kChunk);
            for (std::size_t index = begin; index < end; ++index) {
                Read& read = reads[index];
                struct stat info { };
                read.found = ::fstatat(read.folder, names.data() + read.nameAt, &info, 0) == 0;
                read.date = info.st_mtim;
            }
            if (done.fetch_add(end - begin, std::memory_order_acq_rel) + (end - begin) == total)
                done.notify_all();
        }
    }
};

DateReader::DateReader(Handler handler)
    : m_handler(std::move(handler))
    , m_batch(std::make_shared<Batch>())
{
}

DateReader::~DateReader()
{
    drain();
}

void DateReader::request(int folder, std::string_view name, std::size_t tag)
{
    m_thread.check();
    Batch& batch = *m_batch;
    batch.reads.push_back({ folder, static_cast<std::uint32_t>(batch.names.size()), tag, false, {} });
    batch.names.append(name);
    batch.names.push_back('\0');
    if (batch.reads.size() >= kMostWaiting)
        readWaiting();
}

void DateReader::drain()
{
    m_thread.check();
    if (!m_batch->reads.empty())
        readWaiting();
}

void DateReader::readWaiting()
{
    // Requests the handler makes go into the next batch.
    std::shared_ptr<Batch> batch = std::move(m_batch);
    if (m_spare && m_spare.use_count() == 1)
        m_batch = std::move(m_spare);
    else
        m_batch = std::make_shared<Batch>();

    const std::size_t total = batch->reads.size();
    batch->count.store(total, std::memory_order_relaxed);
    batch->done.store(0, std::memory_order_relaxed);
    batch->next.store(0, std::memory_order_release);
    const unsigned helpers = s_spread && total >= kSpreadFrom ? readerCount() - 1 : 0;
    for (unsigned helper = 0; helper < helpers; ++helper)
        WorkerPool::shared().submit([batch] { batch->readChunks(); }, WorkerPool::kHigh);
    batch->readChunks();
    // Every chunk is taken; wait for those still being read elsewhere.
    for (std::size_t done = batch->done.load(std::memory_order_acquire); done != total;
         done = batch->done.load(std::memory_order_acquire))
        batch->done.wait(done, std::memory_order_acquire);

    for (const Batch::Read& read : batch->reads)
        m_handler(read.tag, read.found ? std::optional<Date>(dateOf(read.date)) : std::nullopt);
    batch->reads.clear();
    batch->names.clear();
    m_spare = std::move(batch);
}

} // namespace platform
