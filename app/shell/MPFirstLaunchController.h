#pragma once
// Whether this start is the first launch (the first-launch and set-up
// screens come before the home screen). The state lives in user defaults:
// "ShouldPresentFirstLaunchScreens" (missing reads as yes) becomes no only
// when the first launch finishes, so a process killed during the set-up
// shows it again. Main thread only.

#include <memory>

inline constexpr const char* kMPShouldPresentFirstLaunchScreensKey = "ShouldPresentFirstLaunchScreens";
inline constexpr const char* kMPAppVersionWithPresentedFirstLaunchScreenKey = "AppVersionWithPresentedFirstLaunchScreen";
inline constexpr const char* kMPLastShownFirstLaunchControllerClassKey = "LastShownFirstLaunchControllerClass";

class MPFirstLaunchController {
public:
    [[nodiscard]] static std::shared_ptr<MPFirstLaunchController> firstLaunchController();

    [[nodiscard]] bool isFirstLaunch() const;
    void startFirstLaunch() { }
    // Stores no, removes the two set-up records and saves the defaults.
    void finishFirstLaunch();
    // Deletes every cookie of the process's shared cookie store.
    void clearCookies();
};
