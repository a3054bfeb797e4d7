#pragma once
// The preview of one document: asked for ("CreatePreview", or, when the
// document has one from an earlier run, "UpdateProcessingElements"), its
// status polled ("GetStatus", every `statusInterval` seconds) until it ends,
// and its file downloaded ("DownloadPreview") to `outputFilePath`.
//
// A preview the service cancelled or aborted is a failure, not a file to
// show; a poll that does not end after `maximumStatusPolls` answers fails
// too (CloudPrintDomain code 0).
//
// Not thread-safe: the thread that starts it, as every operation.

#include <set>

#include "cloudprint/operations/MPCPOperation.h"
#include "cloudprint/resources/GBCloudPrintJobResources.h"
#include "cloudprint/resources/GBCloudPrintPreview.h"

class MPCPPreviewOperation : public MPCPCompositeOperation {
public:
    [[nodiscard]] static std::shared_ptr<MPCPPreviewOperation> operationWithDocument(
        std::shared_ptr<GBCloudPrintPrintJobDocument> document);

    [[nodiscard]] const std::shared_ptr<GBCloudPrintPrintJobDocument>& printJobDocument() const { return m_document; }
    std::shared_ptr<GBCloudPrintPrintPreview> printPreview;
    std::optional<std::string> outputFilePath;
    double statusInterval { 5.0 };
    int maximumStatusPolls { 120 };

    // "Completed", "Cancelled", "Aborted".
    [[nodiscard]] static const std::set<std::string>& completedStates();
    [[nodiscard]] bool isPreviewCompleted() const;

    void start() override;
    void operationWillStart(MPCPOperation& operation) override;
    void operationDidFinish(MPCPOperation& operation) override;

private:
    MPCPPreviewOperation() = default;
    void setupOperation();
    void failRun();

    std::shared_ptr<GBCloudPrintPrintJobDocument> m_document;
    int m_polls { 0 };
};
