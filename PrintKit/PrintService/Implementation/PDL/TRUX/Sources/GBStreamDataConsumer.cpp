/*
 * Passes blocks and cancel queries straight to the shared sender, keeping no other state.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/GBStreamDataConsumer.h"

#include "PrintKit/PrintService/Stream/GBStreamDataSender.h"

GBStreamDataConsumer::GBStreamDataConsumer(std::shared_ptr<GBStreamDataSender> sender)
    : m_sender(std::move(sender))
{
}

GBStreamDataConsumer::~GBStreamDataConsumer() = default;

size_t GBStreamDataConsumer::ConsumeBytes(const unsigned char* bytes, size_t length)
{
    // An empty block is not queued, yet counts as consumed, since its length 0 is returned.
    if (length > 0)
        m_sender->bufferData(bytes, length);
    return length;
}

bool GBStreamDataConsumer::IsCancelling()
{
    return m_sender->isInCancellingMode();
}
