#pragma once
// The list of supported printer models ("SupportedDevices.plist" among the
// resources): whether a model name is supported, and whether its eSCL
// interface may be used as eSCL 2.0. Patterns are ICU regular expressions
// matched against the whole model name, ignoring case; compiled patterns and
// successful matches are cached for the life of the process.
// The two public checks are thread-safe (they take the manager's lock); the
// shared instance is created thread-safely on first use.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/values/MPModelNamePatterns.h"
#include "platform/foundation/RegularExpression.h"
#include "platform/foundation/Value.h"

inline constexpr const char* kMPFilteringSupportedDevicesKey = "MPFilteringSupportedDevices";
inline constexpr const char* kMPFilteringESCL20SupportedDevicesKey = "MPFilteringESCL20SupportedDevices";

class MPDeviceInfoManager {
public:
    static MPDeviceInfoManager& defaultManager();

    [[nodiscard]] bool isDeviceSupportedForName(const std::optional<std::string>& modelName);
    [[nodiscard]] bool isESCL20InterfaceSupportedForModel(const std::optional<std::string>& modelName);

    // The entries of the list; null until a readable list was loaded (a
    // missing or malformed file is tried again on the next use).
    platform::Value modelInfoList();
    // The first entry, in list order, whose pattern covers the whole name;
    // null when none does (misses are not cached).
    platform::Value modelInfoForName(const std::optional<std::string>& name);
    bool modelInfo(const platform::Value& entry, const std::optional<std::string>& name);
    std::shared_ptr<platform::RegularExpression> patternForString(const std::string& pattern);
    platform::Value cachedModelInfoForName(const std::optional<std::string>& name) const;
    void cacheModelInfo(const platform::Value& entry, const std::optional<std::string>& name);

    static bool shouldDeviceSupportFiltering();
    static bool shouldDeviceSupportESCL20Filtering();
    static bool shouldDeviceSupportFilteringForKey(std::string_view key);

    // Tests: forget the list and the caches (the list is read again).
    void resetForTesting();

private:
    std::recursive_mutex m_lock;
    platform::Value m_modelInfoList;
    MPModelNamePatterns m_patterns;
    std::map<std::string, platform::Value> m_cachedModelInfo;
};
