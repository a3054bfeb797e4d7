/*
 * Answers whether a model is supported by finding the first entry of a bundled property list whose
 * pattern covers the whole model name. The list is loaded on demand and matches are cached by
 * name; user defaults can switch each kind of filtering off. Public queries take m_lock and then
 * call helpers that take it again, so the lock must be recursive.
 */
#include "devices/MPDeviceInfoManager.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"

MPDeviceInfoManager& MPDeviceInfoManager::defaultManager()
{
    static MPDeviceInfoManager manager;
    return manager;
}

// A missing name is refused even with filtering off. With filtering on, a name without an entry is
// unsupported, so a list that can't be read leaves new names refused.
bool MPDeviceInfoManager::isDeviceSupportedForName(const std::optional<std::string>& modelName)
{
    if (!modelName)
        return false;
    if (!shouldDeviceSupportFiltering())
        return true;
    std::lock_guard lock(m_lock);
    return !modelInfoForName(modelName).isNull();
}

// The opposite default to isDeviceSupportedForName: a missing name or an unlisted model counts as
// supported, and only an entry that sets the flag to true denies it.
bool MPDeviceInfoManager::isESCL20InterfaceSupportedForModel(const std::optional<std::string>& modelName)
{
    if (!modelName || !shouldDeviceSupportESCL20Filtering())
        return true;
    std::lock_guard lock(m_lock);
    platform::Value entry = modelInfoForName(modelName);
    if (entry.isNull())
        return true;
    return !entry["NoESCL20Support"].boolValue(false);
}

platform::Value MPDeviceInfoManager::modelInfoList()
{
    std::lock_guard lock(m_lock);
    // A failed read, or a file whose root isn't an array, leaves the list null, so the next call
    // tries again.
    if (m_modelInfoList.isNull()) {
        std::string path = platform::Bundle::mainBundle()->pathForResource("SupportedDevices", "plist");
        if (!path.empty()) {
            auto list = platform::PropertyList::readFile(path);
            if (list && list.value().isArray())
                m_modelInfoList = list.value();
        }
    }
    return m_modelInfoList;
}

platform::Value MPDeviceInfoManager::modelInfoForName(const std::optional<std::string>& name)
{
    std::lock_guard lock(m_lock);
    platform::Value cached = cachedModelInfoForName(name);
    if (!cached.isNull())
        return cached;
    platform::Value list = modelInfoList();
    if (const auto* entries = list.asArray()) {
        // The order of the list matters: when two patterns cover a name, the earlier entry wins
        // and is cached.
        for (const auto& entry : *entries) {
            if (modelInfo(entry, name)) {
                cacheModelInfo(entry, name);
                return entry;
            }
        }
    }
    // Misses aren't cached, so an unknown name scans the list on each query.
    return {};
}

bool MPDeviceInfoManager::modelInfo(const platform::Value& entry, const std::optional<std::string>& name)
{
    if (!name || !entry.isDictionary())
        return false;
    const std::string* pattern = entry["NameMatchingPattern"].asString();
    if (!pattern)
        return false;
    return m_patterns.coversWholeName(*pattern, *name);
}

std::shared_ptr<platform::RegularExpression> MPDeviceInfoManager::patternForString(const std::string& pattern)
{
    return m_patterns.compiled(pattern);
}

// Takes no lock itself; modelInfoForName calls it with m_lock held.
platform::Value MPDeviceInfoManager::cachedModelInfoForName(const std::optional<std::string>& name) const
{
    if (!name)
        return {};
    auto found = m_cachedModelInfo.find(*name);
    return found == m_cachedModelInfo.end() ? platform::Value() : found->second;
}

void MPDeviceInfoManager::cacheModelInfo(const platform::Value& entry, const std::optional<std::string>& name)
{
    if (!name)
        return;
    std::lock_guard lock(m_lock);
    m_cachedModelInfo[*name] = entry;
}

bool MPDeviceInfoManager::shouldDeviceSupportFiltering()
{
    return shouldDeviceSupportFilteringForKey(kMPFilteringSupportedDevicesKey);
}

bool MPDeviceInfoManager::shouldDeviceSupportESCL20Filtering()
{
    return shouldDeviceSupportFilteringForKey(kMPFilteringESCL20SupportedDevicesKey);
}

bool MPDeviceInfoManager::shouldDeviceSupportFilteringForKey(std::string_view key)
{
    platform::Value value = platform::UserDefaults::standardUserDefaults()->objectForKey(key);
    // An absent key means filtering is on; it takes a stored false to turn it off.
    return value.isNull() ? true : value.boolValue(true);
}

// The cached entries come from the loaded list, so both are dropped together; otherwise old
// matches would outlive a new list.
void MPDeviceInfoManager::resetForTesting()
{
    std::lock_guard lock(m_lock);
    m_modelInfoList = {};
    m_patterns.clear();
    m_cachedModelInfo.clear();
}
