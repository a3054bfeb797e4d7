#pragma once
// The certificates a TLS server presents, as libcurl's OpenSSL backend sees
// them during the handshake, and the digests made of them: the SHA-256 of a
// certificate.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::peer_certificates {

// Called from libcurl's SSL context callback: every certificate chain the
// connection's verification sees is written to `chain` (DER, leaf first),
// whether verification then accepts it or not. `chain` must outlive the
// connection's handshake.
void recordChain(void* sslContext, std::vector<std::string>* chain);

// Called from libcurl's SSL context callback of a connection made for a
// pinned certificate: the handshake then accepts exactly a server whose
// leaf certificate's SHA-256 (lower-case hex) is `leafSHA256Hex`, without
// the system's authorities, and fails the verification of any other (the
// context keeps its own copy of the pin).
void acceptOnlyPinnedLeaf(void* sslContext, const std::string& leafSHA256Hex);

// The certificates the peer of an established connection (`ssl`, an
// OpenSSL SSL*) proved in its handshake, resumed or not: DER, leaf first;
// empty when it showed none.
[[nodiscard]] std::vector<std::string> connectionChain(void* ssl);

// Lower-case hexadecimal SHA-256 of `bytes`.
[[nodiscard]] std::string sha256Hex(std::string_view bytes);

} // namespace platform::peer_certificates
