/*
 * Builds analytics hits as key-to-value maps and carries them from a tracker through the client to
 * the installed transport. A tracker copies its standing fields, lays the hit's own over them,
 * stamps the tracking id and protocol version, and hands the result to the client, which applies
 * the opt-out switch. The client owns its trackers while they hold it weakly, so there is no
 * ownership cycle. Tracker and client each guard their state with a mutex of their own, and no hit
 * is passed on while either is locked.
 */
#include "app/analytics/MPGANClient.h"

#include <cstdio>
#include <cstdlib>

namespace mpgan_client_detail {

// Tries one to nine significant digits and takes the first text that matches: 0.1f gives "0.1" at
// one digit, while 0.015f fails as "0.01" and matches as "0.015" at two.
std::string decimalText(double value)
{
    // Shortest text that reads back as the same float (prices are 32-bit).
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", value);
    std::string text(buffer);
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
        // Both sides are narrowed to float; as doubles, 0.1 and the widened 0.1f differ, and the
        // longer text "0.100000001" would be returned.
        if (static_cast<float>(std::strtod(buffer, nullptr)) == static_cast<float>(value))
            return buffer;
    }
    // NaN ends up here, since it never compares equal to itself.
    return text;
}

} // namespace mpgan_client_detail

MPGANHit MPGANHitBuilder::screenView()
{
    return { { "&t", "screenview" } };
}

MPGANHit MPGANHitBuilder::event(const std::string& category, const std::optional<std::string>& action,
    const std::optional<std::string>& label, long long value)
{
    MPGANHit hit { { "&t", "event" }, { "&ec", category }, { "&ev", std::to_string(value) } };
    if (action)
        hit["&ea"] = *action;
    if (label)
        hit["&el"] = *label;
    return hit;
}

MPGANHit MPGANHitBuilder::transaction(const std::string& transactionId, const std::string& affiliation,
    double revenue, double tax, double shipping, const std::optional<std::string>& currencyCode)
{
    MPGANHit hit { { "&t", "transaction" }, { "&ti", transactionId }, { "&ta", affiliation },
        { "&tr", mpgan_client_detail::decimalText(revenue) }, { "&tt", mpgan_client_detail::decimalText(tax) },
        { "&ts", mpgan_client_detail::decimalText(shipping) } };
    if (currencyCode)
        hit["&cu"] = *currencyCode;
    return hit;
}

MPGANHit MPGANHitBuilder::item(const std::string& transactionId, const std::string& name, const std::string& sku,
    const std::string& category, double price, long long quantity, const std::optional<std::string>& currencyCode)
{
    // The transaction id ties the item to its transaction hit, so both must be built with the same
    // one.
    MPGANHit hit { { "&t", "item" }, { "&ti", transactionId }, { "&in", name }, { "&ic", sku }, { "&iv", category },
        { "&ip", mpgan_client_detail::decimalText(price) }, { "&iq", std::to_string(quantity) } };
    if (currencyCode)
        hit["&cu"] = *currencyCode;
    return hit;
}

std::string MPGANHitBuilder::customDimensionKey(int index)
{
    return "&cd" + std::to_string(index);
}

MPGANTracker::MPGANTracker(std::weak_ptr<MPGANClient> client, std::string trackingId)
    : m_client(std::move(client))
    , m_trackingId(std::move(trackingId))
{
}

void MPGANTracker::set(const std::string& key, const std::string& value)
{
    std::lock_guard lock(m_mutex);
    m_fields[key] = value;
}

std::optional<std::string> MPGANTracker::get(const std::string& key) const
{
    // The value is copied out under the lock, so a later set cannot change what the caller holds.
    std::lock_guard lock(m_mutex);
    auto found = m_fields.find(key);
    if (found == m_fields.end())
        return std::nullopt;
    return found->second;
}

void MPGANTracker::send(const MPGANHit& hit)
{
    sendMerged(hit, false);
}

void MPGANTracker::sendUserMessage(const MPGANHit& hit)
{
    sendMerged(hit, true);
}

void MPGANTracker::sendMerged(const MPGANHit& hit, bool userMessage)
{
    MPGANHit merged;
    {
        // Merging works on a copy, so the lock is free again before the client is called.
        std::lock_guard lock(m_mutex);
        merged = m_fields;
    }
    for (const auto& [key, value] : hit)
        merged[key] = value;
    // Written last, so neither a tracker field nor the hit can replace the id or the version.
    merged["&tid"] = m_trackingId;
    merged["&v"] = "1";
    // Once the client is gone the hit is dropped silently; otherwise the locked pointer keeps it
    // alive during the call.
    if (auto client = m_client.lock())
        client->dispatch(merged, userMessage);
}

std::shared_ptr<MPGANClient> MPGANClient::create()
{
    // The constructor is private, out of reach of std::make_shared.
    return std::shared_ptr<MPGANClient>(new MPGANClient());
}

std::shared_ptr<MPGANClient> MPGANClient::sharedInstance()
{
    static const std::shared_ptr<MPGANClient> shared = create();
    return shared;
}

void MPGANClient::setTransport(Transport transport)
{
    std::lock_guard lock(m_mutex);
    m_transport = std::move(transport);
}

void MPGANClient::setOptOut(bool optOut)
{
    std::lock_guard lock(m_mutex);
    m_optOut = optOut;
}

bool MPGANClient::optOut() const
{
    std::lock_guard lock(m_mutex);
    return m_optOut;
}

void MPGANClient::setDispatchInterval(double seconds)
{
    std::lock_guard lock(m_mutex);
    m_dispatchInterval = seconds;
}

double MPGANClient::dispatchInterval() const
{
    std::lock_guard lock(m_mutex);
    return m_dispatchInterval;
}

std::shared_ptr<MPGANTracker> MPGANClient::trackerWithTrackingId(const std::string& trackingId)
{
    std::lock_guard lock(m_mutex);
    // A new id inserts an empty pointer, which the check below fills, so one lookup serves both
    // cases.
    auto& tracker = m_trackers[trackingId];
    if (!tracker)
        tracker = std::make_shared<MPGANTracker>(weak_from_this(), trackingId);
    return tracker;
}

std::shared_ptr<MPGANTracker> MPGANClient::defaultTracker() const
{
    std::lock_guard lock(m_mutex);
    return m_defaultTracker;
}

void MPGANClient::setDefaultTracker(std::shared_ptr<MPGANTracker> tracker)
{
    std::lock_guard lock(m_mutex);
    m_defaultTracker = std::move(tracker);
}

void MPGANClient::dispatch(const MPGANHit& hit, bool userMessage)
{
    // The transport is copied and runs outside the lock, so it may call back into the client
    // without deadlock. A transport being replaced can still receive a hit already on its way.
    Transport transport;
    {
        std::lock_guard lock(m_mutex);
        if (m_optOut && !userMessage)
            return;
        transport = m_transport;
    }
    // No transport: nothing leaves the process (the placeholder id has no
    // property behind it to receive hits).
    if (transport)
        transport(hit);
}
