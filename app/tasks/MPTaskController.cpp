/*
 * Keeps a task's interfaces in step with the class registry and runs the end of a task. Both
 * create<T> and addInterface filter through isRegisteredFor, which looks up the interface's
 * identifier in MPTaskControllerFactory. The two post methods first tell the weakly held delegate
 * and then call clearResources, which forgets the stored screen, whether or not a delegate exists.
 */
#include "app/tasks/MPTaskController.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/tasks/MPTaskControllerFactory.h"
#include "devices/MPInterface.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPTaskController);

MPTaskController::MPTaskController(const InterfaceList& interfaces)
{
    // The subclass's class object is not known while the base is built:
    // create<T> filters once the object is whole.
    m_internalInterfaces = interfaces;
}

void MPTaskController::keepRegisteredInterfaces()
{
    // Null entries go as well; the rest keep their order.
    std::erase_if(m_internalInterfaces, [&](const std::shared_ptr<MPInterface>& interface) { return !interface || !isRegisteredFor(*interface); });
}

MPTaskController::~MPTaskController() = default;

bool MPTaskController::isRegisteredFor(const MPInterface& interface) const
{
    auto classes = MPTaskControllerFactory::taskControllerClassesForInterfaceIdentifier(interface.identifier());
    if (!classes)
        return false;
    return std::any_of(classes->begin(), classes->end(), [&](const MPTaskControllerClass& entry) { return entry.cls == &objectClass(); });
}

platform::ViewControllerRef MPTaskController::topViewController()
{
    // The content screen is not stored here, so without a stored screen the subclass is asked
    // again on each call.
    return m_topViewController ? m_topViewController : contentViewController();
}

bool MPTaskController::isAvailable() const
{
    return std::any_of(m_internalInterfaces.begin(), m_internalInterfaces.end(),
        [](const std::shared_ptr<MPInterface>& interface) { return interface && interface->isAvailable(); });
}

void MPTaskController::addInterface(const std::shared_ptr<MPInterface>& interface)
{
    if (!interface || std::find(m_internalInterfaces.begin(), m_internalInterfaces.end(), interface) != m_internalInterfaces.end())
        return;
    if (!isRegisteredFor(*interface))
        return;
    // Reached only by a registered interface, so a refused one displaces nothing. Adding A2, equal
    // to A, to [A, B] gives [B, A2].
    removeInterface(interface);
    m_internalInterfaces.push_back(interface);
}

void MPTaskController::removeInterface(const std::shared_ptr<MPInterface>& interface)
{
    if (!interface)
        return;
    std::erase_if(m_internalInterfaces, [&](const std::shared_ptr<MPInterface>& held) { return held && held->isEqual(*interface); });
}

void MPTaskController::postTaskControllerShouldGoHome()
{
    if (auto delegate = m_delegate.lock())
        delegate->taskControllerShouldGoHome(*this);
    clearResources();
}

void MPTaskController::postTaskControllerShouldDismiss()
{
    std::weak_ptr<platform::Object> self = weak_from_this();
    // Held for the call, so the delegate cannot destroy the controller under it.
    auto keep = self.lock();
    if (auto delegate = m_delegate.lock())
        delegate->taskControllerShouldDismiss(*this);
    // Released before the second lock, which would otherwise succeed because of this very pointer.
    // If it was the last owner, the object ends here and only locals may be touched.
    keep.reset();
    // The delegate may have let the last owner go; then there is nothing to clear.
    if (auto alive = self.lock())
        clearResources();
}

bool MPTaskController::handleURL(const platform::URL&)
{
    std::fprintf(stderr, "MPTaskController::handleURL: unrecognised operation for %s\n", objectClass().name().c_str());
    std::abort();
}
