/*
 * Tries the retrievers of a device one after the other. `m_currentRetriverIndex` names the one in
 * charge: a failure moves it on and starts the next, and running past the end of the list is what
 * makes the whole fetch fail. A path from a retriever goes straight to the delegate and leaves the
 * index alone.
 */
#include "devices/screens/MPDeviceIconProvider.h"

#include "devices/screens/MPIPPDeviceIconRetriever.h"

std::shared_ptr<MPDeviceIconProvider> MPDeviceIconProvider::initWithDevice(std::shared_ptr<MPDevice> device)
{
    return std::make_shared<MPDeviceIconProvider>(std::move(device));
}

const std::vector<std::shared_ptr<MPDeviceIconRetriever>>& MPDeviceIconProvider::iconRetrivers()
{
    m_threadAffinity.check();
    if (m_iconRetrivers.empty()) {
        std::shared_ptr<MPDeviceIconRetriever> cached = MPCachedDeviceIconRetriever::create(m_device);
        std::shared_ptr<MPDeviceIconRetriever> printer = MPIPPDeviceIconRetriever::create(m_device);
        for (const auto& retriever : { cached, printer }) {
            // Needs the provider to be owned by a `shared_ptr` already, which is why the list is
            // not built in the constructor. Retrievers hold their delegate weakly, so no ownership
            // cycle arises.
            retriever->setDelegate(shared_from_this());
            m_iconRetrivers.push_back(retriever);
        }
    }
    return m_iconRetrivers;
}

std::shared_ptr<MPDeviceIconRetriever> MPDeviceIconProvider::currentRetriver()
{
    const auto& retrievers = iconRetrivers();
    return m_currentRetriverIndex < retrievers.size() ? retrievers[m_currentRetriverIndex] : nullptr;
}

void MPDeviceIconProvider::start()
{
    m_threadAffinity.check();
    m_currentRetriverIndex = 0;
    if (auto retriever = currentRetriver())
        retriever->start();
}

void MPDeviceIconProvider::cancel()
{
    m_threadAffinity.check();
    if (auto retriever = currentRetriver())
        retriever->cancel();
}

void MPDeviceIconProvider::deviceIconRetriver(MPDeviceIconRetriever&, const std::string& iconPath)
{
    m_threadAffinity.check();
    // The delegate may drop its last reference to this provider during the call; `keep` holds it
    // until the method returns.
    auto keep = shared_from_this();
    if (auto delegate = m_delegate.lock())
        delegate->deviceIconProvider(*this, iconPath);
}

void MPDeviceIconProvider::deviceIconRetriverFailed(MPDeviceIconRetriever& retriever, const std::optional<platform::Error>&)
{
    m_threadAffinity.check();
    auto keep = shared_from_this();
    // A late answer of a retriever the fetch has already left changes nothing.
    if (currentRetriver().get() != &retriever)
        return;
    // The first failure takes the index from 0 to 1 and starts the IPP retriever. The second takes
    // it to 2, `currentRetriver` gives null, and the delegate is told.
    ++m_currentRetriverIndex;
    if (auto next = currentRetriver()) {
        next->start();
        return;
    }
    if (auto delegate = m_delegate.lock())
        delegate->deviceIconProviderFailed(*this, std::nullopt);
}
