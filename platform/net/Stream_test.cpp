/*
 * Runs memory and file streams on the current thread's run loop and checks the bytes, events and
 * final status. A recording delegate notes each event and hands it to a per-test reaction, which
 * does the reading or writing, while runUntil() turns the loop until a condition holds. Direct use
 * without a run loop is covered at the end of the output test.
 */
#include "platform/net/Stream.h"

#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"

using namespace platform;

namespace stream_test {

// Records each event before reacting to it, so the order in `seen` stays that of delivery. Streams
// hold their delegate weakly, so a test must keep its own reference.
struct Events : StreamDelegate {
    std::vector<StreamEvent> seen;
    std::function<void(Stream&, StreamEvent)> react;
    void stream(Stream& stream, StreamEvent event) override
    {
        seen.push_back(event);
        if (react)
            react(stream, event);
    }
    bool ended() const { return !seen.empty() && (seen.back() == kStreamEventEndEncountered || seen.back() == kStreamEventErrorOccurred); }
};

// Turns the loop in short slices for at most about five seconds. Running out of time is not
// reported, so callers check the outcome themselves.
void runUntil(const std::function<bool()>& done)
{
    auto deadline = Date::now().addingTimeInterval(5);
    while (!done() && Date::now() < deadline)
        RunLoop::current()->runInMode(kDefaultRunLoopMode, 0.01, true);
}

// Reads a whole input stream through its events, 3 bytes at a time.
std::string drain(const std::shared_ptr<InputStream>& input, std::shared_ptr<Events> events)
{
    std::string text;
    // The reaction refers to locals of this function, so it is valid only until drain() returns.
    events->react = [&](Stream&, StreamEvent event) {
        if (event != kStreamEventHasBytesAvailable)
            return;
        std::uint8_t buffer[3];
        long n = input->read(buffer, sizeof buffer);
        if (n > 0)
            text.append(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n));
    };
    input->setDelegate(events);
    // Scheduling comes before open(), since events posted with no run loop scheduled are not kept
    // for later.
    input->scheduleInRunLoop(RunLoop::current(), kDefaultRunLoopMode);
    input->open();
    runUntil([&] { return events->ended(); });
    return text;
}

TEST(Streams, MemoryAndFileInputStreamsReportTheirBytesAndTheirEnd)
{
    testsupport::TemporaryDirectory dir("streams");
    testsupport::writeFile(dir.file("in.txt"), "file contents");
    struct Case {
        const char* what;
        std::shared_ptr<InputStream> stream;
        std::string expected;
    };
    // In steps of 3, the 9 bytes in memory take three reads, the last of which also reports the
    // end. The 13 bytes in the file take five reads and a sixth that answers 0.
    std::vector<Case> cases {
        { "memory", InputStream::withData(dataFromString("in memory")), "in memory" },
        { "file", InputStream::withFileAtPath(dir.file("in.txt")), "file contents" },
        { "empty", InputStream::withData({}), "" },
    };
    for (Case& c : cases) {
        auto events = std::make_shared<Events>();
        EXPECT_EQ(drain(c.stream, events), c.expected) << c.what;
        ASSERT_FALSE(events->seen.empty());
        EXPECT_EQ(events->seen.front(), kStreamEventOpenCompleted) << c.what;
        EXPECT_EQ(events->seen.back(), kStreamEventEndEncountered) << c.what;
        EXPECT_EQ(c.stream->streamStatus(), StreamStatus::AtEnd) << c.what;
    }

    // The failure appears at open(), and the error event satisfies ended(), so drain() returns
    // without waiting for the deadline.
    auto missing = InputStream::withFileAtPath(dir.file("none"));
    auto events = std::make_shared<Events>();
    drain(missing, events);
    EXPECT_EQ(missing->streamStatus(), StreamStatus::Error);
    ASSERT_TRUE(missing->streamError());
    EXPECT_EQ(missing->streamError()->domain(), kPOSIXErrorDomain);
    EXPECT_EQ(events->seen.back(), kStreamEventErrorOccurred);
}

TEST(Streams, OutputStreamsCollectOrWriteWhatTheyAreGiven)
{
    testsupport::TemporaryDirectory dir("streams");
    auto memory = OutputStream::toMemory();
    auto file = OutputStream::toFileAtPath(dir.file("out.txt"), false);
    for (const auto& stream : { memory, file }) {
        auto events = std::make_shared<Events>();
        std::string pending = "written through events";
        // Capturing the stream by value makes no ownership cycle, because the stream refers to the
        // delegate only weakly.
        events->react = [&, stream](Stream&, StreamEvent event) {
            // The last write posts one more notice of space; the check for empty text keeps it
            // from causing a write of 0 bytes, which would fail the assertion below.
            if (event != kStreamEventHasSpaceAvailable || pending.empty())
                return;
            // The 22 characters go out as 5, 5, 5, 5 and 2 when each write is taken whole; erasing
            // only n characters also copes with shorter writes.
            long n = stream->write(reinterpret_cast<const std::uint8_t*>(pending.data()), std::min<std::size_t>(pending.size(), 5));
            ASSERT_GT(n, 0);
            pending.erase(0, static_cast<std::size_t>(n));
        };
        stream->setDelegate(events);
        stream->scheduleInRunLoop(RunLoop::current(), kDefaultRunLoopMode);
        stream->open();
        runUntil([&] { return pending.empty(); });
        EXPECT_TRUE(pending.empty());
        stream->close();
        EXPECT_EQ(stream->write(reinterpret_cast<const std::uint8_t*>("x"), 1), -1);
    }
    EXPECT_EQ(stringFromData(memory->data()), "written through events");
    EXPECT_EQ(testsupport::readFile(dir.file("out.txt")), "written through events");

    // Never scheduled, so its events go nowhere, yet the direct calls work.
    auto appending = OutputStream::toFileAtPath(dir.file("out.txt"), true);
    appending->open();
    appending->write(reinterpret_cast<const std::uint8_t*>("!"), 1);
    appending->close();
    EXPECT_EQ(testsupport::readFile(dir.file("out.txt")), "written through events!");

    // Opening creates a missing file but not missing folders, so the status is Error as soon as
    // open() returns, with no loop turned.
    auto nowhere = OutputStream::toFileAtPath(dir.file("no/such/folder/out.txt"), false);
    nowhere->open();
    EXPECT_EQ(nowhere->streamStatus(), StreamStatus::Error);
}

} // namespace stream_test
