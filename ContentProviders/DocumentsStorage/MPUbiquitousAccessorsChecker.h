#pragma once
// Whether an iCloud account is available and the same as last time, and
// where the application's iCloud container is. The platform calls run on a
// global queue; answers come on the main queue. The last identity token
// and container path are kept in user defaults, so a change of account
// between launches is noticed (state Changed, once).
//
// Thread-safe; completions run on the main thread.

#include <functional>
#include <optional>
#include <string>

enum MPUbiquityTokenState : unsigned {
    MPUbiquityTokenStateUnchanged = 0,
    MPUbiquityTokenStateChanged = 1,
    MPUbiquityTokenStateUnavailable = 2,
};

inline constexpr const char* kMPSavedUbiquitousTokenKey = "MPSavedUbiquitousTokenKey";
inline constexpr const char* kMPSavedUbiquitousUrlPathKey = "MPSavedUbiquitousUrlPathKey";

class MPUbiquitousAccessorsChecker {
public:
    using ContainerPath = std::optional<std::string>;
    static void checkUbiquityContainerAccessorsWithCompletionHandler(std::function<void(MPUbiquityTokenState, ContainerPath)> completion);
    static void checkUbiquityTokenWithCompletionHandler(std::function<void(MPUbiquityTokenState)> completion);
    static void checkUbiquityContainerUrlWithCompletionHandler(std::function<void(ContainerPath)> completion);
    static std::optional<std::string> savedUbiquityToken();
    static ContainerPath savedUbiquitousContainerUrl();

private:
    static MPUbiquityTokenState checkToken();
};
