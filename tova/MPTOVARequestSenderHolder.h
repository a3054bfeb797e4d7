#pragma once
// One request in flight inside the scheduler: the request, the sender (held
// strongly until the result is handed over or the holder is invalidated)
// and the thread the sender asked from. Results are forwarded to the sender
// on that thread, without waiting, and dropped when the thread has ended.
// A result without its payload reaches the sender as a failure (code 0,
// "Operation could not be completed."). Lives on the data-model thread.

#include <memory>

#include "platform/foundation/Thread.h"
#include "tova/MPTOVARequestSchedulerDelegate.h"

class MPTOVARequestSenderHolder : public MPTOVARequestSchedulerDelegate {
public:
    // Nothing without a request.
    static std::shared_ptr<MPTOVARequestSenderHolder> holderWithRequest(std::shared_ptr<MPTOVARequest> request,
        std::shared_ptr<MPTOVARequestSchedulerDelegate> sender, std::shared_ptr<platform::Thread> senderThread);

    const std::shared_ptr<MPTOVARequest>& request() const { return m_request; }
    const std::shared_ptr<MPTOVARequestSchedulerDelegate>& sender() const { return m_sender; }
    const std::shared_ptr<platform::Thread>& senderThread() const { return m_senderThread; }
    // Lets go of the sender. The reference goes back to the sender's thread
    // to be dropped there: it may be the last one, and a sender is
    // destroyed on its own thread.
    void invalidate();
    // The next result forwarded is the last: its block takes the holder's
    // reference along, so the sender is let go on its thread with it and
    // invalidate() has nothing left to send back.
    void handOverSenderWithNextResult() { m_handsOverSender = true; }
    ~MPTOVARequestSenderHolder() override;

    // Same sender and same request (requests are equal only to themselves).
    bool isEqual(const MPTOVARequestSenderHolder& other) const;
    std::size_t hash() const;

    void TOVARequestSchedulerDidReceiveResponse(MPTOVARequestScheduler* scheduler,
        const std::shared_ptr<MPTOVAResponse>& response, const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVARequestSchedulerDidObtainDiscoveryTree(MPTOVARequestScheduler* scheduler,
        const std::shared_ptr<MPTOVADiscoveryTree>& tree, const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVARequestSchedulerDidFailWithError(MPTOVARequestScheduler* scheduler, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

private:
    template <class Call>
    void forward(Call call);

    std::shared_ptr<MPTOVARequest> m_request;
    std::shared_ptr<platform::Thread> m_senderThread;
    std::shared_ptr<MPTOVARequestSchedulerDelegate> m_sender;
    bool m_handsOverSender { false };
};
