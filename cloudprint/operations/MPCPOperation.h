#pragma once
// Steps of the cloud print client. An operation names one step ("Submit",
// "GetStatus"), sends one request through the service manager with itself
// as the sender and tells its delegate how it went. A composite runs a list
// of operations one after another; each may wait a delay before it starts
// and may repeat, which is how a status is polled.
//
// Starts are run-loop performs: an operation never calls back before
// start() returns. A delegate may fill an operation's inputs in when it
// hears that the operation will start: main() runs right after.
//
// Not thread-safe: an operation lives on the thread that starts it, which
// must run a run loop (checked in Debug).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloudprint/service/GBCloudPrintServiceManager.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/ThreadAffinity.h"

class MPCPOperation;
class MPCPCompositeOperation;

inline constexpr const char* kMPCPOperationErrorDomain = "MPCPOperationErrorDomain";
inline constexpr std::int64_t kMPCPOperationMissingInput = -999;

// Every operation optional.
class MPCPOperationDelegate {
public:
    virtual ~MPCPOperationDelegate() = default;
    virtual void operationWillStart(MPCPOperation&) { }
    virtual void operationDidFinish(MPCPOperation&) { }
    virtual void operationDidStop(MPCPOperation&) { }
    virtual void operationDidFailWithError(MPCPOperation&, const platform::Error&) { }
    virtual void compositeOperationWillPerformOperation(MPCPCompositeOperation&, MPCPOperation&) { }
    virtual void compositeOperationDidPerformOperation(MPCPCompositeOperation&, MPCPOperation&) { }
};

class MPCPOperation : public std::enable_shared_from_this<MPCPOperation> {
public:
    virtual ~MPCPOperation();
    MPCPOperation(const MPCPOperation&) = delete;
    MPCPOperation& operator=(const MPCPOperation&) = delete;

    // A label for callers; never interpreted.
    std::string name;
    // Seconds a composite waits before starting this operation (each run).
    float delay { 0 };
    // A composite runs this operation again after it finishes.
    bool repeats { false };

    [[nodiscard]] bool isStopped() const { return m_stopped; }
    void setDelegate(const std::shared_ptr<MPCPOperationDelegate>& delegate) { m_delegate = delegate; }
    void clearDelegate() { m_delegate.reset(); }
    [[nodiscard]] std::shared_ptr<MPCPOperationDelegate> delegate() const { return m_delegate.lock(); }
    // The shared manager unless one was given.
    [[nodiscard]] std::shared_ptr<GBCloudPrintServiceManager> serviceManager() const;
    virtual void setServiceManager(std::shared_ptr<GBCloudPrintServiceManager> manager);

    // Starts on the next turn of the run loop.
    virtual void start();
    // Cancels a pending start and tells the delegate it stopped.
    virtual void stop();

protected:
    MPCPOperation() = default;
    // Sends the request; nothing in the base.
    virtual void main() { }

    void notifyDelegateWillStart();
    void notifyDelegateDidFinish();
    void notifyDelegateDidStop();
    void notifyDelegateDidFailWithError(const platform::Error& error);
    // The missing-input failure.
    void failForMissingInput();
    void checkThread() const { m_thread.check(); }
    [[nodiscard]] const std::shared_ptr<GBCloudPrintServiceManager>& givenServiceManager() const { return m_serviceManager; }
    // The manager given, else the shared one if it exists (never made here).
    [[nodiscard]] std::shared_ptr<GBCloudPrintServiceManager> existingServiceManager() const;

private:
    void delayedStart();

    std::weak_ptr<MPCPOperationDelegate> m_delegate;
    std::shared_ptr<GBCloudPrintServiceManager> m_serviceManager;
    bool m_stopped { false };
    platform::ThreadAffinity m_thread;
};

// An operation that sends one request; stopping it (or letting it go)
// drops its pending request at the manager.
class MPCPBaseOperation : public MPCPOperation, public GBCloudPrintServiceManagerDelegate {
public:
    ~MPCPBaseOperation() override;
    void stop() override;
    void serviceManagerDidFailWithError(GBCloudPrintServiceManager&, const platform::Error& error,
        const std::shared_ptr<GBCloudPrintObject>&) override;

protected:
    // This operation as the manager's sender.
    [[nodiscard]] GBCloudPrintServiceManager::Sender sender();
};

class MPCPCompositeOperation : public MPCPOperation, public MPCPOperationDelegate {
public:
    [[nodiscard]] static std::shared_ptr<MPCPCompositeOperation> operationWithOperations(
        std::optional<std::vector<std::shared_ptr<MPCPOperation>>> operations);
    ~MPCPCompositeOperation() override;

    [[nodiscard]] const std::vector<std::shared_ptr<MPCPOperation>>& operations() const { return m_operations; }
    void setOperations(std::vector<std::shared_ptr<MPCPOperation>> operations);
    // The head of the working queue; null when it is empty.
    [[nodiscard]] std::shared_ptr<MPCPOperation> currentOperation();
    void setServiceManager(std::shared_ptr<GBCloudPrintServiceManager> manager) override;

    void start() override;
    void stop() override;

    void operationWillStart(MPCPOperation& operation) override;
    void operationDidFinish(MPCPOperation& operation) override;
    void operationDidFailWithError(MPCPOperation& operation, const platform::Error& error) override;
    void compositeOperationWillPerformOperation(MPCPCompositeOperation& composite, MPCPOperation& operation) override;
    void compositeOperationDidPerformOperation(MPCPCompositeOperation& composite, MPCPOperation& operation) override;

protected:
    MPCPCompositeOperation() = default;
    void main() override { performOperation(); }
    // The composite's own handling of a member's finish (subclasses that
    // end a run themselves do not call it).
    void memberDidFinish(MPCPOperation& operation) { MPCPCompositeOperation::operationDidFinish(operation); }

private:
    void performOperation();
    std::shared_ptr<MPCPOperationDelegate> selfAsDelegate();

    std::vector<std::shared_ptr<MPCPOperation>> m_operations;
    std::optional<std::vector<std::shared_ptr<MPCPOperation>>> m_queue;
};

// ---- One request each

class MPCPCreateOperation : public MPCPBaseOperation {
public:
    [[nodiscard]] static std::shared_ptr<MPCPCreateOperation> operationWithObject(std::shared_ptr<GBCloudPrintObject> object);
    std::shared_ptr<GBCloudPrintObject> object;
    void serviceManagerDidCreateObject(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintObject>&) override
    {
        notifyDelegateDidFinish();
    }

protected:
    MPCPCreateOperation() = default;
    void main() override;
};

class MPCPResolveOperation : public MPCPBaseOperation {
public:
    [[nodiscard]] static std::shared_ptr<MPCPResolveOperation> operationWithObject(std::shared_ptr<GBCloudPrintObject> object);
    std::shared_ptr<GBCloudPrintObject> object;
    void serviceManagerDidResolveObject(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintObject>&) override
    {
        notifyDelegateDidFinish();
    }

protected:
    MPCPResolveOperation() = default;
    void main() override;
};

// Sends its object as a root resource: the address comes from the object's
// own link or its class, never from its holder.
class MPCPUpdateOperation : public MPCPBaseOperation {
public:
    [[nodiscard]] static std::shared_ptr<MPCPUpdateOperation> operationWithObject(std::shared_ptr<GBCloudPrintObject> object);
    std::shared_ptr<GBCloudPrintObject> object;
    void serviceManagerDidUpdateObject(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintObject>&) override
    {
        notifyDelegateDidFinish();
    }

protected:
    MPCPUpdateOperation() = default;
    void main() override;
};

class MPCPRetriveOperation : public MPCPBaseOperation {
public:
    [[nodiscard]] static std::shared_ptr<MPCPRetriveOperation> operationWithClass(const platform::ClassObject& cls);
    [[nodiscard]] const platform::ClassObject& objectClass() const { return *m_class; }
    // The resource made from the answer.
    std::shared_ptr<GBCloudPrintObject> object;
    void serviceManagerDidRetriveObject(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintObject>& made) override
    {
        object = made;
        notifyDelegateDidFinish();
    }

protected:
    explicit MPCPRetriveOperation(const platform::ClassObject& cls) : m_class(&cls) { }
    void main() override;

private:
    const platform::ClassObject* m_class;
};

class MPCPActionOperation : public MPCPBaseOperation {
public:
    [[nodiscard]] static std::shared_ptr<MPCPActionOperation> operationWithAction(std::shared_ptr<GBCloudPrintAction> action);
    std::shared_ptr<GBCloudPrintAction> action;
    void serviceManagerDidPerformAction(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintAction>&) override
    {
        notifyDelegateDidFinish();
    }

protected:
    MPCPActionOperation() = default;
    void main() override;
};

class MPCPUploadActionOperation : public MPCPActionOperation {
public:
    [[nodiscard]] static std::shared_ptr<MPCPUploadActionOperation> operationWithAction(
        std::shared_ptr<GBCloudPrintAction> action);
    std::optional<platform::Data> data;
    void serviceManagerDidUploadDataForAction(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintAction>&) override
    {
        notifyDelegateDidFinish();
    }

protected:
    MPCPUploadActionOperation() = default;
    void main() override;
};

class MPCPDownloadActionOperation : public MPCPActionOperation {
public:
    [[nodiscard]] static std::shared_ptr<MPCPDownloadActionOperation> operationWithAction(
        std::shared_ptr<GBCloudPrintAction> action);
    // The local file holding the answer; it belongs to the delegate.
    std::optional<std::string> filePath;
    void serviceManagerDidDownloadDataForAction(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintAction>&,
        const std::string& path) override
    {
        filePath = path;
        notifyDelegateDidFinish();
    }

protected:
    MPCPDownloadActionOperation() = default;
    void main() override;
};
