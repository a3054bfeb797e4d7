#pragma once
// Where the maker's supplies re-ordering service is and the application's
// key for it: the web-service settings "MPMerrowServiceRootURL" and
// "MPMerrowServiceAPIKey" (user defaults over the "Defaults" resource).
// Main thread (user defaults).

#include <string>

struct MPMerrowServiceConfiguration {
    std::string rootURL;
    std::string apiKey;

    [[nodiscard]] static MPMerrowServiceConfiguration current();
};
