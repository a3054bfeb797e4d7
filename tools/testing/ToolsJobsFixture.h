#pragma once
// Test equipment for the report and tool jobs: the shared printer
// simulator session, a device at its address, short polling intervals and
// a job listener that writes down what it hears.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Jobs/GBPrintJob.h"
#include "devices/MPDevice.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "tools/jobs/MPTOVAPrintReportJob.h"
#include "tova/testing/TOVASimulatorSession.h"

namespace toolstest {

// Every state as "key=value" ("errorInfo" alone for an error), and
// "completed" for jobDidComplete, in arrival order.
class JobListener : public GBPrintJobDelegate {
public:
    void jobDidStart(GBPrintJob&) override { events.push_back("started"); }
    void jobStateDidChange(GBPrintJob&, const platform::Value& state) override
    {
        for (const char* key : { "progressMessage", "warningMessage", "Calibration State" })
            if (!state[key].isNull())
                events.push_back(std::string(key) + "=" + state[key].stringValue());
        if (!state["errorInfo"].isNull())
            events.push_back("errorInfo");
    }
    void jobDidComplete(GBPrintJob&) override { events.push_back("completed"); }

    bool heard(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
    // Runs the run loop until `event` arrives; false after a bound for busy machines.
    bool waitFor(const std::string& event, double seconds = 30)
    {
        return platform::testing::spinUntil([&] { return heard(event); }, seconds);
    }

    std::vector<std::string> events;
};

class ToolsJobsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_session.setUp();
        MPTOVAPrintReportJob::setIntervalsForTesting(0.05, 0.2);
    }
    void TearDown() override
    {
        MPTOVAPrintReportJob::setIntervalsForTesting(5, 5);
        m_session.tearDown();
    }

    static testsupport::PrinterSimulator& printer() { return tovatest::TOVASimulatorSession::printer(); }

    static std::shared_ptr<MPDevice> simulatedDevice()
    {
        auto device = MPDevice::initWithModelName("Example Inkline 3", "Hall", "SN-TOOLS");
        device->setIPAddresses({ tovatest::TOVASimulatorSession::printerAddress() });
        return device;
    }

    // The bodies sent with `method` to `path`, in order.
    static std::vector<std::string> bodies(const std::string& method, const std::string& path)
    {
        std::vector<std::string> found;
        for (const auto& request : printer().requests())
            if (request.method == method && request.path == path)
                found.push_back(request.body);
        return found;
    }

    static std::shared_ptr<JobListener> listen(const std::shared_ptr<GBPrintJob>& job)
    {
        auto listener = std::make_shared<JobListener>();
        job->addDelegate(listener);
        return listener;
    }

private:
    tovatest::TOVASimulatorSession m_session;
};

} // namespace toolstest
