#include "platform/cloud/box/BoxAuthorizationViewController.h"

#include "platform/net/URLError.h"

namespace platform::box {

PLATFORM_DEFINE_ABSTRACT_CLASS(AuthorizationViewController);

// The base screen's completion reaches the screen through this: the screen
// does not exist yet when the base is made.
struct AuthorizationViewController::Relay {
    AuthorizationViewController* screen { nullptr };
};

AuthorizationViewController::AuthorizationViewController(std::shared_ptr<cloud::OAuth2Client> client, Outcome outcome)
    : AuthorizationViewController(std::make_shared<Relay>(), std::move(client), std::move(outcome))
{
}

AuthorizationViewController::AuthorizationViewController(std::shared_ptr<Relay> relay, std::shared_ptr<cloud::OAuth2Client> client, Outcome outcome)
    : cloud::CloudSignInViewController(std::move(client),
          [relay](const Result<cloud::OAuth2Tokens>& result) {
              if (relay->screen)
                  relay->screen->outcomeArrived(result);
          })
    , m_relay(std::move(relay))
    , m_outcome(std::move(outcome))
{
    m_relay->screen = this;
}

AuthorizationViewController::~AuthorizationViewController() { m_relay->screen = nullptr; }

void AuthorizationViewController::outcomeArrived(const Result<cloud::OAuth2Tokens>& outcome)
{
    // A failed exchange on the connection goes through its hook, which may
    // keep the sign-in open (an alert of the screen's own).
    if (!outcome && outcome.error().domain() == kURLErrorDomain && outcome.error().code() != kURLErrorCancelled) {
        connectionDidFailWithError(outcome.error());
        return;
    }
    if (m_reported)
        return;
    m_reported = true;
    if (m_outcome)
        m_outcome(outcome);
}

void AuthorizationViewController::failSignIn(const Error& error)
{
    if (m_reported)
        return;
    m_reported = true;
    if (m_outcome)
        m_outcome(Result<cloud::OAuth2Tokens>(error));
}

void AuthorizationViewController::webViewDidFailLoadWithError(const Error& error) { failSignIn(error); }

void AuthorizationViewController::connectionDidFailWithError(const Error& error) { failSignIn(error); }

} // namespace platform::box
