#pragma once
// Facts about printer models that the printer cannot tell: the table
// "ModelInfo.plist" among the resources, one entry per model, found for a
// printer name by an ICU regular expression ("NameMatchingPattern", else
// "MakeAndModelName") that must cover the whole name, ignoring case.
// Matches and compiled patterns are cached; lookups are thread-safe.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/values/MPModelNamePatterns.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/RegularExpression.h"
#include "platform/foundation/Value.h"

class GBModelInfoImpl : public platform::Object {
    PLATFORM_CLASS(GBModelInfoImpl, platform::Object)
public:
    GBModelInfoImpl() = default;
    explicit GBModelInfoImpl(const platform::Value& entry);
    std::optional<std::string> makeAndModelName() const { return m_makeAndModelName; }
    std::optional<std::string> TRUXFamilyName() const { return m_TRUXFamilyName; }
    const platform::Value& deviceCapabilities() const { return m_deviceCapabilities; }
    std::string description() const override;

private:
    std::optional<std::string> m_makeAndModelName;
    std::optional<std::string> m_TRUXFamilyName;
    platform::Value m_deviceCapabilities;
};

class GBModelInfoManager {
public:
    static GBModelInfoManager& defaultManager();

    std::shared_ptr<GBModelInfoImpl> modelInfoForName(const std::optional<std::string>& name);
    // The table; null when the file is missing or unreadable (read again next time).
    platform::Value modelInfoList();
    bool modelInfo(const platform::Value& entry, const std::optional<std::string>& name);
    void clearCaches();

private:
    std::recursive_mutex m_lock;
    platform::Value m_modelInfoList;
    std::map<std::string, std::shared_ptr<GBModelInfoImpl>> m_cachedModelInfo;
    MPModelNamePatterns m_patterns;
};
