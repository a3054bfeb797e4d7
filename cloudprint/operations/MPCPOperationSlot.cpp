/*
 * Holds one running plan, so that starting another first ends the one before, and builds the plans
 * for polling a status and sending one action. A retired plan loses its delegate before it is
 * stopped, so its stop goes unreported.
 */
#include "cloudprint/operations/MPCPOperationSlot.h"

#include "platform/foundation/RunLoop.h"

MPCPOperationSlot::~MPCPOperationSlot()
{
    if (m_operation) {
        m_operation->clearDelegate();
        m_operation->stop();
    }
}

void MPCPOperationSlot::run(std::shared_ptr<MPCPOperation> operation, std::shared_ptr<MPCPOperationDelegate> delegate,
    const std::shared_ptr<GBCloudPrintServiceManager>& manager)
{
    retire();
    m_operation = std::move(operation);
    if (manager)
        m_operation->setServiceManager(manager);
    m_operation->setDelegate(delegate);
    m_operation->start();
}

void MPCPOperationSlot::retire()
{
    if (!m_operation)
        return;
    // Moved out first, so the slot is already empty while stop() runs.
    auto retired = std::move(m_operation);
    retired->clearDelegate();
    retired->stop();
    platform::RunLoop::current()->perform([retired] { });
}

std::shared_ptr<MPCPOperation> MPCPStatusPollOperation(double interval)
{
    // With no object set, it fails for missing input unless the delegate fills one in when told of
    // the start.
    auto poll = MPCPResolveOperation::operationWithObject(nullptr);
    poll->name = "Status";
    poll->repeats = true;
    poll->delay = static_cast<float>(interval);
    return poll;
}

std::shared_ptr<MPCPOperation> MPCPSingleActionOperation(std::shared_ptr<GBCloudPrintAction> action, const std::string& name)
{
    auto step = MPCPActionOperation::operationWithAction(std::move(action));
    step->name = name;
    auto composite = MPCPCompositeOperation::operationWithOperations(std::vector<std::shared_ptr<MPCPOperation>> { step });
    composite->name = name;
    return composite;
}
