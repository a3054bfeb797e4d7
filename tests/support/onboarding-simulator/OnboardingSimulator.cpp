/*
 * Plays the onboarding service for tests on top of a PrinterSimulator server, whose requests
 * arrive in handle(). A client installs, reads the configuration, then polls for batches of
 * actions, and puts the result of an action at the URL the action carried. Tests queue batches and
 * pages from their side and read back what the client sent. Both sides share the queues and
 * records under m_mutex, and m_changed wakes a waiting poll or test when a batch, a poll or a
 * result is added or the simulator stops.
 */
#include "tests/support/onboarding-simulator/OnboardingSimulator.h"

#include <chrono>
#include <csignal>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/foundation/Base64.h"

namespace testsupport {

namespace onboarding_simulator {

using nlohmann::json;

PrinterSimulator::ScriptedAnswer jsonAnswer(int status, std::string body)
{
    PrinterSimulator::ScriptedAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    answer.contentType = "application/json";
    return answer;
}

// Checks one member's presence and JSON type; notes what is wrong.
void expectMember(const json& object, const std::string& where, const std::string& name, json::value_t type, std::vector<std::string>& problems)
{
    // A missing member and a mistyped one give different notes, such as "setupApp.version missing"
    // or "setupApp.version is number"; `where` is the prefix that names the parent object.
    auto found = object.find(name);
    if (found == object.end()) {
        problems.push_back(where + name + " missing");
        return;
    }
    // The parser stores 320 as an integer and 320.5 as a float, so number_float stands here for a
    // number of either kind. Other types must match exactly.
    bool ok = found->type() == type
        || (type == json::value_t::number_float && (found->is_number()));
    if (!ok)
        problems.push_back(where + name + " is " + found->type_name());
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace onboarding_simulator

OnboardingSimulator::OnboardingSimulator()
    : OnboardingSimulator(Options {})
{
}

// Port 0 asks the system for a free port, so several simulators can run side by side. The real
// number is read back from the server in origin(), so URLs should be built after start().
OnboardingSimulator::OnboardingSimulator(Options options)
    : m_options(std::move(options))
    , m_server(PrinterSimulator::Options { .documentsFolder = {}, .address = m_options.address, .port = 0, .https = m_options.https })
{
}

OnboardingSimulator::~OnboardingSimulator()
{
    // The request handler captures `this`, so the server is stopped before the members it uses are
    // destroyed.
    stop();
}

bool OnboardingSimulator::start()
{
    // A client that hangs up while TLS bytes are written must not end the
    // test process.
    std::signal(SIGPIPE, SIG_IGN);
    // Set before the server starts, so that the first request already finds the handler.
    m_server.setRequestHandler([this](const PrinterSimulator::Request& request, const std::function<bool(double)>& hungUp) {
        return handle(request, hungUp);
    });
    return m_server.start();
}

void OnboardingSimulator::stop()
{
    {
        // The flag changes under the mutex so that a poll cannot test it, miss the notification
        // and then go to sleep. The block ends before the server is stopped, because a handler
        // still running needs the same mutex to finish.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_server.stop();
    std::lock_guard lock(m_mutex);
    // Cleared once the server has stopped, so that polls wait normally after another start().
    // Queued batches, pages and recorded results are kept.
    m_stopping = false;
}

std::string OnboardingSimulator::origin() const
{
    // Ends without a slash; callers append a path that begins with one.
    return std::string(m_options.https ? "https://" : "http://") + m_options.address + ":" + std::to_string(m_server.port());
}

std::string OnboardingSimulator::rootURL() const
{
    return origin() + "/oss/";
}

std::string OnboardingSimulator::defaultInstallURL() const
{
    return origin() + "/installs/" + m_options.installIdentifier;
}

void OnboardingSimulator::setInstallURL(std::string text)
{
    std::lock_guard lock(m_mutex);
    m_installURL = std::move(text);
}

void OnboardingSimulator::setConfiguration(std::string actionsGetTimeoutMin, std::string actionsGetTimeoutDefault)
{
    // Both texts go into the configuration's JSON as they are: 30 becomes a number, while a string
    // value must bring its own quotes.
    std::lock_guard lock(m_mutex);
    m_timeoutMin = std::move(actionsGetTimeoutMin);
    m_timeoutDefault = std::move(actionsGetTimeoutDefault);
}

// Builds the JSON text of one action for queueBatch(). The command and URL are quoted and escaped
// here, but `paramsJSON` is inserted unchanged and must already be valid JSON.
std::string OnboardingSimulator::action(const std::string& command, const std::string& paramsJSON, std::optional<std::string> resultURL)
{
    std::string url;
    if (resultURL) {
        url = *resultURL;
    } else {
        // The counter moves under the lock, so two actions built at once get different result
        // paths. origin() does not take this mutex and can be called while it is held.
        std::lock_guard lock(m_mutex);
        url = origin() + "/results/" + std::to_string(m_nextResult++);
    }
    return "{\"command\": " + onboarding_simulator::json(command).dump() + ", \"params\": " + paramsJSON
        + ", \"resultUrl\": " + onboarding_simulator::json(url).dump() + "}";
}

void OnboardingSimulator::queueBatch(const std::vector<std::string>& actions, const std::vector<std::string>& exitActions, bool noRemainingActions)
{
    // The items are JSON texts already, so they are joined without quoting: two items a and b give
    // [a, b], and an empty list gives [].
    auto join = [](const std::vector<std::string>& items) {
        std::string text = "[";
        for (std::size_t i = 0; i < items.size(); ++i)
            text += (i ? ", " : "") + items[i];
        return text + "]";
    };
    queueRawBatch(200, "{\"actions\": " + join(actions) + ", \"exitActions\": " + join(exitActions)
            + ", \"noRemainingActions\": " + (noRemainingActions ? "true" : "false") + "}");
}

// Takes any status and body, so a test can also script an error or malformed JSON as a poll's
// answer. Batches go out in the order they were queued, one to a poll.
void OnboardingSimulator::queueRawBatch(int status, std::string body)
{
    {
        std::lock_guard lock(m_mutex);
        m_batches.push_back(onboarding_simulator::jsonAnswer(status, std::move(body)));
    }
    m_changed.notify_all();
}

std::size_t OnboardingSimulator::pendingBatches() const
{
    std::lock_guard lock(m_mutex);
    return m_batches.size();
}

void OnboardingSimulator::setPage(const std::string& path, std::string body, std::string contentType)
{
    std::lock_guard lock(m_mutex);
    // A second page for the same path replaces the first.
    m_pages[path] = { std::move(body), std::move(contentType) };
}

void OnboardingSimulator::setPageServedHandler(std::function<void(const std::string& path)> handler)
{
    std::lock_guard lock(m_mutex);
    m_pageServed = std::move(handler);
}

std::vector<OnboardingSimulator::PublishedResult> OnboardingSimulator::publishedResults() const
{
    std::lock_guard lock(m_mutex);
    return m_published;
}

std::vector<std::string> OnboardingSimulator::installFailures() const
{
    std::lock_guard lock(m_mutex);
    return m_installFailures;
}

std::size_t OnboardingSimulator::abandonedPolls() const
{
    std::lock_guard lock(m_mutex);
    return m_abandonedPolls;
}

std::vector<std::string> OnboardingSimulator::pollQueries() const
{
    std::lock_guard lock(m_mutex);
    return m_pollQueries;
}

// An empty method matches any method, and an empty prefix any path.
std::vector<PrinterSimulator::Request> OnboardingSimulator::requests(const std::string& method, const std::string& pathPrefix) const
{
    std::vector<PrinterSimulator::Request> found;
    for (auto& request : m_server.requests())
        if ((method.empty() || request.method == method) && onboarding_simulator::startsWith(request.path, pathPrefix))
            found.push_back(request);
    return found;
}

bool OnboardingSimulator::waitForPublishedResults(std::size_t count, double seconds) const
{
    std::unique_lock lock(m_mutex);
    // The condition is tested before sleeping, so results that came in earlier count at once.
    // `count` is the total recorded so far, not the number of new ones; false means that the time
    // ran out first.
    return m_changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_published.size() >= count; });
}

bool OnboardingSimulator::waitForPolls(std::size_t count, double seconds) const
{
    std::unique_lock lock(m_mutex);
    // A poll is counted when it arrives, not when it is answered, so this can return while the
    // client is still waiting for its batch.
    return m_changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_pollQueries.size() >= count; });
}

// Picks the answer for one request; the order of the checks is the priority. A page set by a test
// comes before the service's own routes, whatever the method, so it can replace one of them.
std::optional<PrinterSimulator::ScriptedAnswer> OnboardingSimulator::handle(const PrinterSimulator::Request& request, const std::function<bool(double)>& hungUp)
{
    using onboarding_simulator::startsWith;
    // Scripts and faults a test set for a path come first.
    if (m_server.pendingScriptedAnswers(request.path))
        return std::nullopt;
    {
        std::unique_lock lock(m_mutex);
        auto page = m_pages.find(request.path);
        if (page != m_pages.end()) {
            PrinterSimulator::ScriptedAnswer answer;
            answer.body = page->second.first;
            answer.contentType = page->second.second;
            // The handler is copied and the lock released before the call, because the handler may
            // call back into the simulator: the host tool's handler queues batches, which takes
            // the same mutex. It runs before the page's answer is returned, so those batches are
            // already queued by then.
            auto served = m_pageServed;
            lock.unlock();
            if (served)
                served(request.path);
            return answer;
        }
    }
    const std::string installs = "/oss/v2/installs";
    if (request.method == "POST" && request.path == installs)
        return install(request);
    if (request.method == "GET" && request.path == installs + "/" + m_options.installIdentifier) {
        std::lock_guard lock(m_mutex);
        // An install URL set by a test takes the place of the default one.
        std::string url = m_installURL.value_or(defaultInstallURL());
        return onboarding_simulator::jsonAnswer(200, onboarding_simulator::json { { m_options.installIdentifier, url } }.dump());
    }
    if (request.method == "GET" && request.path == "/oss/v2/config") {
        std::lock_guard lock(m_mutex);
        return onboarding_simulator::jsonAnswer(200, "{\"actionsGetTimeoutMin\": " + m_timeoutMin + ", \"actionsGetTimeoutDefault\": " + m_timeoutDefault + "}");
    }
    // 13 is the length of "/actions/next". The size test keeps the subtraction from wrapping on a
    // short path and asks for something before the suffix, which is not checked further.
    if (request.method == "GET" && request.path.size() > 13 && request.path.compare(request.path.size() - 13, 13, "/actions/next") == 0)
        return poll(request, hungUp);
    // Matches the result paths that action() makes; a result URL supplied by the test is recorded
    // only if its path starts the same way.
    if (request.method == "PUT" && startsWith(request.path, "/results/"))
        return publish(request);
    return std::nullopt;
}

// Checks the client's install request and gathers the problems instead of stopping at the first,
// so one failed request shows them together. With problems the answer is 400 and lists them;
// otherwise it is 201 with the install identifier.
PrinterSimulator::ScriptedAnswer OnboardingSimulator::install(const PrinterSimulator::Request& request)
{
    using onboarding_simulator::expectMember;
    using onboarding_simulator::json;
    std::vector<std::string> problems;
    // A missing header reads as empty text, so it fails the comparisons below like a wrong value.
    auto header = [&](const std::string& name) {
        auto found = request.headers.find(name);
        return found == request.headers.end() ? std::string() : found->second;
    };
    std::string expected = "Basic " + platform::Base64::encode(m_options.clientIdentifier + ":" + m_options.clientSecret);
    if (header("authorization") != expected)
        problems.push_back("authorization is \"" + header("authorization") + "\"");
    if (header("content-type") != "application/json")
        problems.push_back("content-type is \"" + header("content-type") + "\"");
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and so becomes a problem instead of a throw.
    json body = json::parse(request.body, nullptr, false);
    if (!body.is_object()) {
        problems.push_back("body is not a JSON object");
    } else {
        const auto object = json::value_t::object;
        const auto boolean = json::value_t::boolean;
        const auto text = json::value_t::string;
        const auto number = json::value_t::number_float; // any number
        const auto array = json::value_t::array;
        expectMember(body, "", "device", object, problems);
        expectMember(body, "", "deviceOnNetwork", boolean, problems);
        expectMember(body, "", "oobe", boolean, problems);
        expectMember(body, "", "agreements", object, problems);
        expectMember(body, "", "features", object, problems);
        expectMember(body, "", "setupApp", object, problems);
        expectMember(body, "", "setupHost", object, problems);
        // A missing or mistyped setupApp was noted above, so its members are not reported as well.
        // The contains() test also matters because operator[] on a non-const object would insert
        // the missing member.
        if (body.contains("setupApp") && body["setupApp"].is_object()) {
            const json& app = body["setupApp"];
            for (const char* name : { "clientID", "version", "language", "country", "connectivityToDevice" })
                expectMember(app, "setupApp.", name, text, problems);
            expectMember(app, "setupApp.", "supportedActions", array, problems);
            expectMember(app, "setupApp.", "viewWidth", number, problems);
            expectMember(app, "setupApp.", "viewHeight", number, problems);
            if (app.contains("supportedActions") && app["supportedActions"].is_array())
                for (const json& name : app["supportedActions"])
                    if (!name.is_string())
                        problems.push_back("setupApp.supportedActions holds a " + std::string(name.type_name()));
            if (app.contains("clientID") && app["clientID"] != m_options.clientIdentifier)
                problems.push_back("setupApp.clientID differs from the credentials");
        }
        if (body.contains("setupHost") && body["setupHost"].is_object())
            for (const char* name : { "osType", "osVersion" })
                expectMember(body["setupHost"], "setupHost.", name, text, problems);
        // Only the presence of productNumber is checked, not its type.
        if (body.contains("device") && body["device"].is_object() && !body["device"].contains("productNumber"))
            problems.push_back("device.productNumber missing");
    }
    if (!problems.empty()) {
        std::lock_guard lock(m_mutex);
        // Appended, so the problems of several install requests add up for installFailures().
        m_installFailures.insert(m_installFailures.end(), problems.begin(), problems.end());
        return onboarding_simulator::jsonAnswer(400, json { { "errors", problems } }.dump());
    }
    return onboarding_simulator::jsonAnswer(201, json { { "id", m_options.installIdentifier } }.dump());
}

// Long poll: holds the request until a batch is queued, the timeout passes, the client hangs up or
// the simulator stops.
std::optional<PrinterSimulator::ScriptedAnswer> OnboardingSimulator::poll(const PrinterSimulator::Request& request, const std::function<bool(double)>& hungUp)
{
    double timeout = 30;
    // 8 is the length of "timeout=". atof stops at the first character that is not part of the
    // number, so "timeout=2.5&x=1" gives 2.5; text without a number gives 0. A query that does not
    // begin this way keeps the 30 seconds.
    if (onboarding_simulator::startsWith(request.query, "timeout="))
        timeout = std::atof(request.query.c_str() + 8);
    {
        std::lock_guard lock(m_mutex);
        // Recorded before the wait, so that waitForPolls() can tell a test that a poll is now
        // open.
        m_pollQueries.push_back(request.query);
    }
    m_changed.notify_all();
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // Waits in slices of 20 ms, since the deadline and a hang-up do not signal m_changed
            // and have to be looked at between slices. A new batch or a stop ends the slice early.
            m_changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return !m_batches.empty() || m_stopping; });
            // Looked at before the stop flag and the deadline, so a batch that is ready still goes
            // out. Reading and removing it under one lock keeps two open polls from getting the
            // same batch.
            if (!m_batches.empty()) {
                auto batch = m_batches.front();
                m_batches.erase(m_batches.begin());
                return batch;
            }
            if (m_stopping)
                return std::nullopt;
        }
        // A timeout is a normal, empty answer: no actions, but noRemainingActions is false, so the
        // set-up is not over.
        if (std::chrono::steady_clock::now() >= until)
            return onboarding_simulator::jsonAnswer(200, "{\"actions\": [], \"exitActions\": [], \"noRemainingActions\": false}");
        // Called without the lock, so tests and other requests can go on meanwhile. A hang-up
        // noticed here takes nothing from the queue; the next batch stays for a later poll.
        if (hungUp(0.03)) {
            std::lock_guard lock(m_mutex);
            ++m_abandonedPolls;
            return std::nullopt;
        }
    }
}

// Records a result whatever its body holds. If the body is not a JSON object, the raw text is kept
// and the parsed fields stay unset.
PrinterSimulator::ScriptedAnswer OnboardingSimulator::publish(const PrinterSimulator::Request& request)
{
    using onboarding_simulator::json;
    PublishedResult result;
    result.path = request.path;
    result.body = request.body;
    json body = json::parse(request.body, nullptr, false);
    if (body.is_object()) {
        // The code is taken only from a JSON integer; 3.0 or "3" leaves it unset.
        if (body.contains("completionCode") && body["completionCode"].is_number_integer())
            result.completionCode = body["completionCode"].get<long long>();
        // Kept as JSON text, so a string value keeps its quotes and differs from a number: "1"
        // against 1.
        if (body.contains("value"))
            result.valueJSON = body["value"].dump();
    }
    {
        std::lock_guard lock(m_mutex);
        m_published.push_back(std::move(result));
    }
    // Wakes waitForPublishedResults() once the result is stored, which is before the client gets
    // its 204.
    m_changed.notify_all();
    PrinterSimulator::ScriptedAnswer answer;
    answer.status = 204;
    return answer;
}

} // namespace testsupport
