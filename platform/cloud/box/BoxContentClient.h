#pragma once
// The Box client: the process-wide default content client, its session
// (the OAuth 2 tokens, kept in the keychain when credential persistence is
// on), the in-application sign-in and the request kinds the Box storage
// uses. Each request is made first and performed once; cancelling it makes
// its completion, when that has not run yet, get the URL-loading system's
// cancellation (kURLErrorDomain, -999). Completions arrive on the main run
// loop, never inside the call that made, performed or cancelled the
// request.
//
// The request kinds and their wire are in docs/cloud-services.md (Box).
// The application installs the client id and secret through
// `configure` at launch (MPStewardAppDelegate::setBoxClientConfigurator).
//
// Lives on the main thread (checked in debug builds).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/box/BoxAuthorizationViewController.h"
#include "platform/cloud/box/BoxItem.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"

namespace platform::box {

class Request {
public:
    virtual ~Request() = default;
    // Starts the request; a second call does nothing.
    virtual void perform() = 0;
    virtual void cancel() = 0;
    [[nodiscard]] virtual bool isCancelled() const = 0;
};
using RequestRef = std::shared_ptr<Request>;

using ItemsCompletion = std::function<void(std::optional<std::vector<Item>> items, std::optional<Error> error)>;
using ItemCompletion = std::function<void(std::optional<Item> item, std::optional<Error> error)>;
using DoneCompletion = std::function<void(std::optional<Error> error)>;
using UserCompletion = std::function<void(std::optional<User> user, std::optional<Error> error)>;

// Where the client shows its sign-in screen; it does not dismiss it itself.
class LoginPresenter {
public:
    virtual ~LoginPresenter() = default;
    virtual void presentConnectController(const std::shared_ptr<AuthorizationViewController>& screen, bool animated,
        std::function<void()> completion) = 0;
};

struct ClientCredentials {
    std::string clientId;
    std::string clientSecret;
};

// The sign-in screen of a class the caller chooses (a subclass of the
// client's authorization screen), made by the client for each sign-in.
using AuthorizationScreenFactory = std::function<std::shared_ptr<AuthorizationViewController>(
    std::shared_ptr<cloud::OAuth2Client> client, AuthorizationViewController::Outcome outcome)>;

class ContentClient {
public:
    // The listing and search pages: Box's largest page.
    static constexpr int kPageLength = 1000;

    virtual ~ContentClient() = default;

    // The process's client, made on first use; tests put their own.
    [[nodiscard]] static std::shared_ptr<ContentClient> defaultClient();
    static void setDefaultClient(std::shared_ptr<ContentClient> client);
    // The process's client when one has been made; none otherwise.
    [[nodiscard]] static std::shared_ptr<ContentClient> existingDefaultClient();
    // The application's credentials (the client id and secret), installed at launch.
    static void configure(ClientCredentials credentials);
    [[nodiscard]] static std::optional<ClientCredentials> credentials();
    // Whether a sign-in may go through another application (here: never
    // used; the switch exists because the storage turns it off).
    static void setAppToAppAuthenticationEnabled(bool enabled);
    [[nodiscard]] static bool appToAppAuthenticationEnabled();

    // ---- Session
    // Forgets the tokens (kept ones too) and cancels running requests.
    virtual void logOut() = 0;
    // Tokens survive restarts (in the keychain) while on.
    virtual void setCredentialPersistenceEnabled(bool enabled) = 0;
    [[nodiscard]] virtual std::optional<std::string> refreshToken() const = 0;
    // The sign-in page's address (its host is the one reachability follows).
    [[nodiscard]] virtual URL authorizeURL() const = 0;

    // ---- Sign-in
    void setLoginPresenter(std::weak_ptr<LoginPresenter> presenter) { m_loginPresenter = std::move(presenter); }
    [[nodiscard]] std::shared_ptr<LoginPresenter> loginPresenter() const { return m_loginPresenter.lock(); }
    // Makes the screen, hands it to the presenter and finishes with the
    // signed-in user, or an error (kErrorUserCancelledSignIn when the user
    // abandoned the screen).
    virtual void authenticateInApp(AuthorizationScreenFactory makeScreen, UserCompletion completion) = 0;

    // ---- Requests
    // Every entry of the folder, page after page. With allFields the
    // entries carry their dates and sizes.
    [[nodiscard]] virtual RequestRef folderItemsRequest(const std::string& folderId, bool allFields, ItemsCompletion completion) = 0;
    [[nodiscard]] virtual RequestRef fileInfoRequest(const std::string& fileId, ItemCompletion completion) = 0;
    // Writes the file's bytes to `localPath` (replacing it) and then
    // completes; an answer that is not the file leaves no file there.
    [[nodiscard]] virtual RequestRef fileDownloadRequest(const std::string& fileId, const std::string& localPath, DoneCompletion completion) = 0;
    // The entries below the ancestor folders whose names match the query,
    // from `offset`, at most `length`.
    [[nodiscard]] virtual RequestRef searchRequest(const std::string& query, int offset, int length,
        const std::vector<std::string>& ancestorFolderIds, ItemsCompletion completion) = 0;
    // A new file in the folder; kErrorNameConflict when the name is taken.
    [[nodiscard]] virtual RequestRef fileUploadRequest(const std::string& folderId, const std::string& localPath,
        const std::string& fileName, ItemCompletion completion) = 0;

private:
    std::weak_ptr<LoginPresenter> m_loginPresenter;
};

} // namespace platform::box
