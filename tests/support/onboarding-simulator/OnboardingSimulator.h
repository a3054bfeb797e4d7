#pragma once
// The maker's onboarding web service as tests need it, on the printer
// simulator's HTTP/1.1 server (HTTPS on a loopback address, request log,
// faults). No packaged program speaks it, so this one does. Values are
// neutral (example.com style).
//
// Exchanges, under the root "/oss/":
//   1. POST v2/installs: checks the Basic credentials, the content type and
//      every member of the body and its JSON type; answers {"id": <id>}, or
//      400 with the reasons (also kept in installFailures()).
//   2. GET v2/installs/<id>: {<id>: <install URL>}; the install URL is the
//      test's choice (by default this simulator's "/installs/<id>" with no
//      final "/").
//   3. GET v2/config: the two time-outs.
//   4. GET <install>/actions/next?timeout=N: the next scripted batch; with
//      none waiting it holds the poll until one is queued, N seconds pass or
//      the client hangs up, then answers an empty batch.
//   5. PUT results/<n> (the result URLs handed out by action()): recorded
//      as (code, value); 204 without a body.
// Any path may be given scripted answers or faults of the printer
// simulator instead (non-JSON, schema breaks, 4xx, 5xx, dropped bodies,
// held answers). A test can also serve plain pages (the set-up page, the
// external hosts' pages) with setPage.

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/printer-simulator/PrinterSimulator.h"

namespace testsupport {

class OnboardingSimulator {
public:
    struct Options {
        std::string address { "127.0.0.1" };
        bool https { true };
        std::string clientIdentifier { "0123456789abcdef0123456789abcdef" };
        std::string clientSecret { "fedcba9876543210fedcba9876543210" };
        std::string installIdentifier { "install-0001" };
    };

    struct PublishedResult {
        std::string path;
        std::optional<long long> completionCode;
        std::optional<std::string> valueJSON; // the member's JSON text; none when absent
        std::string body;
    };

    OnboardingSimulator();
    explicit OnboardingSimulator(Options options);
    ~OnboardingSimulator();

    bool start();
    void stop();

    PrinterSimulator& server() { return m_server; }
    const Options& options() const { return m_options; }
    std::string origin() const; // "https://127.0.0.1:PORT"
    std::string rootURL() const; // origin + "/oss/"
    std::string defaultInstallURL() const; // origin + "/installs/<id>"

    // The install URL text exchange 2 answers with.
    void setInstallURL(std::string text);
    // Exchange 3's numbers (JSON numbers as written).
    void setConfiguration(std::string actionsGetTimeoutMin, std::string actionsGetTimeoutDefault);

    // An action object of a batch; its result URL is results/<n> of this
    // simulator (fresh n each call) unless one is given.
    std::string action(const std::string& command, const std::string& paramsJSON = "{}", std::optional<std::string> resultURL = std::nullopt);
    // Queues one answer of exchange 4 (actions and exit actions are JSON
    // arrays of action objects).
    void queueBatch(const std::vector<std::string>& actions, const std::vector<std::string>& exitActions = {}, bool noRemainingActions = false);
    // Queues an answer of exchange 4 as it is sent.
    void queueRawBatch(int status, std::string body);
    std::size_t pendingBatches() const;

    // A plain page at the path (HTML by default).
    void setPage(const std::string& path, std::string body, std::string contentType = "text/html; charset=utf-8");
    // Called with the path of each page served, on the server's thread,
    // after the answer is chosen: a scripted service reacting to the user.
    void setPageServedHandler(std::function<void(const std::string& path)> handler);

    std::vector<PublishedResult> publishedResults() const;
    std::vector<std::string> installFailures() const;
    // Poll requests seen, with the query each carried.
    std::vector<std::string> pollQueries() const;
    // Polls whose client hung up while the poll was held.
    std::size_t abandonedPolls() const;
    std::vector<PrinterSimulator::Request> requests(const std::string& method, const std::string& pathPrefix) const;
    bool waitForPublishedResults(std::size_t count, double seconds) const;
    bool waitForPolls(std::size_t count, double seconds) const;

private:
    std::optional<PrinterSimulator::ScriptedAnswer> handle(const PrinterSimulator::Request& request, const std::function<bool(double)>& hungUp);
    PrinterSimulator::ScriptedAnswer install(const PrinterSimulator::Request& request);
    std::optional<PrinterSimulator::ScriptedAnswer> poll(const PrinterSimulator::Request& request, const std::function<bool(double)>& hungUp);
    PrinterSimulator::ScriptedAnswer publish(const PrinterSimulator::Request& request);

    Options m_options;
    PrinterSimulator m_server;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::optional<std::string> m_installURL;
    std::string m_timeoutMin { "30" };
    std::string m_timeoutDefault { "60" };
    std::vector<PrinterSimulator::ScriptedAnswer> m_batches;
    std::vector<PublishedResult> m_published;
    std::vector<std::string> m_installFailures;
    std::vector<std::string> m_pollQueries;
    std::map<std::string, std::pair<std::string, std::string>> m_pages;
    std::function<void(const std::string&)> m_pageServed;
    unsigned m_nextResult { 1 };
    std::size_t m_abandonedPolls { 0 };
    bool m_stopping { false };
};

} // namespace testsupport
