/*
 * Maps each interface identifier to the task classes registered for it, in one process-wide table
 * that is filled by registration and read by copy.
 */
#include "app/tasks/MPTaskControllerFactory.h"

#include <algorithm>
#include <map>

namespace task_controller_factory_detail {

std::map<std::string, std::vector<MPTaskControllerClass>>& registry()
{
    // Built on first use, so registrations made during static initialisation work in whatever
    // order the files are initialised.
    static std::map<std::string, std::vector<MPTaskControllerClass>> classes;
    return classes;
}

} // namespace task_controller_factory_detail

void MPTaskControllerFactory::registerTaskController(const MPTaskControllerClass& taskClass, const std::string& identifier)
{
    if (!taskClass.cls || identifier.empty())
        return;
    task_controller_factory_detail::registry()[identifier].push_back(taskClass);
}

std::optional<std::vector<MPTaskControllerClass>> MPTaskControllerFactory::taskControllerClassesForInterfaceIdentifier(
    const std::string& identifier)
{
    auto& classes = task_controller_factory_detail::registry();
    auto found = classes.find(identifier);
    // No identifier is left with an empty list, so a missing key is the one sign of "nothing
    // registered".
    if (found == classes.end())
        return std::nullopt;
    return found->second;
}

void MPTaskControllerFactory::unregisterTaskControllerForTesting(const platform::ClassObject& cls)
{
    auto& classes = task_controller_factory_detail::registry();
    for (auto it = classes.begin(); it != classes.end();) {
        std::erase_if(it->second, [&](const MPTaskControllerClass& entry) { return entry.cls == &cls; });
        // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
        it = it->second.empty() ? classes.erase(it) : std::next(it);
    }
}
