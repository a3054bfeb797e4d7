#pragma once
// Answers a user-name and password challenge (Basic, Digest, default) with
// the credential the provider gives for the protection space, once: a
// challenge whose proposed credential is that very one (it was refused)
// is cancelled. Only the repository's own server (scheme, host and port)
// gets the credential; a challenge from any other, as after a redirection,
// is left to the session's default handling. Lives on the main thread.

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVChallengeHandler.h"

class MPWebDAVAuthenticationHandler : public MPWebDAVChallengeHandler {
public:
    [[nodiscard]] static HandlerClass handlerClass();
    // A handler, or null when the challenge comes from another server than
    // the repository's.
    [[nodiscard]] static std::shared_ptr<MPWebDAVChallengeHandler> make(const platform::URLAuthenticationChallenge& challenge,
        const platform::URL& repositoryURL, std::shared_ptr<MPWebDAVCredentialProvider> credentialProvider);

    void handleWithCompletion(Completion completion) override;

protected:
    using MPWebDAVChallengeHandler::MPWebDAVChallengeHandler;
};
