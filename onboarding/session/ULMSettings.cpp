/*
 * Looks a setting up in two layers: the standard user defaults first, then the dictionary read
 * from Defaults.plist in the main bundle. The string and host-list readers both go through
 * value(), so an override reaches them in the same way. The plist dictionary is the only state
 * kept between calls; user defaults are queried again each time.
 */
#include "onboarding/session/ULMSettings.h"

#include <mutex>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"

namespace ulm_settings {

// Defaults.plist as the application ships it, read once (the application
// registers it at launch; tests and tools may not).
const platform::Value& shippedDefaults()
{
    static std::once_flag once;
    static platform::Value* defaults = new platform::Value(platform::Value::dictionary()); // lives for the whole process
    // A missing or non-dictionary plist leaves the empty dictionary in place, and the lambda has
    // still completed, so later calls don't read again. After this the dictionary is only read, so
    // callers need no lock.
    std::call_once(once, [] {
        auto bundle = platform::Bundle::mainBundle();
        std::string path = bundle ? bundle->pathForResource("Defaults", "plist") : std::string();
        if (path.empty())
            return;
        if (auto read = platform::PropertyList::readFile(path); read && read->isDictionary())
            *defaults = *read;
    });
    return *defaults;
}

} // namespace ulm_settings

namespace ULMSettings {

platform::Value value(const char* key)
{
    platform::Value set = platform::UserDefaults::standardUserDefaults()->objectForKey(key);
    if (!set.isNull())
        return set;
    const platform::Value& shipped = ulm_settings::shippedDefaults();
    return shipped.contains(key) ? shipped[key] : platform::Value();
}

std::string text(const char* key)
{
    return value(key).stringValue();
}

std::vector<std::string> externalHosts()
{
    std::vector<std::string> hosts;
    if (const auto* list = value(kExternalHosts).asArray())
        for (const auto& host : *list)
            if (const std::string* name = host.asString())
                hosts.push_back(*name);
    return hosts;
}

} // namespace ULMSettings
