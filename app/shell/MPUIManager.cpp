/*
 * Keeps screen builders by class name and falls back to the default builder, which is null until
 * one is set.
 */
#include "app/shell/MPUIManager.h"

std::shared_ptr<MPUIManager> MPUIManager::sharedManager()
{
    static const auto manager = std::make_shared<MPUIManager>();
    return manager;
}

std::shared_ptr<MPUIScreenBuilding> MPUIManager::UIBuilderForClass(const platform::ClassObject* cls) const
{
    // The match is on the class's own name, so a builder registered for a base class doesn't serve
    // its subclasses.
    if (cls) {
        if (auto found = m_buildersMap.find(cls->name()); found != m_buildersMap.end())
            return found->second;
    }
    return m_defaultUIBuilder;
}

void MPUIManager::setUIBuilder(std::shared_ptr<MPUIScreenBuilding> builder, const platform::ClassObject* cls)
{
    if (builder && cls)
        m_buildersMap[cls->name()] = std::move(builder);
}
