#pragma once
// Asks a printer where the consent to its own usage-data collection was
// given, and answers whether it was this mobile application (source 4).
// The reading runs on the retriever's own queue, one at a time; the
// answer always reaches the caller on the main run loop. The reading
// itself is the set-up workflows' usage-data collection operation
// (installed with setSourceReader); without one every answer is NO.
// Made and used on the main thread; destroying it cancels what is queued.

#include <functional>
#include <memory>

#include "devices/MPDevice.h"
#include "platform/foundation/OperationQueue.h"

class MPUserConsentSourceRetriever : public std::enable_shared_from_this<MPUserConsentSourceRetriever> {
public:
    // The values of the printer's setting: 0 printer UI, 1 EWS, 2 software,
    // 3 in-OS driver, 4 mobile application.
    static constexpr unsigned kMobileAppSource = 4;
    // Reported with NO when the printer could not be read.
    static constexpr unsigned kUnknownSource = 2147483647;

    using Completion = std::function<void(bool fromMobileApp, unsigned source)>;
    // Reads the device's consent source on the calling (queue) thread and
    // calls exactly one of the two.
    using SourceReader = std::function<void(const std::shared_ptr<MPDevice>& device, std::function<void(unsigned source)> success,
        std::function<void()> failure)>;
    static void setSourceReader(SourceReader reader);

    MPUserConsentSourceRetriever() = default;
    ~MPUserConsentSourceRetriever();

    void retrieveUserConsentSourceForDevice(const std::shared_ptr<MPDevice>& device, Completion completion);

    // Made on first use, one operation at a time.
    const std::shared_ptr<platform::OperationQueue>& operationQueue();
    void setOperationQueue(std::shared_ptr<platform::OperationQueue> queue) { m_operationQueue = std::move(queue); }

private:
    std::shared_ptr<platform::OperationQueue> m_operationQueue;
};
