#pragma once
// Usage-data collection as an operation on a thread of its own
// ("com.vq.dq.udcoperation.thread"): type 0 enables the printer's
// usage-data collection and then its automatic firmware update; type 1
// reads where the user's consent was given. A failure other than the
// printer being unreachable is retried once, 5 seconds later (through
// platform::Clock, so a test clock skips the wait). The success block gets
// the consent source read (kMPUsageDataConsentSourceUnknown for type 0);
// both blocks run on the operation's thread, the caller moves results to
// its own.
//
// The firmware switch (MPFWUpdateManager) writes only to the devices
// manager's current printer, which lives on the main thread: that step is
// run there and its answer brought back to the operation's thread.
//
// cancel() only marks the operation: one not yet started then finishes at
// start without work; a running one goes on to its end.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/network/MPIPAddress.h"
#include "platform/foundation/Error.h"
#include "setup/onboarding/MPOwnThreadOperation.h"

class MPDevice;
class MPWendraUsageDataCollection;

inline constexpr const char* kMPUsageDataCollectionOperationErrorDomain = "com.vq.dq.udcoperation.error.domain";
inline constexpr int kMPUsageDataCollectionInternalError = 0;

enum MPUsageDataCollectionOperationType : unsigned {
    MPUsageDataCollectionOperationEnable = 0,
    MPUsageDataCollectionOperationReadConsentSource = 1,
};

class MPUsageDataCollectionOperation : public MPOwnThreadOperation {
public:
    using SuccessBlock = std::function<void(int result)>;
    using FailureBlock = std::function<void(const platform::Error& error)>;
    // How the firmware step reaches the printer: enables automatic firmware
    // update on `device` and calls the block once, on the main thread.
    using FirmwareSwitch = std::function<void(const std::shared_ptr<MPDevice>& device,
        std::function<void(const std::optional<platform::Error>&)> completion)>;

    // Null without a device. Main thread (reads the device's addresses).
    [[nodiscard]] static std::shared_ptr<MPUsageDataCollectionOperation> initWithDevice(std::shared_ptr<MPDevice> device);

    // Before start.
    void setOperationType(unsigned type) { m_operationType = type; }
    void setSuccessBlock(SuccessBlock block) { m_successBlock = std::move(block); }
    void setFailureBlock(FailureBlock block) { m_failureBlock = std::move(block); }
    unsigned operationType() const { return m_operationType; }
    double attemptInterval() const { return m_attemptInterval; }

    [[nodiscard]] static std::optional<std::string> descriptionWithErrorCode(int code);

    // Tests replace the firmware switch; empty restores MPFWUpdateManager.
    static void setFirmwareSwitchForTesting(FirmwareSwitch firmwareSwitch);

    explicit MPUsageDataCollectionOperation(std::shared_ptr<MPDevice> device);
    ~MPUsageDataCollectionOperation() override;

protected:
    void executeOperation() override;

private:
    void runStep();
    void enableUsageDataCollection();
    void getUserConsentSource();
    void enableFirmwareAutoupdate();
    void notifyFailWithError(const platform::Error& error);
    void notifySuccess();

    std::shared_ptr<MPDevice> m_device; // touched on the main thread only
    const std::vector<std::shared_ptr<MPIPAddress>> m_addresses;
    unsigned m_operationType { MPUsageDataCollectionOperationEnable };
    SuccessBlock m_successBlock;
    FailureBlock m_failureBlock;
    // The operation thread's own.
    std::shared_ptr<MPWendraUsageDataCollection> m_usageDataCollection;
    unsigned m_attemptNumber { 0 };
    int m_result { 2147483647 };
    const double m_attemptInterval { 5.0 };
};
