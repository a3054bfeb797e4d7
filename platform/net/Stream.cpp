/*
 * Implements what all streams share, namely the list of run loops, the stored error and the
 * queueing of events, and four concrete streams over memory and files, handed out by the static
 * factories at the end. A stream can be opened only from NotOpen; after that a successful read or
 * write posts the next notice, so the delegate's own calls keep the transfer going. Input streams
 * move to AtEnd when their bytes run out, a failed system call moves a file stream to Error, and
 * close() moves any of them to Closed. Events go only to the run loops scheduled at the moment of
 * posting.
 */
#include "platform/net/Stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

PLATFORM_DEFINE_ABSTRACT_CLASS(Stream);
PLATFORM_DEFINE_ABSTRACT_CLASS(InputStream);
PLATFORM_DEFINE_ABSTRACT_CLASS(OutputStream);

Stream::~Stream() = default;

void Stream::setDelegate(std::weak_ptr<StreamDelegate> delegate)
{
    m_threadAffinity.check();
    m_delegate = std::move(delegate);
}

void Stream::scheduleInRunLoop(const std::shared_ptr<RunLoop>& loop, std::string_view mode)
{
    m_threadAffinity.check();
    if (!loop)
        return;
    // The same loop and mode pair is kept once, since postEvent() queues one delivery per entry
    // and a duplicate would notify the delegate twice.
    for (const Schedule& s : m_schedules)
        if (s.loop == loop && s.mode == mode)
            return;
    m_schedules.push_back({ loop, std::string(mode) });
    // Only the step from none to one entry counts as a change; a second loop or mode joins without
    // a call to scheduleChanged().
    if (m_schedules.size() == 1)
        scheduleChanged();
}

void Stream::removeFromRunLoop(const std::shared_ptr<RunLoop>& loop, std::string_view mode)
{
    m_threadAffinity.check();
    auto it = std::find_if(m_schedules.begin(), m_schedules.end(),
        [&](const Schedule& s) { return s.loop == loop && s.mode == mode; });
    if (it == m_schedules.end())
        return;
    m_schedules.erase(it);
    if (m_schedules.empty())
        scheduleChanged();
}

std::shared_ptr<RunLoop> Stream::scheduledLoop() const
{
    return m_schedules.empty() ? nullptr : m_schedules.front().loop;
}

std::string Stream::scheduledMode() const
{
    // The fallback looks the same as a real schedule in the default mode; scheduledLoop() being
    // null tells the two apart.
    return m_schedules.empty() ? std::string(kDefaultRunLoopMode) : m_schedules.front().mode;
}

// The status is set before the event is posted, so a delegate asking streamStatus() or
// streamError() finds the failure already recorded. A later close() changes the status but leaves
// the error in place.
void Stream::fail(const Error& error)
{
    m_error = error;
    m_status = StreamStatus::Error;
    postEvent(kStreamEventErrorOccurred);
}

void Stream::postEvent(StreamEvent event)
{
    // A queued event holds the stream weakly, so pending events do not prolong its life.
    std::weak_ptr<Object> weakSelf = weak_from_this();
    for (const Schedule& s : m_schedules) {
        s.loop->perform([weakSelf, event] {
            // The lock keeps the stream alive during the delegate call, even if the delegate drops
            // the last other reference to it.
            auto self = std::static_pointer_cast<Stream>(weakSelf.lock());
            if (!self || self->m_schedules.empty())
                return;
            // Checked at delivery, not at posting: events still queued when close() is called are
            // dropped, including an error or end event.
            if (self->m_status == StreamStatus::Closed)
                return;
            if (auto delegate = self->m_delegate.lock())
                delegate->stream(*self, event);
        }, s.mode);
    }
}

namespace {

// Serves bytes already in memory. While the status is Open some bytes are left, because announce()
// switches to AtEnd as soon as the last one is taken.
class DataInputStream final : public InputStream {
public:
    explicit DataInputStream(Data data) : m_data(std::move(data)) { }

    void open() override
    {
        m_threadAffinity.check();
        if (streamStatus() != StreamStatus::NotOpen)
            return;
        setStatus(StreamStatus::Open);
        postEvent(kStreamEventOpenCompleted);
        // With empty data this goes straight to AtEnd, so the delegate hears of opening and then
        // of the end, with no notice of bytes between.
        announce();
    }
    void close() override
    {
        m_threadAffinity.check();
        setStatus(StreamStatus::Closed);
    }

    long read(std::uint8_t* buffer, std::size_t length) override
    {
        m_threadAffinity.check();
        if (streamStatus() != StreamStatus::Open)
            return streamStatus() == StreamStatus::AtEnd ? 0 : -1;
        // m_offset never passes the size, so the subtraction cannot wrap. With 9 bytes and a
        // length of 4 the reads answer 4, 4 and 1; the third also sets AtEnd, and a fourth answers
        // 0.
        std::size_t count = std::min(length, m_data.size() - m_offset);
        std::memcpy(buffer, m_data.data() + m_offset, count);
        m_offset += count;
        announce();
        return static_cast<long>(count);
    }

    bool hasBytesAvailable() const override { return streamStatus() == StreamStatus::Open; }

protected:
    void scheduleChanged() override
    {
        // A stream opened before it was scheduled had no loop to post to, so the notice of bytes
        // is posted again here. On leaving the last loop the same call finds no schedules and
        // posts nothing.
        if (streamStatus() == StreamStatus::Open)
            announce();
    }

private:
    void announce()
    {
        if (m_offset < m_data.size()) {
            postEvent(kStreamEventHasBytesAvailable);
            return;
        }
        setStatus(StreamStatus::AtEnd);
        postEvent(kStreamEventEndEncountered);
    }

    Data m_data;
    std::size_t m_offset { 0 };
};

// Reads a file through a descriptor held from open() until close() or destruction. Unlike the
// memory stream it learns of the end only from a read that answers 0, so hasBytesAvailable() can
// be true when no bytes are left.
class FileInputStream final : public InputStream {
public:
    explicit FileInputStream(std::string path) : m_path(std::move(path)) { }
    ~FileInputStream() override { closeFile(); }

    void open() override
    {
        m_threadAffinity.check();
        if (streamStatus() != StreamStatus::NotOpen)
            return;
        // O_CLOEXEC keeps the descriptor from being inherited by programs this process executes.
        m_fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) {
            fail(posixError(errno, m_path));
            return;
        }
        setStatus(StreamStatus::Open);
        postEvent(kStreamEventOpenCompleted);
        postEvent(kStreamEventHasBytesAvailable);
    }
    void close() override
    {
        m_threadAffinity.check();
        closeFile();
        setStatus(StreamStatus::Closed);
    }

    long read(std::uint8_t* buffer, std::size_t length) override
    {
        m_threadAffinity.check();
        if (streamStatus() == StreamStatus::AtEnd)
            return 0;
        if (streamStatus() != StreamStatus::Open)
            return -1;
        ssize_t count;
        // A signal may interrupt the call before any byte is transferred; that is no error, so the
        // call is repeated.
        do {
            count = ::read(m_fd, buffer, length);
        } while (count < 0 && errno == EINTR);
        if (count < 0) {
            fail(posixError(errno, m_path));
            return -1;
        }
        // A zero count means the end only if bytes were asked for; a read of length 0 also answers
        // 0 and must not end the stream.
        if (count == 0 && length > 0) {
            setStatus(StreamStatus::AtEnd);
            postEvent(kStreamEventEndEncountered);
            return 0;
        }
        postEvent(kStreamEventHasBytesAvailable);
        return count;
    }

    bool hasBytesAvailable() const override { return streamStatus() == StreamStatus::Open; }

private:
    void closeFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Resetting to -1 makes a second call harmless: the destructor runs this again after
        // close(), when the number may already belong to another open file.
        m_fd = -1;
    }
    std::string m_path;
    int m_fd { -1 };
};

// Appends each write to a growing buffer and takes the full length every time. The buffer outlives
// close(), so data() can be read afterwards.
class MemoryOutputStream final : public OutputStream {
public:
    void open() override
    {
        m_threadAffinity.check();
        if (streamStatus() != StreamStatus::NotOpen)
            return;
        setStatus(StreamStatus::Open);
        postEvent(kStreamEventOpenCompleted);
        postEvent(kStreamEventHasSpaceAvailable);
    }
    void close() override
    {
        m_threadAffinity.check();
        setStatus(StreamStatus::Closed);
    }
    long write(const std::uint8_t* buffer, std::size_t length) override
    {
        m_threadAffinity.check();
        if (streamStatus() != StreamStatus::Open)
            return -1;
        m_data.insert(m_data.end(), buffer, buffer + length);
        postEvent(kStreamEventHasSpaceAvailable);
        return static_cast<long>(length);
    }
    bool hasSpaceAvailable() const override { return streamStatus() == StreamStatus::Open; }
    Data data() const override { return m_data; }

private:
    Data m_data;
};

class FileOutputStream final : public OutputStream {
public:
    FileOutputStream(std::string path, bool append) : m_path(std::move(path)), m_append(append) { }
    ~FileOutputStream() override { closeFile(); }

    void open() override
    {
        m_threadAffinity.check();
        if (streamStatus() != StreamStatus::NotOpen)
            return;
        // Appending puts each write at the file's current end, otherwise existing contents are
        // discarded on open. The 0644 below applies only to a newly created file and is narrowed
        // by the umask.
        int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (m_append ? O_APPEND : O_TRUNC);
        m_fd = ::open(m_path.c_str(), flags, 0644);
        if (m_fd < 0) {
            fail(posixError(errno, m_path));
            return;
        }
        setStatus(StreamStatus::Open);
        postEvent(kStreamEventOpenCompleted);
        postEvent(kStreamEventHasSpaceAvailable);
    }
    void close() override
    {
        m_threadAffinity.check();
        closeFile();
        setStatus(StreamStatus::Closed);
    }
    long write(const std::uint8_t* buffer, std::size_t length) override
    {
        m_threadAffinity.check();
        if (streamStatus() != StreamStatus::Open)
            return -1;
        ssize_t count;
        do {
            count = ::write(m_fd, buffer, length);
        } while (count < 0 && errno == EINTR);
        if (count < 0) {
            fail(posixError(errno, m_path));
            return -1;
        }
        postEvent(kStreamEventHasSpaceAvailable);
        // The count may be smaller than the length; the caller has to offer the rest again,
        // normally at the next notice of space.
        return count;
    }
    bool hasSpaceAvailable() const override { return streamStatus() == StreamStatus::Open; }

private:
    void closeFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    std::string m_path;
    bool m_append;
    int m_fd { -1 };
};

} // namespace

// Streams have to be owned by a shared_ptr, as from these factories, because postEvent() relies on
// weak_from_this(); without an owner that pointer is empty and each event is dropped on delivery.
std::shared_ptr<InputStream> InputStream::withData(Data data)
{
    return std::make_shared<DataInputStream>(std::move(data));
}

std::shared_ptr<InputStream> InputStream::withFileAtPath(const std::string& path)
{
    return std::make_shared<FileInputStream>(path);
}

std::shared_ptr<OutputStream> OutputStream::toMemory()
{
    return std::make_shared<MemoryOutputStream>();
}

std::shared_ptr<OutputStream> OutputStream::toFileAtPath(const std::string& path, bool append)
{
    return std::make_shared<FileOutputStream>(path, append);
}

} // namespace platform
