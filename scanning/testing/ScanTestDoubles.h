/*
 * Replaces the device side and the observing side of scanning with objects a test can steer and
 * inspect. The service answers capability queries from public fields that the test fills in, and
 * its jobs count cancel and stop requests without acting on them. The listener keeps callbacks as
 * text for checks of order and keeps the state values themselves for closer checks.
 */
#pragma once
// Test doubles of the scanning tests: a scan service whose capabilities
// the test sets, its job (which reports only what the test tells it to),
// and a scan job listener that records every event in order.
// Used on the test's main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discovery/service/MPRawService.h"
#include "scanning/MPScanJob.h"
#include "scanning/MPScanResolution.h"
#include "scanning/MPScanServiceBase.h"
#include "scanning/MPScanner.h"

namespace scanning_testing {

class FakeScanJob : public MPScanJob {
    PLATFORM_CLASS(FakeScanJob, MPScanJob)
public:
    explicit FakeScanJob(const std::shared_ptr<MPScanInfo>& info) : MPScanJob(info) { }
    FakeScanJob() : MPScanJob(nullptr) { }
    // Only counts the request. No cancelled state is reported, so a test that needs one must send
    // it itself.
    void cancel() override { ++cancels; }
    void stop() override { ++stops; }
    // The status argument is ignored; the answer is whatever the test put in adfLoaded.
    bool isADFLoadedWithScannerStatus(const platform::Object&) const override { return adfLoaded; }
    int cancels { 0 };
    int stops { 0 };
    bool adfLoaded { false };
};

class FakeScanService : public MPScanServiceBase {
    PLATFORM_CLASS(FakeScanService, MPScanServiceBase)
public:
    // A service on a raw service with the name and serial number.
    static std::shared_ptr<FakeScanService> make(const std::string& name, std::optional<std::string> serial, unsigned priority = 100);

    unsigned priority() const override { return m_priority; }
    // Does nothing, so no address lookup takes place.
    void resolve() override { }
    std::optional<std::string> humanReadableName() const override { return humanName; }

    platform::Size maxSize() const override { return maxScanSize; }
    std::optional<ResolutionList> supportedResolutions() const override { return resolutions; }
    std::optional<StringList> inputSources() const override { return sources; }
    platform::Value defaultSettings() const override { return defaults; }
    platform::Size minResolutionForInputSource(const std::string&, bool) const override { return minimumResolution; }
    // The same list answers for every input source, with or without a source named.
    std::optional<ResolutionList> supportedResolutionsForInputSource(const std::string&, bool) const override { return resolutions; }
    platform::Size maxSizeForInputSource(const std::string& source, bool) const override
    {
        // Only the exact string "Adf" selects the feeder size; other names, "Platen" among them,
        // get maxScanSize.
        return source == "Adf" ? adfMaxSize : maxScanSize;
    }

    std::shared_ptr<MPScanJob> newJobWithScanInfo(const std::shared_ptr<MPScanInfo>& info) override;
    void startScanJob() override;
    // Neither counts nor forwards the cancel; the job's own cancels counter changes only through
    // its cancel().
    void cancelScanJob() override { }

    static ResolutionList resolutionsOf(std::initializer_list<double> dpis);

    std::optional<std::string> humanName;
    platform::Size maxScanSize;
    platform::Size adfMaxSize;
    platform::Size minimumResolution;
    // An unset optional and an empty list are different answers, and a test can give either. The
    // same holds for sources.
    std::optional<ResolutionList> resolutions;
    std::optional<StringList> sources;
    platform::Value defaults;
    // Counts startScanJob() calls, including those made without a job.
    int starts { 0 };
    unsigned m_priority { 100 };
};

// One recorded event: "start", "data:<n bytes>", "state:<keys>", "complete".
class RecordingScannerListener : public MPScannerDelegate {
public:
    // Kept apart from events, so the order between availability changes and job events is not
    // recorded.
    void scannerDidBecomeAvailable(MPScanner&, bool available) override { availability.push_back(available); }
    void scannerJobDidStart(MPScanner&, const std::shared_ptr<MPScanJob>&) override { events.push_back("start"); }
    void scannerJobDidReceiveData(MPScanner&, const std::shared_ptr<MPScanJob>&, const platform::Data& data) override;
    void scannerJobStateDidChange(MPScanner&, const std::shared_ptr<MPScanJob>&, const platform::Value& state) override;
    void scannerJobDidComplete(MPScanner&, const std::shared_ptr<MPScanJob>&, const platform::Value& state) override;

    std::vector<bool> availability;
    std::vector<std::string> events;
    // One entry per "state:" event, in the same order. The state passed on completion goes to
    // completion instead.
    std::vector<platform::Value> states;
    // Meaningful only once completed is true.
    platform::Value completion;
    bool completed { false };
};

} // namespace scanning_testing
