#pragma once
// The Graph API of the Facebook service, for tests, on the cloud simulator
// core (OAuth 2 sign-in form, token endpoint, bearer check):
//
//   GET  /me                 {"id": user id, "name": full name}
//   GET  /me/permissions     {"data": [{"permission": p, "status": "granted"}, ...]}:
//                            "public_profile" and the permissions the latest
//                            sign-in page asked for ("scope"), less those the
//                            test withholds
//   POST /me/photos          multipart/form-data with one part "picture":
//                            the bytes are kept; answers {"id", "post_id"}.
//                            Without "publish_actions" granted: Graph error
//                            200 (OAuthException)
//
// Errors come in the Graph shape, {"error": {"message", "type", "code",
// "error_subcode", "fbtrace_id"}}; a test can queue one for the next
// request to a path. Thread-safe.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/cloud/CloudServiceSimulator.h"

namespace testsupport::cloud {

class FacebookSimulator {
public:
    static constexpr const char* kUserID = "100000000000001";
    static constexpr const char* kFullName = "Robin Example";

    struct GraphError {
        int status { 400 };
        int code { 0 };
        std::optional<int> subcode;
        std::string type { "OAuthException" };
        std::string message { "An error occurred" };
    };

    FacebookSimulator();
    ~FacebookSimulator();

    bool start();
    [[nodiscard]] CloudServiceSimulator& core() { return *m_core; }
    [[nodiscard]] std::string baseURL() const { return m_core->baseURL(); }
    // Points the Facebook settings at the simulator (the keys set).
    [[nodiscard]] std::vector<std::string> pointSettings() const;

    // Permissions a sign-in asks for but is not granted.
    void withholdPermissions(std::set<std::string> names);
    void setFullName(std::string name);
    // For tokens issued straight (core().issueTokens()).
    void setGrantedPermissions(const std::string& accessToken, std::set<std::string> names);
    // The next request to `path` ("/me/photos") gets this error.
    void queueGraphError(const std::string& path, const GraphError& error);
    [[nodiscard]] static std::string graphErrorBody(const GraphError& error);

    // The pictures posted, in order.
    [[nodiscard]] std::vector<std::string> pictures() const;
    // The permissions granted to the latest sign-in.
    [[nodiscard]] std::set<std::string> grantedPermissions() const;
    // The sign-in page's address as the program last opened it.
    [[nodiscard]] std::optional<std::string> lastAuthorizeURL() const;
    // The form's buttons without a browser (core().approve and deny), the
    // permissions asked for noted as a page shown would note them.
    [[nodiscard]] std::optional<std::string> approve(const std::string& authorizeURL);
    [[nodiscard]] std::optional<std::string> deny(const std::string& authorizeURL);

    // The parts of a multipart/form-data body by name (RFC 7578); none when
    // the body does not parse.
    [[nodiscard]] static std::optional<std::vector<std::pair<std::string, std::string>>> multipartParts(
        const std::string& contentType, const std::string& body);

private:
    Reply photos(const Request& request, const CloudServiceSimulator::Caller& caller);
    std::set<std::string> grantedFor(const std::string& accessToken);
    // Called with the lock held.
    std::string latestScope() const;

    std::unique_ptr<CloudServiceSimulator> m_core;
    mutable std::mutex m_mutex;
    std::set<std::string> m_withheld;
    std::string m_fullName { kFullName };
    std::vector<std::string> m_pictures;
    std::map<std::string, std::set<std::string>> m_grantedByToken;
    std::set<std::string> m_lastGranted;
    // The scope of the latest approval without a browser, and how many
    // requests the log held then.
    std::optional<std::pair<std::string, std::size_t>> m_approvedScope;
    int m_nextPhoto { 1 };
};

} // namespace testsupport::cloud
