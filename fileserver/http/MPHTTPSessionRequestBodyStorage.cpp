/*
 * Keeps a request body in memory or in a file. The file variant writes to a partial file beside
 * the target, then syncs, closes and renames it, so that the target name shows only a finished
 * body; /dev/null is written directly. The sync can run on a worker queue: the descriptor is
 * handed over in a PendingSync, and the result returns to the run loop that asked. The storage has
 * to be used and destroyed on that run loop, because its flags and the `alive` check have no lock.
 */
#include "fileserver/http/MPHTTPSessionRequestBodyStorage.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include "PrintKit/PrintService/Printer/GBPrintingEnvironment.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

namespace body_storage_detail {

class MemoryBodyStorage : public MPHTTPSessionRequestBodyStorage {
public:
    explicit MemoryBodyStorage(std::uint64_t contentLength)
        : m_contentLength(contentLength)
    {
        // Takes the whole declared length at once, so the caller has to bound it first;
        // setupBodyStorage() does so at 1 MiB.
        m_data.reserve(static_cast<std::size_t>(contentLength));
    }
    bool appendBodyData(const std::uint8_t* bytes, std::size_t length) override
    {
        // A block that does not fit is refused whole: with a length of 10 and 8 bytes held, 3 more
        // make 11, and the 8 stay as they are.
        if (m_data.size() + length > m_contentLength)
            return false;
        m_data.insert(m_data.end(), bytes, bytes + length);
        return true;
    }
    bool complete() override
    {
        // Too much was already refused on the way in, so this catches a body that ended short.
        m_completed = m_data.size() == m_contentLength;
        return m_completed;
    }
    void abandon() override { m_data.clear(); }
    bool isCompleted() const override { return m_completed; }
    bool isBodyStoredInFile() const override { return false; }
    std::optional<platform::URL> bodyFileURL() const override { return std::nullopt; }
    std::optional<platform::Data> bodyData() const override
    {
        return m_completed ? std::optional<platform::Data>(m_data) : std::nullopt;
    }
    std::string description() const override
    {
        return "MPHTTPSessionRequestMemoryBodyStorage: completed: " + std::to_string(m_completed ? 1 : 0)
            + ", data length " + std::to_string(m_data.size());
    }

private:
    std::uint64_t m_contentLength;
    platform::Data m_data;
    bool m_completed { false };
};

// Holds the replacement for fsync, empty by default. Workers read it without a lock, so it has to
// be set before a sync starts. complete() calls fsync directly and does not look here.
std::function<int(int)>& syncFunction()
{
    static std::function<int(int)> sync;
    return sync;
}

int syncFile(int fd)
{
    const auto& sync = syncFunction();
    return sync ? sync(fd) : ::fsync(fd);
}

// A copy whose synchronisation runs on a worker: the worker only reads the
// descriptor; closing, renaming and `abandoned` belong to the run loop.
struct PendingSync {
    // The descriptor and both paths are held here, not read from the storage, so the copy can
    // still be closed and renamed or removed after the storage is destroyed.
    int fd { -1 };
    std::string writing;
    std::string target;
    bool abandoned { false };
};

// "<folder>/.<name>.<random>.part" beside the target, or
// "<folder>/.<random>.part" when the name is too long to carry along.
std::string partialPathBeside(const std::string& target)
{
    static std::mt19937_64 random { std::random_device {}() };
    const std::filesystem::path path(target);
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
    const std::string tail = std::string(suffix) + ".part";
    const std::string name = path.filename().string();
    // The tail is 16 hex digits and ".part", 21 bytes. With two dots that leaves 232 bytes for the
    // name where NAME_MAX is 255. The same folder is kept because rename() does not work across
    // file systems.
    const bool fits = 1 + name.size() + 1 + tail.size() <= NAME_MAX;
    return (path.parent_path() / (fits ? "." + name + "." + tail : "." + tail)).string();
}

class FileBodyStorage : public MPHTTPSessionRequestBodyStorage {
public:
    static std::unique_ptr<FileBodyStorage> open(const platform::URL& url)
    {
        const std::string target = url.path();
        // Thrown-away bodies need no care.
        const bool direct = target == "/dev/null";
        const std::string writing = direct ? target : partialPathBeside(target);
        // O_EXCL makes a clash with an existing partial file fail instead of overwriting it. It is
        // left out for /dev/null, which already exists.
        const int fd = ::open(writing.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (direct ? 0 : O_EXCL | O_TRUNC), 0644);
        if (fd < 0)
            return nullptr;
        return std::unique_ptr<FileBodyStorage>(new FileBodyStorage(url, writing, fd, direct));
    }
    ~FileBodyStorage() override
    {
        // With a sync under way, this only marks the copy as abandoned, and the run loop step
        // removes it later.
        if (!m_completed)
            abandon();
    }
    bool appendBodyData(const std::uint8_t* bytes, std::size_t length) override
    {
        while (length > 0 && m_fd >= 0) {
            const ssize_t written = ::write(m_fd, bytes, length);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            // write() may take only a part: if 60 of 100 bytes go out, the next round sends the
            // other 40.
            bytes += written;
            length -= static_cast<std::size_t>(written);
        }
        // False once the file has been closed, so bytes that come after complete() or abandon()
        // are refused, not lost unnoticed.
        return m_fd >= 0;
    }
    void completeInBackground(std::function<void(bool)> done) override
    {
        // Nothing here needs a worker: complete() gives the earlier result for a closed file,
        // closes /dev/null, and answers false while a sync is pending.
        if (m_fd < 0 || m_direct || m_pending) {
            done(complete());
            return;
        }
        auto pending = std::make_shared<PendingSync>(PendingSync { m_fd, m_writing, m_url.path(), false });
        // The descriptor now belongs to `pending`. Clearing it here keeps abandon() and complete()
        // from closing it while the worker syncs.
        m_fd = -1;
        m_pending = pending;
        // A sync takes as long as the data takes to reach the disk: the run
        // loop goes on serving meanwhile.
        auto loop = platform::RunLoop::current();
        std::weak_ptr<bool> alive = m_alive;
        platform::DispatchQueue::global()->async([pending, loop, alive, this, done = std::move(done)]() mutable {
            const bool synced = syncFile(pending->fd) == 0;
            // Back to the run loop, where abandon() also runs, so `abandoned` cannot change
            // between the check and the rename.
            loop->perform([pending, synced, alive, this, done = std::move(done)] {
                // close() stands first so that it runs even after a failed sync; behind `synced`
                // it would be skipped and the descriptor would leak.
                bool ok = ::close(pending->fd) == 0 && synced && !pending->abandoned;
                ok = ok && ::rename(pending->writing.c_str(), pending->target.c_str()) == 0;
                if (!ok)
                    ::unlink(pending->writing.c_str());
                // The storage may be gone by now, so `this` is used only behind this check. Its
                // state is settled before done(), which may itself destroy the storage.
                if (!alive.expired()) {
                    m_pending.reset();
                    m_completed = ok;
                }
                done(ok);
            });
        });
    }
    bool complete() override
    {
        if (m_pending)
            return false;
        // A second call repeats the first result and does not touch the file again.
        if (m_fd < 0)
            return m_completed;
        bool ok = m_direct || ::fsync(m_fd) == 0;
        // close() comes before `ok` so that a failed sync does not skip it.
        ok = ::close(m_fd) == 0 && ok;
        m_fd = -1;
        if (!m_direct) {
            // rename() replaces an existing target in one step; until then, and when something
            // fails, the old file stays untouched.
            ok = ok && ::rename(m_writing.c_str(), m_url.path().c_str()) == 0;
            if (!ok)
                ::unlink(m_writing.c_str());
        }
        m_completed = ok;
        return ok;
    }
    void abandon() override
    {
        // The worker may be using the descriptor, so only the flag is set; the run loop step then
        // closes and removes the copy.
        if (m_pending)
            m_pending->abandoned = true;
        // After a successful complete() there is no open descriptor, so a finished file is not
        // deleted here.
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
            if (!m_direct)
                ::unlink(m_writing.c_str());
        }
    }
    bool isCompleted() const override { return m_completed; }
    bool isBodyStoredInFile() const override { return true; }
    // Known from the start, but the body is found there only once isCompleted() is true.
    std::optional<platform::URL> bodyFileURL() const override { return m_url; }
    std::optional<platform::Data> bodyData() const override { return std::nullopt; }
    std::string description() const override
    {
        return "MPHTTPSessionRequestFileBodyStorage: completed: " + std::to_string(m_completed ? 1 : 0)
            + ", file URL: " + m_url.absoluteString();
    }

private:
    FileBodyStorage(platform::URL url, std::string writing, int fd, bool direct)
        : m_url(std::move(url))
        , m_writing(std::move(writing))
        , m_fd(fd)
        , m_direct(direct)
    {
    }
    platform::URL m_url;
    std::string m_writing;
    int m_fd;
    bool m_direct;
    bool m_completed { false };
    std::shared_ptr<PendingSync> m_pending;
    // Its only owner is the storage, so a weak pointer to it expires when the storage is
    // destroyed.
    std::shared_ptr<bool> m_alive { std::make_shared<bool>(true) };
};

} // namespace body_storage_detail

std::unique_ptr<MPHTTPSessionRequestBodyStorage> MPHTTPSessionRequestBodyStorage::memoryStorage(std::uint64_t contentLength)
{
    return std::make_unique<body_storage_detail::MemoryBodyStorage>(contentLength);
}

std::unique_ptr<MPHTTPSessionRequestBodyStorage> MPHTTPSessionRequestBodyStorage::fileStorage(const platform::URL& fileURL)
{
    // A URL that is not a file URL is replaced by a temporary one, so the body may end up
    // elsewhere than asked; bodyFileURL() tells where. Null means that the file could not be
    // opened.
    const auto url = validURLForFile(fileURL);
    return url ? body_storage_detail::FileBodyStorage::open(*url) : nullptr;
}

std::optional<platform::URL> MPHTTPSessionRequestBodyStorage::validURLForFile(const std::optional<platform::URL>& url)
{
    if (url && url->isFileURL())
        return url;
    return GBPrintingEnvironment::environment()->uniqueTemporaryURLForSuggestedFileName(std::string("RequestBody"));
}

void MPHTTPSessionRequestBodyStorage::setSyncFunctionForTesting(std::function<int(int)> sync)
{
    // An empty function brings the real fsync back.
    body_storage_detail::syncFunction() = std::move(sync);
}
