/*
 * Finds the model entry for a printer name in a property list and hands it out as a shared object.
 * modelInfoForName tries the cache, then walks the list and keeps the first entry whose pattern
 * covers the name. The list is read from its file when first needed and held until clearCaches.
 * The list and the cache are guarded by m_lock, and methods holding it call others that take it
 * again, so it has to be a recursive mutex.
 */
#include "PrintKit/PrintService/Printer/GBModelInfoManager.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"

PLATFORM_DEFINE_CLASS(GBModelInfoImpl);

namespace model_info_detail {

// Tray types of the print settings that have margins of their own.
constexpr unsigned kSingleSheetTrayType = 2;
// Tray types other than these two use the multisheet margins.
constexpr unsigned kRollTrayType = 3;

// A side without a number falls back to 0.
float marginNumber(const platform::Value& margins, const char* key)
{
    // Read as 32-bit floats, as the table's numbers are meant.
    return static_cast<float>(margins[key].realValue(0));
}

} // namespace model_info_detail

// Copies a field when it has the expected type and otherwise leaves the member at its default, so
// a malformed entry still gives a usable object with less in it.
GBModelInfoImpl::GBModelInfoImpl(const platform::Value& entry)
{
    if (const std::string* text = entry["MakeAndModelName"].asString())
        m_makeAndModelName = *text;
    if (const std::string* text = entry["TRUXFamilyName"].asString())
        m_TRUXFamilyName = *text;
    if (entry["DeviceCapabilities"].isDictionary())
        m_deviceCapabilities = entry["DeviceCapabilities"];
}

// Picks the margins for a tray type, with the multisheet ones as the fallback. Type 3 takes
// "RollTrayType" if that is a dictionary; if it is missing, or the type is for instance 7,
// "MultisheetTrayType" applies. Without a usable dictionary the result is default insets.
platform::EdgeInsets GBModelInfoImpl::presetMarginsWithTrayType(unsigned trayType) const
{
    const platform::Value& margins = m_deviceCapabilities["margins"];
    if (!margins.isDictionary())
        return {};
    // Points into the stored capabilities instead of copying them, which holds because nothing
    // here changes them.
    const platform::Value* chosen = &margins["MultisheetTrayType"];
    if (trayType == model_info_detail::kSingleSheetTrayType && margins["SingleSheetTrayType"].isDictionary())
        chosen = &margins["SingleSheetTrayType"];
    else if (trayType == model_info_detail::kRollTrayType && margins["RollTrayType"].isDictionary())
        chosen = &margins["RollTrayType"];
    if (!chosen->isDictionary())
        return {};
    // EdgeInsets is filled in the order top, left, bottom, right.
    return { model_info_detail::marginNumber(*chosen, "top"), model_info_detail::marginNumber(*chosen, "left"),
        model_info_detail::marginNumber(*chosen, "bottom"), model_info_detail::marginNumber(*chosen, "right") };
}

// Prints "(null)" for a missing name, which keeps it apart from a name that is present but empty.
std::string GBModelInfoImpl::description() const
{
    return "{makeAndModelName: " + m_makeAndModelName.value_or("(null)") + ", TRUXFamilyName:" + m_TRUXFamilyName.value_or("(null)")
        + "}";
}

// The one shared manager, made on the first call; the language guarantees a single construction
// even when threads race to it.
GBModelInfoManager& GBModelInfoManager::defaultManager()
{
    static GBModelInfoManager manager;
    return manager;
}

void GBModelInfoManager::setModelInfoListPath(std::string path)
{
    std::lock_guard lock(m_lock);
    m_listPath = std::move(path);
    // Without this, the list and the models found under the old path would go on being served. The
    // next modelInfoList call reads the new file.
    clearCaches();
}

// Reads the list on first use. If the file cannot be read or its root is not an array, the member
// stays null and the next call tries again.
platform::Value GBModelInfoManager::modelInfoList()
{
    std::lock_guard lock(m_lock);
    if (m_modelInfoList.isNull()) {
        // A path that was set wins over the bundle's ModelInfo.plist; setting an empty path goes
        // back to the bundle.
        std::string path = m_listPath.empty() ? platform::Bundle::mainBundle()->pathForResource("ModelInfo", "plist") : m_listPath;
        if (!path.empty()) {
            auto list = platform::PropertyList::readFile(path);
            if (list && list.value().isArray())
                m_modelInfoList = list.value();
        }
    }
    return m_modelInfoList;
}

// Gives one element for each entry of the list, nullopt where an entry has no name, so positions
// match those in the list.
std::vector<std::optional<std::string>> GBModelInfoManager::registeredModelNames()
{
    std::lock_guard lock(m_lock);
    std::vector<std::optional<std::string>> names;
    platform::Value list = modelInfoList();
    if (const auto* entries = list.asArray()) {
        names.reserve(entries->size());
        for (const auto& entry : *entries) {
            const std::string* name = entry["MakeAndModelName"].asString();
            names.push_back(name ? std::optional<std::string>(*name) : std::nullopt);
        }
    }
    return names;
}

// The outer optional means "not cached", which keeps a miss distinct from a stored null pointer.
std::optional<std::shared_ptr<GBModelInfoImpl>> GBModelInfoManager::cachedModelInfoForName(const std::optional<std::string>& name)
{
    if (!name)
        return std::nullopt;
    std::lock_guard lock(m_lock);
    auto found = m_cachedModelInfo.find(*name);
    if (found == m_cachedModelInfo.end())
        return std::nullopt;
    return found->second;
}

void GBModelInfoManager::cacheModelInfo(const std::shared_ptr<GBModelInfoImpl>& info, const std::optional<std::string>& name)
{
    if (!name)
        return;
    std::lock_guard lock(m_lock);
    // Replaces what was stored under the name before.
    m_cachedModelInfo[*name] = info;
}

// The result is cached under the name asked for, not under the entry: two names covered by one
// pattern get an object each. A name without a match is not cached, so asking again walks the
// whole list. Where several entries match, the first wins, so specific patterns belong before
// broad ones.
std::shared_ptr<GBModelInfoImpl> GBModelInfoManager::modelInfoForName(const std::optional<std::string>& name)
{
    if (!name)
        return nullptr;
    // Held from the cache check to the store, so two threads asking for the same name get the same
    // object.
    std::lock_guard lock(m_lock);
    if (auto cached = cachedModelInfoForName(name))
        return *cached;
    platform::Value list = modelInfoList();
    if (const auto* entries = list.asArray()) {
        for (const auto& entry : *entries) {
            if (modelInfo(entry, name)) {
                auto info = std::make_shared<GBModelInfoImpl>(entry);
                cacheModelInfo(info, name);
                return info;
            }
        }
    }
    return nullptr;
}

std::shared_ptr<platform::RegularExpression> GBModelInfoManager::patternForString(const std::string& pattern)
{
    return m_patterns.compiled(pattern);
}

// Tells whether an entry stands for the name. An entry without "NameMatchingPattern" has its
// "MakeAndModelName" used as the pattern instead, through the same matcher; with neither it
// matches nothing.
bool GBModelInfoManager::modelInfo(const platform::Value& entry, const std::optional<std::string>& name)
{
    if (!name || !entry.isDictionary())
        return false;
    const std::string* pattern = entry["NameMatchingPattern"].asString();
    if (!pattern)
        pattern = entry["MakeAndModelName"].asString();
    if (!pattern)
        return false;
    return m_patterns.coversWholeName(*pattern, *name);
}

// Drops the list and everything derived from it together, so that no model from an old list
// survives beside a new one. Objects already handed out stay valid through their shared pointers.
void GBModelInfoManager::clearCaches()
{
    std::lock_guard lock(m_lock);
    m_cachedModelInfo.clear();
    m_modelInfoList = {};
    m_patterns.clear();
}
