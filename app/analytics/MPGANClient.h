#pragma once
// The application's own analytics hit client: trackers per tracking id,
// hits built as analytics-protocol parameters (keys with the "&" prefix),
// the opt-out switch and the hand-over to a transport. With the placeholder
// tracking id and no transport installed, nothing leaves the process.
// Thread-safe: hits may be sent from any thread.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// One hit: protocol parameter ("&ec", "&cd1" …) to value.
using MPGANHit = std::map<std::string, std::string>;

inline constexpr const char* kMPGANTrackingID = "UA-00000000-0";

namespace MPGANHitBuilder {

[[nodiscard]] MPGANHit screenView();
// A missing action or label is left out of the hit.
[[nodiscard]] MPGANHit event(const std::string& category, const std::optional<std::string>& action,
    const std::optional<std::string>& label, long long value);
// A missing currency code is left out.
[[nodiscard]] MPGANHit transaction(const std::string& transactionId, const std::string& affiliation,
    double revenue, double tax, double shipping, const std::optional<std::string>& currencyCode);
[[nodiscard]] MPGANHit item(const std::string& transactionId, const std::string& name, const std::string& sku,
    const std::string& category, double price, long long quantity, const std::optional<std::string>& currencyCode);
// "&cd<index>".
[[nodiscard]] std::string customDimensionKey(int index);

} // namespace MPGANHitBuilder

class MPGANClient;

class MPGANTracker {
public:
    MPGANTracker(std::weak_ptr<MPGANClient> client, std::string trackingId);

    [[nodiscard]] const std::string& trackingId() const { return m_trackingId; }
    // A field sent with every later hit of this tracker.
    void set(const std::string& key, const std::string& value);
    [[nodiscard]] std::optional<std::string> get(const std::string& key) const;
    // The tracker's fields, then the hit's own (which win), with "&tid".
    void send(const MPGANHit& hit);
    // The same for a message the user chose to send (feedback): it leaves
    // even while the opt-out switch is on, and the switch stays as it is.
    void sendUserMessage(const MPGANHit& hit);

private:
    void sendMerged(const MPGANHit& hit, bool userMessage);

    std::weak_ptr<MPGANClient> m_client;
    std::string m_trackingId;
    mutable std::mutex m_mutex;
    MPGANHit m_fields;
};

class MPGANClient : public std::enable_shared_from_this<MPGANClient> {
public:
    // Receives every hit that leaves the client.
    using Transport = std::function<void(const MPGANHit& hit)>;

    [[nodiscard]] static std::shared_ptr<MPGANClient> create();
    [[nodiscard]] static std::shared_ptr<MPGANClient> sharedInstance();

    // Without a transport, hits for the placeholder tracking id are dropped.
    void setTransport(Transport transport);

    // While on, the client sends nothing.
    void setOptOut(bool optOut);
    [[nodiscard]] bool optOut() const;
    void setDispatchInterval(double seconds);
    [[nodiscard]] double dispatchInterval() const;

    // Created on first request, then the same tracker.
    [[nodiscard]] std::shared_ptr<MPGANTracker> trackerWithTrackingId(const std::string& trackingId);
    [[nodiscard]] std::shared_ptr<MPGANTracker> defaultTracker() const;
    void setDefaultTracker(std::shared_ptr<MPGANTracker> tracker);

    // Called by trackers. A user message passes the opt-out switch.
    void dispatch(const MPGANHit& hit, bool userMessage = false);

private:
    MPGANClient() = default;

    mutable std::mutex m_mutex;
    Transport m_transport;
    bool m_optOut { false };
    double m_dispatchInterval { 120 };
    std::map<std::string, std::shared_ptr<MPGANTracker>> m_trackers;
    std::shared_ptr<MPGANTracker> m_defaultTracker;
};
