// The helpers that ask the system: reachability, the bundle's version and
// the container's Inbox folder.

#include "core/http/NSURL+MPExtension.h"

#include "core/system/NSBundle+GBInfoDictionaryExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/net/NetworkReachability.h"

namespace NSURL_MPExtension {

namespace {

// Changes ASCII letters only, without regard to the locale; other bytes, such as those of UTF-8
// sequences, stay as they are.
std::string lowercased(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

} // namespace

bool isReachable(const platform::URL& url)
{
    auto host = url.host();
    if (!host || host->empty())
        return false;
    auto reachability = platform::NetworkReachability::withName(*host);
    if (!reachability)
        return false;
    // Missing flags mean that no answer came, which counts the same as an answer without the
    // reachable bit.
    auto flags = reachability->flags();
    return flags && (*flags & platform::kReachabilityReachable);
}

platform::Value applicationHTTPHeaderFields()
{
    auto version = NSBundle_GBInfoDictionaryExtension::gb_shortVersion(*platform::Bundle::mainBundle());
    std::string agent = "VQTorvane/";
    // Without a version the field still gets a value, "VQTorvane/(null)".
    agent.append(version.value_or("(null)"));
    return platform::Value::dictionary({ { "User-Agent", agent } });
}

bool isInboxResource(const platform::URL& url)
{
    std::string inbox = platform::FileManager::appendingPathComponent(platform::Container::documentsDirectory(), "Inbox");
    // The folder goes through a file URL so that it is escaped the way a URL's text is; a space in
    // the path would otherwise stand against "%20" and never match.
    std::string encodedInbox = platform::URL::fileURLWithPath(inbox).percentEncodedPath();
    // Both sides are lowercased, which also evens out the hex digits of escapes, such as "%C3" and
    // "%c3".
    std::string text = lowercased(url.absoluteString());
    return text.find(lowercased(encodedInbox)) != std::string::npos;
}

} // namespace NSURL_MPExtension
