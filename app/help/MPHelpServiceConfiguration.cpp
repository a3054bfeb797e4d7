/*
 * Reads the help service's root address and key from a property list among the resources. Each
 * value is taken on its own, so an entry that is absent or not a string leaves just its own text
 * empty.
 */
#include "app/help/MPHelpServiceConfiguration.h"

#include <utility>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"

MPHelpServiceConfiguration MPHelpServiceConfiguration::fromResources()
{
    MPHelpServiceConfiguration configuration;
    auto path = platform::Bundle::mainBundle()->pathForResource("HelpService", "plist");
    if (path.empty())
        return configuration;
    auto list = platform::PropertyList::readFile(path);
    if (!list)
        return configuration;
    if (const auto* root = std::as_const(*list)["MPHelpServiceRootURL"].asString())
        configuration.rootURL = *root;
    if (const auto* key = std::as_const(*list)["MPHelpServiceAPIKey"].asString())
        configuration.apiKey = *key;
    return configuration;
}
