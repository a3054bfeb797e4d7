#pragma once
// A search for the current printer's cloud print service by one route,
// reporting once whether it found it; a found service is registered with
// the user's registered cloud printers (GBCPFavoritesServiceBrowser), which
// makes e-mail printing count as activated for that printer.
//
//   MPCPServiceProvider          0  the base: finds nothing by itself
//   MPWiFiCPServiceProvider      1  the printer's beacon state and cloud
//                                   identifier over the local network
//   MPEmailCPServiceProvider     2  the printer e-mail address typed
//   MPWhiteListCPServiceProvider 3  the account's white list
//
// Lives on the main thread (the owner's), whose run loop runs the delayed
// steps.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/foundation/ThreadAffinity.h"

class MPCPServiceProvider;

// Both optional.
class MPCPServiceProviderDelegate {
public:
    virtual ~MPCPServiceProviderDelegate() = default;
    virtual void WendraServiceProviderDidFindService(MPCPServiceProvider&) { }
    virtual void WendraServiceProviderDidNotFindService(MPCPServiceProvider&) { }
};

class MPCPServiceProvider : public platform::Object {
    PLATFORM_CLASS(MPCPServiceProvider, platform::Object)
public:
    MPCPServiceProvider() = default;

    [[nodiscard]] std::shared_ptr<MPCPServiceProviderDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MPCPServiceProviderDelegate>& delegate) { m_delegate = delegate; }
    [[nodiscard]] bool isStarted() const { return m_started; }
    [[nodiscard]] virtual int providerType() const { return 0; }
    [[nodiscard]] virtual bool isAbleToWorkInDeviceOfflineState() const { return false; }

    virtual void start();
    virtual void cancel();

protected:
    void setStarted(bool started) { m_started = started; }
    void notifyDidFindService();
    void notifyDidNotFindService();
    // The serial number of the devices manager's current device.
    [[nodiscard]] static std::optional<std::string> currentDeviceSerialNumber();

    platform::ThreadAffinity m_thread;

private:
    std::weak_ptr<MPCPServiceProviderDelegate> m_delegate;
    bool m_started { false };
};
