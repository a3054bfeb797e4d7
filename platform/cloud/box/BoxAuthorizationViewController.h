#pragma once
// The Box client's sign-in screen: the shared web sign-in screen on Box's
// authorize page. The client makes one for each sign-in (of the class the
// caller chooses) and hears its outcome once: tokens, an error, or the
// user's cancel. Subclasses extend the hooks below; each hook's base
// handling is the client's own.
//
// Main thread only.

#include <functional>
#include <memory>

#include "platform/cloud/CloudSignInViewController.h"
#include "platform/foundation/Error.h"

namespace platform::box {

class AuthorizationViewController : public cloud::CloudSignInViewController {
    PLATFORM_CLASS(AuthorizationViewController, cloud::CloudSignInViewController)
public:
    using Outcome = std::function<void(const Result<cloud::OAuth2Tokens>& outcome)>;

    // `outcome` hears the sign-in once; a cancel gives kURLErrorCancelled.
    AuthorizationViewController(std::shared_ptr<cloud::OAuth2Client> client, Outcome outcome);
    ~AuthorizationViewController() override;

    // The page finished loading. Base: nothing.
    virtual void webViewDidFinishLoad() { }
    // The page failed to load. Base: the sign-in ends with the error.
    virtual void webViewDidFailLoadWithError(const Error& error);
    // Trading the code for tokens failed on the connection. Base: the
    // sign-in ends with the error.
    virtual void connectionDidFailWithError(const Error& error);

protected:
    void finishedLoading() override { webViewDidFinishLoad(); }
    void failedToLoad(const Error& error) override { webViewDidFailLoadWithError(error); }
    // Ends the sign-in with `error` (once).
    void failSignIn(const Error& error);

private:
    struct Relay;
    AuthorizationViewController(std::shared_ptr<Relay> relay, std::shared_ptr<cloud::OAuth2Client> client, Outcome outcome);
    void outcomeArrived(const Result<cloud::OAuth2Tokens>& outcome);

    std::shared_ptr<Relay> m_relay;
    Outcome m_outcome;
    bool m_reported { false };
};

} // namespace platform::box
