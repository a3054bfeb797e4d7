#pragma once
// The printer tools' analytics hits: sent at once through the analytics
// client's default tracker, only while the user default "MPGANEnable" is
// on, each with the unique user identifier as custom dimension 1.
// Main thread.

#include <optional>
#include <string>

namespace MPToolsAnalytics {

void sendEvent(const std::string& category, const std::optional<std::string>& action, const std::optional<std::string>& label,
    long long value);
void sendScreenView(const std::string& screenName);

} // namespace MPToolsAnalytics
