#pragma once
// The abstract scan job that every protocol's job derives from: it keeps a
// private copy of the settings, its delegates and the flag that lets the
// next page be fetched, and reports progress as state dictionaries (keys
// in MPScanConstants.h; read them with MPScanJobState.h).
// Lives on the main thread; delegates are called synchronously in the
// order they were added.

#include <memory>

#include "core/delegates/GBDelegateMultiplexer.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

class MPScanInfo;
class MPScanJob;

// Every operation optional.
class MPScanJobDelegate {
public:
    virtual ~MPScanJobDelegate() = default;
    virtual void jobDidStart(MPScanJob& job) { }
    virtual void jobDidReceiveData(MPScanJob& job, const platform::Data& data) { }
    virtual void jobStateDidChange(MPScanJob& job, const platform::Value& state) { }
    virtual void jobDidComplete(MPScanJob& job, const platform::Value& state) { }
};

class MPScanJob : public platform::Object {
    PLATFORM_CLASS(MPScanJob, platform::Object)
public:
    // Keeps a copy of the settings (none without settings).
    explicit MPScanJob(const std::shared_ptr<MPScanInfo>& scanInfo);
    ~MPScanJob() override;

    const std::shared_ptr<MPScanInfo>& scanInfo() const { return m_scanInfo; }

    void addDelegate(const std::shared_ptr<MPScanJobDelegate>& delegate) { m_delegateHolder.addDelegate(delegate); }
    void removeDelegate(const MPScanJobDelegate* delegate) { m_delegateHolder.removeDelegate(delegate); }

    // Abandons the scan and reports it cancelled.
    virtual void cancel() = 0;
    // Ends the scan and reports it completed.
    virtual void stop() = 0;

    bool shouldScanNextPage() const { return m_shouldScanNextPage; }
    virtual void setShouldScanNextPage(bool value) { m_shouldScanNextPage = value; }

    // Whether the protocol's scanner status says the feeder holds paper.
    virtual bool isADFLoadedWithScannerStatus(const platform::Object& status) const = 0;
    // Turns the input source "Automatic" into "Platen" or, with a loaded
    // feeder whose largest area holds the scan area, "Adf".
    void resolveInputSourceIfNeededWithScannerStatus(const platform::Object& status);

    // Every wait of every scan job (polls, retries, the next page) is
    // multiplied by this: tests run the same steps faster.
    static void setTimeScaleForTesting(double scale);
    static double scaledInterval(double seconds);

    void notifyJobDidStart();
    void notifyJobDidReceiveData(const platform::Data& data);
    void notifyJobDidChangeState(const platform::Value& state);
    void notifyJobDidCompleteWithState(const platform::Value& state);

private:
    std::shared_ptr<MPScanInfo> m_scanInfo;
    GBDelegateMultiplexer<MPScanJobDelegate> m_delegateHolder;
    bool m_shouldScanNextPage { true };
};
