// The tools a printer offers (reports and alignment mode combined), the
// cleaning levels' order, and alignment jobs against the simulator's
// calibration resources.

#include <gtest/gtest.h>

#include <algorithm>

#include "tools/jobs/MPPrinterToolsHandler.h"
#include "tools/jobs/MPTOVAAlignmentJob.h"
#include "tova/resources/MPTOVACalibration.h"
#include "tools/testing/ToolsJobsFixture.h"
#include "tova/testing/TOVAResourceCoding.h"

using testsupport::PrinterSimulator;
using toolstest::ToolsJobsTest;

namespace tools_handler_test {

constexpr const char* kCapability = "/InternalPrint/InternalPrintCap.xml";
constexpr const char* kConsumables = "/DevMgmt/ConsumableConfigDyn.xml";
constexpr const char* kCalibrationState = "/Calibration/State.xml";
constexpr const char* kSession = "/Calibration/Session";
constexpr const char* kSessionJob = "/Calibration/Session/1";

// Writes the job types in the order given and keeps repeats, so a test decides both what the
// printer lists and how often.
std::string capability(std::initializer_list<const char*> jobTypes)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ipcap:InternalPrintCap xmlns:ipcap=\""
        + tovatest::schema("/schemas/imaging/con/tova/internalprintcap/2008/03/21")
        + "\"><ipcap:JobUrl>/InternalPrint/Jobs</ipcap:JobUrl><ipcap:JobTypesSupport>";
    for (const char* type : jobTypes)
        xml += std::string("<ipcap:JobType>") + type + "</ipcap:JobType>";
    return xml + "</ipcap:JobTypesSupport></ipcap:InternalPrintCap>";
}

// Works on the simulator's demo document, which has to contain the "automatic" element exactly as
// spelled here. Without it the expectation fails and replace throws std::out_of_range, so a
// changed demo document shows up at once instead of leaving the mode untouched.
std::string withAlignmentMode(const std::string& mode)
{
    std::string document = tovatest::demoPrinterDocument(kConsumables);
    const std::string from = "<dd:AlignmentMode>automatic</dd:AlignmentMode>";
    auto at = document.find(from);
    EXPECT_NE(at, std::string::npos);
    return document.replace(at, from.size(), "<dd:AlignmentMode>" + mode + "</dd:AlignmentMode>");
}

std::string calibrationState(const std::string& state)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CalibrationState xmlns=\""
        + tovatest::schema("/schemas/imaging/con/cnx/markingagentcalibration/2009/04/08") + "\">" + state + "</CalibrationState>";
}

// Keeps the lists and the failures apart, so a test can tell which kind of answer came and how
// many. The handler holds it weakly, so the test must keep its own shared pointer for as long as
// it expects answers.
class HandlerListener : public MPPrinterToolsHandlerDelegate {
public:
    void printerToolsHandlerDidRetrieveTools(MPPrinterToolsHandler&, const std::vector<std::string>& tools) override { lists.push_back(tools); }
    void printerToolsHandlerDidFailRetrievingTools(MPPrinterToolsHandler&, const std::optional<platform::Error>& error) override
    {
        EXPECT_FALSE(error);
        ++failures;
    }
    std::vector<std::vector<std::string>> lists;
    int failures { 0 };
};

// The report list and the alignment mode are read independently, so alignmentPage may land before
// or after the reported names. Sorting takes that race out of the comparison.
std::vector<std::string> sorted(std::vector<std::string> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace tools_handler_test

using namespace tools_handler_test;

// Runs the same report list against three alignment modes; the expected lists differ just by
// alignmentPage, which "manual" leaves out.
TEST_F(ToolsJobsTest, ToolsAreTheReportedToolNamesPlusAlignmentUnlessManual)
{
    struct Case {
        const char* mode;
        std::vector<std::string> tools; // in any order
    };
    const Case cases[] = {
        { "manual", { "cleaningPage", "cleaningPageLevel2" } },
        { "automatic", { "alignmentPage", "cleaningPage", "cleaningPageLevel2" } },
        { "semiAutomatic", { "alignmentPage", "cleaningPage", "cleaningPageLevel2" } },
    };
    for (const auto& c : cases) {
        printer().reset();
        // configurationPage is a report but no tool name and must be filtered out; the second
        // cleaningPage must not appear twice. Four job types therefore leave two tools.
        printer().setDocument(kCapability, capability({ "cleaningPage", "configurationPage", "cleaningPageLevel2", "cleaningPage" }));
        printer().setDocument(kConsumables, withAlignmentMode(c.mode));
        // A new handler for each mode, so lists[0] is the answer for this mode and no tools carry
        // over.
        auto handler = MPPrinterToolsHandler::printerToolsHandlerForDevice(simulatedDevice());
        auto listener = std::make_shared<HandlerListener>();
        handler->setDelegate(listener);
        handler->scheduleRetrievingSupportedTools();
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !listener->lists.empty(); })) << c.mode;
        EXPECT_EQ(sorted(listener->lists[0]), c.tools) << c.mode;
        auto cleaning = std::find(listener->lists[0].begin(), listener->lists[0].end(), "cleaningPage");
        ASSERT_NE(cleaning, listener->lists[0].end());
        EXPECT_TRUE(cleaning + 1 != listener->lists[0].end() && (cleaning[1] == "cleaningPageLevel2" || cleaning[1] == "alignmentPage"))
            << "the printer's order";
        EXPECT_EQ(listener->failures, 0);
    }
}

// One handler goes through three retrievals: both reads fail, then one fails, then none. Using the
// same handler is the point, since flags left from one round would change the answer of the next.
TEST_F(ToolsJobsTest, ToolsFailOnlyWhenBothReadsFailAndAnEarlierFailureIsForgotten)
{
    PrinterSimulator::Fault broken;
    broken.status = 500;
    auto handler = MPPrinterToolsHandler::printerToolsHandlerForDevice(simulatedDevice());
    auto listener = std::make_shared<HandlerListener>();
    handler->setDelegate(listener);

    // With both resources answering 500, both failed flags get set and the delegate hears one
    // failure and no list.
    printer().setFault(kCapability, broken);
    printer().setFault(kConsumables, broken);
    handler->scheduleRetrievingSupportedTools();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return listener->failures == 1; }));

    // Now just the alignment side fails. If the failed flag of the report side had survived the
    // first round, the alignment failure could complete the pair and count as a second failure.
    printer().clearFaults();
    printer().setFault(kConsumables, broken);
    handler->scheduleRetrievingSupportedTools();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return listener->lists.size() == 1; }));
    EXPECT_EQ(listener->lists[0], (std::vector<std::string> { "cleaningPage" })) << "one side failing gives the other's list";
    EXPECT_EQ(listener->failures, 1) << "the earlier capability failure does not count again";

    // With no faults the demo printer's own documents answer: cleaningPage from the reports, and
    // alignmentPage because the demo alignment mode is "automatic".
    printer().clearFaults();
    handler->scheduleRetrievingSupportedTools();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return listener->lists.size() == 2; }));
    EXPECT_EQ(sorted(listener->lists[1]), (std::vector<std::string> { "alignmentPage", "cleaningPage" }));
    EXPECT_EQ(listener->failures, 1);
}

// The printer offers levels 1 and 2 and the verification page but not level 3, so the chain has to
// stop after one step.
TEST_F(ToolsJobsTest, CleaningLevelsFollowEachOtherWhenSupported)
{
    printer().setDocument(kCapability, capability({ "cleaningPage", "cleaningPageLevel2", "cleaningVerificationPage" }));
    auto handler = MPPrinterToolsHandler::printerToolsHandlerForDevice(simulatedDevice());
    auto listener = std::make_shared<HandlerListener>();
    handler->setDelegate(listener);
    // The retrieval has to finish first: nextLevelToolForCleanTool looks in the supported list,
    // which is empty until the reports have arrived.
    handler->scheduleRetrievingSupportedTools();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !listener->lists.empty(); }));
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        { "cleaningPage", "cleaningPageLevel2" },
        { "cleaningPageLevel2", std::nullopt }, // level 3 not offered
        { "cleaningPageLevel3", std::nullopt },
        { "cleaningVerificationPage", std::nullopt },
        { "alignmentPage", std::nullopt },
    };
    for (const auto& [tool, next] : cases)
        EXPECT_EQ(handler->nextLevelToolForCleanTool(tool), next) << tool;
    for (const char* tool : { "cleaningPage", "cleaningPageLevel2", "cleaningPageLevel3" })
        EXPECT_TRUE(MPPrinterToolsHandler::isCleaningTool(tool)) << tool;
    // The verification page is a printer tool yet not a cleaning level, so it has no next level.
    EXPECT_FALSE(MPPrinterToolsHandler::isCleaningTool("cleaningVerificationPage"));
    EXPECT_TRUE(MPPrinterToolsHandler::isPrinterTool("cleaningVerificationPage"));
    EXPECT_FALSE(MPPrinterToolsHandler::isPrinterTool("configurationPage"));
    EXPECT_TRUE(MPPrinterToolsHandler::isCalibrationTool("alignmentPage"));
    // The two starts show the routing by name: the alignment page gives an alignment job, the
    // cleaning page a report job that carries its own name.
    EXPECT_TRUE(std::dynamic_pointer_cast<MPTOVAAlignmentJob>(handler->startJobWithPrinterToolName("alignmentPage")));
    auto cleaning = handler->startJobWithPrinterToolName("cleaningPage");
    ASSERT_TRUE(cleaning);
    EXPECT_EQ(cleaning->printReportName(), "cleaningPage");
    cleaning->cancel();
}

// Follows one alignment from the print through the user's scan to completion, and checks what is
// written to the session and to the job on the way.
TEST_F(ToolsJobsTest, AnAlignmentAsksForTheScanAndCompletes)
{
    PrinterSimulator::JobScript alignment;
    // The second step also puts ScanRequested into the calibration state document.
    // processJobWithScanning reads that document again, and it is this value that leads the job to
    // write the scan start instead of posting a new print.
    alignment.steps = {
        { "Processing", "Printing", "Print", {} },
        { "Processing", "ScanRequested", "Print", { { kCalibrationState, calibrationState("ScanRequested") } }, true },
        { "Processing", "Scanning", "Print", {} },
        { "Completed", "", "Print", {} },
    };
    printer().scriptJobs(kSession, alignment);
    auto handler = MPPrinterToolsHandler::printerToolsHandlerForDevice(simulatedDevice());
    // The job comes back as the base type, so the cast also proves that the handler made an
    // alignment job; processJobWithScanning exists just there.
    auto job = std::dynamic_pointer_cast<MPTOVAAlignmentJob>(handler->startJobWithPrinterToolName("alignmentPage"));
    ASSERT_TRUE(job);
    auto listener = listen(job);
    ASSERT_TRUE(listener->waitFor("Calibration State=ScanRequested"));
    // The flag was set by the "Printing" step, which has to be seen before the scan request for
    // later calibration errors to count as failures.
    EXPECT_TRUE(job->isAlignmentStarted());
    EXPECT_EQ(bodies("POST", kSession), (std::vector<std::string> { tovatest::encodeResource(MPTOVACalibrationState(std::string("Printing"))) }));
    // The printer waits for the sheet: the script holds at ScanRequested.
    job->processJobWithScanning();
    // Completion needs the whole scan start to work: the state read, the PUT of "Scanning" to the
    // first job of the session, an answer naming the same job, and polling resumed after it.
    ASSERT_TRUE(listener->waitFor("completed"));
    EXPECT_EQ(bodies("PUT", kSessionJob),
        (std::vector<std::string> { tovatest::encodeResource(MPTOVACalibrationState(std::string("Scanning"))) }));
    EXPECT_TRUE(listener->heard("Calibration State=Scanning"));
    EXPECT_FALSE(listener->heard("Calibration State=CalibrationFailed"));
    EXPECT_TRUE(job->isCompleted());
}

// Checks the complete event list for each outcome, so an extra or misplaced notification fails as
// well as a missing one.
TEST_F(ToolsJobsTest, AlignmentOutcomesByCalibrationState)
{
    struct Case {
        const char* name;
        std::string stateBefore; // the printer's calibration state when the job starts
        std::vector<PrinterSimulator::JobStep> steps;
        // The event to wait for. It is also the last entry of the expected events, so the list is
        // complete when the wait ends.
        std::string last;
        std::vector<std::string> events;
        // Whether a print may be posted at all: when the printer is already calibrating, the job
        // must cancel before it touches the session.
        bool posted;
    };
    // The first two cases see "Printing" and then an error state, so CalibrationFailed comes first
    // and the job state picks the ending: "Processing" leads to a cancel, "Completed" to
    // completion. In the third, ScanError arrives before any "Printing" and is handled like an
    // ordinary poll. The last two stop at the first state read, so they need no steps.
    const Case cases[] = {
        { "a scan error after printing fails and cancels", "CalibrationRequired",
            { { "Processing", "Printing", "Print", {} }, { "Processing", "ScanError", "Print", {} } }, "progressMessage=Canceled",
            { "progressMessage=Processing", "Calibration State=CalibrationFailed", "progressMessage=Canceled" }, true },
        { "calibration required after printing on a completed job", "CalibrationRequired",
            { { "Processing", "Printing", "Print", {} }, { "Completed", "CalibrationRequired", "Print", {} } }, "completed",
            { "progressMessage=Processing", "Calibration State=CalibrationFailed", "completed" }, true },
        { "a scan error before printing is no failure", "CalibrationRequired",
            { { "Processing", "ScanError", "Print", {} }, { "Completed", "", "Print", {} } }, "completed",
            { "progressMessage=Processing", "completed" }, true },
        { "the printer already printing a calibration", "Printing", {}, "progressMessage=Canceled", { "progressMessage=Canceled" },
            false },
        { "the printer already scanning one", "Scanning", {}, "progressMessage=Canceled", { "progressMessage=Canceled" }, false },
    };
    for (const auto& c : cases) {
        // Clears the requests and scripts of the previous case; the POST count below would
        // otherwise add up over the loop.
        printer().reset();
        printer().setDocument(kCalibrationState, calibrationState(c.stateBefore));
        PrinterSimulator::JobScript script;
        script.steps = c.steps;
        printer().scriptJobs(kSession, script);
        auto service = MPAlignmentService::serviceForDevice(simulatedDevice());
        auto job = service->startAlignment();
        auto listener = listen(job);
        ASSERT_TRUE(listener->waitFor(c.last)) << c.name;
        EXPECT_EQ(listener->events, c.events) << c.name;
        EXPECT_EQ(bodies("POST", kSession).size(), c.posted ? 1u : 0u) << c.name;
    }
}

// The scan start is accepted only when its answer names the job being followed. Here the answer
// points to job 8, and the job has to cancel instead of polling.
TEST_F(ToolsJobsTest, AScanStartAnsweredForAnotherJobCancels)
{
    // With the state at ScanRequested from the start, the job skips the print and goes straight to
    // the scan write. didStartJob, the step that stores a job path, is not passed on this route.
    printer().setDocument(kCalibrationState, calibrationState("ScanRequested"));
    PrinterSimulator::ScriptedAnswer created;
    created.status = 201;
    created.headers = { { "Location", "/Calibration/Session/7" } };
    PrinterSimulator::ScriptedAnswer written;
    written.headers = { { "Location", "/Calibration/Session/8" } };
    printer().queueAnswers(kSession, { created });
    printer().queueAnswers(kSessionJob, { written });
    auto job = std::make_shared<MPTOVAAlignmentJob>();
    auto listener = listen(job);
    job->startJobOnDevice(simulatedDevice());
    // The state already asks for the scan, so the job goes to the scan write.
    ASSERT_TRUE(listener->waitFor("progressMessage=Canceled"));
    // One write to the job and no POST to the session: the cancel came from the answer to the scan
    // start, not from an earlier step.
    EXPECT_EQ(printer().requestCount(kSessionJob), 1u);
    EXPECT_TRUE(bodies("POST", kSession).empty());
}
