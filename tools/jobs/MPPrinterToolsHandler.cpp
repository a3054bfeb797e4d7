/*
 * Combines two independent reads, the report list and the alignment mode, into one tool list and
 * one answer to the delegate. A retrieval registers the handler as listener, clears the list and
 * the four flags, then starts both reads. The answers add their tools, set a flag for their side
 * and go through didFinishRetrievingTools, which stays silent until both sides have one. Starting
 * a tool by name goes to the alignment service or the print reporter and needs no earlier
 * retrieval.
 */
#include "tools/jobs/MPPrinterToolsHandler.h"

#include <algorithm>

#include "tools/jobs/MPTOVAAlignmentJob.h"
#include "tools/jobs/MPTOVAPrintReportJob.h"

PLATFORM_DEFINE_CLASS(MPPrinterToolsHandler);

std::shared_ptr<MPPrinterToolsHandler> MPPrinterToolsHandler::printerToolsHandlerForDevice(const std::shared_ptr<MPDevice>& device)
{
    return std::make_shared<MPPrinterToolsHandler>(device);
}

// The device argument is already moved from when the reporter and the service are made, so both
// are given m_device; that works because m_device is declared before them.
MPPrinterToolsHandler::MPPrinterToolsHandler(std::shared_ptr<MPDevice> device)
    : m_device(std::move(device))
    , m_printReporter(MPPrintReporter::printReporterForDevice(m_device))
    , m_alignmentService(MPAlignmentService::serviceForDevice(m_device))
{
}

// The reporter and the service are shared and can outlive the handler, so it takes itself off
// both. Removal goes by raw pointer, since shared_from_this cannot yield an owner during
// destruction.
MPPrinterToolsHandler::~MPPrinterToolsHandler()
{
    if (m_printReporter)
        m_printReporter->removeDelegate(this);
    if (m_alignmentService)
        m_alignmentService->setDelegate({});
}

// Listeners are held weakly, so they can only be given once the handler
// is owned by a shared pointer.
void MPPrinterToolsHandler::attach()
{
    if (m_attached)
        return;
    m_attached = true;
    auto self = std::static_pointer_cast<MPPrinterToolsHandler>(shared_from_this());
    if (m_printReporter)
        m_printReporter->addDelegate(std::static_pointer_cast<MPPrintReporterDelegate>(self));
    if (m_alignmentService)
        m_alignmentService->setDelegate(std::static_pointer_cast<MPAlignmentServiceDelegate>(self));
}

void MPPrinterToolsHandler::scheduleRetrievingSupportedTools()
{
    m_threadAffinity.check();
    attach();
    // Cleared before the new reads start: a ready flag left from the last retrieval would let the
    // first new answer report a list that lacks the other side's tools.
    m_alignReady = false;
    m_cleanReady = false;
    m_alignFailed = false;
    m_cleanFailed = false;
    m_supportedTools.clear();
    if (m_alignmentService)
        m_alignmentService->scheduleRetrievingAlignmentMode();
    if (m_printReporter)
        m_printReporter->scheduleRetrievingAvailableReports();
}

std::shared_ptr<MPTOVAPrintReportJob> MPPrinterToolsHandler::startJobWithPrinterToolName(const std::string& tool)
{
    m_threadAffinity.check();
    if (isCalibrationTool(tool))
        return m_alignmentService ? m_alignmentService->startAlignment() : nullptr;
    return m_printReporter ? m_printReporter->startPrintJobWithPrintReportName(tool) : nullptr;
}

// Levels are not skipped: when a printer offers levels 1 and 3, level 1 gives nothing, because
// just level 2 is looked up. Level 3 and names outside the chain leave next empty.
std::optional<std::string> MPPrinterToolsHandler::nextLevelToolForCleanTool(const std::string& tool) const
{
    std::string next;
    if (tool == kMPPrinterToolCleaning)
        next = kMPPrinterToolCleaningLevel2;
    else if (tool == kMPPrinterToolCleaningLevel2)
        next = kMPPrinterToolCleaningLevel3;
    if (next.empty() || !isSupportedPrinterTool(next))
        return std::nullopt;
    return next;
}

bool MPPrinterToolsHandler::isSupportedPrinterTool(const std::string& tool) const
{
    return std::find(m_supportedTools.begin(), m_supportedTools.end(), tool) != m_supportedTools.end();
}

bool MPPrinterToolsHandler::isCleaningTool(const std::string& tool)
{
    return tool == kMPPrinterToolCleaning || tool == kMPPrinterToolCleaningLevel2 || tool == kMPPrinterToolCleaningLevel3;
}

bool MPPrinterToolsHandler::isCalibrationTool(const std::string& tool)
{
    return tool == kMPPrinterToolAlignment;
}

bool MPPrinterToolsHandler::isPrinterTool(const std::string& tool)
{
    return isCleaningTool(tool) || isCalibrationTool(tool) || tool == kMPPrinterToolCleaningVerification;
}

// The alignment page can come from the report list and from the alignment mode, and a report list
// may repeat a name; the first place in the list is kept.
void MPPrinterToolsHandler::addTool(const std::string& tool)
{
    if (!isSupportedPrinterTool(tool))
        m_supportedTools.push_back(tool);
}

void MPPrinterToolsHandler::printReporterDidRetrieveAvailableReports(MPPrintReporter&, const std::vector<std::string>& reports)
{
    m_threadAffinity.check();
    for (const auto& report : reports)
        if (isPrinterTool(report))
            addTool(report);
    m_cleanReady = true;
    didFinishRetrievingTools();
}

void MPPrinterToolsHandler::printReporterDidFailToRetrieveAvailableReports(MPPrintReporter&, const platform::Error&)
{
    m_threadAffinity.check();
    m_cleanFailed = true;
    didFinishRetrievingTools();
}

void MPPrinterToolsHandler::alignmentServiceDidRetrieveAlignmentMode(MPAlignmentService& service, const std::optional<std::string>& mode)
{
    m_threadAffinity.check();
    // An absent mode adds no tool but still counts as an answer, so the retrieval can finish.
    if (mode && !service.isManual())
        addTool(kMPPrinterToolAlignment);
    m_alignReady = true;
    didFinishRetrievingTools();
}

void MPPrinterToolsHandler::alignmentServiceDidFailRetrieveAlignmentMode(MPAlignmentService&, const platform::Error&)
{
    m_threadAffinity.check();
    m_alignFailed = true;
    didFinishRetrievingTools();
}

void MPPrinterToolsHandler::didFinishRetrievingTools()
{
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    // Keeps the handler, and the list passed by reference, alive if the delegate drops the last
    // owner during the call.
    auto keep = shared_from_this();
    if (m_cleanFailed && m_alignFailed) {
        delegate->printerToolsHandlerDidFailRetrievingTools(*this, std::nullopt);
        return;
    }
    if ((m_cleanReady || m_cleanFailed) && (m_alignReady || m_alignFailed))
        delegate->printerToolsHandlerDidRetrieveTools(*this, m_supportedTools);
}
