#pragma once
// Every platform request answers the queued session's questions, and the
// process-wide table of hosts whose HTTPS server certificates are accepted
// without evaluation (the printers' own addresses, entered by the
// data-model client and the wireless set-up).

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/ClassObject.h"
#include "platform/net/URLRequest.h"

namespace NSURLRequest_MPRequestCompatibility {

// The record class the session builds for the request's answer: the
// request's own choice when it implements IMPURLRequest, else
// HTTPURLResponse (the platform's response itself, without a body).
const platform::ClassObject& prefferedResponseClass(const platform::URLRequest& request);
// The URL the caller asked for: IMPURLRequest's answer, else the request's URL.
std::optional<platform::URL> requestedURL(const platform::URLRequest& request);

// Enters each non-empty host, in lower case, with `allows` (false is
// stored, not removed). Thread-safe.
void setAllowsAnyHTTPSCertificates(bool allows, const std::vector<std::string>& hosts);
// The stored answer for the host in lower case, or true while a grant
// (below) holds it; false for an empty or unknown host. Thread-safe.
bool allowsAnyHTTPSCertificatesForHost(std::string_view host);
// A snapshot of the table (host in lower case → accepted).
std::map<std::string, bool> allowedHosts();

// Acceptance for one printer's own exchange: while the grant lives, any
// HTTPS certificate of its hosts is accepted; when the last grant for a
// host goes, its certificates are evaluated again (unless the table above
// lists it). Grants for the same host add up. Thread-safe; a grant may be
// released on any thread.
class HTTPSCertificateAcceptance {
public:
    explicit HTTPSCertificateAcceptance(const std::vector<std::string>& hosts);
    ~HTTPSCertificateAcceptance();
    HTTPSCertificateAcceptance(const HTTPSCertificateAcceptance&) = delete;
    HTTPSCertificateAcceptance& operator=(const HTTPSCertificateAcceptance&) = delete;

    const std::vector<std::string>& hosts() const { return m_hosts; }

private:
    std::vector<std::string> m_hosts; // lower case, non-empty
};

} // namespace NSURLRequest_MPRequestCompatibility
