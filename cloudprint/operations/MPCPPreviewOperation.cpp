/*
 * Runs a document's preview as a chain of member operations: create or refresh, poll the status,
 * download the file. start() builds the chain afresh, and the two overrides then carry data from
 * one member to the next, since addresses learned from one answer are needed by a later request.
 * Members are told apart by the names given in setupOperation, so those strings must match the
 * ones compared in operationWillStart and operationDidFinish. The steps share printPreview and the
 * poll count.
 */
#include "cloudprint/operations/MPCPPreviewOperation.h"

std::shared_ptr<MPCPPreviewOperation> MPCPPreviewOperation::operationWithDocument(
    std::shared_ptr<GBCloudPrintPrintJobDocument> document)
{
    std::shared_ptr<MPCPPreviewOperation> operation(new MPCPPreviewOperation);
    operation->m_document = std::move(document);
    return operation;
}

const std::set<std::string>& MPCPPreviewOperation::completedStates()
{
    static const std::set<std::string> states { "Completed", "Cancelled", "Aborted" };
    return states;
}

// True for a cancelled or aborted preview as well, so a caller that needs a file must still
// compare the state with "Completed".
bool MPCPPreviewOperation::isPreviewCompleted() const
{
    return printPreview && printPreview->status() && printPreview->status()->state
        && completedStates().count(*printPreview->status()->state) > 0;
}

void MPCPPreviewOperation::start()
{
    setupOperation();
    MPCPCompositeOperation::start();
}

void MPCPPreviewOperation::setupOperation()
{
    // A restarted operation gets its full allowance of polls again.
    m_polls = 0;
    std::vector<std::shared_ptr<MPCPOperation>> members;
    if (m_document && m_document->documentPreview) {
        // A preview of an earlier run is refreshed, not made again.
        printPreview = m_document->documentPreview;
        if (printPreview->status() && printPreview->statusURI())
            printPreview->status()->URI = printPreview->statusURI()->URI;
        if (printPreview->processingElements() && printPreview->processingElementsURI())
            printPreview->processingElements()->URI = printPreview->processingElementsURI()->URI;
        auto update = MPCPUpdateOperation::operationWithObject(printPreview->processingElements());
        update->name = "UpdateProcessingElements";
        members.push_back(update);
    } else {
        printPreview = std::make_shared<GBCloudPrintPrintPreview>();
        if (m_document && m_document->documentDescription() && m_document->documentDescription()->preview())
            printPreview->URI = m_document->documentDescription()->preview()->URI;
        auto elements = std::make_shared<GBCloudPrintPrintPreviewProcessingElements>();
        elements->previewType = "PDF";
        elements->previewImageShortEdgeWidth = "Large";
        printPreview->setProcessingElements(elements);
        // operationDidFinish reads the addresses for the status and the processing elements from
        // these two actions once the create has ended.
        printPreview->setStatusURI(std::make_shared<GBCloudPrintGETAction>());
        printPreview->setProcessingElementsURI(std::make_shared<GBCloudPrintPUTAction>());
        auto create = MPCPCreateOperation::operationWithObject(printPreview);
        create->name = "CreatePreview";
        members.push_back(create);
    }
    auto poll = MPCPResolveOperation::operationWithObject(printPreview->status());
    poll->name = "GetStatus";
    poll->repeats = true;
    // Copied into the poll here, so statusInterval has to be set before start().
    poll->delay = static_cast<float>(statusInterval);
    members.push_back(poll);
    // Built without an address: operationWillStart fills it in from the status link, just before
    // the download.
    auto download = MPCPDownloadActionOperation::operationWithAction(std::make_shared<GBCloudPrintGETAction>());
    download->name = "DownloadPreview";
    members.push_back(download);
    setOperations(std::move(members));
}

void MPCPPreviewOperation::operationWillStart(MPCPOperation& operation)
{
    if (operation.name == "CreatePreview" && m_document) {
        m_document->documentPreview = printPreview;
    } else if (operation.name == "GetStatus") {
        auto& poll = static_cast<MPCPResolveOperation&>(operation);
        // The poll was built before the create ran, when a new preview may have had no status
        // object yet.
        if (!poll.object)
            poll.object = printPreview->status();
    } else if (operation.name == "DownloadPreview") {
        auto& download = static_cast<MPCPDownloadActionOperation&>(operation);
        auto status = printPreview->status();
        download.action->URI = status && status->link() ? status->link()->href : std::nullopt;
    }
    MPCPCompositeOperation::operationWillStart(operation);
}

void MPCPPreviewOperation::failRun()
{
    notifyDelegateDidFailWithError(GBCloudPrintServiceManager::errorForErrorCode(kGBCloudPrintOperationFailed));
}

void MPCPPreviewOperation::operationDidFinish(MPCPOperation& operation)
{
    if (operation.name == "CreatePreview") {
        if (auto status = printPreview->status(); status && printPreview->statusURI())
            status->URI = printPreview->statusURI()->URI;
        if (auto elements = printPreview->processingElements(); elements && printPreview->processingElementsURI())
            elements->URI = printPreview->processingElementsURI()->URI;
    } else if (operation.name == "GetStatus") {
        // Counted before the checks, so a limit of 4 allows four answers; as the end state is
        // tested first, a "Completed" in the fourth still succeeds.
        ++m_polls;
        if (isPreviewCompleted()) {
            operation.repeats = false;
            // Nothing to show of a preview the service gave up on.
            if (*printPreview->status()->state != "Completed")
                return failRun();
        } else if (m_polls >= maximumStatusPolls) {
            operation.repeats = false;
            return failRun();
        }
    } else if (operation.name == "DownloadPreview") {
        // Set before memberDidFinish, so that whatever it sets off already finds outputFilePath.
        outputFilePath = static_cast<MPCPDownloadActionOperation&>(operation).filePath;
    }
    // An unfinished poll gets here with repeats still true and is run again; the failing paths
    // return earlier, so the chain does not go on to the download.
    memberDidFinish(operation);
}
