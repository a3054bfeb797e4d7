// Test equipment linked only into steward-walk, the application as the
// window walk runs it against services of its own on loopback: the
// certificates in the file STEWARD_TEST_TRUSTED_CERTIFICATES (PEM) are
// trusted besides the system's, before the application makes any request.
// The application itself (steward) has no such setting.
//
// STEWARD_TEST_ACCEPTED_WEB_CERTIFICATE ("HOST FILE") stands for a user who
// accepted the certificate in FILE (PEM, the first one) for HOST: web views
// then take that certificate, and no other, from that host.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/foundation/Base64.h"
#include "platform/foundation/Data.h"
#include "platform/net/URLCredentialStorage.h"
#include "platform/net/URLSession.h"

namespace trusted_test_certificates {

const bool installed = [] {
    const char* path = std::getenv("STEWARD_TEST_TRUSTED_CERTIFICATES");
    if (!path || !*path)
        return false;
    std::ifstream file(path, std::ios::binary);
    std::string pem((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (pem.empty())
        return false;
    platform::URLSession::setAdditionalTrustedCertificatesForTesting(std::move(pem));
    return true;
}();

const bool accepted = [] {
    const char* setting = std::getenv("STEWARD_TEST_ACCEPTED_WEB_CERTIFICATE");
    const std::string value = setting ? setting : "";
    const std::size_t space = value.find(' ');
    if (space == std::string::npos)
        return false;
    std::ifstream file(value.substr(space + 1), std::ios::binary);
    std::string pem((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t begin = pem.find('\n');
    const std::size_t end = pem.find("-----END");
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        return false;
    auto der = platform::Base64::decode(pem.substr(begin + 1, end - begin - 1), true);
    if (!der || der->empty())
        return false;
    platform::URLCredentialStorage::shared().setAcceptedCertificate(value.substr(0, space), std::string(der->begin(), der->end()));
    return true;
}();

} // namespace trusted_test_certificates
