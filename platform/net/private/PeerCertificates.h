#pragma once
// The certificates a TLS server presents, as libcurl's OpenSSL backend sees
// them during the handshake, and the digests made of them: the SHA-256 of a
// certificate and the public-key pin libcurl checks a connection against.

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

// Lower-case hexadecimal SHA-256 of `bytes`.
[[nodiscard]] std::string sha256Hex(std::string_view bytes);

// "sha256//<base64 of the SHA-256 of the certificate's public key info>",
// libcurl's pinned public key form; none when `certificateDER` does not read.
[[nodiscard]] std::optional<std::string> publicKeyPin(std::string_view certificateDER);

} // namespace platform::peer_certificates
