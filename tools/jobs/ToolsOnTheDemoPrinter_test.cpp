// Reports and tools on the built-in demo printer: its internal print and
// calibration answer as a printer's do, so a report and an alignment run to
// their end.

#include <gtest/gtest.h>

#include "devices/MPDevicesManager.h"
#include "devices/virtual/MPVirtualRawService.h"
#include "devices/virtual/MPVirtualResourcesManager.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "tools/jobs/MPPrinterToolsHandler.h"
#include "tools/jobs/MPTOVAPrintReportJob.h"
#include "tools/testing/ToolsJobsFixture.h"
#include "tova/MPTOVARequestScheduler.h"

namespace tools_demo_printer_test {

TEST(ToolsOnTheDemoPrinter, AReportAndAnAlignmentComplete)
{
    // Loopback, so nothing could leave the machine even if a request escaped.
    MPVirtualRawService::setVirtualHostForTesting(std::string("127.0.0.78"));
    MPVirtualResourcesManager::defaultManager().reset();
    MPTOVAPrintReportJob::setIntervalsForTesting(0.05, 0.2);
    auto manager = MPDevicesManager::initWithServiceType(std::nullopt);
    manager->startVirtualDevice();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return manager->currentDevice() && manager->currentDevice()->isAvailable(); }, 60));
    auto handler = MPPrinterToolsHandler::printerToolsHandlerForDevice(manager->currentDevice());
    for (const char* tool : { "cleaningPage", "alignmentPage" }) {
        auto job = handler->startJobWithPrinterToolName(tool);
        ASSERT_TRUE(job) << tool;
        auto listener = std::make_shared<toolstest::JobListener>();
        job->addDelegate(listener);
        EXPECT_TRUE(listener->waitFor("completed")) << tool;
        EXPECT_FALSE(listener->heard("errorInfo")) << tool;
    }
    manager->stop();
    auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
    MPTOVARequestScheduler::resetDefaultRequestScheduler();
    if (thread)
        thread->waitUntilFinished();
    MPTOVAPrintReportJob::setIntervalsForTesting(5, 5);
    MPVirtualRawService::setVirtualHostForTesting(std::nullopt);
}

} // namespace tools_demo_printer_test
