#pragma once
// Analytics events of the device model, sent only while the user default
// "MPGANEnable" is on. The analytics client belongs to the application
// shell, which installs where events go with setSink at start-up; without a
// sink events are dropped. Thread-safe.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class MPDevice;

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

    // Answers whether the printer's usage-data consent came from this
    // application; calls the completion once, on any thread.
    using ConsentSourceRetriever = std::function<void(const std::shared_ptr<MPDevice>& device, std::function<void(bool fromApplication)> completion)>;

    static void setSink(Sink sink);
    // Installed by the application shell (the privacy settings' reader).
    // Without one the answer is "no".
    static void setConsentSourceRetriever(ConsentSourceRetriever retriever);
    static void retrieveUserConsentSourceForDevice(const std::shared_ptr<MPDevice>& device, std::function<void(bool fromApplication)> completion);
    // "Printer" / "Printer-changed": 3 the model name, 5 "YES"/"NO" for the
    // consent answer, 2 "Wireless-Direct" on a printer's own network, else "Wifi".
    [[nodiscard]] static MPDevicesAnalyticsEvent printerChangedEvent(const MPDevice& device, bool consentFromApplication, bool onDirectNetwork);
    // "MPGANEnable".
    static bool isEnabled();
    // Nothing while analytics are off or no sink is installed.
    static void send(const MPDevicesAnalyticsEvent& event);
};
