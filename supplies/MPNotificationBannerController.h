#pragma once
// What is remembered of the learn-how-to-print banners across launches:
// whether a banner of a type was shown, and whether the user said he knows
// it. The banner view itself is not built yet. Main thread only.

#include <string>

class MPNotificationBannerController {
public:
    // YES while the banner's "shown" flag is missing or NO.
    [[nodiscard]] static bool shouldShowBannerType(long type);
    static void shownBannerType(long type);
    // YES while the banner's "learned" flag is missing or NO.
    [[nodiscard]] static bool shouldBannerTypeLearned(long type);
    static void learnedBannerType(long type);

    // "com.vq.banner.<flag>.<type>".
    [[nodiscard]] static std::string defaultsKey(const std::string& flag, long type);
};
