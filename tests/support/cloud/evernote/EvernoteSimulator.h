#pragma once
// The Evernote service for tests and benchmarks, on the printer
// simulator's HTTP and TLS core: the OAuth 1.0 sign-in (temporary
// credentials, the authorisation page with its form, the token
// credentials), the user store and the note store, speaking the wire of
// docs/cloud-services.md (Evernote) byte for byte. Every signed request's
// HMAC-SHA1 signature is checked here on its own reading of RFC 5849; a
// request whose signature, consumer key or token is wrong is answered 401
// with the service's error object.
//
// State: one user (name and password), notebooks, notes with their ENML
// and resources (bytes kept here; listings send sizes only). Faults:
// scripted answers per note store operation (a status with an error code,
// a body as given, a stall until released), a page size the service caps
// find answers to, a total that claims more notes than there are, a
// revoked access token (code 9 on every store request).
//
// Thread-safe: the connections' threads answer under one lock.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/printer-simulator/PrinterSimulator.h"

namespace testsupport {

class EvernoteSimulator {
public:
    struct Resource {
        std::string guid;
        std::string mime;
        std::string fileName; // empty: none
        std::string bytes;
    };
    struct Note {
        std::string guid;
        std::string notebookGuid;
        std::string title;
        std::string content; // ENML
        std::int64_t updated { 0 }; // ms
        std::vector<Resource> resources;
    };
    struct Notebook {
        std::string guid;
        std::string name;
    };
    // A scripted answer of a note store operation (or of "oauth", the
    // token endpoint), given once, in order.
    struct Fault {
        int status { 500 };
        std::optional<int> errorCode; // the service's error object, when set
        std::string body; // else this body
        bool stall { false }; // held until releaseStalls() (or the client hangs up)
    };

    // The lower-case hexadecimal MD5 digest of the bytes: a resource's body
    // hash, as en-media elements name it.
    [[nodiscard]] static std::string md5Hex(const std::string& bytes);

    static constexpr const char* kConsumerKey = "sample-notes-0000";
    static constexpr const char* kConsumerSecret = "5f3a9c0e7b21d846";
    static constexpr const char* kUserName = "reader";
    static constexpr const char* kPassword = "correct horse";

    EvernoteSimulator();
    ~EvernoteSimulator();

    bool start();
    void stop();
    [[nodiscard]] std::string baseURL() const; // "https://127.0.0.1:<port>"
    [[nodiscard]] std::string certificatePEM() const;
    // Points the process's Evernote settings (user defaults) here.
    void installSettings() const;

    void addNotebook(Notebook notebook);
    void addNote(Note note);
    void setNoteUpdated(const std::string& guid, std::int64_t updated);
    // The note of that identifier becomes this one (title, content,
    // resources, update time); nothing when there is none.
    void replaceNote(Note note);
    [[nodiscard]] std::vector<Note> notes() const;
    void queueFault(const std::string& operation, Fault fault);
    void releaseStalls();
    // Find answers carry at most this many notes (0: no cap).
    void setPageSize(std::int32_t size);
    // Find answers claim this many more notes than match.
    void setExtraTotal(std::int32_t extra);
    void revokeAccess();
    // A valid access token with its secret, as a sign-in would have left
    // it (for tests that start signed in), and the note store address.
    struct Access {
        std::string token;
        std::string secret;
        std::string noteStoreURL;
    };
    [[nodiscard]] Access grantAccess();

    // The user's answer on the authorisation page, as its form sends it:
    // the callback address the page redirects to (empty when the form
    // answers otherwise: unknown request, wrong password).
    [[nodiscard]] std::string authorize(const std::string& temporaryToken, bool approve, const std::string& user = kUserName,
        const std::string& password = kPassword);

    // The requests received, in order: "POST /oauth", "GET /OAuth.action",
    // "findNotes {json}" for store operations.
    [[nodiscard]] std::vector<std::string> log() const;
    [[nodiscard]] std::vector<PrinterSimulator::Request> requests() const { return m_server.requests(); }
    void resetLog();
    [[nodiscard]] PrinterSimulator& server() { return m_server; }

private:
    using Answer = PrinterSimulator::ScriptedAnswer;
    std::optional<Answer> answer(const PrinterSimulator::Request& request, const std::function<bool(double)>& hungUp);
    // Holds a stalled answer until releaseStalls(); false when the client
    // hung up meanwhile. Called with the lock held; it is let go while waiting.
    bool waitForRelease(std::unique_lock<std::mutex>& lock, const std::function<bool(double)>& hungUp);
    Answer oauthToken(const PrinterSimulator::Request& request);
    Answer authorizePage(const PrinterSimulator::Request& request);
    Answer authorizeForm(const PrinterSimulator::Request& request);
    std::optional<Answer> store(const std::string& operation, const PrinterSimulator::Request& request,
        const std::function<bool(double)>& hungUp);
    // The decoded OAuth parameters when the signature holds (token secret
    // looked up by the "oauth_token" given); none otherwise.
    std::optional<std::map<std::string, std::string>> verifiedOAuth(const PrinterSimulator::Request& request,
        const std::map<std::string, std::string>& tokenSecrets) const;

    PrinterSimulator m_server;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::uint64_t m_releaseGeneration { 0 };
    std::vector<Notebook> m_notebooks;
    std::vector<Note> m_notes;
    std::map<std::string, std::vector<Fault>> m_faults;
    std::int32_t m_pageSize { 0 };
    std::int32_t m_extraTotal { 0 };
    std::map<std::string, std::string> m_temporary; // token -> secret
    std::map<std::string, std::string> m_verifiers; // token -> verifier
    std::map<std::string, std::string> m_access; // token -> secret
    std::vector<std::string> m_log;
    std::uint64_t m_serial { 0 };
};

} // namespace testsupport
