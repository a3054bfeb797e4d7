/*
 * Ties one request to its sender and the sender's thread, and carries results across to that
 * thread. The delegate methods wrap a result in a closure for forward(), which posts it there.
 * References to the sender travel in posted blocks too, so that its last release can happen on its
 * own thread.
 */
#include "tova/MPTOVARequestSenderHolder.h"

#include "tova/MPTOVAErrors.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVARequestScheduler.h"

std::shared_ptr<MPTOVARequestSenderHolder> MPTOVARequestSenderHolder::holderWithRequest(
    std::shared_ptr<MPTOVARequest> request, std::shared_ptr<MPTOVARequestSchedulerDelegate> sender,
    std::shared_ptr<platform::Thread> senderThread)
{
    // The scheduler dereferences the request of the holders it lists without a test, so none is
    // made here without one.
    if (!request)
        return nullptr;
    auto holder = std::make_shared<MPTOVARequestSenderHolder>();
    holder->m_request = std::move(request);
    holder->m_sender = std::move(sender);
    holder->m_senderThread = std::move(senderThread);
    return holder;
}

MPTOVARequestSenderHolder::~MPTOVARequestSenderHolder()
{
    invalidate();
}

void MPTOVARequestSenderHolder::invalidate()
{
    // Moving the sender out first leaves a second call nothing to do, such as the destructor's
    // after an explicit one.
    auto sender = std::move(m_sender);
    m_sender.reset();
    // Dropped here only when the sender's thread has ended.
    if (sender && m_senderThread)
        m_senderThread->perform([sender = std::move(sender)] { });
}

bool MPTOVARequestSenderHolder::isEqual(const MPTOVARequestSenderHolder& other) const
{
    return &other == this || (other.m_sender == m_sender && other.m_request == m_request);
}

std::size_t MPTOVARequestSenderHolder::hash() const
{
    // Built from the two pointers isEqual() compares, so equal holders hash alike. The value
    // changes when invalidate() empties the sender.
    return std::hash<const void*>()(m_sender.get()) ^ std::hash<const void*>()(m_request.get());
}

// The block keeps its own hold on the sender, so invalidating the holder
// afterwards does not lose the result. One block carries the sender and the
// result's values together.
template <class Call>
void MPTOVARequestSenderHolder::forward(Call call)
{
    if (!m_sender || !m_senderThread || !m_senderThread->isExecuting())
        return;
    // With hand-over the holder gives up its reference here, so the block's can be the last and
    // end on the sender's thread. Otherwise the holder keeps the sender for a further result.
    auto sender = m_sender;
    if (m_handsOverSender)
        m_sender.reset();
    m_senderThread->perform([sender = std::move(sender), call = std::move(call)] { call(*sender); });
}

void MPTOVARequestSenderHolder::TOVARequestSchedulerDidReceiveResponse(MPTOVARequestScheduler* scheduler,
    const std::shared_ptr<MPTOVAResponse>& response, const std::shared_ptr<MPTOVARequest>& request)
{
    if (!response) {
        TOVARequestSchedulerDidFailWithError(scheduler, MPTOVAIncompleteOperationError(), request);
        return;
    }
    if (!scheduler || !request)
        return;
    // owner keeps the scheduler alive until the block has run, which the raw pointer alone would
    // not.
    forward([owner = scheduler->shared_from_this(), response, request](MPTOVARequestSchedulerDelegate& sender) {
        sender.TOVARequestSchedulerDidReceiveResponse(owner.get(), response, request);
    });
}

void MPTOVARequestSenderHolder::TOVARequestSchedulerDidObtainDiscoveryTree(MPTOVARequestScheduler* scheduler,
    const std::shared_ptr<MPTOVADiscoveryTree>& tree, const std::shared_ptr<MPTOVARequest>& request)
{
    if (!tree) {
        TOVARequestSchedulerDidFailWithError(scheduler, MPTOVAIncompleteOperationError(), request);
        return;
    }
    if (!scheduler)
        return;
    forward([owner = scheduler->shared_from_this(), tree, request](MPTOVARequestSchedulerDelegate& sender) {
        sender.TOVARequestSchedulerDidObtainDiscoveryTree(owner.get(), tree, request);
    });
}

void MPTOVARequestSenderHolder::TOVARequestSchedulerDidFailWithError(MPTOVARequestScheduler* scheduler,
    const platform::Error& error, const std::shared_ptr<MPTOVARequest>& request)
{
    if (!scheduler || !request)
        return;
    // The error is copied into the closure, because the caller's reference may be gone when the
    // block runs.
    forward([owner = scheduler->shared_from_this(), error, request](MPTOVARequestSchedulerDelegate& sender) {
        sender.TOVARequestSchedulerDidFailWithError(owner.get(), error, request);
    });
}
