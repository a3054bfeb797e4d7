#pragma once
// The alert shown when the internet cannot be reached. It sits with the
// user-interface components so that reachability itself stays free of the
// toolkit.

#include <memory>

#include "platform/ui/AlertView.h"

namespace MPReachability_Alert {

// Made but not shown: title "cInternetConnectionUnavailable", the message
// "cYour%@IsCurrentlyNotConnected_Message" with the device's model name,
// one cancel button "cOk" (all localised), no delegate.
[[nodiscard]] std::shared_ptr<platform::AlertView> unavailableInternetConnectionAlert();

} // namespace MPReachability_Alert
