#include "app/agreements/MPUserConsentSourceRetriever.h"

#include <mutex>
#include <set>

#include "devices/MPDevicesAnalytics.h"
#include "platform/foundation/RunLoop.h"

namespace consent_source_detail {

std::mutex& readerMutex()
{
    static std::mutex mutex;
    return mutex;
}

MPUserConsentSourceRetriever::SourceReader& installedReader()
{
    static MPUserConsentSourceRetriever::SourceReader reader;
    return reader;
}

MPUserConsentSourceRetriever::SourceReader currentReader()
{
    std::lock_guard lock(readerMutex());
    return installedReader();
}

// The retrievers the device model is waiting on; main thread only, so
// each is released there once it has answered.
std::set<std::shared_ptr<MPUserConsentSourceRetriever>>& waiting()
{
    static std::set<std::shared_ptr<MPUserConsentSourceRetriever>> retrievers;
    return retrievers;
}

// The device model asks this reader when the current printer changes.
const bool kInstalledInDeviceAnalytics = [] {
    MPDevicesAnalytics::setConsentSourceRetriever([](const std::shared_ptr<MPDevice>& device, std::function<void(bool)> completion) {
        auto retriever = std::make_shared<MPUserConsentSourceRetriever>();
        waiting().insert(retriever);
        std::weak_ptr<MPUserConsentSourceRetriever> weak = retriever;
        retriever->retrieveUserConsentSourceForDevice(device, [weak, completion](bool fromMobileApp, unsigned) {
            if (completion)
                completion(fromMobileApp);
            if (auto done = weak.lock())
                waiting().erase(done);
        });
    });
    return true;
}();

} // namespace consent_source_detail

void MPUserConsentSourceRetriever::setSourceReader(SourceReader reader)
{
    std::lock_guard lock(consent_source_detail::readerMutex());
    consent_source_detail::installedReader() = std::move(reader);
}

MPUserConsentSourceRetriever::~MPUserConsentSourceRetriever()
{
    if (m_operationQueue)
        m_operationQueue->cancelAllOperations();
}

const std::shared_ptr<platform::OperationQueue>& MPUserConsentSourceRetriever::operationQueue()
{
    if (!m_operationQueue) {
        m_operationQueue = platform::OperationQueue::create("MPUserConsentSourceRetriever");
        m_operationQueue->setMaxConcurrentOperationCount(1);
    }
    return m_operationQueue;
}

void MPUserConsentSourceRetriever::retrieveUserConsentSourceForDevice(const std::shared_ptr<MPDevice>& device, Completion completion)
{
    auto main = platform::RunLoop::main();
    // The reader answers before it returns. The device lives on the main
    // thread: it goes back there with the answer, so its last reference is
    // never dropped on the queue.
    operationQueue()->addOperation([main, device = std::shared_ptr<MPDevice>(device), completion = std::move(completion)]() mutable {
        bool fromMobileApp = false;
        unsigned source = kUnknownSource;
        if (auto reader = consent_source_detail::currentReader(); reader && device)
            reader(
                device,
                [&](unsigned read) {
                    fromMobileApp = read == kMobileAppSource;
                    source = read;
                },
                [] { });
        main->perform([device = std::move(device), completion = std::move(completion), fromMobileApp, source] {
            if (completion)
                completion(fromMobileApp, source);
        });
    });
}
