#pragma once
// Byte streams driven by a run loop: an input stream is read, an output
// stream is written, and the delegate hears of opening, readiness, end and
// errors on the run loop the stream is scheduled in. A stream lives on the
// thread that made it and is scheduled only in that thread's run loop; Debug
// builds check the entry points. Read and write never block on a socket
// (they answer what is ready), memory and file streams answer at once.
//
// Readiness is reported once and again only after the owner has read or
// written: a delegate that gets kStreamEventHasBytesAvailable and does not
// read gets no further notice until it does.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadAffinity.h"

namespace platform {

enum class StreamStatus { NotOpen, Opening, Open, Reading, Writing, AtEnd, Closed, Error };

enum StreamEvent : unsigned {
    kStreamEventNone = 0,
    kStreamEventOpenCompleted = 1,
    kStreamEventHasBytesAvailable = 2,
    kStreamEventHasSpaceAvailable = 4,
    kStreamEventErrorOccurred = 8,
    kStreamEventEndEncountered = 16,
};

class Stream;

class StreamDelegate {
public:
    virtual ~StreamDelegate() = default;
    virtual void stream(Stream& stream, StreamEvent event) { }
};

class Stream : public Object {
    PLATFORM_CLASS(Stream, Object)
public:
    ~Stream() override;

    virtual void open() = 0;
    virtual void close() = 0;

    void setDelegate(std::weak_ptr<StreamDelegate> delegate);
    std::shared_ptr<StreamDelegate> delegate() const { return m_delegate.lock(); }

    // Where the delegate's events are delivered. A stream that is never
    // scheduled can still be read and written directly.
    virtual void scheduleInRunLoop(const std::shared_ptr<RunLoop>& loop, std::string_view mode);
    virtual void removeFromRunLoop(const std::shared_ptr<RunLoop>& loop, std::string_view mode);

    StreamStatus streamStatus() const { return m_status; }
    const std::optional<Error>& streamError() const { return m_error; }

    // Hands a stream that nothing has used yet, or that its old thread no
    // longer touches, to the calling thread (a request body given to the
    // thread that sends it).
    void rebindToCurrentThread() { m_threadAffinity.rebindToCurrentThread(); }

protected:
    Stream() = default;
    void setStatus(StreamStatus status) { m_status = status; }
    // Records the error, sets the error status and reports it.
    void fail(const Error& error);
    // Queues the event to the delegate on every run loop the stream is
    // scheduled in. Events of one stream arrive in the order posted.
    void postEvent(StreamEvent event);
    bool isScheduled() const { return !m_schedules.empty(); }
    // Called when the stream joins or leaves its first or last run loop.
    virtual void scheduleChanged() { }
    std::shared_ptr<RunLoop> scheduledLoop() const;
    std::string scheduledMode() const;

    // Subclasses check it at open, close, read and write.
    ThreadAffinity m_threadAffinity;

private:
    struct Schedule {
        std::shared_ptr<RunLoop> loop;
        std::string mode;
    };
    std::weak_ptr<StreamDelegate> m_delegate;
    std::vector<Schedule> m_schedules;
    StreamStatus m_status { StreamStatus::NotOpen };
    std::optional<Error> m_error;
};

class InputStream : public Stream {
    PLATFORM_CLASS(InputStream, Stream)
public:
    // A stream over bytes in memory, and over a file's bytes.
    static std::shared_ptr<InputStream> withData(Data data);
    static std::shared_ptr<InputStream> withFileAtPath(const std::string& path);

    // Reads at most `length` bytes; answers the count, 0 at the end, -1 on an
    // error (see streamError()).
    virtual long read(std::uint8_t* buffer, std::size_t length) = 0;
    virtual bool hasBytesAvailable() const = 0;
};

class OutputStream : public Stream {
    PLATFORM_CLASS(OutputStream, Stream)
public:
    // A stream that collects what is written (read it back with data()), and
    // one that writes a file (made or truncated on open unless appending).
    static std::shared_ptr<OutputStream> toMemory();
    static std::shared_ptr<OutputStream> toFileAtPath(const std::string& path, bool append);

    // Writes at most `length` bytes; answers the count written (possibly
    // fewer), -1 on an error.
    virtual long write(const std::uint8_t* buffer, std::size_t length) = 0;
    virtual bool hasSpaceAvailable() const = 0;
    // What a memory stream holds; empty for other streams.
    virtual Data data() const { return {}; }
};

} // namespace platform
