/*
 * Carries bytes from producers to a consumer that pulls them with nextBuffer, keeping markers and
 * critical-mode switches in their place among the data. Small writes gather in an open buffer,
 * which becomes a queued part when it is large enough or when something must be queued behind it.
 * Producers block in schedulePart while the held bytes reach kHighWaterMark, until the consumer or
 * a removal brings them below it. The lock in m_condition guards the shared state; notifications
 * are prepared under it and sent after its release.
 */
#include "PrintKit/PrintService/Stream/GBStreamDataQueue.h"

#include <algorithm>
#include <mutex>

using Lock = std::unique_lock<platform::Condition>;

// The queue must be owned by a shared pointer, because setupNotificationsInRunLoop hands out a
// weak reference to it.
std::shared_ptr<GBStreamDataQueue> GBStreamDataQueue::create()
{
    return std::shared_ptr<GBStreamDataQueue>(new GBStreamDataQueue());
}

GBStreamDataQueue::~GBStreamDataQueue()
{
    if (m_notificationPort)
        m_notificationPort->setDelegate({});
}

// MARK: - Producer side

void GBStreamDataQueue::addBuffer(const std::uint8_t* bytes, std::size_t length)
{
    if (!bytes || length == 0)
        return;
    PendingNotification wake;
    {
        Lock guard(m_condition);
        if (!m_bufferData) {
            m_bufferData = std::make_unique<platform::Data>();
            // A write that makes a part by itself gets a buffer of its size.
            m_bufferData->reserve(std::max(kBufferCapacity, length));
        }
        // The bytes are never split: a part holds at least kPartSize when flushed here, and more
        // if the last write was long. A shorter rest stays in the buffer, out of nextBuffer's
        // reach and without a notification, until a later call flushes it.
        m_bufferData->insert(m_bufferData->end(), bytes, bytes + length);
        if (m_bufferData->size() >= kPartSize)
            flushBuffer(guard, wake);
    }
    send(std::move(wake));
}

void GBStreamDataQueue::addData(platform::Data data)
{
    if (data.empty())
        return;
    PendingNotification wake;
    {
        Lock guard(m_condition);
        // The bytes written earlier must go into the queue first, or this block would overtake
        // them. Either step may wait for room.
        flushBuffer(guard, wake);
        schedulePart(guard, std::make_shared<const platform::Data>(std::move(data)), wake);
    }
    send(std::move(wake));
}

// A marker is told to the listener when nextBuffer reaches it, thus after all data added before it
// has been taken. It raises no notification of its own; one is sent only if the flush queues a
// part that calls for it.
void GBStreamDataQueue::addMarker(platform::Value marker)
{
    if (marker.isNull())
        return;
    PendingNotification wake;
    {
        Lock guard(m_condition);
        flushBuffer(guard, wake);
        m_queue.push_back({ Item::Kind::Marker, nullptr, std::move(marker), false });
    }
    send(std::move(wake));
}

// The switch is queued like data, so it takes effect for what is added after it. Flushing first
// keeps earlier bytes outside the critical stretch, which removeAllData spares.
void GBStreamDataQueue::enterCriticalDataMode()
{
    PendingNotification wake;
    {
        Lock guard(m_condition);
        flushBuffer(guard, wake);
        m_queue.push_back({ Item::Kind::CriticalMode, nullptr, {}, true });
    }
    send(std::move(wake));
}

void GBStreamDataQueue::exitCriticalDataMode()
{
    PendingNotification wake;
    {
        Lock guard(m_condition);
        // The bytes still in the buffer belong to the critical stretch, so they must be queued
        // before its end.
        flushBuffer(guard, wake);
        m_queue.push_back({ Item::Kind::CriticalMode, nullptr, {}, false });
    }
    send(std::move(wake));
}

void GBStreamDataQueue::setQueueCompleted(bool completed)
{
    PendingNotification wake;
    PendingNotification done;
    {
        Lock guard(m_condition);
        // Withdrawing the completion only clears the flag; nothing is flushed or reported.
        if (!completed) {
            m_queueCompleted = false;
            return;
        }
        flushBuffer(guard, wake);
        m_queueCompleted = true;
        done = notification(kCompleted);
    }
    // The order matters: the delegate hears of the last part before it hears of the completion.
    send(std::move(wake));
    send(std::move(done));
}

void GBStreamDataQueue::enterCancelMode()
{
    // Only the flag changes here; the queued data stays. removeAllData sets the flag anew and
    // reset clears it.
    std::lock_guard guard(m_condition);
    m_inCancellingMode = true;
}

bool GBStreamDataQueue::isInCancellingMode() const
{
    std::lock_guard guard(m_condition);
    return m_inCancellingMode;
}

void GBStreamDataQueue::removeAllData(bool cancelling)
{
    PendingNotification wake;
    {
        Lock guard(m_condition);
        m_bufferData.reset();

        std::deque<Item> kept;
        // The walk starts from the mode the consumer has reached, since the switch that set it has
        // already left the queue. With that mode off, "D+DM-D" keeps the middle D and M and
        // becomes "+DM-".
        bool critical = m_inCriticalDataMode;
        for (Item& item : m_queue) {
            if (item.kind == Item::Kind::CriticalMode)
                critical = item.critical;
            else if (critical)
                kept.push_back(std::move(item));
        }
        m_queue.clear();
        // The kept items lose their own switches, so one pair is put around them all. If the last
        // mode was critical the closing switch is left out, and items added later still count as
        // critical.
        if (!kept.empty()) {
            m_queue.push_back({ Item::Kind::CriticalMode, nullptr, {}, true });
            for (Item& item : kept)
                m_queue.push_back(std::move(item));
            if (!critical)
                m_queue.push_back({ Item::Kind::CriticalMode, nullptr, {}, false });
        }
        m_entirePartsCount = m_requestedPartsCount + static_cast<std::int64_t>(m_queue.size());

        // The part being read survives the removal and counts with its full size, as nextBuffer
        // takes that size off only when it drops the part.
        std::size_t held = m_currentDataPart ? m_currentDataPart->size() : 0;
        for (const Item& item : m_queue)
            if (item.kind == Item::Kind::Data)
                held += item.data->size();
        // Going through lowerDataSize wakes the producers waiting for room.
        if (held < m_entireDataSize)
            lowerDataSize(held);
        else
            m_entireDataSize = held;

        m_inCriticalDataMode = critical;
        m_inCancellingMode = cancelling;
        // The value tells the delegate whether critical items are still queued.
        wake = notification(kCleared, platform::Value(!m_queue.empty()));
    }
    send(std::move(wake));
}

// MARK: - Consumer side

GBStreamDataQueue::Portion GBStreamDataQueue::nextBuffer(std::size_t wanted)
{
    // Finds the next part with unread bytes, handling the markers and switches on the way, and
    // returns a piece of that part without copying. A piece never spans two parts, so it may be
    // shorter than wanted. The bytes belong to the queue and must not be used after the next call,
    // which may release the part.
    Lock guard(m_condition);
    while (!m_currentDataPart || m_currentDataPartPosition >= m_currentDataPart->size()) {
        if (m_currentDataPart) {
            // A part read to its end is dropped only by the following call. Until then its bytes
            // stay valid, rejectBufferData can step back into it, and its size counts against the
            // producers.
            std::size_t size = m_currentDataPart->size();
            m_currentDataPart.reset();
            m_currentDataPartPosition = 0;
            lowerDataSize(m_entireDataSize - std::min(size, m_entireDataSize));
        }
        if (m_queue.empty())
            break;
        Item item = std::move(m_queue.front());
        m_queue.pop_front();
        if (item.kind == Item::Kind::Marker) {
            // The listener is told without the lock: it may cancel, add or
            // stop. The search goes on from whatever the queue holds then.
            auto listener = m_delegate.lock();
            if (listener) {
                guard.unlock();
                listener->queue(*this, item.marker);
                guard.lock();
            }
            continue;
        }
        if (item.kind == Item::Kind::CriticalMode) {
            m_inCriticalDataMode = item.critical;
            continue;
        }
        // schedulePart compares this count with the count of added parts to tell whether the
        // consumer had caught up.
        ++m_requestedPartsCount;
        m_currentDataPart = std::move(item.data);
        m_currentDataPartPosition = 0;
    }

    Portion portion;
    if (m_currentDataPart) {
        portion.length = std::min(wanted, m_currentDataPart->size() - m_currentDataPartPosition);
        portion.bytes = m_currentDataPart->data() + m_currentDataPartPosition;
        m_currentDataPartPosition += portion.length;
        portion.hasMoreData = true;
    } else {
        // An empty portion thus has two meanings: with hasMoreData set, nothing is ready yet;
        // without it, the stream has ended.
        portion.hasMoreData = !m_queueCompleted;
    }
    return portion;
}

void GBStreamDataQueue::rejectBufferData(std::size_t count)
{
    std::lock_guard guard(m_condition);
    // Gives back the last count bytes of the current part, so nextBuffer returns them again. A
    // count beyond what was read from this part is ignored as a whole.
    if (m_currentDataPart && count <= m_currentDataPartPosition)
        m_currentDataPartPosition -= count;
}

void GBStreamDataQueue::setupNotificationsInRunLoop(std::shared_ptr<platform::RunLoop> loop, std::string_view mode)
{
    auto port = GBNotificationPort::initWithRunLoop(std::move(loop), mode);
    port->setDelegate(weak_from_this());
    std::lock_guard guard(m_condition);
    // Messages still on their way through the old port find no delegate and are dropped, so they
    // can't arrive beside those of the new one.
    if (m_notificationPort)
        m_notificationPort->setDelegate({});
    m_notificationPort = std::move(port);
}

void GBStreamDataQueue::reset()
{
    std::lock_guard guard(m_condition);
    if (m_notificationPort)
        m_notificationPort->setDelegate({});
    m_notificationPort.reset();
    m_queue.clear();
    m_bufferData.reset();
    m_requestedPartsCount = 0;
    m_entirePartsCount = 0;
    // Waiting producers are woken here but go on only once the lock is released, and so they see
    // the fully reset state. One that waited to flush the buffer finds it gone; one with its own
    // block still queues it.
    lowerDataSize(0);
    m_queueCompleted = false;
    m_currentDataPart.reset();
    m_currentDataPartPosition = 0;
    m_inCriticalDataMode = false;
    m_inCancellingMode = false;
    m_delegate.reset();
}

void GBStreamDataQueue::setDelegate(std::weak_ptr<GBStreamDataQueueDelegate> delegate)
{
    std::lock_guard guard(m_condition);
    m_delegate = std::move(delegate);
}

std::shared_ptr<GBStreamDataQueueDelegate> GBStreamDataQueue::delegate() const
{
    std::lock_guard guard(m_condition);
    return m_delegate.lock();
}

std::size_t GBStreamDataQueue::entireDataSize() const
{
    std::lock_guard guard(m_condition);
    return m_entireDataSize;
}

bool GBStreamDataQueue::isProducerWaiting() const
{
    // The count is raised and lowered under the lock, so it is seen above zero only while a
    // producer really waits.
    std::lock_guard guard(m_condition);
    return m_waitingProducers > 0;
}

// Gives one character for each queued item, such as "D+DM-". The open buffer and the part being
// read don't appear.
std::string GBStreamDataQueue::itemKinds() const
{
    std::lock_guard guard(m_condition);
    std::string kinds;
    for (const Item& item : m_queue) {
        switch (item.kind) {
        case Item::Kind::Data: kinds += 'D'; break;
        case Item::Kind::Marker: kinds += 'M'; break;
        case Item::Kind::CriticalMode: kinds += item.critical ? '+' : '-'; break;
        }
    }
    return kinds;
}

// MARK: - Notifications

void GBStreamDataQueue::notificationPort(GBNotificationPort&, std::uint32_t code, const platform::Value& data)
{
    deliver(code, data);
}

void GBStreamDataQueue::deliver(std::uint32_t code, const platform::Value& data)
{
    // The delegate is fetched under the lock but called without it, so it may call back into the
    // queue.
    auto target = delegate();
    if (!target)
        return;
    switch (code) {
    case kNotEmpty:
        target->queueNotEmpty(*this);
        break;
    case kCompleted:
        target->queueCompleted(*this);
        // The end of data restarts the consumer's inactivity clock.
        target->queueCleared(*this, false);
        break;
    case kCleared:
        // A value that isn't a boolean counts as false.
        target->queueCleared(*this, data.isBoolean() && data.boolValue());
        break;
    default:
        break;
    }
}

GBStreamDataQueue::PendingNotification GBStreamDataQueue::notification(std::uint32_t code, platform::Value data)
{
    // The port is taken while the lock is held, so the later send needs no look at
    // m_notificationPort, which another thread may be replacing.
    return { true, code, std::move(data), m_notificationPort };
}

void GBStreamDataQueue::send(PendingNotification wake)
{
    if (!wake.pending)
        return;
    if (wake.port) {
        wake.port->notyfy(wake.code, std::move(wake.data));
        return;
    }
    // No port set up: the delegate hears of it at once, on this thread.
    deliver(wake.code, wake.data);
}

// MARK: - Scheduling (lock held)

void GBStreamDataQueue::flushBuffer(Lock& guard, PendingNotification& wake)
{
    if (m_bufferData && !m_bufferData->empty())
        schedulePart(guard, nullptr, wake);
}

// Queues one part, waiting for room first; a null block stands for the open buffer. The limit is
// soft: a part goes in whenever the held size is below the mark, whatever its own size, so even a
// part larger than the mark gets through.
void GBStreamDataQueue::schedulePart(Lock& guard, std::shared_ptr<const platform::Data> block, PendingNotification& wake)
{
    bool fromBuffer = !block;
    if (fromBuffer && (!m_bufferData || m_bufferData->empty()))
        return;
    if (block && block->empty())
        return;

    ++m_waitingProducers;
    // The wait gives up the lock and the broadcast wakes all producers, so each must check again:
    // another may have filled the queue first.
    while (m_entireDataSize >= kHighWaterMark)
        m_condition.wait();
    --m_waitingProducers;
    (void)guard;

    if (fromBuffer) {
        // A removal or reset while we waited may have dropped the buffer.
        if (!m_bufferData || m_bufferData->empty())
            return;
        // Moves the buffer out without copying its bytes. m_bufferData is null afterwards, so the
        // next addBuffer starts a new one.
        block = std::shared_ptr<const platform::Data>(std::move(m_bufferData));
    }
    m_entireDataSize += block->size();
    m_queue.push_back({ Item::Kind::Data, std::move(block), {}, false });
    ++m_entirePartsCount;
    // Reports only the step from no unrequested part to one. With 4 parts added and 4 requested,
    // the next makes 5 = 4 + 1 and notifies; another before any read makes 6 and stays silent.
    if (m_entirePartsCount == m_requestedPartsCount + 1)
        wake = notification(kNotEmpty);
}

void GBStreamDataQueue::lowerDataSize(std::size_t newSize)
{
    // Broadcasts only when the size falls from at or above the mark to below it, as producers wait
    // only in the first state. A decrease must come through here, or they would sleep on.
    bool wasFull = m_entireDataSize >= kHighWaterMark;
    m_entireDataSize = newSize;
    if (wasFull && m_entireDataSize < kHighWaterMark)
        m_condition.broadcast();
}
