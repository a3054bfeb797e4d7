#pragma once
// The certificate authorities verified TLS connections trust, read once
// for the process and shared by every handshake: libcurl's own default CA
// file and folder (what it would otherwise read again for each new
// connection) and the certificates trusted besides them for testing
// (URLSession::setAdditionalTrustedCertificatesForTesting). The store only
// holds what is trusted; each handshake still verifies its peer and host
// exactly as before. Thread-safe.

#include <string>

namespace platform::trust_store {

// Called from libcurl's SSL context callback of a connection that verifies
// its peer: the context verifies against the shared store of the default
// authorities plus `additionalPEM` (PEM certificates; empty for none).
// False when no store could be made; the context then keeps its own.
[[nodiscard]] bool useSharedStore(void* sslContext, const std::string& additionalPEM);

// Stores made so far, for tests: a second handshake with the same
// certificates reads nothing again.
[[nodiscard]] int storesMadeForTesting();

} // namespace platform::trust_store
