#pragma once
// Answers a server-identity challenge. The platform's own evaluation has
// already failed when such a challenge arrives (a verified server raises
// none); a certificate the user accepted before for the host, when it is
// the server's leaf certificate, is accepted silently. Otherwise the stored
// one is forgotten and an alert asks the user: "Continue" accepts the leaf
// and remembers it for the host in "Certificates.dat" (folder
// "Certificates" of the caches folder, a keyed archive of host → DER
// bytes, owner-only); "Cancel" tells the provider and cancels the
// challenge. A damaged or unreadable file counts as empty (reported once).
// The handler lives until the user answers. Main thread only.

#include <map>
#include <string>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVChallengeHandler.h"
#include "platform/foundation/Data.h"
#include "platform/ui/AlertView.h"

class MPWebDAVServerTrustHandler : public MPWebDAVChallengeHandler, public platform::AlertViewDelegate {
public:
    [[nodiscard]] static HandlerClass handlerClass();
    [[nodiscard]] static std::shared_ptr<MPWebDAVChallengeHandler> make(const platform::URLAuthenticationChallenge& challenge,
        const platform::URL& repositoryURL, std::shared_ptr<MPWebDAVCredentialProvider> credentialProvider);

    // Host name → DER bytes of the certificate the user accepted, read once
    // per process.
    [[nodiscard]] static std::map<std::string, platform::Data>& hostToCertificateMap();
    static void saveTrustedCertificates();
    static void forgetTrustedCertificateForHost(const std::string& host);
    // "Certificates.dat" in the caches folder.
    [[nodiscard]] static std::string certificatesFilePath();
    // Tests: read the file again on next use, as a new run does.
    static void reloadTrustedCertificatesForTesting();

    void handleWithCompletion(Completion completion) override;
    void serverTrustResolvedWithSuccess(bool success, bool rememberSuccess);
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;

    // The alert asking the user, while it is shown.
    [[nodiscard]] const std::shared_ptr<platform::AlertView>& alertView() const { return m_alertView; }

protected:
    using MPWebDAVChallengeHandler::MPWebDAVChallengeHandler;

private:
    Completion m_completion;
    std::shared_ptr<platform::AlertView> m_alertView;
    std::shared_ptr<MPWebDAVServerTrustHandler> m_keptAlive; // until the user answers
};
