#pragma once
// Test equipment of the scan settings screens: a scanner whose input
// sources and background noise support a test chooses (or one that is not
// available), scan settings on it, a scan screen that records what the
// settings screens ask of it, and a delegate that records reported changes
// into a log that outlives it. Test (main) thread only.

#include <memory>
#include <string>
#include <vector>

#include "scanning/MPScanInfo.h"
#include "scanning/MPScanning.h"
#include "scanning/MPScanner.h"
#include "scanning/testing/FakeScanOwner.h"
#include "scanning/testing/ScanTestDoubles.h"
#include "PrintKit/PrintService/testing/PrintJobTestDoubles.h"
#include "printui/settings/MPSettingsChangeNotifier.h"

namespace scanning_settings_testing {

class NoiseScanService : public scanning_testing::FakeScanService {
public:
    bool isBackgroundNoiseRemovalSupported() const override { return noiseRemoval; }
    bool noiseRemoval { false };
};

struct ScannerSpec {
    std::vector<std::string> sources;
    bool noiseRemoval { false };
    bool available { true };
};

struct ScannerKit {
    std::shared_ptr<NoiseScanService> service;
    std::shared_ptr<MPScanner> scanner;
};

inline ScannerKit makeScanner(const ScannerSpec& spec)
{
    ScannerKit kit;
    kit.service = MPServiceBase::initWithRawService<NoiseScanService>(
        std::make_shared<printservice_testing::NamedRawService>("Example Scanner", "SN-SCAN-SETTINGS"));
    kit.service->humanName = "Example Scanner";
    kit.service->sources = spec.sources;
    kit.service->noiseRemoval = spec.noiseRemoval;
    kit.scanner = MPScanner::initWithScanService(kit.service);
    if (!spec.available)
        kit.scanner->resetScanService();
    return kit;
}

// The default scan settings on the kit's scanner.
inline std::shared_ptr<MPScanInfo> makeScanInfo(const ScannerKit& kit)
{
    auto info = MPScanInfo::defaultScanInfo();
    info->setScanner(kit.scanner);
    return info;
}

// A scan screen as the settings screens see it; records their calls.
using RecordingScanScreen = scan_screens_testing::FakeScanOwner;

struct ReportedChange {
    std::string name;
    platform::Value from;
    platform::Value to;
};

// Writes into a log the test keeps, so the log can be read after the
// delegate is gone.
class ChangeLogDelegate : public MPSettingsChangeNotifierDelegate {
public:
    explicit ChangeLogDelegate(std::shared_ptr<std::vector<ReportedChange>> log) : m_log(std::move(log)) { }
    void settingsChangeNotifierDidChangeSetting(MPSettingsChangeNotifier&, const std::string& name, const platform::Value& from,
        const platform::Value& to) override
    {
        m_log->push_back({ name, from, to });
    }

private:
    std::shared_ptr<std::vector<ReportedChange>> m_log;
};

} // namespace scanning_settings_testing
