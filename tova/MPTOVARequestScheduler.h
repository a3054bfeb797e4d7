#pragma once
// The one data-model thread of the process and its traffic control.
// Senders (providers, host resolvers) hand it requests from any thread; it
// records who sent each request and from which thread, routes the request
// to the processor of the printer address on the current Wi-Fi network, and
// carries every result back to the sender's thread. It also drops processors
// idle for more than 240 s (except the current device's), clears the memory
// caches of other printers every 5 s and validates the disk caches every
// 20 s.
//
// The public operations may be called from any thread; they only post work
// to the data-model thread and never wait (knownDiscoveryTree only reads,
// under a lock of its own). Holders, processors and caches live on that
// thread; Debug builds check the work done there.

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Thread.h"
#include "platform/foundation/ThreadAffinity.h"
#include "tova/MPTOVARequestProcessorDelegate.h"
#include "tova/MPTOVARequestSchedulerDelegate.h"

class MPIPAddress;
class MPTOVARequestProcessor;
class MPTOVARequestSenderHolder;

class MPTOVARequestScheduler : public MPTOVARequestProcessorDelegate,
                               public std::enable_shared_from_this<MPTOVARequestScheduler> {
public:
    // Housekeeping periods, in seconds.
    static constexpr double kSliceInterval = 1.0;
    static constexpr double kSweepInterval = 5.0;
    static constexpr double kValidationInterval = 20.0;
    static constexpr double kMaximumIdleTime = 240.0;

    // The shared scheduler; the first call validates every disk cache on
    // the calling thread, then starts the data-model thread. Once the
    // process's exit handler has run, a scheduler that never starts (its
    // requests are dropped).
    static std::shared_ptr<MPTOVARequestScheduler> defaultRequestScheduler();
    // Cancels the shared scheduler and forgets it; the next call makes a new one.
    static void resetDefaultRequestScheduler();

    ~MPTOVARequestScheduler() override;

    // A request without a host is ignored. The same request from the same
    // sender is run once.
    void scheduleRequest(const std::shared_ptr<MPTOVARequest>& request,
        const std::shared_ptr<MPTOVARequestSchedulerDelegate>& sender);
    void cancelRequest(const std::shared_ptr<MPTOVARequest>& request,
        const std::shared_ptr<MPTOVARequestSchedulerDelegate>& sender);
    void cancelAllRequestsForSender(const std::shared_ptr<MPTOVARequestSchedulerDelegate>& sender);
    // Drops everything and ends the thread within one slice.
    void cancel();
    // At process exit: ends the data-model thread's loop without dropping
    // what it holds. Senders and processors belong to other threads'
    // run loops, which no longer turn; they stay with the scheduler, which
    // the exit handler keeps for the rest of the process.
    void stopForExit();

    bool started() const { return m_started; }
    // The discovery tree the processor of `host` on the current Wi-Fi
    // network holds, or null (also once the scheduler stopped). Any thread;
    // the tree is not changed after it was decoded.
    std::shared_ptr<MPTOVADiscoveryTree> knownDiscoveryTree(const MPIPAddress& host) const;
    std::shared_ptr<platform::Thread> TOVAThread() const;

    // Processors.
    void TOVARequestProcessorDidReceiveResponse(MPTOVARequestProcessor* processor,
        const std::shared_ptr<MPTOVAResponse>& response, const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVARequestProcessorDidObtainDiscoveryTree(MPTOVARequestProcessor* processor,
        const std::shared_ptr<MPTOVADiscoveryTree>& tree, const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVARequestProcessorDidFailWithError(MPTOVARequestProcessor* processor, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

    // Data-model thread; for tests and diagnostics.
    const std::map<std::string, std::shared_ptr<MPTOVARequestProcessor>>& requestProcessors() const
    {
        return m_requestProcessors;
    }
    std::size_t numberOfSenderHolders() const { return m_senderHolders.size(); }
    void removeIdleRequestProcessorsOnTOVAThread();

private:
    MPTOVARequestScheduler() = default;
    void start();
    void TOVAThreadBody();
    bool performOnTOVAThread(std::function<void()> block);
    // Makes the data-model thread's loop return now, so it sees m_started.
    void endCurrentSlice();

    void scheduleRequestOnTOVAThreadWithSenderHolder(const std::shared_ptr<MPTOVARequestSenderHolder>& holder);
    void cancelRequestOnTOVAThread(const std::shared_ptr<MPTOVARequest>& request,
        const std::shared_ptr<MPTOVARequestSchedulerDelegate>& sender);
    void cancelAllRequestsOnTOVAThreadForSender(const MPTOVARequestSchedulerDelegate* sender);
    void cancelOnTOVAThread();
    void sweepOnTOVAThread();
    void validateCachesOnTOVAThread();

    std::shared_ptr<MPTOVARequestProcessor> processorForHost(const MPIPAddress& host) const;
    std::shared_ptr<MPTOVARequestSenderHolder> takeHolderForRequest(const MPTOVARequest* request, bool remove);
    void addSenderHolder(std::shared_ptr<MPTOVARequestSenderHolder> holder);
    void removeSenderHolder(std::deque<std::shared_ptr<MPTOVARequestSenderHolder>>::iterator position);
    void removeAllSenderHolders();
    void rememberDiscoveryTree(const std::string& identifier, const std::shared_ptr<MPTOVADiscoveryTree>& tree);
    void forgetDiscoveryTree(const std::string& identifier);
    void forgetAllDiscoveryTrees();

    std::atomic<bool> m_started { false };
    std::atomic<bool> m_stoppingForExit { false };
    mutable std::mutex m_threadMutex;
    std::shared_ptr<platform::Thread> m_TOVAThread;
    // Data-model thread only; Debug builds check its work there.
    platform::ThreadAffinity m_TOVAThreadAffinity;
    // In the order they came; answers mostly come in that order too, so the
    // holder taken is near the front. m_heldRequests counts the holders of
    // each request, so that a new one is compared with the others only when
    // its request is held already.
    std::deque<std::shared_ptr<MPTOVARequestSenderHolder>> m_senderHolders;
    std::unordered_map<const MPTOVARequest*, std::size_t> m_heldRequests;
    std::map<std::string, std::shared_ptr<MPTOVARequestProcessor>> m_requestProcessors;
    // The trees the processors hold, by processor identifier: written on
    // the data-model thread, read from any.
    mutable std::mutex m_treesMutex;
    std::unordered_map<std::string, std::shared_ptr<MPTOVADiscoveryTree>> m_knownTrees;
};
