#pragma once
// Test double of the scan screen as its toolbar, progress panel and settings
// screens see it: it records the calls and answers with the settings the test gives it.
// Used on the test's main thread.

#include <memory>
#include <string>
#include <vector>

#include "scanning/MPScanInfo.h"
#include "scanning/MPScanning.h"

namespace scan_screens_testing {

class FakeScanOwner : public MPScanning {
public:
    void startScanning() override { calls.push_back("startScanning"); }
    void startPreviewScanning() override { calls.push_back("startPreviewScanning"); }
    [[nodiscard]] bool isScanning() const override { return scanning; }
    void cancelScanning() override { calls.push_back("cancelScanning"); }
    void finishScanning() override { calls.push_back("finishScanning"); }
    void configureScanning() override { calls.push_back("configureScanning"); }
    void changeScanInfo() override { calls.push_back("changeScanInfo"); }
    void finishConfiguration() override { calls.push_back("finishConfiguration"); }
    [[nodiscard]] std::shared_ptr<MPScanInfo> scanInfo() const override { return info; }
    [[nodiscard]] bool implementsIsPreviewScanning() const override { return true; }
    [[nodiscard]] bool isPreviewScanning() const override { return previewScanning; }

    [[nodiscard]] long count(const std::string& call) const
    {
        long n = 0;
        for (const auto& c : calls)
            n += c == call;
        return n;
    }

    std::vector<std::string> calls;
    std::shared_ptr<MPScanInfo> info;
    bool scanning { false };
    bool previewScanning { false };
};

} // namespace scan_screens_testing
