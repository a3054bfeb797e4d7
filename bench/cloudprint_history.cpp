// A history of 1,000 jobs (every third still printing) on the cloud print
// simulator, scrolled ten rows at a time: counts the status requests the
// history sends and prints them per minute beside the floor the design
// sets, one request per visible unfinished job per refresh period (5 s).
// The refresh period is shortened to 0.5 s so the run takes seconds; the
// figures are given per minute of the real period.

#include <cstdio>
#include <memory>

#include "cloudprint/account/MPOAuthCenter.h"
#include "cloudprint/history/MPCPPrintJobHistoryManager.h"
#include "core/http/NSURLRequest+MPRequestCompatibility.h"
#include "platform/foundation/DateFormatting.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/cloud-print-simulator/BearerTokenCenter.h"
#include "tests/support/cloud-print-simulator/CloudPrintSimulator.h"

namespace bench_cloudprint_history {

} // namespace bench_cloudprint_history

int main()
{
    using namespace bench_cloudprint_history;
    constexpr int kJobs = 1000;
    constexpr double kPeriod = 0.5;
    constexpr double kDesignPeriod = 5.0;
    constexpr int kTicks = 24;
    constexpr std::size_t kVisibleRows = 10;

    platform::UserDefaults::standardUserDefaults()->registerDefaults(platform::Value::dictionary({
        { "CloudPrintSchemaNamespace", platform::Value("http://cloudprint.example.com/schemas/imaging/con/cloud/onramp/2009/12/20") } }));
    testsupport::CloudPrintSimulator service("127.0.0.47");
    if (!service.start())
        return 1;
    service.acceptBearer("bench");
    auto exemption = NSURLRequest_MPRequestCompatibility::exemptFromHTTPSCertificateEvaluation({ service.address() });
    MPOAuthCenter::setDefaultCenter(std::make_shared<testsupport::BearerTokenCenter>("bench"));
    for (int i = kJobs; i >= 1; --i)
        service.addJob("Job " + std::to_string(i), i % 3 == 0 ? "Processing" : "Completed",
            platform::DateFormatting::iso8601String(platform::Date::now().addingTimeInterval(-60.0 * i)));

    auto manager = MPCPPrintJobHistoryManager::managerWithServiceManager(
        GBCloudPrintServiceManager::managerWithServerURL(platform::URL::parse(service.rootURL())));
    manager->refreshInterval = 3600; // the scrolling below drives the ticks
    manager->findInterval = 3600;
    manager->setJobsTimeInterval(7 * 86400);
    manager->setJobsLimit(kJobs);
    manager->start();
    if (!platform::testing::spinUntil([&] { return manager->jobs().size() == static_cast<std::size_t>(kJobs); }, 300)) {
        std::fprintf(stderr, "history holds %zu jobs\n", manager->jobs().size());
        return 1;
    }

    const std::size_t before = service.server().requestCount();
    std::size_t floorRequests = 0;
    std::size_t top = 0;
    for (int tick = 0; tick < kTicks; ++tick) {
        // Half a screen further down, then what the period's timer refreshes.
        top += kVisibleRows / 2;
        manager->refreshJobsInRange({ top, kVisibleRows });
        manager->refreshJobs(manager->refreshRange());
        for (std::size_t row = top; row < top + kVisibleRows; ++row)
            if (!manager->jobs()[row]->isCompleted())
                ++floorRequests;
        platform::testing::spinUntil([&] { return manager->resolver().jobsToResolve().empty(); }, 30);
        platform::testing::spinUntil([] { return false; }, kPeriod);
    }
    const std::size_t sent = service.server().requestCount() - before;
    const double minutes = kTicks * kDesignPeriod / 60.0;
    std::printf("scrolled history of %d jobs, %zu rows visible, %d refresh periods\n", kJobs, kVisibleRows, kTicks);
    std::printf("status requests per minute: %.1f   floor (one per visible unfinished job per %.0f s): %.1f   ratio %.2fx\n",
        sent / minutes, kDesignPeriod, floorRequests / minutes, floorRequests ? double(sent) / floorRequests : 0.0);
    manager->reset();
    MPOAuthCenter::setDefaultCenter(nullptr);
    return 0;
}
