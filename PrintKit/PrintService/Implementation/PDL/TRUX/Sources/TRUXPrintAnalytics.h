#pragma once
// Analytics events of the print framework (the raster path's job start and
// end, the print services' submitted jobs, the spool generators' rendered
// documents), sent only while the user default "MPGANEnable"
// is on. The analytics client belongs to the application shell, which
// installs where events go with setSink at start-up (it adds the unique
// user identifier as dimension 1); without a sink events are dropped.
// Thread-safe.

#include <functional>
#include <optional>
#include <string>

struct TRUXPrintAnalyticsEvent {
    std::string category;
    std::optional<std::string> action;
    std::optional<std::string> label;
    long long value { 0 };

    bool operator==(const TRUXPrintAnalyticsEvent&) const = default;
};

class TRUXPrintAnalytics {
public:
    using Sink = std::function<void(const TRUXPrintAnalyticsEvent& event)>;

    static void setSink(Sink sink);
    // "MPGANEnable".
    static bool isEnabled();
    // Nothing while analytics are off or no sink is installed.
    static void send(const TRUXPrintAnalyticsEvent& event);
};
