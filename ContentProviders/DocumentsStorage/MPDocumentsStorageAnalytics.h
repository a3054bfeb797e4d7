#pragma once
// Analytics events of the documents storage ("Enable to use iCloud",
// "Disable to use iCloud"), sent only while the user default "MPGANEnable"
// is on. The analytics client belongs to the application shell, which
// installs where events go with setSink at start-up; without a sink events
// are dropped. Thread-safe.

#include <functional>
#include <string>

class MPDocumentsStorageAnalytics {
public:
    // The event's category; the sink adds the unique user identifier.
    using Sink = std::function<void(const std::string& category)>;

    static void setSink(Sink sink);
    // Nothing while analytics are off or no sink is installed.
    static void send(const std::string& category);
};
