#pragma once
// The concrete root of print jobs: keeps the job's print settings and its
// listeners, and tells the listeners that the job started, changed state or
// completed. A subclass calls notifyJobStarted when it starts,
// notifyJobStateChanged for every change listeners should see and
// notifyJobCompleted exactly once when it ends (success, failure, cancel or
// abort alike): its print service starts the next job on that call.
// The notify operations call the listeners synchronously on the calling
// thread, over a snapshot of the list, so a listener may add or remove
// listeners (itself included) while it is called. The base takes no lock
// of its own; the listener list guards itself.

#include <memory>

#include "PrintKit/PrintService/Jobs/GBPrintJob.h"
#include "core/delegates/GBDelegateMultiplexer.h"

class GBPrintInfo; // the job's print settings

class GBPrintJobBase : public GBPrintJob {
    PLATFORM_CLASS(GBPrintJobBase, GBPrintJob)
public:
    // A job with print settings; null without them.
    template <class Job, class... Args>
    static std::shared_ptr<Job> initWithPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo, Args&&... args)
    {
        if (!printInfo)
            return nullptr;
        auto job = std::make_shared<Job>(std::forward<Args>(args)...);
        job->m_printInfo = printInfo;
        return job;
    }

    // The broken-connection error of print jobs: NSPOSIXErrorDomain, code 32
    // (EPIPE), described by "cCommunicationWithThzAdadeer_Message". A fresh
    // record on every call.
    static platform::Error formatJobError();

    // Null for a job made without print settings (printer reports).
    const std::shared_ptr<GBPrintInfo>& printInfo() const { return m_printInfo; }

    void addDelegate(const std::shared_ptr<GBPrintJobDelegate>& delegate) override { m_delegateHolder.addDelegate(delegate); }
    void removeDelegate(const GBPrintJobDelegate* delegate) override { m_delegateHolder.removeDelegate(delegate); }
    std::vector<std::shared_ptr<GBPrintJobDelegate>> delegates() const override { return m_delegateHolder.delegates(); }
    void removeAllDelegates() { m_delegateHolder.removeAllDelegates(); }

    void notifyJobStarted();
    void notifyJobStateChanged(const platform::Value& stateInfo);
    void notifyJobCompleted();

protected:
    GBPrintJobBase() = default;

private:
    // Keeps the job alive while its listeners are told: a service drops
    // its reference to the job inside jobDidComplete.
    std::shared_ptr<GBPrintJob> retainSelf();

    std::shared_ptr<GBPrintInfo> m_printInfo;
    GBDelegateMultiplexer<GBPrintJobDelegate> m_delegateHolder;
};
