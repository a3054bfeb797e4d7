#pragma once
// The maker's cloud print service, for tests and benchmarks: no packaged
// program speaks it, so this one does. It runs on the printer simulator's
// HTTP/1.1 server (HTTPS with a self-signed certificate) on a loopback
// address of its own, below the root "/onramp/". The links it gives are
// paths below that root ("/jobs/printjobs/1/").
//
// It answers in the service's XML ("ns1" prefix, version "1.04"), checks
// every request's fixed headers and media types (415 when they are wrong)
// and its account: a bearer token (RFC 6750) or an OAuth 1.0 PLAINTEXT
// header (RFC 5849) with the consumer and token it was given; otherwise
// 401 with "Invalid token" (or "Expired token" once tokens are expired).
//
//   POST jobs/printjobs/              201, Location, the job with its links
//   GET  jobs/printjobs/?Page=&ResultsPerPage=   the account's jobs, newest first
//   GET  jobs/printjobs/N/ and .../status/        a job; each status read
//                                                  takes the next scripted state
//   PUT  jobs/printjobs/N/documents/M/data        the document's bytes (each
//                                                  PUT logged: dataUploads)
//   PUT  jobs/printjobs/N/documents/M/processingelements/   echoed (a job's
//                                                  documents give this address)
//   POST jobs/printjobs/N/print, PUT .../cancel   Pending, Cancelled
//   GET  jobs/printjobs/N/documents/M/output      a PDF (the uploaded one, if it was)
//   POST jobs/printjobs/N/documents/M/preview     201, the preview and its addresses
//   GET  .../preview/status/, PUT .../preview/processingelements/,
//   GET  .../preview/file                         its status (scripted), settings, PDF
//   GET  devices/printers/?emailid=E, devices/printers/K   printers
//   GET  devices/printers/                        the account's white list
//   GET  devices/printers/K/status/, .../supportedprocessingelements/,
//        .../emailaddress/                      a printer's status, bins,
//                                               sizes, types, qualities,
//                                               margins and colours, address
//
// Render jobs (the service turns a document into PDF):
//   POST jobs/renderjobs/             201, Location, the job with its links
//   PUT  jobs/renderjobs/N/documents/1/data       the document's bytes
//   GET  jobs/renderjobs/N/status/                the next scripted state
//                                                  (default "Completed")
//   GET  jobs/renderjobs/N/documents/1/output     the rendered output
//   PUT  jobs/renderjobs/N/cancel                 Cancelled
//
// Thread-safe.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/printer-simulator/PrinterSimulator.h"

namespace testsupport {

class CloudPrintSimulator {
public:
    // One input bin of a printer; an empty text or list is left out.
    struct InputBin {
        std::string name;
        std::string plex;
        std::vector<std::string> mediaSizes;
        std::vector<std::string> mediaTypes;
        std::string type { "Cassette" };
    };
    struct Printer {
        std::string name;
        std::string email;
        std::string serialNumber;
        std::string modelNumber { "M100" };
        // What a printer's resources say beyond its reference; an empty
        // text or list is left out of the answers.
        std::string makeAndModel {};
        std::string printerID {};
        std::string city {};
        std::vector<InputBin> inputBins {};
        std::vector<std::string> qualities {};
        std::vector<std::string> margins {};
        std::vector<std::string> colors {};
        bool connected { true };
        std::string state { "Idle" };
    };

    // One printer reference of the account's white list; an empty link is
    // left out of it.
    struct WhiteListEntry {
        std::string link;
        std::string name;
        std::string serialNumber;
        std::string modelNumber { "M100" };
    };

    explicit CloudPrintSimulator(std::string address = "127.0.0.41");
    ~CloudPrintSimulator();

    bool start();
    // "https://<address>:<port>/onramp/".
    [[nodiscard]] std::string rootURL() const;
    [[nodiscard]] const std::string& address() const { return m_address; }
    [[nodiscard]] PrinterSimulator& server() { return *m_server; }

    // The account: a bearer token, or OAuth 1.0 credentials, or both.
    void acceptBearer(std::string token);
    // Bearer tokens that `valid` takes count too (an authorisation server's
    // live tokens); it is called with the simulator's lock held.
    void acceptBearerWhen(std::function<bool(const std::string&)> valid);
    void acceptOAuth1(std::string consumerKey, std::string consumerSecret, std::string token, std::string tokenSecret);
    // From now on every signed request is refused as expired.
    void expireTokens();

    void addPrinter(Printer printer);
    // Printers are numbered from 1 in the order added ("/devices/printers/1").
    void setPrinterConnected(int printer, bool connected);
    // Requests for the printer's resource `component` ("status",
    // "supportedprocessingelements", "emailaddress", or "" for the printer
    // itself) answer 500 while failing.
    void failPrinterResource(int printer, const std::string& component, bool fail);
    // The account's white list as given (links missing or repeated, serial
    // numbers shared, any length) in place of the list of every printer.
    void setWhiteList(std::vector<WhiteListEntry> entries);
    // White-list fetches answer 500 while failing.
    void failWhiteList(bool fail);
    // A job of the account, as if printed earlier; its id.
    int addJob(const std::string& name, const std::string& state, const std::string& created);
    // States the job's status takes, one per status read, before it stays
    // at the last.
    void scriptJobStates(int id, std::vector<std::string> states);
    // States the document's preview status takes, one per read, before it
    // stays at the last (default "Completed").
    void scriptPreviewStates(int job, int document, std::vector<std::string> states);
    // The next cancels fail (500).
    void failCancels(bool fail);

    // ---- Print job flows
    // Every PUT of a document's data, in order.
    struct DataUpload {
        std::string path;
        std::size_t size { 0 };
    };
    [[nodiscard]] std::vector<DataUpload> dataUploads() const;
    // The states every print job created from now on takes, one per status
    // read (as scriptJobStates does for a job that exists); none: the job
    // stays as it is.
    void scriptNewJobStates(std::vector<std::string> states);

    // ---- Render job flows
    enum class RenderOutput {
        Pages,     // a PDF of `renderPages` pages
        Empty,     // no bytes at all
        NotPDF,    // a text that is no PDF
        ZeroPages, // a PDF whose page tree is empty
    };
    // For render jobs created from now on.
    void setRenderOutput(RenderOutput output, int pages = 1);
    // The state a render job's document has in the job's answers (the
    // service's "completed" once it rendered; "Pending" by default).
    void setRenderDocumentState(std::string state);
    // States a render job's status takes, one per status read, before it
    // stays at the last.
    void scriptRenderStates(int id, std::vector<std::string> states);
    [[nodiscard]] std::optional<std::string> renderJobState(int id) const;
    [[nodiscard]] int renderJobCount() const;

    [[nodiscard]] std::optional<std::string> jobState(int id) const;
    [[nodiscard]] std::optional<std::string> uploadedData(int job, int document) const;
    [[nodiscard]] std::vector<PrinterSimulator::Request> requests() const { return m_server->requests(); }
    // Requests whose Authorization the service refused.
    [[nodiscard]] std::size_t refusedRequests() const;

private:
    struct Document {
        std::string name;
        std::string format;
        std::optional<std::string> data;
        bool previewCreated { false };
        std::string previewState { "Pending" };
        std::deque<std::string> previewScript { "Completed" };
    };
    struct Job {
        int id { 0 };
        std::string name;
        std::string user;
        std::string state { "Opened" };
        std::string created;
        std::string completed; // when it ended, once it did
        std::vector<Document> documents;
        std::deque<std::string> script;
    };

    struct RenderJob {
        int id { 0 };
        std::string name;
        std::string user;
        std::string format;
        std::string state { "Opened" };
        std::string documentState;
        std::optional<std::string> data;
        std::deque<std::string> script { "Completed" };
        RenderOutput output { RenderOutput::Pages };
        int pages { 1 };
    };

    std::optional<PrinterSimulator::ScriptedAnswer> handle(const PrinterSimulator::Request& request);
    // Below "jobs/renderjobs/"; called with the lock held.
    PrinterSimulator::ScriptedAnswer handleRenderJobs(const PrinterSimulator::Request& request,
        const std::vector<std::string>& parts);
    std::string renderJobXML(const RenderJob& job, bool root) const;
    std::string renderStatusXML(const RenderJob& job, bool root) const;
    std::optional<PrinterSimulator::ScriptedAnswer> checkAccount(const PrinterSimulator::Request& request);
    PrinterSimulator::ScriptedAnswer jobReply(const Job& job, int status) const;
    std::optional<PrinterSimulator::ScriptedAnswer> printersReply(const std::vector<std::string>& parts,
        const std::map<std::string, std::string>& query, const std::function<bool(const std::string&)>& typed) const;
    std::string printerXML(int index) const;
    std::string processingElementsXML(const Printer& printer) const;
    std::string jobXML(const Job& job, bool root) const;
    std::string statusXML(const Job& job, bool root) const;

    std::string m_address;
    std::unique_ptr<PrinterSimulator> m_server;
    mutable std::mutex m_mutex;
    std::optional<std::string> m_bearer;
    std::function<bool(const std::string&)> m_bearerValid;
    std::optional<std::vector<std::string>> m_oauth1; // key, secret, token, token secret
    bool m_expired { false };
    bool m_failCancels { false };
    std::size_t m_refused { 0 };
    std::vector<Printer> m_printers;
    std::optional<std::vector<WhiteListEntry>> m_whiteList;
    bool m_failWhiteList { false };
    std::set<std::string> m_failingPrinterResources; // "K/component"
    std::map<int, Job> m_jobs;
    int m_nextJob { 1 };
    std::vector<DataUpload> m_dataUploads;
    std::vector<std::string> m_newJobScript;
    std::map<int, RenderJob> m_renderJobs;
    int m_nextRenderJob { 1 };
    RenderOutput m_renderOutput { RenderOutput::Pages };
    int m_renderPages { 1 };
    std::string m_renderDocumentState { "Pending" };
};

} // namespace testsupport
