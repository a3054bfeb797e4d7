#pragma once
// Facts about printer models that the printer cannot tell: the table
// "ModelInfo.plist" among the resources, one entry per model, found for a
// printer name by an ICU regular expression ("NameMatchingPattern", else
// "MakeAndModelName") that must cover the whole name, ignoring case.
// Matches and compiled patterns are cached; a name that matches nothing
// walks the table again next time. Lookups are thread-safe.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/values/MPModelNamePatterns.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/RegularExpression.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"

// One model's entry, as its users see it. Immutable, so thread-safe.
class GBModelInfo {
public:
    virtual ~GBModelInfo() = default;
    virtual std::optional<std::string> makeAndModelName() const = 0;
    virtual std::optional<std::string> TRUXFamilyName() const = 0;
    // The "DeviceCapabilities" dictionary (null when the entry has none).
    virtual const platform::Value& deviceCapabilities() const = 0;
    // The multi-sheet tray's margins in inches, top, left, bottom, right.
    virtual platform::EdgeInsets presetMargins() const = 0;
    // The margins of a tray type (2 single sheet, 3 roll; others and a
    // type the entry lacks give the multi-sheet margins); zero without any.
    virtual platform::EdgeInsets presetMarginsWithTrayType(unsigned trayType) const = 0;
};

class GBModelInfoImpl : public platform::Object, public GBModelInfo {
    PLATFORM_CLASS(GBModelInfoImpl, platform::Object)
public:
    GBModelInfoImpl() = default;
    explicit GBModelInfoImpl(const platform::Value& entry);
    std::optional<std::string> makeAndModelName() const override { return m_makeAndModelName; }
    std::optional<std::string> TRUXFamilyName() const override { return m_TRUXFamilyName; }
    const platform::Value& deviceCapabilities() const override { return m_deviceCapabilities; }
    platform::EdgeInsets presetMargins() const override { return presetMarginsWithTrayType(0); }
    platform::EdgeInsets presetMarginsWithTrayType(unsigned trayType) const override;
    std::string description() const override;

private:
    std::optional<std::string> m_makeAndModelName;
    std::optional<std::string> m_TRUXFamilyName;
    platform::Value m_deviceCapabilities;
};

class GBModelInfoManager {
public:
    static GBModelInfoManager& defaultManager();

    [[nodiscard]] std::shared_ptr<GBModelInfoImpl> modelInfoForName(const std::optional<std::string>& name);
    // The "MakeAndModelName" of every entry in table order; none for an
    // entry without one.
    [[nodiscard]] std::vector<std::optional<std::string>> registeredModelNames();
    // The table; null when the file is missing or unreadable (read again next time).
    [[nodiscard]] platform::Value modelInfoList();

    // What the cache holds for a name: nothing (std::nullopt), an entry,
    // or the null marker (a null pointer) for a name known to match nothing.
    [[nodiscard]] std::optional<std::shared_ptr<GBModelInfoImpl>> cachedModelInfoForName(const std::optional<std::string>& name);
    // Stores the entry, or the null marker when there is none; nothing without a name.
    void cacheModelInfo(const std::shared_ptr<GBModelInfoImpl>& info, const std::optional<std::string>& name);

    // The compiled pattern; null when it does not compile.
    [[nodiscard]] std::shared_ptr<platform::RegularExpression> patternForString(const std::string& pattern);
    [[nodiscard]] bool modelInfo(const platform::Value& entry, const std::optional<std::string>& name);
    void clearCaches();

    // Reads the table from `path` instead of the resources (tests, tools);
    // an empty path goes back to the resources. Drops the caches.
    void setModelInfoListPath(std::string path);

private:
    std::recursive_mutex m_lock;
    std::string m_listPath;
    platform::Value m_modelInfoList;
    std::map<std::string, std::shared_ptr<GBModelInfoImpl>> m_cachedModelInfo;
    MPModelNamePatterns m_patterns;
};
