#pragma once
// A printer's XML device data model over HTTP/1.1, for tests and
// benchmarks: no packaged program speaks it, so this one does.
//
// The documents come from a folder (by default resources/VirtualPrinter,
// which the demo printer reads as well): the file at <folder>/<path> answers
// GET <path>. Adding a resource is adding a file (and, for a resource that
// hangs off the discovery tree or a manifest, its entry there).
//
// State: PUT merges an XML body into the stored document (each leaf element
// of the body replaces the text of the element at the same local-name path,
// or is appended), or stores the body when there is no document or the roots
// differ; POST stores the body under <path>/<n> and answers 201 with that
// Location; DELETE removes a document (204, 404 when missing). A later GET
// reads what these left.
//
// Faults, per path, for a number of requests or for ever: a delay before
// answering, another status, a truncated or malformed body, a dropped
// connection, a body grown by padding (sent with its length or chunked), a
// pause between the head and the body. HTTPS with a self-signed certificate
// is a start option.
//
// The server listens on one address and port (and, when asked, on more
// addresses at the same port: one printer reached on two networks),
// accepts on a thread of its own and serves each connection (keep-alive)
// on its own thread. An address can be taken down: requests that arrive
// there lose their connection, as if the printer had left that network.
// Every request is logged, with whether the client hung up before its
// answer was sent whole (abandoned) and how much of the body it got; the log
// also tells how many requests were being answered at once at most. A delay
// or pause ends early when the client hangs up.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class PrinterSimulator {
public:
    struct Options {
        // Empty: $STEWARD_SOURCE_DIR/resources/VirtualPrinter, else the
        // source tree's folder as this file was compiled.
        std::string documentsFolder;
        std::string address { "127.0.0.1" };
        // 0: any free port.
        unsigned port { 0 };
        bool https { false };
        // Further addresses served at the same port with the same state.
        std::vector<std::string> moreAddresses {};
    };

    enum class BodyFault { None, Truncated, Malformed, DropConnection };

    struct Fault {
        double delaySeconds { 0 };
        int status { 0 }; // 0: the normal status
        BodyFault body { BodyFault::None };
        int count { -1 }; // requests it applies to; -1 for ever
        std::string location; // a "Location" header for the status above
        // Blanks added to the body after the XML declaration, so the
        // document still reads the same: the body grows by exactly this.
        std::size_t padding { 0 };
        bool chunked { false }; // the body in chunks, without a length
        // Waits this long after the head before sending the body.
        double pauseAfterHeadSeconds { 0 };
    };

    // One answer of a script: given once, in order, before the path's
    // document (an eSCL page, a 404 after the last page, a 503 while the
    // printer still scans). Giving it replaces the listed documents, so a
    // script can move the printer on (a job that completes with its last
    // page).
    struct ScriptedAnswer {
        int status { 200 };
        std::string body;
        std::string contentType { "application/octet-stream" };
        std::map<std::string, std::string> thenDocuments;
        std::vector<std::pair<std::string, std::string>> headers; // e.g. "Location"
        // When set, the body is made when the answer is given, from the
        // documents as they are then (an eSCL page drawn at the size the
        // posted scan settings ask); `body` is not used. Called with the
        // simulator's lock held: it must not call the simulator.
        std::function<std::string(const std::map<std::string, std::string>& documents)> makeBody;
    };

    // A job the printer makes for each POST to a collection (the internal
    // print JobUrl, the calibration session): the POST answers 201 with the
    // Location "<collection>/<n>", and each read of that path gives the
    // next step as a job record ("j:Job", with the calibration state when
    // one is set); the last step repeats. A PUT whose body holds the job
    // state "Canceled" ends the job: every later read says "Canceled". Any
    // PUT to the job's path answers with the job's path as its Location.
    struct JobStep {
        std::string jobState;
        std::string calibrationState; // empty: none
        std::string category { "Print" };
        // Documents set when this step is read (the printer's calibration
        // state moving on with the job).
        std::map<std::string, std::string> thenDocuments;
        // The step repeats until a PUT reaches the job (a printer waiting
        // for the user to start the scan of the alignment sheet).
        bool holdUntilWritten { false };
    };
    struct JobScript {
        std::vector<JobStep> steps;
        bool withoutLocation { false }; // the POST answers 201 without Location
    };

    // The printer's web firmware update check: a PUT whose update action is
    // "check" to kFirmwareStateActionPath starts one; the next
    // `checkingReads` reads of kFirmwareStatePath say "checking", and the
    // ones after that the outcome (its status, with `type` as the update's
    // type when not empty), which stays until the next check. Without a
    // script a check is stored like any PUT and the state does not move.
    static constexpr const char* kFirmwareStatePath = "/FirmwareUpdate/WebFWUpdate/State";
    static constexpr const char* kFirmwareStateActionPath = "/FirmwareUpdate/WebFWUpdate/StateAction";
    struct FirmwareCheckScript {
        unsigned checkingReads { 1 };
        std::string outcome { "notAvailable" }; // "available", "checkFailed", ...
        std::string type; // "optional", "mandatory", "recommended"; empty: none
    };

    // The printer's web-services registration: a PUT of the registration
    // state "registering" to kWendraConfigPath starts one; the next
    // `registeringReads` reads of that path say "registering", and the ones
    // after that the outcome (its state, with `printerID` as the id when
    // not empty; an `errorStatus` other than 0 answers that HTTP status
    // instead), which stays. Without a script such a PUT is merged like
    // any other.
    static constexpr const char* kWendraConfigPath = "/Wendra/WendraConfigDyn.xml";
    struct RegistrationScript {
        unsigned registeringReads { 1 };
        std::string outcome { "registered" }; // "error", "unregistered", ...
        std::string printerID;
        int errorStatus { 0 };
    };

    struct Request {
        std::string method;
        std::string path;
        std::string query; // after the "?", without it
        std::map<std::string, std::string> headers; // names in lower case
        std::string body;
        // The client hung up before the answer was sent whole.
        bool abandoned { false };
        // Body bytes the connection took before the answer ended.
        std::size_t bodyBytesSent { 0 };
        std::uint64_t serial { 0 }; // internal: finds the entry again
        // The simulator's address the request arrived at.
        std::string localAddress;
    };

    PrinterSimulator();
    explicit PrinterSimulator(Options options);
    ~PrinterSimulator();
    PrinterSimulator(const PrinterSimulator&) = delete;
    PrinterSimulator& operator=(const PrinterSimulator&) = delete;

    // Loads the documents and starts listening; false (with a reason on
    // standard error) when the folder or the socket fails.
    bool start();
    void stop();

    const std::string& address() const { return m_options.address; }
    const std::vector<std::string>& moreAddresses() const { return m_options.moreAddresses; }
    unsigned port() const { return m_port; }
    std::string baseURL() const;
    static std::string defaultDocumentsFolder();

    // Documents by path ("/DevMgmt/ProductConfigDyn.xml").
    void setDocument(const std::string& path, std::string contents);
    void removeDocument(const std::string& path);
    std::optional<std::string> document(const std::string& path) const;

    // The printer of the shop-for-supplies ticket: its documents (the
    // folder shop-for-supplies/ beside this file) served under
    // "/ShopForSupplies/", and their discovery-tree entries put in front
    // of the printer's own: one type the ticket does not read, the five it
    // does, and then a sixth entry, "/ShopForSupplies/NotRead.xml", which a
    // reader that stops after the fifth never asks for. With `embeddedSets` the shop-for-supplies
    // resource carries its own usage and status sets. The default tree is
    // the printer without that resource. False when a file cannot be read.
    bool serveShopForSupplies(bool embeddedSets);
    static std::string shopForSuppliesFolder();

    void setFault(const std::string& path, Fault fault);
    // Answers every request it returns an answer for, before scripts and
    // documents (faults still apply). Called on the connection's thread
    // without the simulator's lock, so it may wait (a long poll) and use
    // the simulator. `hungUp` waits up to the seconds given and says
    // whether the client hung up meanwhile.
    using RequestHandler = std::function<std::optional<ScriptedAnswer>(const Request&, const std::function<bool(double seconds)>& hungUp)>;
    void setRequestHandler(RequestHandler handler);
    // The certificate served with Options::https (PEM), made at start for
    // the address and "localhost"; empty before or without HTTPS.
    std::string certificatePEM() const;
    // Appends to the script of `path` (any method); faults still delay.
    void queueAnswers(const std::string& path, std::vector<ScriptedAnswer> answers);
    std::size_t pendingScriptedAnswers(const std::string& path) const;
    // Drops what is left of the script of `path`.
    void clearScriptedAnswers(const std::string& path);
    // Every later POST to `collection` makes a job that follows `script`.
    void scriptJobs(const std::string& collection, JobScript script);
    // How many reads of a scripted job's path have been answered.
    std::size_t jobReads(const std::string& jobPath) const;
    void scriptFirmwareCheck(FirmwareCheckScript script);
    void scriptRegistration(RegistrationScript script);
    // Checks asked for since start or reset (scripted ones only).
    std::size_t firmwareChecks() const;
    void clearFaults();
    // Requests that arrive at `address` (one the simulator listens on) lose
    // their connection while it is down.
    void setAddressDown(const std::string& address, bool down);
    // The documents as loaded at start, no faults, an empty log.
    void reset();

    std::vector<Request> requests() const;
    std::size_t requestCount(const std::string& path) const;
    std::size_t requestCount() const;
    int maximumConcurrentRequests() const { return m_maxConcurrent.load(); }
    // Connections accepted since start.
    std::size_t acceptedConnections() const;
    void resetLog();

    // Waits until no request is being answered; false after `seconds`.
    bool waitUntilIdle(double seconds) const;
    // Waits until `count` requests in all have arrived; false after `seconds`.
    bool waitForRequests(std::size_t count, double seconds) const;
    // Waits until the log satisfies `condition` (asked again at every new
    // request and every answer's outcome); false after `seconds`.
    bool waitForLog(const std::function<bool(const std::vector<Request>&)>& condition, double seconds) const;

    struct Connection;

private:
    struct Answer {
        int status { 200 };
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
    };

    int listenOn(const std::string& address, unsigned port);
    bool loadFolder(const std::string& folder, const std::string& prefix);
    void acceptLoop();
    void serve(std::shared_ptr<Connection> connection);
    Answer answer(const Request& request);
    std::optional<Fault> takeFault(const std::string& path);
    std::optional<Answer> takeScriptedAnswer(const std::string& path);
    std::string mergedDocument(const std::string& stored, const std::string& body) const;
    // Records how the answer to the logged request `serial` ended.
    void logOutcome(std::uint64_t serial, bool abandoned, std::size_t bodyBytesSent);

    std::string documentsFolder() const;

    Options m_options;
    unsigned m_port { 0 };
    int m_listenFD { -1 };
    std::vector<int> m_moreListenFDs;
    std::vector<std::string> m_downAddresses;
    int m_wakePipe[2] { -1, -1 };
    void* m_tls { nullptr }; // SSL_CTX
    std::thread m_acceptThread;
    std::atomic<bool> m_running { false };

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_logged;
    std::map<std::string, std::string> m_documents;
    std::map<std::string, Fault> m_faults;
    std::map<std::string, std::vector<ScriptedAnswer>> m_scripts;
    std::shared_ptr<RequestHandler> m_handler;
    std::string m_certificatePEM;
    std::vector<Request> m_log;
    struct RunningJob {
        JobScript script;
        std::size_t reads { 0 };
        std::size_t step { 0 };
        bool written { false };
        bool cancelled { false };
    };
    std::optional<Answer> jobAnswer(const Request& request);
    std::optional<Answer> firmwareAnswer(const Request& request);
    std::optional<Answer> registrationAnswer(const Request& request);
    std::optional<RegistrationScript> m_registrationScript;
    std::optional<unsigned> m_registeringReadsLeft; // set while a registration runs
    std::optional<FirmwareCheckScript> m_firmwareScript;
    std::optional<unsigned> m_firmwareCheckingReadsLeft; // set while a check runs
    std::size_t m_firmwareChecks { 0 };
    std::map<std::string, JobScript> m_jobScripts; // by collection
    std::map<std::string, RunningJob> m_jobs; // by job path
    std::map<std::string, unsigned> m_nextCreated; // by collection, from 1
    std::uint64_t m_nextSerial { 1 };
    std::vector<std::shared_ptr<Connection>> m_connections;
    std::vector<std::thread> m_connectionThreads;
    std::atomic<int> m_concurrent { 0 };
    std::atomic<int> m_maxConcurrent { 0 };
};

} // namespace testsupport
