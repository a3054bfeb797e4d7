#pragma once
// The shared cache of printer icons. Answers an image at once (the
// printer's icon when its file is known, else the generic printer image)
// and fetches in the background; screens learn of a new icon from its
// delegates and ask again. A failed fetch is not retried for 10 seconds.
// Lives on the main thread, like the screens that ask it.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/delegates/GBDelegateMultiplexer.h"
#include "devices/screens/MPDeviceIconProvider.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/graphics/Image.h"

class MPDevice;
class MPDeviceIconManager;

// All operations optional.
class MPDeviceIconManagerDelegate {
public:
    virtual ~MPDeviceIconManagerDelegate() = default;
    virtual void deviceIconManagerDidObtainIconForDevice(MPDeviceIconManager& manager, const std::shared_ptr<MPDevice>& device) { }
    virtual void deviceIconManagerFailedObtainIconForDevice(MPDeviceIconManager& manager, const std::shared_ptr<MPDevice>& device) { }
};

class MPDeviceIconManager : public MPDeviceIconProviderDelegate, public std::enable_shared_from_this<MPDeviceIconManager> {
public:
    // The entry of one device name.
    struct Fetching { };
    using Entry = std::variant<Fetching, std::string /* icon file */, platform::Date /* last failure */>;

    static std::shared_ptr<MPDeviceIconManager> sharedDeviceIconManager();
    // A manager of its own, for tests; the application uses the shared one.
    static std::shared_ptr<MPDeviceIconManager> create();
    MPDeviceIconManager() = default;

    // Never null.
    std::shared_ptr<platform::Image> iconForDevice(const std::shared_ptr<MPDevice>& device);
    void addDelegate(const std::shared_ptr<MPDeviceIconManagerDelegate>& delegate);
    void removeDelegate(const MPDeviceIconManagerDelegate* delegate);

    // The application image "GenericDeviceIcon.png"; an empty image while
    // the resource is missing.
    std::shared_ptr<platform::Image> defaultDeviceImage() const;
    const std::map<std::string, Entry>& deviceIcons() const { return m_deviceIcons; }
    const std::vector<std::shared_ptr<MPDeviceIconProvider>>& iconProviders() const { return m_iconProviders; }

    // The clock that dates failures (tests move it on).
    void setClockForTesting(std::function<platform::Date()> clock) { m_clock = std::move(clock); }

    void deviceIconProvider(MPDeviceIconProvider& provider, const std::string& iconPath) override;
    void deviceIconProviderFailed(MPDeviceIconProvider& provider, const std::optional<platform::Error>& error) override;

private:
    static constexpr double kRetryInterval = 10;

    void obtainIconForDevice(const std::shared_ptr<MPDevice>& device);
    bool mayFetch(const std::string& name) const;
    void finishProvider(MPDeviceIconProvider& provider);
    void scheduleNextProvider();
    platform::Date now() const { return m_clock ? m_clock() : platform::Date::now(); }

    platform::ThreadAffinity m_threadAffinity;
    std::map<std::string, Entry> m_deviceIcons;
    std::vector<std::shared_ptr<MPDeviceIconProvider>> m_iconProviders;
    GBDelegateMultiplexer<MPDeviceIconManagerDelegate> m_delegatesHolder;
    std::function<platform::Date()> m_clock;
};
