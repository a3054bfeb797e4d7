#pragma once
// Records the analytics hits sent while it lives, with the user's opt-in
// on; the opt-in goes off and the transport away at the end.
// Test (main) thread; the transport may be called from any thread.

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/analytics/MPGANEnvironment.h"

namespace printui_settings_testing {

class HitRecorder {
public:
    HitRecorder()
    {
        MPGANClient::sharedInstance()->setTransport([this](const MPGANHit& hit) {
            std::lock_guard lock(m_mutex);
            m_hits.push_back(hit);
        });
        MPGANEnvironment::environment().enableGATracking(true);
    }
    ~HitRecorder()
    {
        MPGANEnvironment::environment().enableGATracking(false);
        MPGANClient::sharedInstance()->setTransport(nullptr);
    }
    HitRecorder(const HitRecorder&) = delete;
    HitRecorder& operator=(const HitRecorder&) = delete;

    std::vector<std::string> screens()
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> names;
        for (const auto& hit : m_hits)
            if (hit.count("&t") && hit.at("&t") == "screenview" && hit.count("&cd"))
                names.push_back(hit.at("&cd"));
        return names;
    }
    // "category/action/label/value" of each event of the category (printing
    // by default; every event, in the order sent, for none).
    std::vector<std::string> events(const std::optional<std::string>& category = std::string("Printing"))
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> texts;
        for (const auto& hit : m_hits)
            if (hit.count("&t") && hit.at("&t") == "event" && hit.count("&ec") && (!category || hit.at("&ec") == *category))
                texts.push_back(hit.at("&ec") + "/" + (hit.count("&ea") ? hit.at("&ea") : "") + "/"
                    + (hit.count("&el") ? hit.at("&el") : "") + "/" + hit.at("&ev"));
        return texts;
    }
    bool allCarryTheUserIdentifier()
    {
        std::lock_guard lock(m_mutex);
        const auto id = MPGANUniqueUserIdentifier();
        return std::all_of(m_hits.begin(), m_hits.end(), [&](const MPGANHit& hit) {
            return hit.at("&t") != "screenview" && hit.at("&t") != "event" ? true : hit.count("&cd1") && hit.at("&cd1") == id;
        });
    }

private:
    std::mutex m_mutex;
    std::vector<MPGANHit> m_hits;
};

} // namespace printui_settings_testing
