/*
 * Moves queued print bytes into an output stream and closes the connection in two steps. Space
 * events, queue wake-ups and the operation timer lead to writeNextPortion, which writes until the
 * stream is full, the queue is empty or its round limit is reached. Once the queue has no more
 * data the write side closes, while the input side stays until the printer ends it or falls
 * silent. m_output and m_input double as the state: each is set while its direction is open, and
 * no new transfer starts while either is. Closing the output also resets the queue, which lets
 * blocked producers go.
 */
#include "PrintKit/PrintService/Stream/GBStreamDataSender.h"

#include "platform/foundation/Bundle.h"

namespace gb_stream_data_sender_detail {

// Bytes drained from the back channel before the connection closes; a
// printer that keeps talking is read again on its next readiness event.
constexpr std::size_t kDrainLimit = 64 * 1024;
// Portions written per readiness event while the stream takes whole portions.
constexpr int kPortionsPerEvent = 64;

// The keys must match those GBStreamDataSender::queue looks up; it ignores a marker of any other
// shape.
platform::Value notificationMarker(platform::Value info)
{
    return platform::Value::dictionary({ { "type", platform::Value("notification") }, { "info", std::move(info) } });
}

// Stands in when a stream failed without an error of its own, so that the delegate gets an error
// object in each case.
platform::Error communicationError()
{
    return platform::Error(platform::kPOSIXErrorDomain, 32,
        platform::Value::dictionary({ { platform::Error::kLocalizedDescriptionKey,
            platform::Value(platform::localized("cCommunicationWithThzAdadeer_Message")) } }));
}

} // namespace gb_stream_data_sender_detail

std::shared_ptr<GBStreamDataSender> GBStreamDataSender::init()
{
    // The constructor is private, so make_shared cannot be used. Shared ownership is required
    // because streams, queue and timers are given weak_from_this.
    return std::shared_ptr<GBStreamDataSender>(new GBStreamDataSender());
}

GBStreamDataSender::GBStreamDataSender()
    : m_queue(GBStreamDataQueue::create())
{
}

GBStreamDataSender::~GBStreamDataSender()
{
    closeConnection();
    // closeConnection resets the queue only if an output stream was open; this detaches the
    // delegate in the other case too.
    m_queue->setDelegate({});
}

bool GBStreamDataSender::startWithInputStream(std::shared_ptr<platform::InputStream> input,
    std::shared_ptr<platform::OutputStream> output, std::shared_ptr<platform::RunLoop> loop, std::string_view mode)
{
    m_threadAffinity.check();
    // The previous connection must be over in both directions before the
    // next one starts, or two jobs reach the printer at once.
    if (m_output || m_input || !output)
        return false;
    // Drops whatever was queued before, so producers must begin adding data only after the start.
    m_queue->reset();
    m_runLoop = loop ? std::move(loop) : platform::RunLoop::current();
    m_runLoopMode = mode.empty() ? std::string(platform::kDefaultRunLoopMode) : std::string(mode);
    m_waitingForData = false;

    m_output = std::move(output);
    // Delegate and run loop are set before open, so that the open event has somewhere to go.
    m_output->setDelegate(weak_from_this());
    m_output->scheduleInRunLoop(m_runLoop, m_runLoopMode);

    if (!m_operationTimer)
        m_operationTimer = makeTimer(m_timing.operationInterval, &GBStreamDataSender::operationTimerFired);
    // Starts the idle clock afresh. Otherwise the time since the previous transfer would count,
    // and the first timer tick could report a printer that is not responding.
    touch();
    m_output->open();

    if (input) {
        m_input = std::move(input);
        m_input->setDelegate(weak_from_this());
        m_input->scheduleInRunLoop(m_runLoop, m_runLoopMode);
        m_input->open();
    }

    // The port first: a producer thread that adds data in between would
    // otherwise tell the delegate on its own thread, which then writes to
    // the stream there.
    m_queue->setupNotificationsInRunLoop(m_runLoop, m_runLoopMode);
    // A wake-up that came before this point does no harm: the stream's space event and the
    // operation timer start the writing as well.
    m_queue->setDelegate(weak_from_this());
    return true;
}

void GBStreamDataSender::stop()
{
    m_threadAffinity.check();
    closeConnection();
}

// MARK: - Data operations (any thread)

void GBStreamDataSender::bufferData(const std::uint8_t* bytes, std::size_t length)
{
    m_queue->addBuffer(bytes, length);
}

void GBStreamDataSender::addDataPart(platform::Data data)
{
    m_queue->addData(std::move(data));
}

void GBStreamDataSender::addNotificationMarker(platform::Value info)
{
    // Checked before wrapping, because the dictionary around a null info is itself not null and
    // would pass the queue's own check.
    if (info.isNull())
        return;
    m_queue->addMarker(gb_stream_data_sender_detail::notificationMarker(std::move(info)));
}

void GBStreamDataSender::completeDataParts()
{
    m_queue->setQueueCompleted(true);
}

void GBStreamDataSender::enterCriticalDataMode()
{
    m_queue->enterCriticalDataMode();
}

void GBStreamDataSender::exitCriticalDataMode()
{
    m_queue->exitCriticalDataMode();
}

void GBStreamDataSender::cancelPendingOperations(bool cancelling)
{
    m_queue->removeAllData(cancelling);
}

void GBStreamDataSender::enterCancelMode()
{
    // Makes the cancel limit count from the cancel. If the printer had been idle for 20 seconds,
    // the next tick would otherwise exceed the 5 second limit and close at once.
    touch();
    m_queue->enterCancelMode();
}

bool GBStreamDataSender::isInCancellingMode() const
{
    return m_queue->isInCancellingMode();
}

// MARK: - Queue events

void GBStreamDataSender::queueNotEmpty(GBStreamDataQueue&)
{
    // Resumes writing that stopped for lack of data. The stream still had room then, so this does
    // not depend on a new space event.
    writeNextPortion();
}

void GBStreamDataSender::queueCompleted(GBStreamDataQueue&)
{
    // Also needed when the queue is already empty: this call then finds that no more data will
    // come and shuts the write side.
    writeNextPortion();
}

void GBStreamDataSender::queueCleared(GBStreamDataQueue&, bool hasMoreData)
{
    touch();
    // After a declared end queueCompleted has already done the writing, so only a removal with
    // more data to come goes on here.
    if (hasMoreData)
        writeNextPortion();
}

void GBStreamDataSender::queue(GBStreamDataQueue&, const platform::Value& marker)
{
    if (!marker.isDictionary())
        return;
    const platform::Value& type = marker["type"];
    const platform::Value& info = marker["info"];
    if (!type.isString() || type.stringValue() != "notification" || info.isNull())
        return;
    // Called from nextBuffer within writeNextPortion, so the listener may stop or restart the
    // transfer before that method continues.
    if (auto target = delegate())
        target->streamJobNotification(*this, info);
}

// MARK: - Stream events

void GBStreamDataSender::stream(platform::Stream& stream, platform::StreamEvent event)
{
    // A delegate may drop the last outside reference during its callback; this one keeps the
    // sender alive until the event is handled.
    auto keepAlive = shared_from_this();
    // Compared before anything is closed, since closing empties the members. Events of a stream
    // that is no longer held match neither and are ignored.
    bool isOutput = m_output && &stream == m_output.get();
    bool isInput = m_input && &stream == m_input.get();
    if (!isOutput && !isInput)
        return;
    switch (event) {
    case platform::kStreamEventOpenCompleted:
        if (isOutput) {
            if (auto target = delegate())
                target->streamConnectionOpened(*this);
            touch();
        }
        break;
    case platform::kStreamEventHasSpaceAvailable:
        writeNextPortion();
        break;
    case platform::kStreamEventEndEncountered:
        // With output still open, m_input is now empty, so writeNextPortion reports completion
        // itself after the last byte.
        closeInputStream();
        // The printer ended the back channel. While bytes are still queued the
        // transfer goes on; its end comes when the last one is written.
        if (isInput && m_output)
            break;
        // An input stream gets here only when the write side is already shut, so both directions
        // are done.
        if (isOutput)
            closeConnection();
        reportCompletion();
        break;
    case platform::kStreamEventHasBytesAvailable:
        if (isInput) {
            std::uint8_t buffer[kBackChannelReadSize];
            long count = m_input->read(buffer, sizeof buffer);
            if (count > 0)
                m_backChannelBytesRead += static_cast<std::uint64_t>(count);
            // Restarts the silence limit of the back channel, so a printer that keeps talking
            // keeps the connection open.
            touch();
        }
        break;
    case platform::kStreamEventErrorOccurred:
        handleStreamError(stream);
        break;
    default:
        break;
    }
}

void GBStreamDataSender::writeNextPortion()
{
    // At most 64 portions of 4096 bytes, 256 KiB, go out per call; then the run loop can serve
    // timers and the back channel.
    for (int round = 0; round < gb_stream_data_sender_detail::kPortionsPerEvent; ++round) {
        // The copy keeps the stream alive if it is closed meanwhile and shows, after nextBuffer,
        // whether the transfer is still the same.
        auto output = m_output;
        if (!output || output->streamStatus() != platform::StreamStatus::Open || !output->hasSpaceAvailable())
            return;
        GBStreamDataQueue::Portion portion = m_queue->nextBuffer(kPortionSize);
        // A marker's listener may have stopped or restarted the transfer.
        if (m_output != output)
            return;
        if (portion.length > 0) {
            m_waitingForData = false;
            long written = output->write(portion.bytes, portion.length);
            touch();
            if (written < 0) {
                handleStreamError(*output);
                return;
            }
            // The stream is full. If it took 1000 of 4096 bytes, 3096 go back and the next portion
            // starts at the first unwritten byte.
            if (static_cast<std::size_t>(written) < portion.length) {
                m_queue->rejectBufferData(portion.length - static_cast<std::size_t>(written));
                return;
            }
            continue;
        }
        // Empty but not finished: the flag keeps operationTimerFired from blaming the printer, and
        // the next queue event resumes writing.
        if (portion.hasMoreData) {
            // The producer is behind, not the printer.
            m_waitingForData = true;
            return;
        }
        // Every byte is written: shut the write side (after reading what the
        // printer said so far) and wait for the printer to end its side.
        drainBackChannel();
        closeOutputStream();
        // closeOutputStream has stopped the operation timer, so this timer takes over watching for
        // silence. Without an open input there is nothing to wait for.
        if (m_input && m_input->streamStatus() == platform::StreamStatus::Open)
            m_postOperationTimer = makeTimer(m_timing.postOperationInterval, &GBStreamDataSender::postOperationTimerFired);
        else {
            closeInputStream();
            reportCompletion();
        }
        return;
    }
}

void GBStreamDataSender::operationTimerFired()
{
    if (secondsSinceLastOperation() > m_timing.writeKickThreshold)
        writeNextPortion();
    // Measured again because the write above may just have succeeded and restarted the clock.
    double idle = secondsSinceLastOperation();
    if (m_queue->isInCancellingMode()) {
        // Limits are checked only on ticks. With the default 3 second interval, activity that ends
        // right at a tick leads to closing about 6 seconds later, not 5.
        if (idle > m_timing.cancelDrainLimit) {
            closeConnection();
            reportCompletion();
        }
        return;
    }
    // Repeats on each tick, with a growing idle time, until the stream moves again.
    if (idle > m_timing.notRespondingThreshold && !m_waitingForData) {
        if (auto target = delegate())
            target->streamNotResponding(*this, idle);
    }
}

void GBStreamDataSender::postOperationTimerFired()
{
    // With both defaults at 5 seconds, a channel that falls silent just after a tick closes almost
    // 10 seconds later.
    if (secondsSinceLastOperation() > m_timing.backChannelIdleLimit) {
        closeInputStream();
        reportCompletion();
    }
}

void GBStreamDataSender::handleStreamError(platform::Stream& stream)
{
    // Read before closing, which drops the sender's reference to the stream.
    std::optional<platform::Error> error = stream.streamError();
    closeConnection();
    if (!error)
        error = gb_stream_data_sender_detail::communicationError();
    if (auto target = delegate())
        target->streamErrorDidOccur(*this, *error);
}

void GBStreamDataSender::reportCompletion()
{
    // Callers close both directions first, so the delegate may start the next transfer from this
    // callback.
    if (auto target = delegate())
        target->streamDataSenderDidCompleteSending(*this);
}

// MARK: - Closing

void GBStreamDataSender::drainBackChannel()
{
    if (!m_input || m_input->streamStatus() != platform::StreamStatus::Open)
        return;
    std::size_t drained = 0;
    std::uint8_t buffer[kBackChannelReadSize];
    // Takes only what has already arrived, and does not restart the idle clock.
    while (drained < gb_stream_data_sender_detail::kDrainLimit && m_input->streamStatus() == platform::StreamStatus::Open
        && m_input->hasBytesAvailable()) {
        long count = m_input->read(buffer, sizeof buffer);
        if (count <= 0)
            break;
        drained += static_cast<std::size_t>(count);
        m_backChannelBytesRead += static_cast<std::uint64_t>(count);
    }
}

void GBStreamDataSender::closeOutputStream()
{
    // Stopped before the check for a stream, so the timer goes even when no output is held.
    if (m_operationTimer) {
        m_operationTimer->invalidate();
        m_operationTimer.reset();
    }
    if (!m_output)
        return;
    // The member is emptied first, so anything that runs during close finds no output and writes
    // nothing.
    auto output = std::move(m_output);
    output->close();
    output->removeFromRunLoop(m_runLoop, m_runLoopMode);
    // Nothing reads the queue from here on; without the reset a producer blocked at the 2 MiB mark
    // would wait on.
    m_queue->reset();
}

void GBStreamDataSender::closeInputStream()
{
    if (m_postOperationTimer) {
        m_postOperationTimer->invalidate();
        m_postOperationTimer.reset();
    }
    if (!m_input)
        return;
    // Read what the printer still said: closing with unread bytes would
    // reset the connection under the printer.
    drainBackChannel();
    auto input = std::move(m_input);
    input->close();
    input->removeFromRunLoop(m_runLoop, m_runLoopMode);
}

void GBStreamDataSender::closeConnection()
{
    // Both steps need the run loop and mode to unschedule their streams, so these are cleared
    // last. A repeated call finds nothing to close.
    closeOutputStream();
    closeInputStream();
    m_runLoop.reset();
    m_runLoopMode.clear();
}

// MARK: - Helpers

double GBStreamDataSender::secondsSinceLastOperation() const
{
    double last = m_lastOperationSeconds.load();
    // No activity yet counts as no idle time.
    if (last < 0)
        return 0;
    return platform::Date::now().timeIntervalSince1970() - last;
}

std::shared_ptr<platform::Timer> GBStreamDataSender::makeTimer(double interval, void (GBStreamDataSender::*handler)())
{
    // The sender owns the timer, so a strong capture would form a cycle. Locking keeps the sender
    // alive while the handler runs.
    std::weak_ptr<GBStreamDataSender> weakSelf = weak_from_this();
    auto timer = platform::Timer::create(interval, true, [weakSelf, handler](platform::Timer&) {
        if (auto self = weakSelf.lock())
            (self.get()->*handler)();
    });
    // The run loop must be set already, so timers are made only between start and closeConnection.
    m_runLoop->addTimer(timer, m_runLoopMode);
    return timer;
}
