#pragma once
// The account of one WebDAV repository: its credential and whether it is
// linked, that is, the server accepted the credential and the shared
// credential storage keeps it with the repository's protection space.
//
// - A new session takes a copy of the credential the storage keeps under
//   the repository's host URL (or an empty one), so that typing a log-in
//   never changes the stored one before the server accepted it.
// - link() needs a user name and a password and a protection space stored
//   under the host URL; it stores the credential for that space again.
// - unlink() removes the credential and space from the storage and leaves
//   the session with an empty credential.
//
// Not thread-safe: lives on the main thread (checked in debug builds).

#include <memory>
#include <optional>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageCredential.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/URL.h"

class MPWebDAVSession {
public:
    // A new session for the URL, linked when it can be. Sessions are not
    // shared or cached.
    [[nodiscard]] static std::shared_ptr<MPWebDAVSession> sessionForRepositoryAtURL(const platform::URL& repositoryURL);
    explicit MPWebDAVSession(platform::URL repositoryURL);
    MPWebDAVSession(const MPWebDAVSession&) = delete;
    MPWebDAVSession& operator=(const MPWebDAVSession&) = delete;

    // Never null.
    [[nodiscard]] const std::shared_ptr<MPCloudStorageCredential>& credential() const;
    [[nodiscard]] bool isLinked() const;
    [[nodiscard]] const platform::URL& repositoryURL() const;

    // Scheme, host and port of `url` (443 for "https", 80 for any other
    // scheme without one) with the path of this session's repository URL
    // and a "/" at its end; none for none.
    [[nodiscard]] std::optional<platform::URL> hostURLFromRepositoryURL(const std::optional<platform::URL>& url) const;

    void link();
    void unlink();

private:
    platform::ThreadAffinity m_threadAffinity;
    platform::URL m_repositoryURL;
    std::shared_ptr<MPCloudStorageCredential> m_credential;
    bool m_linked { false };
};
