/*
 * Turns on a printer's web services and reports its printer ID, as a chain of requests in which
 * each answer picks the next step. It first has the printer check for firmware and goes on only if
 * there is no update or an optional one; then it reads the registration state, asks for
 * registration if needed and polls until that settles. send() and after() carry these steps and
 * drop whatever arrives once m_ended is set. Success, failure and cancellation all go through
 * stopProvider() before the operation completes, and m_reportMutex orders a report against a
 * cancel().
 */
#include "setup/onboarding/MPWebServiceEnableOperation.h"

#include "devices/MPDevice.h"
#include "platform/foundation/Clock.h"
#include "tova/MPTOVAProvider.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVAFirmwareUpdate.h"
#include "tova/resources/MPTOVAWendraConfigDyn.h"

std::shared_ptr<MPWebServiceEnableOperation> MPWebServiceEnableOperation::initWithDeviceURIs(
    std::vector<std::shared_ptr<MPIPAddress>> URIs)
{
    if (URIs.empty())
        return nullptr;
    return std::make_shared<MPWebServiceEnableOperation>(std::move(URIs));
}

std::shared_ptr<MPWebServiceEnableOperation> MPWebServiceEnableOperation::initWithDevice(const MPDevice& device)
{
    return initWithDeviceURIs(device.IPAddresses());
}

MPWebServiceEnableOperation::MPWebServiceEnableOperation(std::vector<std::shared_ptr<MPIPAddress>> URIs)
    : MPOwnThreadOperation("com.vq.dq.wseoperation.thread")
    , m_addresses(std::move(URIs))
{
}

// Matters for an operation destroyed before stopProvider() ran; after that m_provider is already
// empty.
MPWebServiceEnableOperation::~MPWebServiceEnableOperation()
{
    if (m_provider)
        m_provider->cancel();
}

std::optional<std::string> MPWebServiceEnableOperation::descriptionErrorCode(int code)
{
    switch (code) {
    case MPWebServiceEnableInternalError:
        return "WS_INTERNAL_ERROR";
    case MPWebServiceEnableFWUpdateCheckError:
        return "WS_FWUPDATE_CHECK_ERROR";
    case MPWebServiceEnableFWUpdateMandatoryAvailableError:
        return "WS_FWUPDATE_MANDATORY_AVAILABLE_ERROR";
    case MPWebServiceEnableEnablingError:
        return "WS_WEBSERVICES_ENABLING_ERROR";
    case MPWebServiceEnableNoPrinterIDError:
        return "WS_WEBSERVICES_FAIL_TO_OBTAIN_PRINTERID_ERROR";
    default:
        return std::nullopt;
    }
}

// The blocks are dropped under the lock that the notify methods hold while calling them. A call
// from another thread therefore waits for a report in progress, and none starts after it returns.
// The rest is queued, and the m_ended check keeps an operation that has ended meanwhile from being
// completed twice.
void MPWebServiceEnableOperation::cancel()
{
    {
        std::lock_guard lock(m_reportMutex);
        m_successBlock = nullptr;
        m_failureBlock = nullptr;
        markCancelled();
    }
    // The data-model client and the waits belong to the operation's thread.
    std::weak_ptr<MPWebServiceEnableOperation> weakSelf
        = std::static_pointer_cast<MPWebServiceEnableOperation>(shared_from_this());
    performOnOperationThread([weakSelf] {
        auto self = weakSelf.lock();
        if (!self || self->m_ended)
            return;
        self->stopProvider();
        self->completeOperation();
    });
}

void MPWebServiceEnableOperation::executeOperation()
{
    if (isCancelled())
        return; // the cancellation ends it
    m_provider = MPTOVAProvider::TOVAProviderForDeviceURIs(m_addresses);
    if (!m_provider) {
        notifyFailWithCode(MPWebServiceEnableInternalError);
        return;
    }
    m_hasTriedEnablingWebServices = false;
    m_idleFWUpdateStateDetected = false;
    checkFWUpdateState();
}

// An error in the answer ends the operation without a retry; anything else goes to the given
// method. The state handlers test the response for null and then take the state as unknown.
void MPWebServiceEnableOperation::send(const std::shared_ptr<MPTOVARequest>& request, Action action)
{
    std::weak_ptr<MPWebServiceEnableOperation> weakSelf
        = std::static_pointer_cast<MPWebServiceEnableOperation>(shared_from_this());
    m_provider->scheduleRequest(request, [weakSelf, action](const platform::Value& values, const std::optional<platform::Error>& error) {
        auto self = weakSelf.lock();
        if (!self || self->m_ended)
            return;
        if (error) {
            self->notifyFailWithError(*error);
            return;
        }
        (self.get()->*action)(values[kMPTOVAResponseValueKey].as<MPTOVAResponse>());
    });
}

// The wait is registered under this, so that stopProvider() can cancel it; the m_ended test covers
// a call already on its way.
void MPWebServiceEnableOperation::after(double seconds, void (MPWebServiceEnableOperation::*step)())
{
    std::weak_ptr<MPWebServiceEnableOperation> weakSelf
        = std::static_pointer_cast<MPWebServiceEnableOperation>(shared_from_this());
    platform::Clock::performAfterDelay(seconds, this, [weakSelf, step] {
        auto self = weakSelf.lock();
        if (self && !self->m_ended)
            (self.get()->*step)();
    });
}

void MPWebServiceEnableOperation::checkFWUpdateState()
{
    auto request = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAFirmwareUpdateState::staticClass(),
        std::string(MPTOVAFirmwareUpdateState::kStatePath));
    // Polling is only useful on fresh values, so each read goes past the object cache.
    request->setShouldBypassObjectCache(true);
    send(request, &MPWebServiceEnableOperation::handleFWUpdateState);
}

void MPWebServiceEnableOperation::readStateAgain(const std::shared_ptr<MPTOVAResponse>&)
{
    checkFWUpdateState();
}

// The first settled status is not judged: it only leads to a check being requested, and the next
// settled one is the result. For example, idle leads to a check; then an optional update moves on
// to web services, a mandatory one fails with its own code, and idle again fails as a check error.
void MPWebServiceEnableOperation::handleFWUpdateState(const std::shared_ptr<MPTOVAResponse>& response)
{
    auto state = response ? response->objectAs<MPTOVAFirmwareUpdateState>() : nullptr;
    const int status = state ? state->status() : MPTOVAFirmwareUpdateStatusUnknown;
    const bool settled = (status >= MPTOVAFirmwareUpdateStatusIdle && status <= MPTOVAFirmwareUpdateStatusAvailable)
        || status == MPTOVAFirmwareUpdateStatusInstallReady;
    const bool busy = status >= MPTOVAFirmwareUpdateStatusCancelling && status <= MPTOVAFirmwareUpdateStatusInstallPreparation;
    if (settled && !m_idleFWUpdateStateDetected) {
        m_idleFWUpdateStateDetected = true;
        auto action = std::make_shared<MPTOVAFirmwareUpdateState>();
        action->setUpdateAction(MPTOVAFirmwareUpdateActionCheck);
        send(MPTOVARequest::requestToUpdateObject(action, MPTOVAFirmwareUpdateState::kStateActionPath, nullptr),
            &MPWebServiceEnableOperation::readStateAgain);
        return;
    }
    if (settled) {
        if (status == MPTOVAFirmwareUpdateStatusNotAvailable
            || (status == MPTOVAFirmwareUpdateStatusAvailable && state->type() != MPTOVAFirmwareUpdateTypeMandatory))
            onFWUpdateCheckSucceeded();
        else if (status == MPTOVAFirmwareUpdateStatusAvailable)
            notifyFailWithCode(MPWebServiceEnableFWUpdateMandatoryAvailableError);
        else
            notifyFailWithCode(MPWebServiceEnableFWUpdateCheckError);
        return;
    }
    // Busy readings before and after the check draw on the same count. Since the limit itself
    // still passes, a count from 0 with a limit of 3 would allow 4 waits, at counts 0, 1, 2 and 3.
    if (busy && m_attemptToCheck <= m_availableAttemptsToCheck) {
        ++m_attemptToCheck;
        after(kRepeatDelay, &MPWebServiceEnableOperation::checkFWUpdateState);
        return;
    }
    notifyFailWithCode(MPWebServiceEnableFWUpdateCheckError);
}

void MPWebServiceEnableOperation::onFWUpdateCheckSucceeded()
{
    // The firmware and registration polls share these two counters, so they are set anew between
    // the phases.
    m_attemptToCheck = 0;
    m_availableAttemptsToCheck = kRegistrationAttempts;
    enableWebServices();
}

// With the flag clear this only reads the state, so a printer already registered is left alone;
// with it set, it writes the registering state to the printer.
void MPWebServiceEnableOperation::enableWebServices()
{
    if (!m_hasTriedEnablingWebServices) {
        checkWendraRegistrationState();
        return;
    }
    m_attemptToCheck = 0;
    auto configuration = std::make_shared<MPTOVAWendraConfigDyn>();
    configuration->setRegistrationState(MPTOVAWendraRegistrationStateRegistering);
    send(MPTOVARequest::requestToUpdateObject(configuration, MPTOVAWendraConfigDyn::kFixedPath, nullptr),
        &MPWebServiceEnableOperation::onWendraRegistrationStart);
}

// The answer's content is not used, which lets the state handler call this too, to wait between
// polls.
void MPWebServiceEnableOperation::onWendraRegistrationStart(const std::shared_ptr<MPTOVAResponse>&)
{
    after(kRepeatDelay, &MPWebServiceEnableOperation::checkWendraRegistrationState);
}

void MPWebServiceEnableOperation::checkWendraRegistrationState()
{
    auto request = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAWendraConfigDyn::staticClass());
    request->setShouldBypassObjectCache(true);
    send(request, &MPWebServiceEnableOperation::handleWendraRegistrationState);
}

void MPWebServiceEnableOperation::handleWendraRegistrationState(const std::shared_ptr<MPTOVAResponse>& response)
{
    auto configuration = response ? response->objectAs<MPTOVAWendraConfigDyn>() : nullptr;
    const int state = configuration ? configuration->registrationState() : MPTOVAWendraRegistrationStateUnknown;
    // Before this operation has asked for registration, a registering state is not waited on but
    // falls through to the request below.
    if (state == MPTOVAWendraRegistrationStateRegistering && m_hasTriedEnablingWebServices) {
        // With a limit of 3, reads at counts 0, 1 and 2 would each schedule another, and a fourth
        // that still shows registering would fail.
        if (m_attemptToCheck < m_availableAttemptsToCheck) {
            ++m_attemptToCheck;
            onWendraRegistrationStart(response);
        } else {
            notifyFailWithCode(MPWebServiceEnableEnablingError);
        }
        return;
    }
    if (state == MPTOVAWendraRegistrationStateRegistered) {
        m_hasTriedEnablingWebServices = true;
        const auto& printerID = configuration->printerID();
        // Registered without a printer ID counts as a failure, because the ID is what the success
        // block delivers.
        if (printerID && !printerID->empty())
            notifySuccessWithPrinterId(*printerID);
        else
            notifyFailWithCode(MPWebServiceEnableNoPrinterIDError);
        return;
    }
    if (m_hasTriedEnablingWebServices) {
        notifyFailWithCode(MPWebServiceEnableEnablingError);
        return;
    }
    // Without this, enableWebServices() would read the state again and the two methods would go
    // round without end.
    m_hasTriedEnablingWebServices = true;
    enableWebServices();
}

// m_ended is set first, so that a callback set off by the cancelling below is already ignored.
void MPWebServiceEnableOperation::stopProvider()
{
    m_ended = true;
    platform::Clock::cancelPerforms(this);
    if (m_provider) {
        m_provider->cancel();
        m_provider.reset();
    }
}

void MPWebServiceEnableOperation::notifySuccessWithPrinterId(const std::string& printerID)
{
    stopProvider();
    SuccessBlock success;
    {
        std::lock_guard lock(m_reportMutex);
        success = std::move(m_successBlock);
        m_successBlock = nullptr;
        m_failureBlock = nullptr;
        if (success)
            success(printerID);
    }
    completeOperation();
}

void MPWebServiceEnableOperation::notifyFailWithError(const platform::Error& error)
{
    stopProvider();
    {
        std::lock_guard lock(m_reportMutex);
        auto failure = std::move(m_failureBlock);
        m_successBlock = nullptr;
        m_failureBlock = nullptr;
        if (failure)
            failure(error);
    }
    completeOperation();
}

void MPWebServiceEnableOperation::notifyFailWithCode(int code)
{
    notifyFailWithError(platform::Error(kMPWebServiceEnableErrorDomain, code));
}
