/*
 * Keeps the first-launch flag in the standard user defaults and empties the shared cookie store.
 * Instances hold no state, so separate ones give the same answer.
 */
#include "app/shell/MPFirstLaunchController.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/net/HTTPCookieStorage.h"

std::shared_ptr<MPFirstLaunchController> MPFirstLaunchController::firstLaunchController()
{
    return std::make_shared<MPFirstLaunchController>();
}

bool MPFirstLaunchController::isFirstLaunch() const
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // Tells a missing key from a stored no. A plain boolean read gives no for both, and a fresh
    // installation would then skip its first launch.
    if (defaults->objectForKey(kMPShouldPresentFirstLaunchScreensKey).isNull())
        return true;
    return defaults->boolForKey(kMPShouldPresentFirstLaunchScreensKey);
}

void MPFirstLaunchController::finishFirstLaunch()
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->setBool(false, kMPShouldPresentFirstLaunchScreensKey);
    defaults->removeObjectForKey(kMPAppVersionWithPresentedFirstLaunchScreenKey);
    defaults->removeObjectForKey(kMPLastShownFirstLaunchControllerClassKey);
    (void)defaults->synchronize();
}

void MPFirstLaunchController::clearCookies()
{
    auto& storage = platform::HTTPCookieStorage::sharedHTTPCookieStorage();
    for (const auto& cookie : storage.cookies())
        storage.deleteCookie(cookie);
}
