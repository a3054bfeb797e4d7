#pragma once
// One icon fetch for one device: tries the kept icon file, then the
// printer over IPP, and tells its delegate the outcome. Lives on the main
// thread.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/screens/MPDeviceIconRetriever.h"

class MPDevice;
class MPDeviceIconProvider;

// All operations optional.
class MPDeviceIconProviderDelegate {
public:
    virtual ~MPDeviceIconProviderDelegate() = default;
    virtual void deviceIconProvider(MPDeviceIconProvider& provider, const std::string& iconPath) { }
    virtual void deviceIconProviderFailed(MPDeviceIconProvider& provider, const std::optional<platform::Error>& error) { }
};

class MPDeviceIconProvider : public MPDeviceIconRetrieverDelegate, public std::enable_shared_from_this<MPDeviceIconProvider> {
public:
    static std::shared_ptr<MPDeviceIconProvider> initWithDevice(std::shared_ptr<MPDevice> device);
    explicit MPDeviceIconProvider(std::shared_ptr<MPDevice> device) : m_device(std::move(device)) { }

    const std::shared_ptr<MPDevice>& device() const { return m_device; }
    std::shared_ptr<MPDeviceIconProviderDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MPDeviceIconProviderDelegate>& delegate) { m_delegate = delegate; }

    // [cached retriever, IPP retriever], made on first use.
    const std::vector<std::shared_ptr<MPDeviceIconRetriever>>& iconRetrivers();
    std::size_t currentRetriverIndex() const { return m_currentRetriverIndex; }
    // None past the end of the list.
    std::shared_ptr<MPDeviceIconRetriever> currentRetriver();

    // Starts again at the first retriever; a retriever that still runs
    // ignores the start and goes on.
    void start();
    void cancel();

    void deviceIconRetriver(MPDeviceIconRetriever& retriever, const std::string& iconPath) override;
    void deviceIconRetriverFailed(MPDeviceIconRetriever& retriever, const std::optional<platform::Error>& error) override;

private:
    platform::ThreadAffinity m_threadAffinity;
    std::shared_ptr<MPDevice> m_device;
    std::weak_ptr<MPDeviceIconProviderDelegate> m_delegate;
    std::vector<std::shared_ptr<MPDeviceIconRetriever>> m_iconRetrivers;
    std::size_t m_currentRetriverIndex { 0 };
};
