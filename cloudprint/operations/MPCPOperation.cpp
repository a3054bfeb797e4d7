/*
 * Turns service requests, alone or in a list, into steps driven by the run loop. start() files a
 * perform, delayedStart() tells the delegate and calls main(), and main() hands the request to the
 * service manager with the operation as sender; the manager's callback becomes a finish or failure
 * report. A composite is its members' delegate: it copies its list into a working queue, starts
 * the head after its delay and moves on when that member finishes. stop() ends a run between these
 * steps through the stopped flag and the performs keyed by operation.
 */
#include "cloudprint/operations/MPCPOperation.h"

#include <algorithm>

#include "cloudprint/resources/GBCloudPrintObject.h"
#include "platform/foundation/RunLoop.h"

// ---- MPCPOperation

MPCPOperation::~MPCPOperation()
{
    platform::RunLoop::current()->cancelPerforms(this);
}

std::shared_ptr<GBCloudPrintServiceManager> MPCPOperation::serviceManager() const
{
    return m_serviceManager ? m_serviceManager : GBCloudPrintServiceManager::sharedServiceManager();
}

// Serves the dismissing of requests, also from a destructor, where making a shared manager just to
// dismiss nothing would be wrong. The cast yields null when the seam holds no manager or one of
// another type, so callers must test the result.
std::shared_ptr<GBCloudPrintServiceManager> MPCPOperation::existingServiceManager() const
{
    if (m_serviceManager)
        return m_serviceManager;
    return std::dynamic_pointer_cast<GBCloudPrintServiceManager>(MPCloudPrintServiceSeam::sharedServiceManager());
}

void MPCPOperation::setServiceManager(std::shared_ptr<GBCloudPrintServiceManager> manager)
{
    m_serviceManager = std::move(manager);
}

void MPCPOperation::start()
{
    checkThread();
    // The pending start keeps the operation alive until it fires.
    platform::RunLoop::current()->performAfterDelay(0, this, [self = shared_from_this()] { self->delayedStart(); });
}

void MPCPOperation::delayedStart()
{
    // Clearing the flag lets an operation stopped earlier run again. It is read after the report
    // because the delegate may call stop() from inside it, and main() must not send anything then.
    m_stopped = false;
    notifyDelegateWillStart();
    if (!m_stopped)
        main();
}

void MPCPOperation::stop()
{
    checkThread();
    m_stopped = true;
    platform::RunLoop::current()->cancelPerforms(this);
    notifyDelegateDidStop();
}

// The delegate is held weakly; the local strong reference keeps it alive during the call, and a
// delegate already gone means no report.
void MPCPOperation::notifyDelegateWillStart()
{
    if (auto listener = delegate())
        listener->operationWillStart(*this);
}

void MPCPOperation::notifyDelegateDidFinish()
{
    if (auto listener = delegate())
        listener->operationDidFinish(*this);
}

void MPCPOperation::notifyDelegateDidStop()
{
    if (auto listener = delegate())
        listener->operationDidStop(*this);
}

void MPCPOperation::notifyDelegateDidFailWithError(const platform::Error& error)
{
    if (auto listener = delegate())
        listener->operationDidFailWithError(*this, error);
}

void MPCPOperation::failForMissingInput()
{
    notifyDelegateDidFailWithError(platform::Error(kMPCPOperationErrorDomain, kMPCPOperationMissingInput));
}

// ---- MPCPBaseOperation

MPCPBaseOperation::~MPCPBaseOperation()
{
    // Let go while its request is out: the answer is dropped.
    if (auto manager = existingServiceManager())
        manager->dismissSender(this);
}

GBCloudPrintServiceManager::Sender MPCPBaseOperation::sender()
{
    return GBCloudPrintServiceManager::Sender(shared_from_this(), static_cast<GBCloudPrintServiceManagerDelegate*>(this));
}

void MPCPBaseOperation::stop()
{
    if (auto manager = existingServiceManager())
        manager->dismissSender(this);
    MPCPOperation::stop();
}

void MPCPBaseOperation::serviceManagerDidFailWithError(GBCloudPrintServiceManager&, const platform::Error& error,
    const std::shared_ptr<GBCloudPrintObject>&)
{
    notifyDelegateDidFailWithError(error);
}

// ---- Single requests

std::shared_ptr<MPCPCreateOperation> MPCPCreateOperation::operationWithObject(std::shared_ptr<GBCloudPrintObject> object)
{
    std::shared_ptr<MPCPCreateOperation> operation(new MPCPCreateOperation);
    operation->object = std::move(object);
    return operation;
}

void MPCPCreateOperation::main()
{
    if (!object)
        return failForMissingInput();
    serviceManager()->createObject(object, sender());
}

std::shared_ptr<MPCPResolveOperation> MPCPResolveOperation::operationWithObject(std::shared_ptr<GBCloudPrintObject> object)
{
    std::shared_ptr<MPCPResolveOperation> operation(new MPCPResolveOperation);
    operation->object = std::move(object);
    return operation;
}

void MPCPResolveOperation::main()
{
    if (!object)
        return failForMissingInput();
    serviceManager()->resolveObject(object, sender());
}

std::shared_ptr<MPCPUpdateOperation> MPCPUpdateOperation::operationWithObject(std::shared_ptr<GBCloudPrintObject> object)
{
    std::shared_ptr<MPCPUpdateOperation> operation(new MPCPUpdateOperation);
    operation->object = std::move(object);
    return operation;
}

void MPCPUpdateOperation::main()
{
    if (!object)
        return failForMissingInput();
    // Sent as a root resource, addressed by itself alone.
    auto holder = object->parent();
    // The parent is missing just while updateObject() runs and is put back as soon as it returns,
    // so the address has to be worked out inside that call. The local holder remembers the parent
    // meanwhile.
    object->clearParent();
    serviceManager()->updateObject(object, sender());
    if (holder)
        object->setParent(holder);
}

// Only the address of the class object is kept, so it must outlive the operation.
std::shared_ptr<MPCPRetriveOperation> MPCPRetriveOperation::operationWithClass(const platform::ClassObject& cls)
{
    return std::shared_ptr<MPCPRetriveOperation>(new MPCPRetriveOperation(cls));
}

void MPCPRetriveOperation::main()
{
    serviceManager()->retriveObjectOfClass(*m_class, sender());
}

std::shared_ptr<MPCPActionOperation> MPCPActionOperation::operationWithAction(std::shared_ptr<GBCloudPrintAction> action)
{
    std::shared_ptr<MPCPActionOperation> operation(new MPCPActionOperation);
    operation->action = std::move(action);
    return operation;
}

void MPCPActionOperation::main()
{
    if (!action)
        return failForMissingInput();
    serviceManager()->performAction(action, sender());
}

std::shared_ptr<MPCPUploadActionOperation> MPCPUploadActionOperation::operationWithAction(
    std::shared_ptr<GBCloudPrintAction> action)
{
    std::shared_ptr<MPCPUploadActionOperation> operation(new MPCPUploadActionOperation);
    operation->action = std::move(action);
    return operation;
}

void MPCPUploadActionOperation::main()
{
    // Data that is set but empty passes; only an unset optional counts as missing.
    if (!action || !data)
        return failForMissingInput();
    serviceManager()->performUploadAction(action, *data, sender());
}

std::shared_ptr<MPCPDownloadActionOperation> MPCPDownloadActionOperation::operationWithAction(
    std::shared_ptr<GBCloudPrintAction> action)
{
    std::shared_ptr<MPCPDownloadActionOperation> operation(new MPCPDownloadActionOperation);
    operation->action = std::move(action);
    return operation;
}

void MPCPDownloadActionOperation::main()
{
    if (!action)
        return failForMissingInput();
    serviceManager()->performDownloadAction(action, sender());
}

// ---- Composite

std::shared_ptr<MPCPCompositeOperation> MPCPCompositeOperation::operationWithOperations(
    std::optional<std::vector<std::shared_ptr<MPCPOperation>>> operations)
{
    if (!operations)
        return nullptr;
    std::shared_ptr<MPCPCompositeOperation> composite(new MPCPCompositeOperation);
    // Done after construction, since setOperations() uses shared_from_this(), which needs an
    // owning shared_ptr.
    composite->setOperations(std::move(*operations));
    return composite;
}

MPCPCompositeOperation::~MPCPCompositeOperation()
{
    for (auto& member : m_operations)
        member->clearDelegate();
}

std::shared_ptr<MPCPOperationDelegate> MPCPCompositeOperation::selfAsDelegate()
{
    // Shares the operation's ownership count but points at its delegate base. Members keep it
    // weakly, so composite and members do not hold each other alive.
    return std::shared_ptr<MPCPOperationDelegate>(shared_from_this(), static_cast<MPCPOperationDelegate*>(this));
}

void MPCPCompositeOperation::setOperations(std::vector<std::shared_ptr<MPCPOperation>> operations)
{
    if (operations == m_operations)
        return;
    for (auto& member : m_operations)
        member->clearDelegate();
    m_operations = std::move(operations);
    auto self = selfAsDelegate();
    for (auto& member : m_operations) {
        member->setDelegate(self);
        // Without a manager of its own the composite leaves each member's manager as it is.
        if (givenServiceManager())
            member->setServiceManager(givenServiceManager());
    }
}

// The queue is a copy made on first use, so m_operations stays whole for a restart. For a list A,
// B it holds A, B, then B, then nothing; at the end it is empty but still set, so this returns
// null and does not begin again.
std::shared_ptr<MPCPOperation> MPCPCompositeOperation::currentOperation()
{
    if (!m_queue)
        m_queue = m_operations;
    return m_queue->empty() ? nullptr : m_queue->front();
}

void MPCPCompositeOperation::setServiceManager(std::shared_ptr<GBCloudPrintServiceManager> manager)
{
    for (auto& member : m_operations)
        member->setServiceManager(manager);
    MPCPOperation::setServiceManager(std::move(manager));
}

void MPCPCompositeOperation::start()
{
    // Dropping the queue makes currentOperation() copy the full list again, so a run begins at the
    // first member even after a failure left a later one at the head.
    m_queue.reset();
    MPCPOperation::start();
}

// One step of the run, entered from main() and again after a member's finish. The delegate may
// have stopped the composite in the report just before, hence the check; an empty queue is the
// normal end.
void MPCPCompositeOperation::performOperation()
{
    if (isStopped())
        return;
    auto member = currentOperation();
    if (!member)
        return notifyDelegateDidFinish();
    // The member's own start key: stopping it cancels this wait too.
    platform::RunLoop::current()->performAfterDelay(static_cast<double>(member->delay), member.get(),
        [member] { member->start(); });
}

void MPCPCompositeOperation::stop()
{
    // The member's own stop report ends at the composite, which does not override
    // operationDidStop, so the outer delegate hears of the composite's stop alone.
    if (auto member = currentOperation()) {
        platform::RunLoop::current()->cancelPerforms(member.get());
        member->stop();
    }
    MPCPOperation::stop();
}

void MPCPCompositeOperation::operationWillStart(MPCPOperation& operation)
{
    if (auto listener = delegate())
        listener->compositeOperationWillPerformOperation(*this, operation);
}

// The member is removed only if it is still the head, since the delegate may have called start()
// in the report, which drops the queue.
void MPCPCompositeOperation::operationDidFinish(MPCPOperation& operation)
{
    // Kept alive through the report: the delegate may drop its lists.
    auto keep = shared_from_this();
    if (auto listener = delegate())
        listener->compositeOperationDidPerformOperation(*this, operation);
    // Asked after the report, so the delegate can end a polling loop there.
    if (!operation.repeats && m_queue && !m_queue->empty() && m_queue->front().get() == &operation)
        m_queue->erase(m_queue->begin());
    // A repeating member is still the head and runs again after its delay; otherwise the next one
    // does, or the run finishes.
    performOperation();
}

void MPCPCompositeOperation::operationDidFailWithError(MPCPOperation&, const platform::Error& error)
{
    // The queue is left alone and nothing further is started, so members behind the failed one do
    // not run.
    notifyDelegateDidFailWithError(error);
}

// Steps inside a nested composite are passed outward with this composite as the reporter, not the
// inner one: a Leaf of Inner inside Outer arrives as Outer and Leaf.
void MPCPCompositeOperation::compositeOperationWillPerformOperation(MPCPCompositeOperation&, MPCPOperation& operation)
{
    if (auto listener = delegate())
        listener->compositeOperationWillPerformOperation(*this, operation);
}

void MPCPCompositeOperation::compositeOperationDidPerformOperation(MPCPCompositeOperation&, MPCPOperation& operation)
{
    if (auto listener = delegate())
        listener->compositeOperationDidPerformOperation(*this, operation);
}
