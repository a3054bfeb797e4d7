// Test equipment linked only into steward-walk, the application as the
// window walk runs it against services of its own on loopback: the
// certificates in the file STEWARD_TEST_TRUSTED_CERTIFICATES (PEM) are
// trusted besides the system's, before the application makes any request.
// The application itself (steward) has no such setting.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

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

} // namespace trusted_test_certificates
