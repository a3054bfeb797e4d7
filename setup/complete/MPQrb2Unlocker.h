#pragma once
// The ink-subscription offer lock of a new printer with trial cartridges:
// the printer holds back part of its set-up while its offer status is
// "undeclared". The unlocker reads whether the lock is on (both reads
// succeed, at least one installed cartridge is a trial one, and the offer
// status is exactly "undeclared") and lifts it by writing an offer status,
// "overridden" by default, at the path the discovery tree and the
// consumable-subscription manifest give.
//
// Each read or write first cancels the one in flight; cancel() and the
// unlocker's end drop every pending handler. The handlers do not keep the
// unlocker: its owner (or the owner's handler) does.
//
// Lives on the thread that made it, whose run loop must run (Debug builds
// check); handlers run there.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/network/MPIPAddress.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/ThreadAffinity.h"

class MPTOVAConsumableInfo;
class MPTOVAProvider;

inline constexpr const char* kMPQrb2OfferStatusUndeclared = "undeclared";
inline constexpr const char* kMPQrb2OfferStatusOverridden = "overridden";

class MPQrb2Unlocker : public std::enable_shared_from_this<MPQrb2Unlocker> {
public:
    using LockStateHandler = std::function<void(bool locked, const std::optional<platform::Error>& error)>;
    using Completion = std::function<void(const std::optional<platform::Error>& error)>;

    // Null for an empty list.
    [[nodiscard]] static std::shared_ptr<MPQrb2Unlocker> initWithDeviceURIs(std::vector<std::shared_ptr<MPIPAddress>> URIs);
    explicit MPQrb2Unlocker(std::shared_ptr<MPTOVAProvider> provider);
    ~MPQrb2Unlocker();
    MPQrb2Unlocker(const MPQrb2Unlocker&) = delete;
    MPQrb2Unlocker& operator=(const MPQrb2Unlocker&) = delete;

    void retrieveQrb2LockState(LockStateHandler handler);
    void unlockQrb2WithCompletionHandler(Completion handler);
    // A failure to find the resource's path is reported as an error.
    void unlockQrb2WithSubscriptionDeclareValue(const std::string& value, Completion handler);
    void cancel();

    [[nodiscard]] static bool isQRB2CapableForConsumableInfos(const std::vector<std::shared_ptr<MPTOVAConsumableInfo>>& infos);

    const std::shared_ptr<MPTOVAProvider>& TOVAProvider() const { return m_provider; }

private:
    std::shared_ptr<MPTOVAProvider> m_provider;
    platform::ThreadAffinity m_thread;
};
