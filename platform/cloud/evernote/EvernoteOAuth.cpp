/*
 * Signs requests with OAuth 1.0 and converts access credentials to and from their form-encoded
 * text. signRequest() covers the request as it stands, so method, address, content type and any
 * form body must be set before it runs. The session signs its token requests directly, and store
 * requests come here through OAuth1Authorizer.
 */
#include "platform/cloud/evernote/EvernoteOAuth.h"

#include "platform/cloud/OAuth1Signature.h"
#include "platform/foundation/URL.h"
#include "platform/net/URLRequest.h"

namespace platform::cloud::evernote {

void signRequest(URLRequest& request, const OAuthCredentials& credentials, const OAuthParameters& extra)
{
    OAuth1SignedRequest signedRequest;
    signedRequest.method = request.httpMethod();
    signedRequest.url = request.url();
    signedRequest.contentType = request.valueForHTTPHeaderField("Content-Type");
    // Only a form-encoded body takes part in the signature (RFC 5849
    // section 3.4.1.3.1); a JSON body, which may be large, is not copied.
    if (signedRequest.contentType && signedRequest.contentType->rfind("application/x-www-form-urlencoded", 0) == 0)
        signedRequest.body = request.httpBody();
    std::optional<OAuth1Token> token;
    // The first sign-in step has no token yet and signs with the consumer's secret alone.
    if (!credentials.token.empty())
        token = OAuth1Token(credentials.token, credentials.tokenSecret);
    request.setValue(oauth1AuthorizationHeader(signedRequest, OAuth1Consumer { credentials.consumerKey, credentials.consumerSecret }, token, extra),
        "Authorization");
}

OAuthParameters formPairs(std::string_view text)
{
    return oauth1FormPairs(text);
}

std::optional<std::string> formValue(const OAuthParameters& pairs, std::string_view name)
{
    std::optional<std::string> found;
    for (const auto& pair : pairs)
        if (pair.first == name)
            found = pair.second;
    return found;
}

std::optional<AccessCredentials> AccessCredentials::fromForm(std::string_view text)
{
    const auto pairs = formPairs(text);
    AccessCredentials credentials;
    credentials.token = formValue(pairs, "oauth_token").value_or(std::string());
    credentials.secret = formValue(pairs, "oauth_token_secret").value_or(std::string());
    credentials.noteStoreURL = formValue(pairs, "edam_noteStoreUrl").value_or(std::string());
    credentials.userId = formValue(pairs, "edam_userId").value_or(std::string());
    // Missing and empty values look alike by now, and both refuse the whole answer. The user id
    // may be empty.
    if (credentials.token.empty() || credentials.secret.empty() || credentials.noteStoreURL.empty())
        return std::nullopt;
    return credentials;
}

std::string AccessCredentials::formText() const
{
    // Escapes everything outside the unreserved characters, so an "&" or "=" in a value cannot
    // split the form when fromForm() reads it back.
    const auto escaped = [](const std::string& text) { return percentEncode(text, URLCharacters::Unreserved); };
    std::string text = "oauth_token=";
    text += escaped(token);
    text += "&oauth_token_secret=";
    text += escaped(secret);
    text += "&edam_noteStoreUrl=";
    text += escaped(noteStoreURL);
    text += "&edam_userId=";
    text += escaped(userId);
    return text;
}

} // namespace platform::cloud::evernote
