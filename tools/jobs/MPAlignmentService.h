#pragma once
// Reads a printer's alignment mode ("automatic", "manual", …) from its
// consumables configuration, and starts alignment jobs. A printer without
// the calibration interface answers with no mode.
//
// Lives on the thread that made it, whose run loop must run (Debug builds
// check); the delegate is held weakly and told on that thread.

#include <memory>
#include <optional>
#include <string>

#include "devices/MPDevice.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/ThreadAffinity.h"
#include "tova/MPTOVAProvider.h"

class MPAlignmentService;
class MPTOVAAlignmentJob;

class MPAlignmentServiceDelegate {
public:
    virtual ~MPAlignmentServiceDelegate() = default;
    virtual void alignmentServiceDidRetrieveAlignmentMode(MPAlignmentService&, const std::optional<std::string>& mode) = 0;
    virtual void alignmentServiceDidFailRetrieveAlignmentMode(MPAlignmentService&, const platform::Error& error) = 0;
};

class MPAlignmentService : public platform::Object, public MPTOVAProviderDelegate {
    PLATFORM_CLASS(MPAlignmentService, platform::Object)
public:
    static std::shared_ptr<MPAlignmentService> serviceForDevice(const std::shared_ptr<MPDevice>& device);
    explicit MPAlignmentService(std::shared_ptr<MPDevice> device);
    ~MPAlignmentService() override;

    void setDelegate(std::weak_ptr<MPAlignmentServiceDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<MPAlignmentServiceDelegate> delegate() const { return m_delegate.lock(); }

    void scheduleRetrievingAlignmentMode();
    std::shared_ptr<MPTOVAAlignmentJob> startAlignment();

    const std::optional<std::string>& alignmentMode() const { return m_alignmentMode; }
    bool isAutomatic() const { return m_alignmentMode == "automatic"; }
    bool isManual() const { return m_alignmentMode == "manual"; }
    const std::shared_ptr<MPDevice>& device() const { return m_device; }

    // MPTOVAProviderDelegate.
    void TOVAProviderDidObtainDiscoveryTree(MPTOVAProvider* provider, const std::shared_ptr<MPTOVADiscoveryTree>& tree) override;
    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

private:
    const std::shared_ptr<MPTOVAProvider>& TOVAProvider();

    std::shared_ptr<MPDevice> m_device;
    std::shared_ptr<MPTOVAProvider> m_TOVAProvider;
    bool m_providerMade { false };
    std::weak_ptr<MPAlignmentServiceDelegate> m_delegate;
    std::optional<std::string> m_alignmentMode;
    platform::ThreadAffinity m_threadAffinity;
};
