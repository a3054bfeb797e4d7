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
    auto answer = [main, completion](bool fromMobileApp, unsigned source) {
        if (!completion)
            return;
        main->perform([completion, fromMobileApp, source] { completion(fromMobileApp, source); });
    };
    operationQueue()->addOperation([device, answer] {
        auto reader = consent_source_detail::currentReader();
        if (!reader || !device) {
            answer(false, kUnknownSource);
            return;
        }
        reader(device, [answer](unsigned source) { answer(source == kMobileAppSource, source); },
            [answer] { answer(false, kUnknownSource); });
    });
}
