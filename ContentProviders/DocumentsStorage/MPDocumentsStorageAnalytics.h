#pragma once
// Analytics events of the documents storage ("Enable to use iCloud",
// "Disable to use iCloud") and of its screens, sent only while the user default "MPGANEnable"
// is on. The analytics client belongs to the application shell, which
// installs where events go with setSink at start-up; without a sink events
// are dropped. Thread-safe.

#include <functional>
#include <optional>
#include <string>

class MPDocumentsStorageAnalytics {
public:
    // The event's category; the sink adds the unique user identifier.
    using Sink = std::function<void(const std::string& category)>;

    static void setSink(Sink sink);
    // Nothing while analytics are off or no sink is installed.
    static void send(const std::string& category);

    // The documents and photo screens' events (category, action, value 0)
    // and screen views; the sink adds the unique user identifier.
    struct ScreensSink {
        std::function<void(const std::string& category, const std::optional<std::string>& action)> event;
        std::function<void(const std::string& screen)> screenView;
    };
    static void setScreensSink(ScreensSink sink);
    // Nothing while analytics are off or no sink is installed.
    static void sendEvent(const std::string& category, const std::optional<std::string>& action);
    static void sendScreenView(const std::string& screen);
};
