#pragma once
// Analytics events of the device model, sent only while the user default
// "MPGANEnable" is on. The analytics client belongs to the application
// shell, which installs where events go with setSink at start-up; without a
// sink events are dropped. Thread-safe.

#include <functional>
#include <map>
#include <optional>
#include <string>

struct MPDevicesAnalyticsEvent {
    std::string category;
    std::optional<std::string> action;
    std::optional<std::string> label;
    long long value { 0 };
    // Custom dimensions by index (1 is the unique user identifier, which the sink adds).
    std::map<int, std::string> dimensions;
};

class MPDevicesAnalytics {
public:
    using Sink = std::function<void(const MPDevicesAnalyticsEvent& event)>;

    static void setSink(Sink sink);
    // "MPGANEnable".
    static bool isEnabled();
    // Nothing while analytics are off or no sink is installed.
    static void send(const MPDevicesAnalyticsEvent& event);
};
