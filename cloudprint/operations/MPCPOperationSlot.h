#pragma once
// The one operation plan a job runs at a time, and the plans both cloud
// jobs build alike. Lives on the job's thread (the main thread).

#include <memory>
#include <string>

#include "cloudprint/operations/MPCPOperation.h"

class GBCloudPrintAction;

class MPCPOperationSlot {
public:
    MPCPOperationSlot() = default;
    // The plan still held is stopped and no longer reports.
    ~MPCPOperationSlot();
    MPCPOperationSlot(const MPCPOperationSlot&) = delete;
    MPCPOperationSlot& operator=(const MPCPOperationSlot&) = delete;

    // Retires the plan held, then starts `operation` reporting to `delegate`,
    // on `manager` when one is given.
    void run(std::shared_ptr<MPCPOperation> operation, std::shared_ptr<MPCPOperationDelegate> delegate,
        const std::shared_ptr<GBCloudPrintServiceManager>& manager);
    // Stops the plan held; it no longer reports and is released on the run
    // loop's next pass, since it may be on the stack that reported.
    void retire();

    [[nodiscard]] const std::shared_ptr<MPCPOperation>& shared() const { return m_operation; }
    [[nodiscard]] MPCPOperation* get() const { return m_operation.get(); }
    [[nodiscard]] MPCPOperation* operator->() const { return m_operation.get(); }
    [[nodiscard]] explicit operator bool() const { return m_operation != nullptr; }

private:
    std::shared_ptr<MPCPOperation> m_operation;
};

// A job's status read every `interval` seconds, named "Status".
[[nodiscard]] std::shared_ptr<MPCPOperation> MPCPStatusPollOperation(double interval);
// A plan of the one action, the plan and the action both named `name`.
[[nodiscard]] std::shared_ptr<MPCPOperation> MPCPSingleActionOperation(std::shared_ptr<GBCloudPrintAction> action,
    const std::string& name);
