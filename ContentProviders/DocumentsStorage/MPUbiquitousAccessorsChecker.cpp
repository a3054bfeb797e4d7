/*
 * Compares the current iCloud identity token and container path with what user defaults hold, and
 * replaces the stored values. Each public check does its platform calls on a global queue and then
 * passes the answer to the main queue. Two of the three checks share one token comparison, which
 * overwrites the saved token as it goes, so a change seen by one is no longer news to the other.
 */
#include "ContentProviders/DocumentsStorage/MPUbiquitousAccessorsChecker.h"

#include "platform/files/Ubiquity.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/UserDefaults.h"

std::optional<std::string> MPUbiquitousAccessorsChecker::savedUbiquityToken()
{
    auto data = platform::UserDefaults::standardUserDefaults()->dataForKey(kMPSavedUbiquitousTokenKey);
    if (!data || data->empty())
        return std::nullopt;
    return std::string(data->begin(), data->end());
}

MPUbiquitousAccessorsChecker::ContainerPath MPUbiquitousAccessorsChecker::savedUbiquitousContainerUrl()
{
    return platform::UserDefaults::standardUserDefaults()->stringForKey(kMPSavedUbiquitousUrlPathKey);
}

MPUbiquityTokenState MPUbiquitousAccessorsChecker::checkToken()
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    auto token = platform::Ubiquity::shared().identityToken();
    MPUbiquityTokenState state = MPUbiquityTokenStateUnavailable;
    if (token && !token->empty()) {
        // The saved token must be read before the next line overwrites it. With nothing saved and
        // "user-a" signed in the state is Changed; a second call finds "user-a" saved and gives
        // Unchanged.
        state = savedUbiquityToken() == token ? MPUbiquityTokenStateUnchanged : MPUbiquityTokenStateChanged;
        defaults->setObject(platform::Value(platform::Data(token->begin(), token->end())), kMPSavedUbiquitousTokenKey);
    } else {
        // Forgetting the token on sign-out means that the same account signing in again counts as
        // Changed.
        defaults->removeObjectForKey(kMPSavedUbiquitousTokenKey);
    }
    defaults->synchronize();
    return state;
}

void MPUbiquitousAccessorsChecker::checkUbiquityContainerAccessorsWithCompletionHandler(
    std::function<void(MPUbiquityTokenState, ContainerPath)> completion)
{
    platform::DispatchQueue::global()->async([completion = std::move(completion)]() mutable {
        ContainerPath container = platform::Ubiquity::shared().containerPath();
        MPUbiquityTokenState state = checkToken();
        auto defaults = platform::UserDefaults::standardUserDefaults();
        if (container)
            defaults->setObject(platform::Value(*container), kMPSavedUbiquitousUrlPathKey);
        else
            defaults->removeObjectForKey(kMPSavedUbiquitousUrlPathKey);
        defaults->synchronize();
        platform::DispatchQueue::main()->async([completion = std::move(completion), state, container] {
            if (completion)
                completion(state, container);
        });
    });
}

void MPUbiquitousAccessorsChecker::checkUbiquityTokenWithCompletionHandler(std::function<void(MPUbiquityTokenState)> completion)
{
    platform::DispatchQueue::global()->async([completion = std::move(completion)]() mutable {
        MPUbiquityTokenState state = checkToken();
        platform::DispatchQueue::main()->async([completion = std::move(completion), state] {
            if (completion)
                completion(state);
        });
    });
}

// Only looks the container up: neither the saved token nor the saved path is touched, so a later
// check still reports a change of account.
void MPUbiquitousAccessorsChecker::checkUbiquityContainerUrlWithCompletionHandler(std::function<void(ContainerPath)> completion)
{
    platform::DispatchQueue::global()->async([completion = std::move(completion)]() mutable {
        ContainerPath container = platform::Ubiquity::shared().containerPath();
        platform::DispatchQueue::main()->async([completion = std::move(completion), container] {
            if (completion)
                completion(container);
        });
    });
}
