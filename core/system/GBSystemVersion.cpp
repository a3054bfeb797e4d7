/*
 * Turns dotted version text into a number that can be compared, and keeps the device's own number
 * behind a lock.
 */
#include "core/system/GBSystemVersion.h"

#include <charconv>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Device.h"

// "10.12" gives 10 × 10000 + 12 × 100 = 101200. A fourth part is ignored, and numbers order like
// versions while minor and patch stay below 100.
unsigned GBSystemVersion::versionNumber(std::string_view text)
{
    static constexpr unsigned kWeights[] = { 10000, 100, 1 };
    unsigned result = 0;
    for (unsigned weight : kWeights) {
        std::size_t dot = text.find('.');
        std::string_view part = text.substr(0, dot);
        // Must start at 0, since from_chars leaves it untouched when there are no leading digits.
        unsigned value = 0;
        std::from_chars(part.data(), part.data() + part.size(), value); // leading digits, else 0
        result += value * weight;
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
    }
    return result;
}

unsigned GBSystemVersion::systemVersion()
{
    static std::mutex mutex;
    static std::optional<unsigned> cached;
    std::lock_guard lock(mutex);
    if (!cached)
        cached = versionNumber(platform::Device::currentDevice()->systemVersion());
    return *cached;
}
