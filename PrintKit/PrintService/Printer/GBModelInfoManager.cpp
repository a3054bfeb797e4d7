#include "PrintKit/PrintService/Printer/GBModelInfoManager.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"

PLATFORM_DEFINE_CLASS(GBModelInfoImpl);

GBModelInfoImpl::GBModelInfoImpl(const platform::Value& entry)
{
    if (const std::string* text = entry["MakeAndModelName"].asString())
        m_makeAndModelName = *text;
    if (const std::string* text = entry["TRUXFamilyName"].asString())
        m_TRUXFamilyName = *text;
    if (entry["DeviceCapabilities"].isDictionary())
        m_deviceCapabilities = entry["DeviceCapabilities"];
}

std::string GBModelInfoImpl::description() const
{
    return "{makeAndModelName: " + m_makeAndModelName.value_or("(null)") + ", TRUXFamilyName:" + m_TRUXFamilyName.value_or("(null)")
        + "}";
}

GBModelInfoManager& GBModelInfoManager::defaultManager()
{
    static GBModelInfoManager manager;
    return manager;
}

platform::Value GBModelInfoManager::modelInfoList()
{
    std::lock_guard lock(m_lock);
    if (m_modelInfoList.isNull()) {
        std::string path = platform::Bundle::mainBundle()->pathForResource("ModelInfo", "plist");
        if (!path.empty()) {
            auto list = platform::PropertyList::readFile(path);
            if (list && list.value().isArray())
                m_modelInfoList = list.value();
        }
    }
    return m_modelInfoList;
}

std::shared_ptr<GBModelInfoImpl> GBModelInfoManager::modelInfoForName(const std::optional<std::string>& name)
{
    if (!name)
        return nullptr;
    std::lock_guard lock(m_lock);
    if (auto found = m_cachedModelInfo.find(*name); found != m_cachedModelInfo.end())
        return found->second;
    platform::Value list = modelInfoList();
    if (const auto* entries = list.asArray()) {
        for (const auto& entry : *entries) {
            if (modelInfo(entry, name)) {
                auto info = std::make_shared<GBModelInfoImpl>(entry);
                m_cachedModelInfo[*name] = info;
                return info;
            }
        }
    }
    return nullptr;
}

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

void GBModelInfoManager::clearCaches()
{
    std::lock_guard lock(m_lock);
    m_cachedModelInfo.clear();
    m_modelInfoList = {};
    m_patterns.clear();
}
