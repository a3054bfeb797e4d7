#pragma once
// Reads whether the printer is claimed in the user's cloud account: the
// claim status resource is located, then read; while the printer checks
// ("checking", or an answer without a status) it is read again every
// `statusInterval` seconds; an idle printer, or a failed check the first
// time, is asked to check (status "check" written) and read again. Any
// other status ends the run through the success block with the status and
// the error code; a data-model failure ends it through the fail block.
//
// The reads are bounded: after `maximumStatusReads` reads without an end
// the run fails (NSURLErrorDomain, timed out) instead of polling for ever.
// A device without an address has no data-model provider: the run fails
// at once (on the next turn of the run loop) with the data-model client's
// "no host" error. `cancel` ends a run without calling either block; a new
// run may start afterwards.
//
// Lives on the thread that makes it, whose run loop must run (the provider
// answers there and the reads are delayed performs on it).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "devices/MPDevice.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/ThreadAffinity.h"
#include "tova/MPTOVAProvider.h"

class MPWendraClaimStatus : public MPTOVAProviderDelegate, public std::enable_shared_from_this<MPWendraClaimStatus> {
public:
    // (claim status, error code) of MPTOVAWendraClaimStatus.
    using SuccessBlock = std::function<void(unsigned claimStatus, unsigned errorCode)>;
    using FailBlock = std::function<void(const platform::Error& error)>;

    // Never null; the provider is null for a device without an address.
    [[nodiscard]] static std::shared_ptr<MPWendraClaimStatus> initWithDevice(const std::shared_ptr<MPDevice>& device);
    ~MPWendraClaimStatus() override;

    double statusInterval { 1.0 };
    // Reads of the status in one run before it fails; 120 reads are about
    // two minutes.
    unsigned maximumStatusReads { 120 };

    void obtainClaimStatus(SuccessBlock success, FailBlock fail);
    void cancel();

    const std::shared_ptr<MPTOVAProvider>& TOVAProvider() const { return m_provider; }
    const std::optional<std::string>& claimStatusPath() const { return m_claimStatusPath; }
    bool triedToReset() const { return m_triedToReset; }
    unsigned statusReads() const { return m_statusReads; }

    // MPTOVAProviderDelegate.
    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

private:
    enum class Action { None, ResolvingOfClaimStatus, ClaimStatusState };

    MPWendraClaimStatus() = default;
    void scheduleResolveClaimStatusObjectURL();
    void scheduleGetClaimStatusRequest();
    void scheduleNextRead();
    void handleResolvingOfClaimStatus(const std::shared_ptr<MPTOVAResponse>& response);
    void handleClaimStatusState(const std::shared_ptr<MPTOVAResponse>& response);
    void notifyDidFailWithError(const platform::Error& error);
    void notifyDidSuccessClaimState(unsigned claimStatus, unsigned errorCode);

    std::shared_ptr<MPTOVAProvider> m_provider;
    SuccessBlock m_success;
    FailBlock m_fail;
    Action m_action { Action::None };
    std::optional<std::string> m_claimStatusPath;
    bool m_triedToReset { false };
    unsigned m_statusReads { 0 };
    platform::ThreadAffinity m_threadAffinity;
};
