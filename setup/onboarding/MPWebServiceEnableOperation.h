#pragma once
// Switches a printer's web services on and obtains the printer id the
// maker's cloud gives it, as an operation on a thread of its own
// ("com.vq.dq.wseoperation.thread"). First the printer's web firmware
// update check: the state is read, a "check" action is sent, and the state
// is re-read every 5 seconds while the printer is busy (at most five
// re-reads); a mandatory update stops here. Then the registration: a
// printer already registered with an id succeeds at once; otherwise
// "registering" is written and the state re-read every 5 seconds (at most
// 24 re-reads) until it is registered with an id. Waits go through
// platform::Clock, so a test clock skips them.
//
// The success and failure blocks run on the operation's thread; data-model
// failures reach the failure block unchanged. cancel(), from any thread,
// drops both blocks at once (neither is called after it returns) and ends
// the work on the operation's thread, which owns the data-model client.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/network/MPIPAddress.h"
#include "platform/foundation/Error.h"
#include "setup/onboarding/MPOwnThreadOperation.h"

class MPDevice;
class MPTOVAProvider;
class MPTOVAResponse;
class MPTOVARequest;

inline constexpr const char* kMPWebServiceEnableErrorDomain = "com.vq.dq.wseoperation.error.domain";

enum MPWebServiceEnableErrorCode : int {
    MPWebServiceEnableInternalError = 1,
    MPWebServiceEnableFWUpdateCheckError = 2,
    MPWebServiceEnableFWUpdateMandatoryAvailableError = 3,
    MPWebServiceEnableEnablingError = 4,
    MPWebServiceEnableNoPrinterIDError = 5,
};

class MPWebServiceEnableOperation : public MPOwnThreadOperation {
public:
    using SuccessBlock = std::function<void(const std::string& printerID)>;
    using FailureBlock = std::function<void(const platform::Error& error)>;

    // Null for an empty list.
    [[nodiscard]] static std::shared_ptr<MPWebServiceEnableOperation> initWithDeviceURIs(
        std::vector<std::shared_ptr<MPIPAddress>> URIs);
    // Main thread (reads the device's addresses).
    [[nodiscard]] static std::shared_ptr<MPWebServiceEnableOperation> initWithDevice(const MPDevice& device);

    explicit MPWebServiceEnableOperation(std::vector<std::shared_ptr<MPIPAddress>> URIs);
    ~MPWebServiceEnableOperation() override;

    // Before start.
    void setSuccessBlock(SuccessBlock block) { m_successBlock = std::move(block); }
    void setFailureBlock(FailureBlock block) { m_failureBlock = std::move(block); }

    void cancel() override;

    [[nodiscard]] static std::optional<std::string> descriptionErrorCode(int code);

    static constexpr double kRepeatDelay = 5.0;
    static constexpr unsigned kFirmwareCheckAttempts = 4;
    static constexpr unsigned kRegistrationAttempts = 24;

protected:
    void executeOperation() override;

private:
    using Action = void (MPWebServiceEnableOperation::*)(const std::shared_ptr<MPTOVAResponse>& response);

    void send(const std::shared_ptr<MPTOVARequest>& request, Action action);
    void checkFWUpdateState();
    void handleFWUpdateState(const std::shared_ptr<MPTOVAResponse>& response);
    void readStateAgain(const std::shared_ptr<MPTOVAResponse>& response);
    void onFWUpdateCheckSucceeded();
    void enableWebServices();
    void onWendraRegistrationStart(const std::shared_ptr<MPTOVAResponse>& response);
    void checkWendraRegistrationState();
    void handleWendraRegistrationState(const std::shared_ptr<MPTOVAResponse>& response);
    void after(double seconds, void (MPWebServiceEnableOperation::*step)());
    void notifySuccessWithPrinterId(const std::string& printerID);
    void notifyFailWithError(const platform::Error& error);
    void notifyFailWithCode(int code);
    void stopProvider();

    const std::vector<std::shared_ptr<MPIPAddress>> m_addresses;
    SuccessBlock m_successBlock;
    FailureBlock m_failureBlock;
    // The operation thread's own.
    std::shared_ptr<MPTOVAProvider> m_provider;
    bool m_idleFWUpdateStateDetected { false };
    bool m_hasTriedEnablingWebServices { false };
    unsigned m_availableAttemptsToCheck { kFirmwareCheckAttempts };
    unsigned m_attemptToCheck { 0 };
    bool m_ended { false };
};
