/*
 * Ties one stream data sender to the kit's output side and to a delegate. Kit bytes go from the
 * system services through the consumer into the streamer, while control calls go to the streamer
 * directly. Events come back from the streamer and are passed on if the delegate still exists. The
 * consumer and services are built lazily and must be taken down in reverse order.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXDataSender.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/GBStreamDataConsumer.h"

std::shared_ptr<TRUXDataSender> TRUXDataSender::dataSender()
{
    // The constructor is private, so make_shared cannot be used; shared ownership is needed for
    // weak_from_this in startSending.
    return std::shared_ptr<TRUXDataSender>(new TRUXDataSender());
}

TRUXDataSender::TRUXDataSender()
    : m_streamer(GBStreamDataSender::init())
{
}

TRUXDataSender::~TRUXDataSender()
{
    // The transfer is stopped and the delegate detached first, so the streamer no longer holds
    // this object as its delegate while the members go away.
    m_streamer->stop();
    m_streamer->setDelegate({});
    // Services first: they write through the consumer.
    if (m_systemServicesMade)
        truxServicesDestroy(m_systemServices);
    m_consumer.reset();
}

GBStreamDataConsumer* TRUXDataSender::truxConsumer()
{
    if (!m_consumer)
        m_consumer = std::make_unique<GBStreamDataConsumer>(m_streamer);
    return m_consumer.get();
}

TRUXServicesRef TRUXDataSender::truxSystemServices()
{
    // The flag, not the handle, records the attempt, so a failed creation is not repeated on the
    // next call.
    if (!m_systemServicesMade) {
        m_servicesResult = truxServicesCreate(&m_systemServices, truxConsumer());
        m_systemServicesMade = true;
    }
    return m_systemServices;
}

bool TRUXDataSender::startSending(std::shared_ptr<platform::InputStream> input,
    std::shared_ptr<platform::OutputStream> output, std::shared_ptr<platform::RunLoop> loop, std::string_view mode)
{
    // Done here because weak_from_this is still empty inside the constructor.
    m_streamer->setDelegate(weak_from_this());
    return m_streamer->startWithInputStream(std::move(input), std::move(output), std::move(loop), mode);
}

void TRUXDataSender::finishSending()
{
    // Closes the data parts, including small writes still being gathered; call it after the last
    // kit output.
    m_streamer->completeDataParts();
}

void TRUXDataSender::cancelPendingOperations(bool cancelling)
{
    m_streamer->cancelPendingOperations(cancelling);
}

void TRUXDataSender::enterCancelMode()
{
    m_streamer->enterCancelMode();
}

void TRUXDataSender::enterCriticalDataMode()
{
    m_streamer->enterCriticalDataMode();
}

void TRUXDataSender::exitCriticalDataMode()
{
    m_streamer->exitCriticalDataMode();
}

void TRUXDataSender::reportJobState(platform::Value state)
{
    m_streamer->addNotificationMarker(std::move(state));
}

void TRUXDataSender::streamDataSenderDidCompleteSending(GBStreamDataSender&)
{
    // The lock keeps the delegate alive during the call; once it is gone, the event is dropped.
    if (auto delegate = m_delegate.lock())
        delegate->dataSenderDidCompleteSending(*this);
}

void TRUXDataSender::streamErrorDidOccur(GBStreamDataSender&, const platform::Error& errorInfo)
{
    if (auto delegate = m_delegate.lock())
        delegate->dataSenderErrorDidOccur(*this, errorInfo);
}

void TRUXDataSender::streamNotResponding(GBStreamDataSender&, double timeout)
{
    if (auto delegate = m_delegate.lock())
        delegate->dataSenderNotResponding(*this, timeout);
}

void TRUXDataSender::streamJobNotification(GBStreamDataSender&, const platform::Value& info)
{
    if (auto delegate = m_delegate.lock())
        delegate->dataSenderJobNotification(*this, info);
}
