#pragma once
// An eSCL printer on the printer simulator: the discovery tree gains the
// eSCL manifest, which lists ScannerCapabilities, ScannerStatus, ScanJobs
// and eSCLConfig under /eSCL. Jobs posted to /eSCL/ScanJobs become
// /eSCL/ScanJobs/<n>; their pages are scripted answers of
// /eSCL/ScanJobs/<n>/NextDocument. Used on the test's main thread.

#include <map>
#include <string>
#include <vector>

#include "tests/support/printer-simulator/PrinterSimulator.h"

namespace scanning_testing {

inline constexpr const char* kESCLCapabilitiesPath = "/eSCL/ScannerCapabilities";
inline constexpr const char* kESCLStatusPath = "/eSCL/ScannerStatus";
inline constexpr const char* kESCLJobsPath = "/eSCL/ScanJobs";

// Glass 2550 × 3508 and a feeder 2550 × 4200 (simplex only), discrete
// resolutions 75, 150, 300 and 600 dpi, colour and grey, JPEG.
std::string eSCLCapabilities(const std::string& version = "2.63");
// A status document; the job entry is left out when `jobURI` is empty.
std::string eSCLStatus(const std::string& state, const std::string& adfState = "", const std::string& jobURI = "",
    const std::string& jobState = "");
// One entry of a status document's job list.
struct ESCLJobEntry {
    std::string uri;
    std::string state;
};
// A status document listing `jobs` in that order.
std::string eSCLStatusWithJobs(const std::string& state, const std::string& adfState, const std::vector<ESCLJobEntry>& jobs);
// Adds the manifest to the tree and the eSCL documents (scanner idle).
void installESCLPrinter(testsupport::PrinterSimulator& printer, const std::string& capabilities = eSCLCapabilities());

// A small real JPEG page (a grey image of the size in pixels).
std::string jpegPage(int width, int height);

// Where a scripted job lives, and where its pages are fetched.
inline constexpr const char* kESCLScriptedJobPath = "/eSCL/ScanJobs/1";
inline constexpr const char* kESCLScriptedNextDocumentPath = "/eSCL/ScanJobs/1/NextDocument";

// One scripted answer of the simulator.
[[nodiscard]] testsupport::PrinterSimulator::ScriptedAnswer scriptedAnswer(int status, std::string body,
    std::string contentType, std::map<std::string, std::string> thenDocuments = {});
// The printer's next job, as a printer runs it: the posted job is created
// at kESCLScriptedJobPath (status Processing, with the feeder state
// `adfState`), each NextDocument answers the next of `pages` (JPEG bytes),
// then the end-of-job 404 with `endBody` leaves the job Completed and the
// scanner Idle.
void scriptESCLJob(testsupport::PrinterSimulator& printer, const std::vector<std::string>& pages,
    const std::string& adfState = "", const std::string& endBody = "");

} // namespace scanning_testing
