#pragma once
// Analytics of the WebDAV server: its start and stop events and the
// counts of folders made and files received since the last start. Events
// go out only while the user default "MPGANEnable" is on; the application
// shell installs where they go (its analytics client, which adds the user
// identifier as custom dimension 1). Without a sink events are dropped.
// Thread-safe.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct MPWebDAVAnalyticsEvent {
    std::string category;
    std::optional<std::string> action;
    std::optional<std::string> label;
    long long value { 0 };
};

class MPWebDAVAnalytics {
public:
    using Sink = std::function<void(const MPWebDAVAnalyticsEvent& event)>;
    static void setSink(Sink sink);
    // "MPGANEnable".
    [[nodiscard]] static bool isEnabled();
    // Nothing while analytics are off or no sink is installed.
    static void send(const MPWebDAVAnalyticsEvent& event);

    [[nodiscard]] static std::uint32_t transferedFiles();
    [[nodiscard]] static std::uint32_t transferedFolders();
    static void countTransferedFile();
    static void countTransferedFolder();
    static void resetTransferCounters();
};
