#pragma once
// A scanner listener that does what the scan screen does with a job's
// events: a new MPScanPage on every "ReadyToUpload", the bytes appended to
// it, the page synchronised on "UploadCompleted". It records every event
// in order as well. Used on the test's main thread.

#include <memory>
#include <vector>

#include "scanning/MPScanPage.h"
#include "scanning/testing/ScanTestDoubles.h"

namespace scanning_testing {

class ScanPageRecorder : public RecordingScannerListener {
public:
    void scannerJobDidReceiveData(MPScanner& scanner, const std::shared_ptr<MPScanJob>& job, const platform::Data& data) override;
    void scannerJobStateDidChange(MPScanner& scanner, const std::shared_ptr<MPScanJob>& job, const platform::Value& state) override;

    // The job ended: completed, or reported an error or a cancel.
    bool ended() const;

    std::vector<std::shared_ptr<MPScanPage>> pages;
    // Bytes that arrived with no page open, or that a page refused.
    std::size_t strayBytes { 0 };
};

} // namespace scanning_testing
