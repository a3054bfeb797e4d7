#pragma once
// Where each cloud service is and the application's credentials for it:
// keys of the application's defaults ("Defaults" property list, registered
// at launch), which a process may override in its user defaults (tests
// point every address at a simulator on loopback). The shipped values are
// placeholders of the services' shapes; real accounts need registered
// application keys.
//
// Thread-safe (reads the user defaults, which are).

#include <optional>
#include <string>
#include <string_view>

namespace platform::cloud {

enum class CloudService { Dropbox, Box, Google, Facebook, Evernote };

// "Dropbox", "Box", "Google", "Facebook", "Evernote": the keychain service
// name part and the settings keys' middle.
[[nodiscard]] std::string_view serviceName(CloudService service);

// One service's settings as read now. An entry the defaults lack is empty.
struct CloudServiceSettings {
    std::string apiBaseURL; // the REST (or note store) address
    std::string contentBaseURL; // uploads and downloads, where the service has a host of its own for them
    std::string authorizeURL; // the web sign-in page
    std::string tokenURL; // OAuth 2: code and refresh; Evernote: the temporary and token credentials
    std::string revokeURL; // OAuth 2 token revocation (none for Evernote)
    std::string redirectURL; // where the sign-in ends
    std::string trackedHost; // the host whose reachability the storage follows
    std::string clientId; // app key, client id, app id or consumer key
    std::string clientSecret; // app secret, client secret or consumer secret (none for Facebook)
    std::string scope; // the access asked for, when the service names one

    // Reads the service's keys from the standard user defaults.
    [[nodiscard]] static CloudServiceSettings forService(CloudService service);
};

// The defaults' key names, by service. The Box client's credentials keep
// the names they had before the other services came ("MPBoxClientId",
// "MPBoxClientSecret").
namespace CloudSettingsKeys {
enum class Entry { APIBaseURL, ContentBaseURL, AuthorizeURL, TokenURL, RevokeURL, RedirectURL, TrackedHost, ClientId, ClientSecret, Scope };
// "MP" + service + entry name, e.g. "MPDropboxAPIBaseURL", "MPEvernoteClientId".
[[nodiscard]] std::string key(CloudService service, Entry entry);
} // namespace CloudSettingsKeys

// Whether the service's own application counts as installed on this
// device ("MP<Service>AppInstalled", off unless a test sets it): the
// Dropbox and Evernote sign-ins go through it when it is.
[[nodiscard]] bool isServiceApplicationInstalled(CloudService service);

} // namespace platform::cloud
