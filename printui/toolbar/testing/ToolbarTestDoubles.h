#pragma once
// Test equipment of the print toolbar: a print screen that records what
// its toolbar tells it, and a job processor that prints one or more jobs
// of the print framework's manual test service (the test starts, reports
// and ends each job).
// Used on the test's (main) thread.

#include <memory>
#include <vector>

#include "PrintKit/PrintService/Processor/MPJobProcessor.h"
#include "PrintKit/PrintService/testing/PrintJobTestDoubles.h"
#include "printui/GBPrinting.h"

namespace printui_toolbar_testing {

class FakePrintScreen final : public GBPrinting {
public:
    void onChangzAdadeInfo() override { }
    void onStartPrinting() override { ++startRequests; }
    void onFinishPrintingWithJobProcessor(const std::shared_ptr<MPJobProcessor>& processor) override { finished.push_back(processor); }
    void onConfigurzAdadeing() override { }
    void onFinishPrintingConfiguration() override { }
    std::shared_ptr<GBPrintInfo> printInfo() const override { return info; }
    std::shared_ptr<MPPrintersFilter> printersFilter() const override { return nullptr; }
    bool isPageSizeSelectionSupported() const override { return true; }
    bool isDocumentContentType() const override { return document; }
    void setDocumentContentType(bool value) override { document = value; }
    GBConfigurationOptions configurationOptions() const override { return options; }

    std::shared_ptr<GBPrintInfo> info;
    GBConfigurationOptions options { GBConfigurationOptionPaper };
    bool document { false };
    int startRequests { 0 };
    std::vector<std::shared_ptr<MPJobProcessor>> finished;
};

// Prints `jobCount` jobs one after another on the print settings' printer.
class TestJobProcessor final : public MPJobProcessor {
    PLATFORM_CLASS(TestJobProcessor, MPJobProcessor)
public:
    TestJobProcessor() = default;
    void print(const std::shared_ptr<GBPrintInfo>& info, std::size_t jobCount = 1);

protected:
    bool isNextDocumentAvailable() const override { return m_index + 1 < m_jobCount; }
    void increaseDocumentIndex() override { ++m_index; }
    void printNextDocument() override { submitPDFFile("job.pdf"); }
    void updateJobState(platform::Value&) override { }

private:
    std::size_t m_jobCount { 1 };
    std::size_t m_index { 0 };
};

// The manual test service of a printer that reports numeric progress.
class NumericProgressPrintService final : public printservice_testing::ManualPrintService {
    PLATFORM_CLASS(NumericProgressPrintService, printservice_testing::ManualPrintService)
public:
    NumericProgressPrintService() = default;
    bool isNumericProgressReportingSupported() const override { return true; }
};

// A printer over the manual test service, whose jobs the test ends, and
// print settings of one page on it.
struct ManualPrinterKit {
    explicit ManualPrinterKit(bool numericProgress = false);
    // The n-th job the service made (1-based), or null.
    [[nodiscard]] std::shared_ptr<printservice_testing::ManualPrintJob> job(std::size_t n) const;

    std::shared_ptr<printservice_testing::ManualPrintService> service;
    std::shared_ptr<GBPrinter> printer;
    std::shared_ptr<GBPrintInfo> info;
    std::vector<std::shared_ptr<printservice_testing::ManualPrintJob>> jobs;
    // When set, a job the service is asked to start starts at once.
    bool startAtOnce { true };
    // Jobs are e-mail print jobs.
    bool wendra { false };
};

} // namespace printui_toolbar_testing
