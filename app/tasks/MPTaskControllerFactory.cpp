#include "app/tasks/MPTaskControllerFactory.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace mp_task_controller_factory_detail {

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::vector<const platform::ClassObject*>, std::less<>> classes;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace mp_task_controller_factory_detail

void MPTaskControllerFactory::registerTaskController(const platform::ClassObject* taskControllerClass, std::string_view identifier)
{
    if (!taskControllerClass || identifier.empty())
        return;
    auto& registry = mp_task_controller_factory_detail::registry();
    std::lock_guard lock(registry.mutex);
    auto found = registry.classes.find(identifier);
    if (found == registry.classes.end())
        found = registry.classes.emplace(std::string(identifier), std::vector<const platform::ClassObject*> {}).first;
    found->second.push_back(taskControllerClass);
}

std::optional<std::vector<const platform::ClassObject*>> MPTaskControllerFactory::taskControllerClassesForInterfaceIdentifier(
    std::string_view identifier)
{
    auto& registry = mp_task_controller_factory_detail::registry();
    std::lock_guard lock(registry.mutex);
    auto found = registry.classes.find(identifier);
    if (found == registry.classes.end())
        return std::nullopt;
    return found->second;
}

bool MPTaskControllerFactory::isRegistered(const platform::ClassObject& taskControllerClass, std::string_view identifier)
{
    auto classes = taskControllerClassesForInterfaceIdentifier(identifier);
    return classes && std::find(classes->begin(), classes->end(), &taskControllerClass) != classes->end();
}

void MPTaskControllerFactory::unregisterTaskControllerForTesting(const platform::ClassObject& taskControllerClass)
{
    auto& registry = mp_task_controller_factory_detail::registry();
    std::lock_guard lock(registry.mutex);
    for (auto it = registry.classes.begin(); it != registry.classes.end();) {
        std::erase(it->second, &taskControllerClass);
        it = it->second.empty() ? registry.classes.erase(it) : std::next(it);
    }
}

MPTaskControllerRegistration::MPTaskControllerRegistration(const platform::ClassObject& (*accessor)(), const char* identifier)
{
    MPTaskControllerFactory::registerTaskController(&accessor(), identifier);
}
