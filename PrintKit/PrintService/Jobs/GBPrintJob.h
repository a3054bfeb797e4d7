#pragma once
// The print job interface: one submitted piece of work that reports its
// progress to listeners and can be cancelled or aborted. Concrete jobs
// derive from GBPrintJobBase; the state queries and the listener and
// cancel operations are theirs to supply.
// A job is driven and reports on the main thread unless its class says
// otherwise.

#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

class GBPrintJob;
class GBDocument; // the document a job prints

// Listeners of a job; every operation optional. The state dictionary holds
// some of "name", "progressMessage", "progressLevel", "printedPagesCount",
// "isCompleted", "isCancelled", "isInCancelling", "errorInfo" (an error
// object, GBPrintJobErrorInfo), "warningMessage" and "timeout".
class GBPrintJobDelegate {
public:
    virtual ~GBPrintJobDelegate() = default;
    virtual void jobDidStart(GBPrintJob& job) { }
    virtual void jobStateDidChange(GBPrintJob& job, const platform::Value& state) { }
    virtual void jobDidComplete(GBPrintJob& job) { }
};

// The "errorInfo" entry of a job state: the job's error as an object value.
class GBPrintJobErrorInfo : public platform::Object {
    PLATFORM_CLASS(GBPrintJobErrorInfo, platform::Object)
public:
    GBPrintJobErrorInfo() : m_error("", 0) { }
    explicit GBPrintJobErrorInfo(platform::Error error) : m_error(std::move(error)) { }
    const platform::Error& error() const { return m_error; }

private:
    platform::Error m_error;
};

class GBPrintJob : public platform::Object {
    PLATFORM_CLASS(GBPrintJob, platform::Object)
public:
    virtual void addDelegate(const std::shared_ptr<GBPrintJobDelegate>& delegate) = 0;
    virtual void removeDelegate(const GBPrintJobDelegate* delegate) = 0;
    virtual std::vector<std::shared_ptr<GBPrintJobDelegate>> delegates() const = 0;
    virtual void cancel() = 0;
    virtual void abort() = 0;

    // Whether this is a cloud (e-mail print) job.
    virtual bool isWendra() const { return false; }
    bool isStarted() const { return m_isStarted; }

    virtual std::shared_ptr<GBDocument> jobDocument() const = 0;
    virtual bool isPending() const = 0;
    virtual bool isHeld() const = 0;
    virtual bool isWaitingForDeviceReadiness() const = 0;
    virtual bool isProcessing() const = 0;
    virtual bool isCompleted() const = 0;
    virtual bool isStopped() const = 0;
    virtual bool isCancelled() const = 0;
    virtual bool isAborted() const = 0;
    virtual bool isCompletedSuccessfully() const = 0;
    virtual std::optional<platform::Error> jobError() const = 0;
    virtual unsigned printedPagesCount() const = 0;

    // The service this job runs on became unavailable. Nothing by default;
    // a job that can fail overrides it to fail with formatJobError.
    virtual void handleServiceError() { }

protected:
    GBPrintJob() = default;
    // Jobs set it when they start running.
    void setStarted(bool started) { m_isStarted = started; }

private:
    bool m_isStarted { false };
};
