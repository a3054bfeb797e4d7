/*
 * Runs the holder against a fake transport, so sending and cancelling can be counted without a
 * printer. The sender hands out one fake handler for each request sent, and the test then looks at
 * those handlers to see what the holder caused.
 */
#include <gtest/gtest.h>

#include "discovery/ipp/IPPRequestsHolder.h"


namespace {

// A transport that records what happens to it instead of posting.
struct FakeHandler : IIPPConnectionHandler {
    int started = 0, cancelled = 0;
    std::shared_ptr<platform::RunLoop> loop;
    std::string mode;
    std::shared_ptr<IIPPConnectionHandlerDelegate> d;
    void start() override { ++started; }
    // Dropping the delegate also breaks the tie back to whoever is waiting for the answer, which
    // is held strongly here.
    void stop() override { d.reset(); }
    void cancel() override { ++cancelled; stop(); }
    std::shared_ptr<platform::RunLoop> runLoop() const override { return loop; }
    void setRunLoop(std::shared_ptr<platform::RunLoop> l) override { loop = std::move(l); }
    std::string runLoopMode() const override { return mode; }
    void setRunLoopMode(std::string m) override { mode = std::move(m); }
    std::shared_ptr<platform::OperationQueue> delegateQueue() const override { return nullptr; }
    void setDelegateQueue(std::shared_ptr<platform::OperationQueue>) override { }
    std::shared_ptr<IIPPConnectionHandlerDelegate> delegate() const override { return d; }
    void setDelegate(std::shared_ptr<IIPPConnectionHandlerDelegate> delegate) override { d = std::move(delegate); }
};

// Acts as both the delegate that receives answers and the source of transports. Handlers are kept
// in sending order, so handlers[0] belongs to the first request.
struct Sender : IPPRequestDelegate {
    std::vector<std::shared_ptr<FakeHandler>> handlers;
    int answers = 0;
    std::shared_ptr<IIPPConnectionHandler> connectionHandlerForRequest(IPPRequest&, const std::string&) override
    {
        handlers.push_back(std::make_shared<FakeHandler>());
        return handlers.back();
    }
    void requestDidReceiveResponse(IPPRequest&, const std::shared_ptr<IPPResponse>&, const std::optional<platform::Error>&) override
    {
        ++answers;
    }
};

} // namespace

TEST(IPPRequestsHolder, SchedulesSendsAndCancels)
{
    auto sender = std::make_shared<Sender>();
    EXPECT_FALSE(IPPRequestsHolder::create(std::nullopt, sender));
    auto holder = IPPRequestsHolder::create("ipp://10.0.0.5/ipp/print", sender);
    auto loop = platform::RunLoop::current();
    holder->scheduleInRunLoop(loop, platform::kDefaultRunLoopMode);
    // The holder already has a loop, so this second mode must be ignored.
    holder->scheduleInRunLoop(loop, "other-mode");
    EXPECT_EQ(holder->runLoopMode(), platform::kDefaultRunLoopMode);

    // A null request is neither stored nor sent.
    holder->scheduleRequest(nullptr);
    EXPECT_TRUE(holder->requests().empty());

    auto first = IPPRequest::printerAttributesRequest("ipp://10.0.0.5/ipp/print");
    auto second = IPPRequest::printerJobsRequest("ipp://10.0.0.5/ipp/print");
    holder->scheduleRequest(first);
    holder->scheduleRequest(second);
    ASSERT_EQ(sender->handlers.size(), 2u);
    EXPECT_EQ(sender->handlers[0]->started, 1);
    EXPECT_EQ(sender->handlers[0]->mode, platform::kDefaultRunLoopMode);
    EXPECT_EQ(first->delegate(), sender);

    // Removed without cancel: still running, but its answer reaches nobody.
    holder->removeRequest(first, false);
    EXPECT_EQ(sender->handlers[0]->cancelled, 0);
    // Plays a late answer by hand. The handler was not cancelled and still has its delegate, but
    // the request no longer has one, so the sender's count stays at 0.
    sender->handlers[0]->d->connectionHandlerDidReceiveResponse(*sender->handlers[0], nullptr, std::nullopt);
    EXPECT_EQ(sender->answers, 0);
    EXPECT_EQ(holder->requests().size(), 1u);

    // Releasing the holder cancels what it still holds.
    holder.reset();
    // The holder's destructor removes all its requests, and by now only the second is left.
    EXPECT_EQ(sender->handlers[1]->cancelled, 1);
    EXPECT_FALSE(second->delegate());
    first->cancel(); // ends the exchange the holder let go on
}
