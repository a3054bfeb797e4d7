#pragma once
// Answers the authentication challenges a WebDAV server raises during an
// operation. A class-level registry keeps, per authentication method, the
// handler classes in registration order; the first that yields a handler
// for a challenge answers it, and a challenge nobody takes gets the
// session's default handling. Registered at first use: the user-name and
// password handler for Basic, Digest and the default method, the
// server-trust handler for server trust. Lives on the main thread.

#include <functional>
#include <memory>
#include <string>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVCredentialProvider.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVProtectionSpace.h"
#include "platform/foundation/URL.h"
#include "platform/net/URLAuthentication.h"

class MPWebDAVChallengeHandler : public std::enable_shared_from_this<MPWebDAVChallengeHandler> {
public:
    using Completion = std::function<void(platform::URLSessionAuthChallengeDisposition, std::shared_ptr<platform::URLCredential>)>;

    // A handler class: its name (its identity in the registry), the making
    // of a handler (null: the class refuses the challenge), and, for
    // server-trust classes, the forgetting of a host's certificate.
    struct HandlerClass {
        std::string name;
        std::function<std::shared_ptr<MPWebDAVChallengeHandler>(const platform::URLAuthenticationChallenge&, const platform::URL& repositoryURL,
            std::shared_ptr<MPWebDAVCredentialProvider>)>
            make;
        std::function<void(const std::string& host)> forgetTrustedCertificateForHost;
    };

    virtual ~MPWebDAVChallengeHandler() = default;

    // Appends the class to the method's list unless that very class is in it.
    static void registerAuthenticationHandlerClass(const HandlerClass& handlerClass, const std::string& authenticationMethod);
    static void handleAuthenticationChallenge(const platform::URLAuthenticationChallenge& challenge, const platform::URL& repositoryURL,
        std::shared_ptr<MPWebDAVCredentialProvider> credentialProvider, Completion completion);
    // Forwards to the last class registered for server trust.
    static void forgetTrustedCertificateForHost(const std::string& host);

    // Answers the challenge; the base answers nothing.
    virtual void handleWithCompletion(Completion completion) { }

    [[nodiscard]] const platform::URLAuthenticationChallenge& challenge() const { return m_challenge; }
    [[nodiscard]] const platform::URL& repositoryURL() const { return m_repositoryURL; }
    [[nodiscard]] const std::shared_ptr<MPWebDAVProtectionSpace>& protectionSpace() const { return m_protectionSpace; }
    [[nodiscard]] const std::shared_ptr<MPWebDAVCredentialProvider>& credentialProvider() const { return m_credentialProvider; }

protected:
    MPWebDAVChallengeHandler(platform::URLAuthenticationChallenge challenge, platform::URL repositoryURL,
        std::shared_ptr<MPWebDAVCredentialProvider> credentialProvider);

private:
    platform::URLAuthenticationChallenge m_challenge;
    platform::URL m_repositoryURL;
    std::shared_ptr<MPWebDAVProtectionSpace> m_protectionSpace;
    std::shared_ptr<MPWebDAVCredentialProvider> m_credentialProvider;
};
