#pragma once
// The kit's data consumer on the application's side: every block of kit
// output goes into a stream data sender's queue, and the kit sees the
// sender's cancel mode as its cancelling state. Called on the job's
// rendering thread; the sender's queue guards itself.

#include <cstddef>
#include <memory>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/ITRUXDataConsumer.h"

class GBStreamDataSender;

class GBStreamDataConsumer : public trux::ITRUXDataConsumer {
public:
    // Holds the sender strongly, so that it outlives kit output in flight.
    explicit GBStreamDataConsumer(std::shared_ptr<GBStreamDataSender> sender);
    ~GBStreamDataConsumer() override;
    GBStreamDataConsumer(const GBStreamDataConsumer&) = delete;
    GBStreamDataConsumer& operator=(const GBStreamDataConsumer&) = delete;

    // Copies the block into the queue (waits while 2 MiB are queued);
    // answers the whole length.
    size_t ConsumeBytes(const unsigned char* bytes, size_t length) override;
    bool IsCancelling() override;

    const std::shared_ptr<GBStreamDataSender>& sender() const { return m_sender; }

private:
    std::shared_ptr<GBStreamDataSender> m_sender;
};
