/*
 * Builds the fake scan service and its jobs, and writes listener callbacks down as short strings.
 * A test makes a service with make(), and starting a scan reports only the start; later events
 * must come from the test.
 */
#include "scanning/testing/ScanTestDoubles.h"

#include "PrintKit/PrintService/testing/PrintJobTestDoubles.h"
#include "scanning/MPScanConstants.h"

namespace scanning_testing {

PLATFORM_DEFINE_CLASS(FakeScanJob);
PLATFORM_DEFINE_CLASS(FakeScanService);


std::shared_ptr<FakeScanService> FakeScanService::make(const std::string& name, std::optional<std::string> serial, unsigned priority)
{
    // The raw service carries the name and serial number; the priority and readable name are set
    // on the fake afterwards.
    auto service = MPServiceBase::initWithRawService<FakeScanService>(
        std::make_shared<printservice_testing::NamedRawService>(name, std::move(serial)));
    service->m_priority = priority;
    service->humanName = name;
    return service;
}

std::shared_ptr<MPScanJob> FakeScanService::newJobWithScanInfo(const std::shared_ptr<MPScanInfo>& info)
{
    return std::make_shared<FakeScanJob>(info);
}

// The start is counted even when there is no job to notify.
void FakeScanService::startScanJob()
{
    ++starts;
    if (scanJob())
        scanJob()->notifyJobDidStart();
}

MPScanService::ResolutionList FakeScanService::resolutionsOf(std::initializer_list<double> dpis)
{
    ResolutionList list;
    // Each number becomes a square resolution: 300 gives 300 by 300.
    for (double dpi : dpis)
        list.push_back(std::make_shared<MPScanResolution>(platform::Size { dpi, dpi }));
    return list;
}

void RecordingScannerListener::scannerJobDidReceiveData(MPScanner&, const std::shared_ptr<MPScanJob>&, const platform::Data& data)
{
    events.push_back("data:" + std::to_string(data.size()));
}

void RecordingScannerListener::scannerJobStateDidChange(MPScanner&, const std::shared_ptr<MPScanJob>&, const platform::Value& state)
{
    // A dictionary with a = 1 and b = 2 is logged as "state:a=1,b=2"; a state that is no
    // dictionary gives a bare "state:".
    std::string keys;
    if (const auto* entries = state.asDictionary())
        for (const auto& [key, value] : *entries)
            keys += (keys.empty() ? "" : ",") + key + "=" + value.stringValue("?");
    events.push_back("state:" + keys);
    states.push_back(state);
}

void RecordingScannerListener::scannerJobDidComplete(MPScanner&, const std::shared_ptr<MPScanJob>&, const platform::Value& state)
{
    events.push_back("complete");
    completion = state;
    completed = true;
}

} // namespace scanning_testing
