#pragma once
// Asks a printer whether it has an internal disk, whether the disk is
// claimed and whether it can scan to a network destination. Each check
// answers once.
// Lives on the main thread; the provider answers there.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "tova/MPTOVAProvider.h"

class MPDevice;

class MPDiskDriveInfo : public platform::Object, public MPTOVAProviderDelegate {
    PLATFORM_CLASS(MPDiskDriveInfo, platform::Object)
public:
    // True with no error when the claim state was read; false with the error otherwise.
    using Completion = std::function<void(bool success, const std::optional<platform::Error>& error)>;

    static std::shared_ptr<MPDiskDriveInfo> infoForDevice(std::shared_ptr<MPDevice> device);
    MPDiskDriveInfo() = default;
    explicit MPDiskDriveInfo(std::shared_ptr<MPDevice> device) : m_device(std::move(device)) { }
    ~MPDiskDriveInfo() override;

    void retrieveDiskDriveInfoWithCompletionBlock(Completion completion);

    const std::shared_ptr<MPDevice>& device() const { return m_device; }
    const std::optional<std::string>& deviceID() const { return m_deviceID; }
    void setDeviceID(std::optional<std::string> value) { m_deviceID = std::move(value); }
    bool isDiskDriveClaimed() const { return m_diskDriveClaimed; }
    void setDiskDriveClaimed(bool value) { m_diskDriveClaimed = value; }
    bool isScanToNCCapable() const { return m_scanToNCCapable; }
    void setScanToNCCapable(bool value) { m_scanToNCCapable = value; }

    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVAProviderDidObtainDiscoveryTree(MPTOVAProvider* provider, const std::shared_ptr<MPTOVADiscoveryTree>& tree) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

private:
    const std::shared_ptr<MPTOVAProvider>& provider();
    void finish(bool success, const std::optional<platform::Error>& error);

    std::shared_ptr<MPDevice> m_device;
    std::shared_ptr<MPTOVAProvider> m_provider;
    std::optional<std::string> m_deviceID;
    bool m_diskDriveClaimed { false };
    bool m_scanToNCCapable { false };
    bool m_waitingForTree { false };
    Completion m_completionBlock;
};
