#pragma once
// Posted on the main thread by the cloud print favourites browser before
// its shared instance is dropped (the next one reads the saved list
// again). The devices manager then leaves the browser it browses with.

inline constexpr const char* kGBCPSharedFavoritesServiceBrowserWillResetNotification = "GBCPSharedFavoritesServiceBrowserWillReset";
