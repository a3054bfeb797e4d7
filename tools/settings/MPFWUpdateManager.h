#pragma once
// Switches a printer's automatic firmware update on or off: reads the
// firmware update configuration (through its manifest) and writes both
// flags (AutomaticUpdate and AutomaticCheck) only when either differs from
// the wish, and only while the printer may still be written to (see
// MPPrinterWriteGate.h). Each enable or disable ends in one call of its
// completion, empty when the printer's setting is (now) as asked; a later
// call supersedes the run in progress, whose completion is then never
// called; cancel ends everything silently.
//
// Nothing here starts a firmware update; only set-up flows that hold the
// user's consent call it.
//
// Lives on the thread that made it, whose run loop must run (Debug builds
// check); completions run there.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "devices/MPDevice.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/ThreadAffinity.h"
#include "tova/MPTOVAProvider.h"

inline constexpr const char* kMPFWUpdateErrorDomain = "com.vq.fernlock.FWUpdateDomain";

// Codes of kMPFWUpdateErrorDomain; the data-model error is the underlying one.
enum MPFWUpdateErrorCode : int {
    MPFWUpdateErrorPrinterRefused = -1, // no longer the current, available printer
    MPFWUpdateErrorRequestFailed = 0, // undecodable answer, path not found, HTTP failure
    MPFWUpdateErrorNoHost = 1, // no address of the printer answered
    MPFWUpdateErrorUnauthorized = 2, // the printer refused the authorisation
    MPFWUpdateErrorOther = 3, // any other domain (transport)
};

class MPFWUpdateManager : public platform::Object, public MPTOVAProviderDelegate {
    PLATFORM_CLASS(MPFWUpdateManager, platform::Object)
public:
    using Completion = std::function<void(const std::optional<platform::Error>& error)>;

    // Null for a device without addresses.
    static std::shared_ptr<MPFWUpdateManager> managerForDevice(const std::shared_ptr<MPDevice>& device);
    MPFWUpdateManager(std::shared_ptr<MPDevice> device, std::shared_ptr<MPTOVAProvider> provider);
    ~MPFWUpdateManager() override;

    void enableAutoupdate(Completion completion) { start(true, std::move(completion)); }
    void disableAutoupdate(Completion completion) { start(false, std::move(completion)); }
    void cancel();

    bool wishAutoupdateState() const { return m_wishAutoupdateState; }
    const std::string& resolvedPath() const { return m_resolvedPath; }
    const std::shared_ptr<MPTOVAProvider>& TOVAProvider() const { return m_TOVAProvider; }

    // The manager's error for a data-model failure.
    static platform::Error errorForProviderError(const platform::Error& error);

    // MPTOVAProviderDelegate.
    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

private:
    using Step = void (MPFWUpdateManager::*)(const std::shared_ptr<MPTOVAResponse>& response);

    void start(bool wish, Completion completion);
    void send(const std::shared_ptr<MPTOVARequest>& request, Step next);
    void scheduleToResolveManifestURL();
    void handleResolvingManifestURL(const std::shared_ptr<MPTOVAResponse>& response);
    void scheduleToGetFWUpdateConfigObject();
    void handleFWUpdateConfigObject(const std::shared_ptr<MPTOVAResponse>& response);
    void scheduleToFWAutoupdate();
    void handleFWAutoupdateChangeState(const std::shared_ptr<MPTOVAResponse>& response);
    void finish(const std::optional<platform::Error>& error);

    std::shared_ptr<MPDevice> m_device;
    std::shared_ptr<MPTOVAProvider> m_TOVAProvider;
    Completion m_completion;
    bool m_wishAutoupdateState { false };
    Step m_action { nullptr };
    // Only the answer to this request belongs to the run in progress.
    std::shared_ptr<MPTOVARequest> m_pendingRequest;
    std::string m_resolvedPath;
    bool m_cancelled { false };
    platform::ThreadAffinity m_threadAffinity;
};
