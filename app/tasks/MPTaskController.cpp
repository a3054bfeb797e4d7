#include "app/tasks/MPTaskController.h"

#include <algorithm>

#include "app/tasks/MPTaskControllerFactory.h"

PLATFORM_DEFINE_CLASS(MPTaskController);

MPTaskController::~MPTaskController()
{
    // clearResources is virtual: at this point only the base's part is left.
    m_topViewController.reset();
}

std::shared_ptr<MPTaskController> MPTaskController::taskControllerOfClass(const platform::ClassObject& cls,
    const InterfaceList& interfaces)
{
    auto controller = std::dynamic_pointer_cast<MPTaskController>(cls.instantiate());
    if (controller)
        controller->initWithInterfaces(interfaces);
    return controller;
}

bool MPTaskController::isCompositeControllerClass(const platform::ClassObject& cls)
{
    auto controller = std::dynamic_pointer_cast<MPTaskController>(cls.instantiate());
    return controller && controller->isCompositeController();
}

void MPTaskController::initWithInterfaces(const InterfaceList& interfaces)
{
    m_internalInterfaces.clear();
    for (const auto& interface : interfaces) {
        if (interface && MPTaskControllerFactory::isRegistered(objectClass(), interface->identifier()))
            m_internalInterfaces.push_back(interface);
    }
}

platform::ViewControllerRef MPTaskController::topViewController()
{
    return m_topViewController ? m_topViewController : contentViewController();
}

bool MPTaskController::isAvailable() const
{
    return std::any_of(m_internalInterfaces.begin(), m_internalInterfaces.end(),
        [](const std::shared_ptr<MPInterface>& interface) { return interface->isAvailable(); });
}

void MPTaskController::addInterface(const std::shared_ptr<MPInterface>& interface)
{
    if (!interface || std::find(m_internalInterfaces.begin(), m_internalInterfaces.end(), interface) != m_internalInterfaces.end())
        return;
    if (!MPTaskControllerFactory::isRegistered(objectClass(), interface->identifier()))
        return;
    removeInterface(*interface);
    m_internalInterfaces.push_back(interface);
}

void MPTaskController::removeInterface(const MPInterface& interface)
{
    std::erase_if(m_internalInterfaces, [&](const std::shared_ptr<MPInterface>& listed) { return listed->isEqual(interface); });
}

void MPTaskController::postTaskControllerShouldGoHome()
{
    if (auto delegate = m_delegate.lock())
        delegate->taskControllerShouldGoHome(*this);
    clearResources();
}

void MPTaskController::postTaskControllerShouldDismiss()
{
    // The delegate may drop the tile that owns this controller.
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    const bool owned = !weakSelf.expired();
    if (auto delegate = m_delegate.lock())
        delegate->taskControllerShouldDismiss(*this);
    if (owned && weakSelf.expired())
        return;
    clearResources();
}

void MPTaskController::clearResources() { m_topViewController.reset(); }
