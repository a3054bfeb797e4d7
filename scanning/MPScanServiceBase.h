#pragma once
// The common base of the concrete scan services: it owns the one running
// job, starts it on a later turn of the main run loop (so the caller can
// add its delegates first), drops it when it ends, and answers the default
// resolution and the large-format question from the capabilities.
// Lives on the main thread.

#include <memory>

#include "scanning/MPScanJob.h"
#include "scanning/MPScanService.h"

class MPScanServiceBase : public MPScanService, public MPScanJobDelegate {
    PLATFORM_CLASS(MPScanServiceBase, MPScanService)
public:
    ~MPScanServiceBase() override;

    const std::shared_ptr<MPScanJob>& scanJob() const { return m_scanJob; }

    bool isScanning() const override { return m_scanJob != nullptr; }
    // Null for no settings or while a job runs.
    std::shared_ptr<MPScanJob> startJobWithScanInfo(const std::shared_ptr<MPScanInfo>& info) override;
    void cancelJob() override;
    void stopJob() override;

    virtual std::shared_ptr<MPScanJob> newJobWithScanInfo(const std::shared_ptr<MPScanInfo>& info) = 0;
    virtual void startScanJob() = 0;
    virtual void cancelScanJob() = 0;
    void setScanJob(const std::shared_ptr<MPScanJob>& job);

    // maxSize width at least the A2 paper's width in three-hundredths of an inch.
    bool isLargeFormat() const override;
    // The highest resolution up to 300 dpi, else the first one above.
    std::shared_ptr<MPScanResolution> defaultScanResolution() const override;

    // MPScanJobDelegate.
    void jobStateDidChange(MPScanJob& job, const platform::Value& state) override;
    void jobDidComplete(MPScanJob& job, const platform::Value& state) override;

private:
    std::shared_ptr<MPScanJob> m_scanJob;
};
