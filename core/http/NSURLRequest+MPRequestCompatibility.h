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
// The stored answer for the host in lower case; false for an empty or
// unknown host. Thread-safe.
bool allowsAnyHTTPSCertificatesForHost(std::string_view host);
// A snapshot of the table (host in lower case → accepted), exempted hosts
// included.
std::map<std::string, bool> allowedHosts();

// Accepts any HTTPS server certificate of each non-empty host for as long
// as the returned exemption is kept, and no longer: a printer's holder
// keeps one for the printer's addresses while it lives. Exemptions of one
// host add up; the stored answers above are left alone. Thread-safe; the
// exemption may be released on any thread.
[[nodiscard]] std::shared_ptr<const void> exemptFromHTTPSCertificateEvaluation(const std::vector<std::string>& hosts);

} // namespace NSURLRequest_MPRequestCompatibility
