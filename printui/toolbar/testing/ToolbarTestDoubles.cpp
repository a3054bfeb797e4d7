/*
 * Lets toolbar tests drive print jobs by hand. The kit ties a printer and its settings to a manual
 * print service, and the service's hooks lead back into the kit, which keeps the jobs it makes so
 * that a test can pick one out. The processor submits the first file itself and leaves the later
 * ones to its overrides.
 */
#include "printui/toolbar/testing/ToolbarTestDoubles.h"

#include "discovery/service/MPServiceBase.h"

using printui_toolbar_testing::NumericProgressPrintService;
using printui_toolbar_testing::TestJobProcessor;

PLATFORM_DEFINE_CLASS(NumericProgressPrintService);
PLATFORM_DEFINE_CLASS(TestJobProcessor);

namespace printui_toolbar_testing {


// An e-mail print job: a manual job that says so.
class WendraJob final : public printservice_testing::ManualPrintJob {
public:
    using ManualPrintJob::ManualPrintJob;
    bool isWendra() const override { return true; }
};

void TestJobProcessor::print(const std::shared_ptr<GBPrintInfo>& info, std::size_t jobCount)
{
    setPrintInfo(info);
    // Count and index are set before printing starts because isNextDocumentAvailable() compares
    // them. With two jobs, index 0 gives 1 < 2, so another follows; after one increase, 2 < 2 ends
    // the run.
    m_jobCount = jobCount;
    m_index = 0;
    setMultiJob(jobCount > 1);
    startPrinting();
    submitPDFFile("job.pdf");
}

ManualPrinterKit::ManualPrinterKit(bool numericProgress)
{
    if (numericProgress)
        service = MPServiceBase::initWithRawService<NumericProgressPrintService>(
            std::make_shared<printservice_testing::NamedRawService>("Office", "SN-TOOLBAR"));
    else
        service = printservice_testing::ManualPrintService::make("Office", "SN-TOOLBAR");
    printer = GBPrinter::initWithPrintService(service);
    info = std::make_shared<GBPrintInfo>();
    info->setPrinter(printer);
    info->setPageRange({ 0, 1 });
    // Both hooks hold a bare pointer to this kit, so it must stay alive and in place while the
    // service can call them. The flags are read at each call, so a test may change them between
    // jobs.
    service->makeJob = [this](const std::string& what) {
        auto job = wendra ? std::make_shared<WendraJob>(what) : std::make_shared<printservice_testing::ManualPrintJob>(what);
        jobs.push_back(job);
        return std::static_pointer_cast<GBPrintJob>(job);
    };
    service->onStart = [this](const std::shared_ptr<GBPrintJob>& job) {
        if (auto manual = std::dynamic_pointer_cast<printservice_testing::ManualPrintJob>(job); manual && startAtOnce)
            manual->start();
    };
}

std::shared_ptr<printservice_testing::ManualPrintJob> ManualPrinterKit::job(std::size_t n) const
{
    // The lower bound keeps n - 1 from wrapping around when n is 0.
    return n >= 1 && n <= jobs.size() ? jobs[n - 1] : nullptr;
}

} // namespace printui_toolbar_testing
