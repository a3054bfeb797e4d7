// The onboarding client's costs beside reference tools, in one run:
// 1. the action loop over 1,000 scripted actions (poll, run, publish: 2,000
//    requests over HTTPS to the simulator) beside one curl process sending
//    the same 2,000 requests over one connection (a -K list);
// 2. a 1,000-action answer read, validated and mapped beside the JSON
//    library parsing the same bytes alone (rounds taking turns, on a heap
//    that is kept, the median round), with jq's time for the same file;
// 3. 30 seconds against a refused port: the requests our paced restarts
//    make and the processor time, beside curl --retry 30 --retry-delay 1
//    --retry-connrefused.
// Elapsed and processor time are printed side by side; the goals are
// ratios (loop within 1.5x of curl, reading within 2x of the library).

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/support/Stopwatch.h"
#include "onboarding/framework/ULMHTTPConnection.h"
#include "onboarding/protocol/ULMActionLoopTask.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/URLSession.h"
#include "tests/support/onboarding-simulator/OnboardingSimulator.h"

namespace onboarding_bench {

using benchsupport::Stopwatch;
using benchsupport::Timing;

int kActions = 1000;

double childrenCPUSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto toSeconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
}

// Runs a shell command; its elapsed and processor time, and its standard error.
Timing runCommand(const std::string& command, std::string* errorOutput = nullptr)
{
    double cpuBefore = childrenCPUSeconds();
    auto start = std::chrono::steady_clock::now();
    std::string full = command + (errorOutput ? " 2>&1 >/dev/null" : " >/dev/null 2>&1");
    FILE* pipe = ::popen(full.c_str(), "r");
    std::string output;
    if (pipe) {
        char buffer[4096];
        while (std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, read);
        ::pclose(pipe);
    }
    if (errorOutput)
        *errorOutput = output;
    return { std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), childrenCPUSeconds() - cpuBefore };
}

void queueActions(testsupport::OnboardingSimulator& simulator)
{
    for (int i = 0; i < kActions; ++i)
        simulator.queueBatch({ simulator.action("StopWebFrame") });
    simulator.queueBatch({}, {}, true);
}

void actionLoop(const std::string& folder)
{
    testsupport::OnboardingSimulator simulator;
    if (!simulator.start()) {
        std::printf("action loop: the simulator did not start\n");
        return;
    }
    std::string pem = simulator.server().certificatePEM();
    platform::URLSession::setAdditionalTrustedCertificatesForTesting(pem);
    queueActions(simulator);

    auto dispatcher = std::make_shared<ULMActionDispatcher>();
    dispatcher->registerActionHandlerForCommand("StopWebFrame", [](const platform::Value&) -> ULMTaskPtr {
        return std::make_shared<ULMEmptyTask>(ULMMakeActionResult(0, std::nullopt));
    });
    auto loop = std::make_shared<ULMActionLoopTask>(*platform::URL::parse(simulator.defaultInstallURL() + "/"), dispatcher, 20, 30);
    ULMResultPtr result;
    bool done = false;
    Stopwatch ours;
    loop->startWithCompletionBlock([&](const ULMResultPtr& r) {
        result = r;
        done = true;
    });
    platform::testing::spinUntil([&] { return done; }, 600);
    Timing oursTime = ours.elapsed();
    std::size_t oursRequests = simulator.server().requestCount();
    std::size_t oursConnections = simulator.server().acceptedConnections();
    bool oursOK = done && result && !result->error() && simulator.publishedResults().size() == std::size_t(kActions);

    // The same requests from one curl process over one connection.
    simulator.server().resetLog();
    queueActions(simulator);
    std::string certificate = folder + "/simulator.pem";
    std::ofstream(certificate) << pem;
    std::string list = folder + "/requests.curl";
    {
        std::ofstream config(list);
        std::string poll = simulator.defaultInstallURL() + "/actions/next?timeout=20";
        for (int i = 0; i < kActions; ++i) {
            config << "cacert = \"" << certificate << "\"\nurl = \"" << poll << "\"\noutput = \"/dev/null\"\nnext\n";
            config << "cacert = \"" << certificate << "\"\nrequest = \"PUT\"\nheader = \"Content-Type: application/json\"\ndata = \"{\\\"completionCode\\\": 0}\"\n"
                   << "url = \"" << simulator.origin() << "/results/" << (i + 1) << "\"\noutput = \"/dev/null\"\n";
            if (i + 1 < kActions)
                config << "next\n";
        }
    }
    std::string curlErrors;
    Timing curlTime = runCommand("curl -s -S " + std::string(std::getenv("STEWARD_BENCH_CURL_VERBOSE") ? "-v " : "") + "-K " + list, &curlErrors);
    if (std::getenv("STEWARD_BENCH_CURL_VERBOSE"))
        std::printf("%s\n", curlErrors.c_str());
    std::size_t curlRequests = simulator.server().requestCount();
    std::size_t curlConnections = simulator.server().acceptedConnections() - oursConnections;

    std::printf("action loop, %d actions: ours %.3f s (%.3f s CPU), %zu requests%s; curl -K %.3f s (%.3f s CPU), %zu requests; ratio %.2fx elapsed (goal 1.5x)\n",
        kActions, oursTime.seconds, oursTime.cpuSeconds, oursRequests, oursOK ? "" : " (FAILED)", curlTime.seconds, curlTime.cpuSeconds, curlRequests,
        oursTime.seconds / curlTime.seconds);
    std::printf("  connections: ours %zu, curl %zu\n", oursConnections, curlConnections);
    platform::URLSession::setAdditionalTrustedCertificatesForTesting({});
}

void readingAnswers(const std::string& folder)
{
    std::string text = "{\"noRemainingActions\": false, \"exitActions\": [], \"actions\": [";
    for (int i = 0; i < kActions; ++i)
        text += std::string(i ? ", " : "") + "{\"command\": \"ConfigDeviceAnalytics\", \"params\": {\"userConsent\": \"optedIn\", \"numberOfEmployeesMax\": " + std::to_string(i)
            + "}, \"resultUrl\": \"https://svc.example.com/installs/install-0001/results/" + std::to_string(i) + "\"}";
    text += "]}";
    // glibc hands the top of the heap back after a round frees its tree and
    // the next round faults it in again; which side pays for that depends on
    // where the last live block happens to lie, not on the code measured.
    // Keep the heap, as a running application does.
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
    ::mallopt(M_TOP_PAD, 16 << 20);
    constexpr int kRounds = 50;
    std::size_t mapped = 0;
    std::size_t members = 0;
    auto readOurs = [&] {
        auto parsed = platform::JSON::parse(text);
        auto answer = parsed ? ULMActionLoopTask::readAnswer(*parsed) : std::nullopt;
        mapped += answer ? answer->actions.size() : 0;
    };
    auto parseOurs = [&] { mapped += platform::JSON::parse(text) ? 0 : 1; };
    auto parseLibrary = [&] { members += nlohmann::json::parse(text)["actions"].size(); };
    // A round of each first, untimed; then the three take turns, so a load
    // that comes and goes falls on all of them alike.
    readOurs();
    parseOurs();
    parseLibrary();
    mapped = members = 0;
    // Per answer, the median of the rounds: a round that a busy machine
    // stalls moves a mean, hardly a median.
    std::vector<double> ours, parseAlone, library;
    auto timed = [](std::vector<double>& times, const auto& work) {
        auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    };
    for (int round = 0; round < kRounds; ++round) {
        timed(ours, readOurs);
        timed(parseAlone, parseOurs);
        timed(library, parseLibrary);
    }
    auto median = [](std::vector<double> times) {
        std::nth_element(times.begin(), times.begin() + std::ptrdiff_t(times.size() / 2), times.end());
        return times[times.size() / 2];
    };
    double oursSeconds = median(ours), parseSeconds = median(parseAlone), librarySeconds = median(library);
    std::string file = folder + "/answer.json";
    std::ofstream(file) << text;
    Timing jqTime = runCommand("jq -c . " + file);
    std::printf("reading a %d-action answer (%zu bytes), per answer (median of %d): ours (parse, validate, map) %.3f ms; nlohmann::json::parse alone %.3f ms; ratio %.2fx (goal 2x); jq (a process, once) %.1f ms%s\n",
        kActions, text.size(), kRounds, 1000 * oursSeconds, 1000 * librarySeconds, oursSeconds / librarySeconds,
        1000 * jqTime.seconds, mapped == std::size_t(kActions) * kRounds && members == mapped ? "" : " (MISMATCH)");
    std::printf("  of which our JSON reader alone: %.3f ms\n", 1000 * parseSeconds);
}

class CountingPolicy : public ULMHTTPConnectionTimerBasedRecoveryPolicy {
public:
    using ULMHTTPConnectionTimerBasedRecoveryPolicy::ULMHTTPConnectionTimerBasedRecoveryPolicy;
    void connectionDidStartLoadingRequest(const ULMHTTPRequest& request) override
    {
        ++sent;
        ULMHTTPConnectionTimerBasedRecoveryPolicy::connectionDidStartLoadingRequest(request);
    }
    int sent { 0 };
};

void refusedService()
{
    unsigned port = 0;
    {
        testsupport::PrinterSimulator closed;
        if (closed.start())
            port = closed.port();
        closed.stop();
    }
    std::string url = "https://127.0.0.1:" + std::to_string(port) + "/oss/v2/config";
    auto policy = std::make_shared<CountingPolicy>(30);
    auto connection = std::make_shared<ULMHTTPConnection>(ULMHTTPRequest { "GET", *platform::URL::parse(url), std::nullopt, std::nullopt, std::nullopt }, policy);
    bool done = false;
    Stopwatch ours;
    connection->startWithCompletion([&](std::shared_ptr<ULMHTTPResponse>, const std::optional<platform::Error>&) { done = true; });
    platform::testing::spinUntil([&] { return done; }, 120);
    Timing oursTime = ours.elapsed();

    std::string errors;
    Timing curlTime = runCommand("curl --no-progress-meter --retry 30 --retry-delay 1 --retry-connrefused " + url, &errors);
    int curlAttempts = 1;
    for (std::size_t at = errors.find("Will retry"); at != std::string::npos; at = errors.find("Will retry", at + 1))
        ++curlAttempts;
    std::printf("refused service: ours %d requests in %.1f s, %.3f s CPU (pauses 0.25 s doubling, 30 s window); curl --retry 30 --retry-delay 1 %d requests in %.1f s, %.3f s CPU\n",
        policy->sent, oursTime.seconds, oursTime.cpuSeconds, curlAttempts, curlTime.seconds, curlTime.cpuSeconds);
}

} // namespace onboarding_bench

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("bench-onboarding-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    if (const char* actions = std::getenv("STEWARD_BENCH_ONBOARDING_ACTIONS"))
        onboarding_bench::kActions = std::atoi(actions);
    bool quick = (argc > 1 && std::string(argv[1]) == "--quick") || std::getenv("STEWARD_BENCH_QUICK");
    onboarding_bench::readingAnswers(folder.string());
    onboarding_bench::actionLoop(folder.string());
    if (!quick)
        onboarding_bench::refusedService();
    fs::remove_all(folder);
    return 0;
}
