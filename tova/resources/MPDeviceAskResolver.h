#pragma once
// Answers a printer alert for one device: the notification detail flow
// hands it the alert and the action the user chose. The only realisation
// is the data-model one (MPTOVADeviceAskResolver), which
// deviceAskResolverWithDevice makes.
// Lives on the main thread.

#include <functional>
#include <memory>
#include <optional>

#include "devices/MPDeviceStateInfo.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

class MPDevice;
class MPUserAction;

class MPDeviceAskResolver : public platform::Object {
    PLATFORM_CLASS(MPDeviceAskResolver, platform::Object)
public:
    // Called once: nothing on success, else the error.
    using Completion = std::function<void(const std::optional<platform::Error>& error)>;

    // A new data-model resolver; nothing for no device.
    static std::shared_ptr<MPDeviceAskResolver> deviceAskResolverWithDevice(const std::shared_ptr<MPDevice>& device);

    const std::shared_ptr<MPDevice>& device() const { return m_device; }
    virtual void resolveAlert(const std::shared_ptr<IMPDeviceAlertInfo>& alert, const std::shared_ptr<MPUserAction>& action,
        Completion completion) = 0;

protected:
    MPDeviceAskResolver() = default;
    explicit MPDeviceAskResolver(std::shared_ptr<MPDevice> device) : m_device(std::move(device)) { }

private:
    std::shared_ptr<MPDevice> m_device;
};
