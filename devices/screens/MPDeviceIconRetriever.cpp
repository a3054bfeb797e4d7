/*
 * Holds what retrievers share and implements the one that answers from disk. Its `start` marks it
 * as running and posts a step to the main run loop; that step clears the mark, checks the model's
 * file and reports through one of the notify methods, which do nothing once the delegate is gone.
 */
#include "devices/screens/MPDeviceIconRetriever.h"

#include "devices/MPDevice.h"
#include "devices/screens/MPDeviceIconFile.h"
#include "platform/foundation/RunLoop.h"

MPDeviceIconRetriever::MPDeviceIconRetriever(std::shared_ptr<MPDevice> device)
    : m_device(std::move(device))
{
}

MPDeviceIconRetriever::~MPDeviceIconRetriever() = default;

const std::optional<std::string>& MPDeviceIconRetriever::cachedIconFilePath()
{
    m_threadAffinity.check();
    // A separate flag is needed because an empty path is also a valid result. The path is worked
    // out once, from the model name at that moment.
    if (!m_cachedIconFilePathMade) {
        m_cachedIconFilePathMade = true;
        if (m_device && m_device->modelName())
            m_cachedIconFilePath = MPDeviceIconFile::iconFilePathForModelName(*m_device->modelName());
    }
    return m_cachedIconFilePath;
}

void MPDeviceIconRetriever::cancel()
{
    m_threadAffinity.check();
    // A step already posted is not withdrawn; it finds the mark cleared and returns without a
    // report.
    m_started = false;
}

void MPDeviceIconRetriever::notifyDidFinishWithIconPath(const std::string& path)
{
    if (auto delegate = m_delegate.lock())
        delegate->deviceIconRetriver(*this, path);
}

void MPDeviceIconRetriever::notifyDidFailWithError(const std::optional<platform::Error>& error)
{
    if (auto delegate = m_delegate.lock())
        delegate->deviceIconRetriverFailed(*this, error);
}

std::shared_ptr<MPCachedDeviceIconRetriever> MPCachedDeviceIconRetriever::create(std::shared_ptr<MPDevice> device)
{
    return std::make_shared<MPCachedDeviceIconRetriever>(std::move(device));
}

void MPCachedDeviceIconRetriever::start()
{
    m_threadAffinity.check();
    if (started())
        return;
    setStarted(true);
    std::weak_ptr<MPCachedDeviceIconRetriever> weakSelf = std::static_pointer_cast<MPCachedDeviceIconRetriever>(shared_from_this());
    platform::RunLoop::main()->perform([weakSelf] {
        auto self = weakSelf.lock();
        if (!self || !self->started())
            return;
        // Cleared before the delegate is told, so the delegate can start the retriever again from
        // within its callback.
        self->setStarted(false);
        const auto& path = self->cachedIconFilePath();
        if (path && MPDeviceIconFile::holdsImage(*path))
            self->notifyDidFinishWithIconPath(*path);
        else
            self->notifyDidFailWithError(std::nullopt);
    });
}
