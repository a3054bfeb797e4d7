#pragma once
// Test equipment: the analytics hits the client sends while the user opted
// in, as "view <path>" and "event <category>/<action>/<label>".

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/analytics/MPGANClient.h"
#include "app/analytics/MPGANEnvironment.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"

namespace wsow_testing {

// Screen views and events sent while analytics is on.
class Hits {
public:
    // Views under "/zizur"; events whose category starts with one of the
    // prefixes.
    explicit Hits(std::vector<std::string> categoryPrefixes = { "Zizur" })
        : m_prefixes(std::move(categoryPrefixes))
    {
        MPGANClient::sharedInstance()->setTransport([this](const MPGANHit& hit) {
            std::lock_guard lock(m_mutex);
            auto field = [&hit](const char* key) { return hit.count(key) ? hit.at(key) : std::string(); };
            if (field("&t") == "screenview" && field("&cd").rfind("/zizur", 0) == 0)
                m_hits.push_back("view " + field("&cd"));
            else if (field("&t") == "event" && wanted(field("&ec")))
                m_hits.push_back("event " + field("&ec") + "/" + field("&ea") + "/" + field("&el"));
        });
        MPGANEnvironment::environment().enableGATracking(true);
    }
    ~Hits()
    {
        MPGANEnvironment::environment().enableGATracking(false);
        MPGANClient::sharedInstance()->setTransport(nullptr);
        platform::UserDefaults::standardUserDefaults()->removeObjectForKey(kMPGANEnableKey);
    }
    // Waits until every expected hit came; answers what came.
    std::set<std::string> waitFor(const std::set<std::string>& expected)
    {
        (void)platform::testing::spinUntil([&] {
            auto seen = snapshot();
            return std::includes(seen.begin(), seen.end(), expected.begin(), expected.end());
        }, 30);
        return snapshot();
    }
    // Every hit in order, repeats included.
    std::vector<std::string> list()
    {
        std::lock_guard lock(m_mutex);
        return m_hits;
    }
    std::set<std::string> snapshot()
    {
        std::lock_guard lock(m_mutex);
        return { m_hits.begin(), m_hits.end() };
    }

private:
    bool wanted(const std::string& category) const
    {
        return std::any_of(m_prefixes.begin(), m_prefixes.end(), [&](const std::string& p) { return category.rfind(p, 0) == 0; });
    }

    std::vector<std::string> m_prefixes;
    std::mutex m_mutex;
    std::vector<std::string> m_hits;
};

} // namespace wsow_testing
