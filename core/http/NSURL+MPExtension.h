#pragma once
// URL helpers the help pages, sign-in, WebDAV client, web-page spooling
// and incoming-URL handling share: a reachability test of a URL's host,
// the application's own header fields, URL building from parts, and
// reading and writing query parameters.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace NSURL_MPExtension {

// Asks the network reachability for the URL's host, synchronously; false
// without a host or an answer.
bool isReachable(const platform::URL& url);

// {"User-Agent": "VQTorvane/<short version of the application>"}.
platform::Value applicationHTTPHeaderFields();

// "<scheme>://<host>[:<port>]/<path>[/]": host and path are
// percent-escaped (letters, digits and -._~!$&'()*+,;=:@/ stay), trailing
// slashes of the host and one leading and one trailing slash of the path
// are dropped; `appendingSlashForPath` adds "/" after a non-empty path.
// Nothing without scheme or host, or when the text is no URL.
std::optional<platform::URL> URLWithScheme(std::string_view scheme, std::string_view host, std::optional<int> port,
    std::string_view path, bool appendingSlashForPath);

// The URL with its query replaced by "name=value" for each pair, in order,
// joined by "&", with names and values as they stand (not escaped: the
// caller escapes them). No pairs give the URL itself; pairs that do not
// make a valid query (a space, say) give nothing.
std::optional<platform::URL> URLByAppendingQueryWithParameters(const platform::URL& url,
    const std::vector<std::pair<std::string, std::string>>& parameters);

// The query split at "&", each part split at every "=", and each piece
// then percent-decoded (a piece that does not decode stays as written).
std::vector<std::vector<std::string>> allQueryParameters(const platform::URL& url);

// The second piece, as written, of the first "&"-part that splits at "="
// into exactly two pieces whose first piece is `name`.
std::optional<std::string> valueOfQueryParameter(const platform::URL& url, std::string_view name);

// Whether the URL points into the "Inbox" folder of the Documents folder
// (compared without regard to case).
bool isInboxResource(const platform::URL& url);

} // namespace NSURL_MPExtension
