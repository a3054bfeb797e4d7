/*
 * Runs one claim check as a chain of data-model requests, each sent from the handling of the
 * answer before it: resolve the resource's path, read the status, then finish, wait and read
 * again, or write a request for a check and read again. `m_action` tells what the next answer
 * belongs to, and answers or errors arriving while it is `None` are dropped. `m_statusReads`
 * bounds the run and `m_triedToReset` allows one restart after a failed check; `obtainClaimStatus`
 * resets both.
 */
#include "cloudprint/tova/MPWendraClaimStatus.h"

#include "platform/foundation/RunLoop.h"
#include "platform/net/URLError.h"
#include "tova/MPTOVAErrors.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVAWendraClaimStatus.h"

std::shared_ptr<MPWendraClaimStatus> MPWendraClaimStatus::initWithDevice(const std::shared_ptr<MPDevice>& device)
{
    std::shared_ptr<MPWendraClaimStatus> operation(new MPWendraClaimStatus());
    if (device)
        operation->m_provider = MPTOVAProvider::TOVAProviderForDevice(*device);
    // Done here because the provider takes a shared pointer, which does not exist yet inside the
    // constructor.
    if (operation->m_provider)
        operation->m_provider->setDelegate(operation);
    return operation;
}

MPWendraClaimStatus::~MPWendraClaimStatus()
{
    platform::RunLoop::current()->cancelPerforms(this);
    if (m_provider) {
        // The delegate goes first, so cancelling cannot call back into an object being destroyed.
        m_provider->setDelegate({});
        m_provider->cancel();
    }
}

void MPWendraClaimStatus::obtainClaimStatus(SuccessBlock success, FailBlock fail)
{
    m_threadAffinity.check();
    m_success = std::move(success);
    m_fail = std::move(fail);
    m_triedToReset = false;
    m_statusReads = 0;
    if (!m_provider) {
        std::weak_ptr<MPWendraClaimStatus> weak = weak_from_this();
        // Registered under `this`, so `cancel` can still drop the report before it is made.
        platform::RunLoop::current()->performAfterDelay(0, this, [weak] {
            if (auto self = weak.lock())
                self->notifyDidFailWithError(MPTOVAError(kMPTOVAErrorNoHost));
        });
        return;
    }
    scheduleResolveClaimStatusObjectURL();
}

void MPWendraClaimStatus::cancel()
{
    m_threadAffinity.check();
    platform::RunLoop::current()->cancelPerforms(this);
    if (m_provider)
        m_provider->cancel();
    // Turns away an answer that still arrives; the blocks stay stored but are not called.
    m_action = Action::None;
}

void MPWendraClaimStatus::scheduleResolveClaimStatusObjectURL()
{
    m_action = Action::ResolvingOfClaimStatus;
    m_provider->scheduleRequest(MPTOVARequest::requestToResolvePathForObjectOfClass(MPTOVAWendraClaimStatus::staticClass()));
}

void MPWendraClaimStatus::scheduleGetClaimStatusRequest()
{
    m_action = Action::ClaimStatusState;
    // Counted when sent; resolving and writing do not count.
    ++m_statusReads;
    auto request = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAWendraClaimStatus::staticClass());
    // Each read asks the printer, never an earlier answer.
    request->setShouldBypassObjectCache(true);
    m_provider->scheduleRequest(request);
}

void MPWendraClaimStatus::scheduleNextRead()
{
    // Checked only when another read is wanted, so a final status in the last permitted read still
    // succeeds.
    if (m_statusReads >= maximumStatusReads) {
        notifyDidFailWithError(platform::urlError(platform::kURLErrorTimedOut,
            "The printer did not finish checking its claim in time."));
        return;
    }
    std::weak_ptr<MPWendraClaimStatus> weak = weak_from_this();
    platform::RunLoop::current()->performAfterDelay(statusInterval, this, [weak] {
        if (auto self = weak.lock())
            self->scheduleGetClaimStatusRequest();
    });
}

void MPWendraClaimStatus::handleResolvingOfClaimStatus(const std::shared_ptr<MPTOVAResponse>& response)
{
    // The path may be missing: reading goes by class, and only a write needs it.
    m_claimStatusPath = response ? response->resolvedPath() : std::nullopt;
    scheduleGetClaimStatusRequest();
}

void MPWendraClaimStatus::handleClaimStatusState(const std::shared_ptr<MPTOVAResponse>& response)
{
    auto status = response ? response->objectAs<MPTOVAWendraClaimStatus>() : nullptr;
    // The answer to a write also lands here, because `m_action` is left unchanged when the write
    // is sent.
    if (!status || status->claimStatus() == MPTOVAWendraClaimStateChecking) {
        scheduleNextRead();
        return;
    }
    const unsigned state = status->claimStatus();
    // Idle restarts each time, limited only by the read bound; a failed check restarts once. So
    // checkFailed, checking, checkFailed makes one write and then reports the second failure
    // through the success block.
    const bool restart = state == MPTOVAWendraClaimStateIdle || (state == MPTOVAWendraClaimStateCheckFailed && !m_triedToReset);
    if (!restart) {
        notifyDidSuccessClaimState(state, status->errorCode());
        return;
    }
    if (!m_claimStatusPath) {
        // Nowhere to write the request for a check.
        notifyDidFailWithError(MPTOVAError(kMPTOVAErrorResolving));
        return;
    }
    if (state == MPTOVAWendraClaimStateCheckFailed)
        m_triedToReset = true;
    // The write's answer carries no object, so it leads to the next read.
    m_provider->scheduleRequest(MPTOVARequest::requestToUpdateObject(
        MPTOVAWendraClaimStatus::initWithClaimStatus(MPTOVAWendraClaimStateCheck), *m_claimStatusPath, nullptr));
}

void MPWendraClaimStatus::notifyDidFailWithError(const platform::Error& error)
{
    // Cleared before the call, and the block copied, so the block may itself start a new run
    // without having its state overwritten or being replaced while it executes.
    m_action = Action::None;
    if (auto fail = m_fail)
        fail(error);
}

void MPWendraClaimStatus::notifyDidSuccessClaimState(unsigned claimStatus, unsigned errorCode)
{
    m_action = Action::None;
    if (auto success = m_success)
        success(claimStatus, errorCode);
}

void MPWendraClaimStatus::TOVAProviderDidReceiveResponse(MPTOVAProvider*, const std::shared_ptr<MPTOVAResponse>& response,
    const std::shared_ptr<MPTOVARequest>&)
{
    switch (m_action) {
    case Action::ResolvingOfClaimStatus:
        handleResolvingOfClaimStatus(response);
        break;
    case Action::ClaimStatusState:
        handleClaimStatusState(response);
        break;
    case Action::None:
        break;
    }
}

void MPWendraClaimStatus::TOVAProviderDidFailWithError(MPTOVAProvider*, const platform::Error& error,
    const std::shared_ptr<MPTOVARequest>&)
{
    // Resolving, reading and writing all end here on failure, without a retry.
    if (m_action != Action::None)
        notifyDidFailWithError(error);
}
