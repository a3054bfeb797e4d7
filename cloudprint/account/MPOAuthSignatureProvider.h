#pragma once
// OAuth 1.0 signatures (RFC 5849 section 3.4) and the registry of signature
// methods by name. PLAINTEXT is the method the account service is
// configured with (it is only ever sent over TLS); HMAC-SHA1 is there for
// a service that asks for it.
//
// Every value goes into the "Authorization" header percent-encoded exactly
// once (RFC 5849 section 3.6); `signature()` gives the value before that
// encoding.
//
// Registry: filled at load time, then only read. A provider is used on one
// thread.

#include "cloudprint/account/MPOAuthToken.h"
#include "platform/cloud/OAuth1Signature.h"

// The signatures are the cloud clients' OAuth 1.0 signer
// (platform/cloud/OAuth1Signature.h), under the sign-in's names.
using MPOAuthParameters = platform::cloud::OAuth1Parameters;
using MPOAuthSignedRequest = platform::cloud::OAuth1SignedRequest;
using MPOAuthSignatureProvider = platform::cloud::OAuth1SignatureProvider;
using MPOAuthPlainSignatureProvider = platform::cloud::OAuth1PlainSignatureProvider;
using MPOAuthHMACSHA1SignatureProvider = platform::cloud::OAuth1HMACSHA1SignatureProvider;
namespace MPOAuthHeader = platform::cloud::OAuth1Header;
