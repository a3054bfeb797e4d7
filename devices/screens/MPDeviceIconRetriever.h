#pragma once
// One way of getting a printer's icon file. The base keeps the device, a
// weakly held delegate, whether it runs, and the icon file of the
// device's model; `MPCachedDeviceIconRetriever` answers that file when an
// earlier fetch left a picture there. Retrievers live on the main thread.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/ThreadAffinity.h"

class MPDevice;
class MPDeviceIconRetriever;

// All operations optional.
class MPDeviceIconRetrieverDelegate {
public:
    virtual ~MPDeviceIconRetrieverDelegate() = default;
    virtual void deviceIconRetriver(MPDeviceIconRetriever& retriever, const std::string& iconPath) { }
    virtual void deviceIconRetriverFailed(MPDeviceIconRetriever& retriever, const std::optional<platform::Error>& error) { }
};

class MPDeviceIconRetriever : public std::enable_shared_from_this<MPDeviceIconRetriever> {
public:
    explicit MPDeviceIconRetriever(std::shared_ptr<MPDevice> device);
    virtual ~MPDeviceIconRetriever();

    const std::shared_ptr<MPDevice>& device() const { return m_device; }
    std::shared_ptr<MPDeviceIconRetrieverDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MPDeviceIconRetrieverDelegate>& delegate) { m_delegate = delegate; }
    bool started() const { return m_started; }
    // The icon file of the device's model; nothing without a model name.
    const std::optional<std::string>& cachedIconFilePath();

    // Does nothing while the retriever runs.
    virtual void start() = 0;
    virtual void cancel();

    void notifyDidFinishWithIconPath(const std::string& path);
    void notifyDidFailWithError(const std::optional<platform::Error>& error);

protected:
    void setStarted(bool started) { m_started = started; }
    platform::ThreadAffinity m_threadAffinity;

private:
    std::shared_ptr<MPDevice> m_device;
    std::weak_ptr<MPDeviceIconRetrieverDelegate> m_delegate;
    bool m_started { false };
    bool m_cachedIconFilePathMade { false };
    std::optional<std::string> m_cachedIconFilePath;
};

// Succeeds with the model's icon file when it holds a picture. A file that
// is not one (an error page kept by an older version) is passed over, so
// the printer is asked and a good icon takes its place.
class MPCachedDeviceIconRetriever : public MPDeviceIconRetriever {
public:
    static std::shared_ptr<MPCachedDeviceIconRetriever> create(std::shared_ptr<MPDevice> device);
    explicit MPCachedDeviceIconRetriever(std::shared_ptr<MPDevice> device) : MPDeviceIconRetriever(std::move(device)) { }

    // The check is a separate step on the main run loop.
    void start() override;
};
