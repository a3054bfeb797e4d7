#pragma once
// Where the maker's help web service is and the application's key for it:
// configuration, read from the resource property list "HelpService"
// ("MPHelpServiceRootURL", "MPHelpServiceAPIKey"). Pure reads; any thread.

#include <string>

struct MPHelpServiceConfiguration {
    std::string rootURL;
    std::string apiKey;

    // The resource's values; empty texts when it is missing or damaged.
    [[nodiscard]] static MPHelpServiceConfiguration fromResources();
};
