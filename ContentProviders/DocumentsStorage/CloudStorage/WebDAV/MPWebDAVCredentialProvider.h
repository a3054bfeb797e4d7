#pragma once
// What a challenge handler asks of the operation it answers for: the
// credential for a protection space, and the news that the user refused a
// server's identity.

#include <memory>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageCredential.h"
#include "platform/net/URLAuthentication.h"

class MPWebDAVChallengeHandler;
class MPWebDAVProtectionSpace;

class MPWebDAVCredentialProvider {
public:
    virtual ~MPWebDAVCredentialProvider() = default;
    [[nodiscard]] virtual std::shared_ptr<MPCloudStorageCredential> credentialForProtectionSpace(MPWebDAVChallengeHandler& handler,
        const MPWebDAVProtectionSpace& space) = 0;
    virtual void userDidCancelAuthenticationChallenge(MPWebDAVChallengeHandler& handler, const platform::URLAuthenticationChallenge& challenge) { }
};
