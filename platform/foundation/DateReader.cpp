#include "platform/foundation/DateReader.h"

#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/foundation/ConcurrentApply.h"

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

} // namespace

DateReader::DateReader(Handler handler)
    : m_handler(std::move(handler))
{
}

DateReader::~DateReader()
{
    drain();
}

void DateReader::request(int folder, std::string_view name, std::size_t tag)
{
    m_thread.check();
    m_reads.push_back({ folder, static_cast<std::uint32_t>(m_names.size()), tag, false, {} });
    m_names.append(name);
    m_names.push_back('\0');
    if (m_reads.size() >= kMostWaiting && !m_handingOver)
        readWaiting();
}

void DateReader::drain()
{
    m_thread.check();
    while (!m_reads.empty())
        readWaiting();
}

void DateReader::readWaiting()
{
    // Requests the handler makes wait for the next batch.
    m_reading.swap(m_reads);
    m_readingNames.swap(m_names);
    const std::size_t total = m_reading.size();
    const unsigned threads = s_spread && total >= kSpreadFrom ? concurrentThreads(kMostReaders) : 1;
    concurrentApply(total, kChunk, threads, [this](std::size_t begin, std::size_t end) {
        for (std::size_t index = begin; index < end; ++index) {
            Read& read = m_reading[index];
            struct stat info { };
            read.found = ::fstatat(read.folder, m_readingNames.data() + read.nameAt, &info, 0) == 0;
            read.date = info.st_mtim;
        }
    });
    m_handingOver = true;
    for (const Read& read : m_reading)
        m_handler(read.tag, read.found ? std::optional<Date>(dateOf(read.date)) : std::nullopt);
    m_handingOver = false;
    m_reading.clear();
    m_readingNames.clear();
}

} // namespace platform
