#pragma once
// The Dropbox service as the client library's tests and the window tests
// meet it: the common cloud simulator (sign-in form, token endpoint,
// bearer checks, faults, log) with the Dropbox routes of
// docs/cloud-services.md on top, over an account held in memory:
//
//   GET  /account/info                         the account's information
//   GET  /metadata/dropbox<path>?list=true     an entry, a folder with its contents
//   GET  /search/dropbox<path>?query=<text>    entries below the path whose
//                                              name holds the text (any case)
//   GET  /files/dropbox<path>                  a file's bytes
//   PUT  /files_put/dropbox<path>?overwrite=false
//                                              a new file; a taken name becomes
//                                              "<stem> (<n>)<.ext>"
//
// Paths compare without regard to case, as the service's do; answers
// spell them as they were made. An unknown path answers 404 with a JSON
// error. The user id is the simulator's account id (a number).
//
// Thread-safe: the server answers on its own threads.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/cloud/CloudServiceSimulator.h"

namespace testsupport::cloud {

class DropboxSimulator {
public:
    static constexpr const char* kUserId = "12345678";
    static constexpr const char* kDisplayName = "Ada Example";
    static constexpr const char* kAppKey = "abcdefghijk2345";
    static constexpr const char* kAppSecret = "mnopqrstuv67890";

    // The options the Dropbox simulator starts the common one with: the
    // app key and secret above, the account id kUserId under "uid", tokens
    // that do not expire, the redirect address "db-<key>://2/token".
    [[nodiscard]] static CloudServiceSimulator::Options defaultOptions();

    DropboxSimulator();
    explicit DropboxSimulator(CloudServiceSimulator::Options options);
    ~DropboxSimulator();

    bool start();
    void stop();
    [[nodiscard]] CloudServiceSimulator& service() { return *m_service; }
    [[nodiscard]] PrinterSimulator& server() { return m_service->server(); }
    // The API and content base (the same server).
    [[nodiscard]] std::string baseURL() const { return m_service->baseURL(); }

    // ---- The account's files
    // Folders on the way are made.
    void addFolder(const std::string& path, double modified = 1797413400);
    void addFile(const std::string& path, std::string contents, double modified = 1797413400);
    void remove(const std::string& path);
    [[nodiscard]] std::optional<std::string> contents(const std::string& path) const;
    [[nodiscard]] bool exists(const std::string& path) const;
    // The account-info answer's JSON (a test may replace it, e.g. without quota).
    void setAccountInfoJSON(std::string json);

    // The request log's paths of one kind ("/metadata/dropbox/A", ...).
    [[nodiscard]] std::vector<std::string> requestedPaths(const std::string& prefix) const;

    struct Entry {
        std::string path; // as made
        bool folder { false };
        std::string contents;
        double modified { 0 };
    };

private:
    Reply metadata(const Request& request);
    Reply search(const Request& request);
    Reply download(const Request& request);
    Reply upload(const Request& request);
    [[nodiscard]] std::string entryJSON(const Entry& entry) const;

    std::unique_ptr<CloudServiceSimulator> m_service;
    mutable std::mutex m_mutex;
    // By lower-case path.
    std::map<std::string, Entry> m_entries;
    std::string m_accountInfoJSON;
};

// "%2F" and the like back to bytes.
[[nodiscard]] std::string percentDecoded(const std::string& text);

} // namespace testsupport::cloud
