#pragma once
// The Box content client on the shared cloud pieces: the OAuth 2 sign-in
// (OAuth2Client, tokens in the keychain under "Box" and the account
// "default"), the user's record after it, and the request kinds on
// CloudRequests (bearer token, one refresh on 401, bounded answers). The
// wire is in docs/cloud-services.md (Box). Addresses and the application's
// credentials come from the settings (CloudServiceSettings, Box); the
// credentials installed at launch take precedence.
//
// A folder listing asks page after page (1000 entries each) until it has
// the count the answers announce, or a page comes back empty. An upload is
// one multipart/form-data request (its body written to a temporary file
// first, so memory stays flat). Requests under way are kept by the client;
// logging out cancels them.
//
// Lives on the main thread (checked in debug builds).

#include <memory>
#include <set>

#include "platform/cloud/CloudRequests.h"
#include "platform/cloud/OAuth2Client.h"
#include "platform/cloud/box/BoxContentClient.h"
#include "platform/foundation/ThreadAffinity.h"

namespace platform::box {

class ServiceRequest;

class ServiceClient : public ContentClient, public std::enable_shared_from_this<ServiceClient> {
public:
    [[nodiscard]] static std::shared_ptr<ServiceClient> create();
    ~ServiceClient() override;

    void logOut() override;
    void setCredentialPersistenceEnabled(bool enabled) override { m_persistence = enabled; }
    [[nodiscard]] std::optional<std::string> refreshToken() const override;
    [[nodiscard]] URL authorizeURL() const override;
    void authenticateInApp(AuthorizationScreenFactory makeScreen, UserCompletion completion) override;

    [[nodiscard]] RequestRef folderItemsRequest(const std::string& folderId, bool allFields, ItemsCompletion completion) override;
    [[nodiscard]] RequestRef fileInfoRequest(const std::string& fileId, ItemCompletion completion) override;
    [[nodiscard]] RequestRef fileDownloadRequest(const std::string& fileId, const std::string& localPath, DoneCompletion completion) override;
    [[nodiscard]] RequestRef searchRequest(const std::string& query, int offset, int length,
        const std::vector<std::string>& ancestorFolderIds, ItemsCompletion completion) override;
    [[nodiscard]] RequestRef fileUploadRequest(const std::string& folderId, const std::string& localPath,
        const std::string& fileName, ItemCompletion completion) override;

    [[nodiscard]] const std::shared_ptr<cloud::OAuth2Client>& oauth() { return m_oauth; }
    // The requests under way.
    [[nodiscard]] std::size_t runningRequestCount() const { return m_running.size(); }

    // Internal: a request started and ended.
    void requestStarted(const std::shared_ptr<ServiceRequest>& request) { m_running.insert(request); }
    void requestEnded(const std::shared_ptr<ServiceRequest>& request) { m_running.erase(request); }
    [[nodiscard]] cloud::CloudRequests& requests() { return *m_requests; }
    [[nodiscard]] std::string apiURL(const std::string& path) const;
    [[nodiscard]] std::string contentURL(const std::string& path) const;

private:
    ServiceClient();
    void loadUser(std::shared_ptr<AuthorizationViewController> screen, UserCompletion completion);

    ThreadAffinity m_thread;
    bool m_persistence { true };
    std::shared_ptr<cloud::OAuth2Client> m_oauth;
    std::unique_ptr<cloud::CloudRequests> m_requests;
    std::set<std::shared_ptr<ServiceRequest>> m_running;
    std::shared_ptr<AuthorizationViewController> m_screen;
};

// The default client the process makes on first use.
[[nodiscard]] std::shared_ptr<ContentClient> makeDefaultContentClient();

} // namespace platform::box
