/*
 * Turns persisted defaults into one plain record of addresses and credentials per cloud service.
 * Each lookup composes a key from a fixed prefix, the service's name and the entry's name, then
 * reads it from the standard user defaults. Nothing is cached here, so a changed default shows in
 * the next record built, while records already handed out keep their old strings. The spelling of
 * the names is part of the stored format: changing one makes the reader miss values saved or
 * shipped under the old key.
 */
#include "platform/cloud/CloudServiceSettings.h"

#include "platform/foundation/UserDefaults.h"

namespace platform::cloud {

namespace cloud_settings_detail {

std::string_view entryName(CloudSettingsKeys::Entry entry)
{
    using Entry = CloudSettingsKeys::Entry;
    switch (entry) {
    case Entry::APIBaseURL:
        return "APIBaseURL";
    case Entry::ContentBaseURL:
        return "ContentBaseURL";
    case Entry::AuthorizeURL:
        return "AuthorizeURL";
    case Entry::TokenURL:
        return "TokenURL";
    case Entry::RevokeURL:
        return "RevokeURL";
    case Entry::RedirectURL:
        return "RedirectURL";
    case Entry::TrackedHost:
        return "TrackedHost";
    case Entry::ClientId:
        return "ClientId";
    case Entry::ClientSecret:
        return "ClientSecret";
    case Entry::Scope:
        return "Scope";
    }
    // Reached only for a value outside the enumerators. The switch has no default branch, so
    // compilers that check enum switches can point out an entry added without a name.
    return "";
}

std::string read(CloudService service, CloudSettingsKeys::Entry entry)
{
    // A missing key becomes an empty string, so callers cannot tell "not set" from "set to empty".
    return UserDefaults::standardUserDefaults()->stringForKey(CloudSettingsKeys::key(service, entry)).value_or(std::string());
}

} // namespace cloud_settings_detail

std::string_view serviceName(CloudService service)
{
    switch (service) {
    case CloudService::Dropbox:
        return "Dropbox";
    case CloudService::Box:
        return "Box";
    case CloudService::Google:
        return "Google";
    case CloudService::Facebook:
        return "Facebook";
    case CloudService::Evernote:
        return "Evernote";
    }
    return "";
}

// For example, Google with TokenURL gives "MP" + "Google" + "TokenURL", that is
// "MPGoogleTokenURL".
std::string CloudSettingsKeys::key(CloudService service, Entry entry)
{
    std::string key = "MP";
    key += serviceName(service);
    key += cloud_settings_detail::entryName(entry);
    return key;
}

CloudServiceSettings CloudServiceSettings::forService(CloudService service)
{
    using Entry = CloudSettingsKeys::Entry;
    using cloud_settings_detail::read;
    CloudServiceSettings settings;
    settings.apiBaseURL = read(service, Entry::APIBaseURL);
    settings.contentBaseURL = read(service, Entry::ContentBaseURL);
    settings.authorizeURL = read(service, Entry::AuthorizeURL);
    settings.tokenURL = read(service, Entry::TokenURL);
    settings.revokeURL = read(service, Entry::RevokeURL);
    settings.redirectURL = read(service, Entry::RedirectURL);
    settings.trackedHost = read(service, Entry::TrackedHost);
    settings.clientId = read(service, Entry::ClientId);
    settings.clientSecret = read(service, Entry::ClientSecret);
    settings.scope = read(service, Entry::Scope);
    return settings;
}

bool isServiceApplicationInstalled(CloudService service)
{
    // Built by hand because this flag is no Entry: it is a boolean and not part of the settings
    // record.
    std::string key = "MP";
    key += serviceName(service);
    key += "AppInstalled";
    return UserDefaults::standardUserDefaults()->boolForKey(key);
}

} // namespace platform::cloud
