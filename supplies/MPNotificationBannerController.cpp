#include "supplies/MPNotificationBannerController.h"

#include "platform/foundation/UserDefaults.h"

std::string MPNotificationBannerController::defaultsKey(const std::string& flag, long type)
{
    return "com.vq.banner." + flag + "." + std::to_string(type);
}

bool MPNotificationBannerController::shouldShowBannerType(long type)
{
    return !platform::UserDefaults::standardUserDefaults()->boolForKey(defaultsKey("shown", type));
}

void MPNotificationBannerController::shownBannerType(long type)
{
    platform::UserDefaults::standardUserDefaults()->setBool(true, defaultsKey("shown", type));
}

bool MPNotificationBannerController::shouldBannerTypeLearned(long type)
{
    return !platform::UserDefaults::standardUserDefaults()->boolForKey(defaultsKey("learned", type));
}

void MPNotificationBannerController::learnedBannerType(long type)
{
    platform::UserDefaults::standardUserDefaults()->setBool(true, defaultsKey("learned", type));
}
