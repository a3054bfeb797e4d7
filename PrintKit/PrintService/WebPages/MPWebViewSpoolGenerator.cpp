/*
 * Turns documents shown in a web view into a PDF by running a rendering operation over the view's
 * print formatter on the main queue. Word-processing documents are first loaded into a web view of
 * the generator's own and continue from its load callback; other types print the view they were
 * given. Both ways meet in performRenderingOperation, which sizes the page and keeps the operation
 * in m_operationsArray until it completes or is cancelled. Document type and current paper
 * together decide between several sheets and one sheet as large as the content, and sizing,
 * scaling and respooling all depend on that choice.
 */
#include "PrintKit/PrintService/WebPages/MPWebViewSpoolGenerator.h"

#include <algorithm>

#include "core/values/NSString+MPMIMETypeStringExtension.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Screen.h"
#include "ui/MPWebResourcesManager.h"

PLATFORM_DEFINE_CLASS(MPWebViewSpoolGenerator);

namespace mp_web_view_spool_generator_detail {

constexpr double kSquareRootOfTwo = 1.4142135623730951;

std::shared_ptr<GBDocumentSpoolGenerator> make(const std::optional<platform::URL>& documentURL, const std::string& MIMEType,
    const GBContentWebView& contentWebView)
{
    return MPWebViewSpoolGenerator::initWithDocumentURL(documentURL, MIMEType, contentWebView);
}

// The constructor runs during static initialization and registers the class for each supported
// type, so no other code has to name the generator to make it available.
struct Registration {
    Registration()
    {
        for (const auto& type : MPWebViewSpoolGenerator::supportedMIMETypes())
            GBDocumentSpoolGenerator::registerSpoolGenerator(MPWebViewSpoolGenerator::descriptor(), type);
    }
};
const Registration registration;

bool isFlexible(const std::shared_ptr<GBPrintInfo>& info) { return info && info->paper() && info->paper()->isFlexible(); }

} // namespace mp_web_view_spool_generator_detail

// A local static is built on first use, so the registration object can ask for it during static
// initialization whatever the order of the files. The type list below relies on the same rule.
const GBSpoolGeneratorClassDescriptor& MPWebViewSpoolGenerator::descriptor()
{
    static const GBSpoolGeneratorClassDescriptor descriptor { &staticClass(), &MPWebViewSpoolGenerator::priorityForMIMEType,
        &mp_web_view_spool_generator_detail::make };
    return descriptor;
}

const std::vector<std::string>& MPWebViewSpoolGenerator::supportedMIMETypes()
{
    static const std::vector<std::string> types { "text/plain", "text/html", "application/vnd.ms-excel", "application/msexcel",
        "application/xls", "application/msword", "application/word", "application/doc", "application/vnd.ms-powerpoint",
        "application/mspowerpnt", "application/powerpoint", "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
        "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
        "application/vnd.openxmlformats-officedocument.presentationml.presentation" };
    return types;
}

// Unsupported types are sorted out first, so the switch ranks only types from the list: 0 for web
// pages and spreadsheets, 2 for presentations, 1 for the rest, such as plain text.
std::uint64_t MPWebViewSpoolGenerator::priorityForMIMEType(std::string_view MIMEType)
{
    const auto& types = supportedMIMETypes();
    if (std::find(types.begin(), types.end(), MIMEType) == types.end())
        return kLowestPriority;
    switch (NSString_MPMIMETypeStringExtension::documentTypeFromMIMEType(MIMEType)) {
    case MPDocumentTypeWebPage:
    case MPDocumentTypeSpreadsheet:
        return 0;
    case MPDocumentTypePresentation:
        return 2;
    default:
        return 1;
    }
}

std::shared_ptr<MPWebViewSpoolGenerator> MPWebViewSpoolGenerator::initWithDocumentURL(const std::optional<platform::URL>& documentURL,
    const std::string& MIMEType, const GBContentWebView& contentWebView)
{
    auto generator = std::make_shared<MPWebViewSpoolGenerator>();
    // The base initializer runs first, and its failure or a missing content view gives null, so
    // callers must test the result.
    if (!generator->GBDocumentSpoolGeneratorBase::initWithDocumentURL(documentURL, MIMEType, contentWebView) || !contentWebView)
        return nullptr;
    return generator;
}

// Work handed out with a reference to this object is withdrawn first: the delayed block keyed to
// it, then the delegate links. An operation can outlive the generator through other owners and
// must not call back into it, and the same goes for the generator's own web view.
MPWebViewSpoolGenerator::~MPWebViewSpoolGenerator()
{
    platform::RunLoop::main()->cancelPerforms(this);
    for (auto& operation : m_operationsArray)
        operation->setDelegate(nullptr);
    if (m_ownWebView)
        m_ownWebView->setDelegate({});
}

MPDocumentType MPWebViewSpoolGenerator::documentType() const
{
    return NSString_MPMIMETypeStringExtension::documentTypeFromMIMEType(MIMEType());
}

// Null when the content view is absent or is some other kind of view; performRenderingOperation
// reports that as a spooling error.
std::shared_ptr<platform::WebView> MPWebViewSpoolGenerator::webView() const
{
    return std::dynamic_pointer_cast<platform::WebView>(contentWebView());
}

// False in just one case, a spreadsheet on flexible paper, which is printed as one sheet as large
// as its content. Without current settings or a paper the answer is true.
bool MPWebViewSpoolGenerator::allowMultisheetDocument() const
{
    return !(documentType() == MPDocumentTypeSpreadsheet && mp_web_view_spool_generator_detail::isFlexible(currentSpoolPrintInfo()));
}

// Offers no choice on paper of unlimited height or for a single content-sized sheet. A spreadsheet
// therefore gets this far only on paper that is not flexible.
bool MPWebViewSpoolGenerator::isOrientationSelectionSupported() const
{
    auto info = currentSpoolPrintInfo();
    if (info && info->isUnlimitedDevicePaperHeight())
        return false;
    if (!allowMultisheetDocument())
        return false;
    const MPDocumentType type = documentType();
    return type == MPDocumentTypeWebPage || type == MPDocumentTypeSpreadsheet || type == MPDocumentTypePlainText;
}

// Judged by the extension in the URL's path and not by the MIME type, so a document without a URL
// has no default orientation to offer.
bool MPWebViewSpoolGenerator::isDefaultOrientationSupported() const
{
    if (!documentURL())
        return false;
    const MPDocumentType type = NSString_MPMIMETypeStringExtension::documentTypeFromPathExtension(documentURL()->path());
    return type == MPDocumentTypeWordProcessing || type == MPDocumentTypePresentation;
}

// The base class can demand a new pass by itself. Beyond that, a different paper name or, where
// the user may choose it, a different orientation makes the finished pages wrong. For example,
// going from iso-a4 to na-letter respools.
bool MPWebViewSpoolGenerator::needsRespoolForPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo) const
{
    if (GBDocumentSpoolGeneratorBase::needsRespoolForPrintInfo(printInfo))
        return true;
    if (!allowMultisheetDocument())
        return false;
    auto current = currentSpoolPrintInfo();
    auto currentPaper = current ? current->paper() : nullptr;
    auto newPaper = printInfo ? printInfo->paper() : nullptr;
    // Missing settings or a missing paper count as an empty name, so both sides can be compared
    // without further null tests.
    const std::string currentName = currentPaper ? currentPaper->name() : std::string();
    const std::string newName = newPaper ? newPaper->name() : std::string();
    // A change to a flexible paper is not enough by itself: the check then goes on to the
    // orientation.
    if (currentName != newName && !(newPaper && newPaper->isFlexible()))
        return true;
    if (isOrientationSelectionSupported())
        return (printInfo ? printInfo->printOrientation() : 0) != (current ? current->printOrientation() : 0);
    return false;
}

// The area one page is laid out in, with its origin at zero and the margins already taken off.
// Without settings or a paper it is empty.
platform::Rect MPWebViewSpoolGenerator::pageRect() const
{
    auto info = currentSpoolPrintInfo();
    if (!info || !info->paper())
        return {};
    // Mode 0 leaves the orientation to the document's default; any other mode takes the one in the
    // settings.
    const unsigned orientation = info->printOrientationMode() == 0 ? static_cast<unsigned>(defaultOrientation()) : info->printOrientation();
    if (!info->paper()->isFlexible())
        return { 0, 0, info->pageRectForPrintOrientation(orientation).width(), info->pageRectForPrintOrientation(orientation).height() };
    platform::Size device = info->devicePaperSize();
    // Unlimited height gives no page length to lay out against, so one is derived from the width
    // in the proportion of the A sizes: a width of 100 gives a height of about 141.4.
    if (info->isUnlimitedDevicePaperHeight())
        device.height = device.width * mp_web_view_spool_generator_detail::kSquareRootOfTwo;
    const auto& paper = *info->paper();
    double width = device.width - paper.leftMargin() - paper.rightMargin();
    double height = device.height - paper.topMargin() - paper.bottomMargin();
    // The margins are taken off before the swap, so they stay with the edges of the paper as it is
    // fed: 200 by 300 of printable area becomes 300 by 200.
    if (orientation == 1)
        std::swap(width, height);
    return { 0, 0, width, height };
}

// Asks the loaded page for its full scroll size by script, so the result is right only after the
// load. An answer that doesn't start with a number counts as 0.
platform::Size MPWebViewSpoolGenerator::contentSize() const
{
    auto view = webView();
    if (!view)
        return {};
    auto number = [&](const char* script) {
        const std::string text = view->stringByEvaluatingJavaScript(script);
        char* end = nullptr;
        const long value = std::strtol(text.c_str(), &end, 10);
        return static_cast<double>(value);
    };
    const double width = number("document.body.scrollWidth;");
    const double height = number("document.body.scrollHeight;");
    return { width, height };
}

// Shrinks a single-sheet document so that its longer side fits the longer side of the page, and
// never enlarges it. Content of 2000 by 1000 on a page of 500 by 700 gives 700 / 2000 = 0.35.
// Comparing longer sides leaves the orientation out of it.
double MPWebViewSpoolGenerator::printFormatterScaleFactor() const
{
    if (allowMultisheetDocument())
        return 1.0;
    const platform::Size content = contentSize();
    const platform::Rect page = pageRect();
    const double largestContent = std::max(content.width, content.height);
    const double largestPage = std::max(page.width(), page.height());
    return largestContent > largestPage ? largestPage / largestContent : 1.0;
}

// The argument is not used; the steps that follow read the current spool print info instead.
void MPWebViewSpoolGenerator::performSpoolingForPrintInfo(const std::shared_ptr<GBPrintInfo>&)
{
    m_threadAffinity.check();
    if (documentType() == MPDocumentTypeWordProcessing) {
        // Drops the view of an earlier pass before a new one is made, so its late load events
        // can't start a second rendering.
        resetContentWebView();
        m_ownWebView = platform::makeView<platform::WebView>(platform::Screen::main().bounds());
        setContentWebView(m_ownWebView);
        m_ownWebView->setDelegate(std::static_pointer_cast<MPWebViewSpoolGenerator>(shared_from_this()));
        m_ownWebView->loadRequest(platform::WebRequest(documentURL() ? documentURL()->absoluteString() : std::string()));
        // The view is still empty at this point; rendering starts from didFinishLoad, or
        // didFailLoad ends the pass with the error.
        return;
    }
    // Only spreadsheets that may use several sheets have their width measured, so that columns
    // beyond the paper's edge go onto further tiles.
    m_checkWideContent = documentType() == MPDocumentTypeSpreadsheet && allowMultisheetDocument();
    performRenderingOperation();
}

void MPWebViewSpoolGenerator::didFinishLoad(platform::WebView&)
{
    performRenderingOperation();
}

void MPWebViewSpoolGenerator::didFailLoad(platform::WebView&, const platform::Error& error)
{
    completeSpooling(nullptr, std::nullopt, currentSpoolPrintInfo(), error);
}

void MPWebViewSpoolGenerator::performRenderingOperation()
{
    m_threadAffinity.check();
    auto view = webView();
    if (!view) {
        completeSpooling(nullptr, std::nullopt, currentSpoolPrintInfo(), spoolingErrorWithDescription(std::nullopt));
        return;
    }
    const bool multisheet = allowMultisheetDocument();
    // Measuring runs scripts in the page, so it is done only when the width limit or the
    // single-sheet rectangle needs the result.
    const platform::Size content = (m_checkWideContent || !multisheet) ? contentSize() : platform::Size();
    // A width of 0 asks for no tiling.
    const double maxWidth = m_checkWideContent ? content.width : 0;
    platform::Rect rect = pageRect();
    // A single sheet takes the size of the content, and the scale factor set below then brings the
    // output down to the page.
    if (!multisheet)
        rect = { 0, 0, content.width, content.height };
    auto operation = MPPrintFormatterRenderingOperation::initWithPrintFormatter(view->viewPrintFormatter(), rect, rect, maxWidth);
    // The operation refuses a missing formatter or unsuitable rectangles with null, and the pass
    // must still end with a report.
    if (!operation) {
        completeSpooling(nullptr, std::nullopt, currentSpoolPrintInfo(), spoolingErrorWithDescription(std::nullopt));
        return;
    }
    operation->setOutputFileSizeScaleFactor(printFormatterScaleFactor());
    operation->setContentSizeScaleFactor(multisheet ? 1.0 : 1.25);
    operation->setDelegate(std::static_pointer_cast<MPWebViewSpoolGenerator>(shared_from_this()));
    // Stored before the listener is told, so a cancel made from that callback finds the operation.
    m_operationsArray.push_back(operation);
    if (auto listener = delegate())
        listener->spoolGeneratorWillBlockMainThread(*this);
    // Queued from a later turn of the run loop, so the caller and the listener finish before
    // rendering occupies the main thread. The block holds the operation itself but is keyed to
    // this object, which lets the destructor withdraw it.
    platform::RunLoop::main()->performAfterDelay(0, this, [operation] { platform::OperationQueue::mainQueue()->addOperation(operation); });
}

void MPWebViewSpoolGenerator::printFormatterRenderingOperationDidComplete(MPPrintFormatterRenderingOperation& operation)
{
    m_threadAffinity.check();
    // A listener may let go of the generator during the callbacks below, while members are still
    // used after them.
    auto keepAlive = shared_from_this();
    if (auto listener = delegate())
        listener->spoolGeneratorDidUnblockMainThread(*this);
    if (auto path = operation.outputFilePath())
        completeSpooling(platform::PDFFile::open(*path), path, currentSpoolPrintInfo(), std::nullopt);
    else
        completeSpooling(nullptr, std::nullopt, currentSpoolPrintInfo(), operation.error());
    // The delegate is cleared before the erase, because the array may hold the last reference to
    // the operation. Matching by address removes this operation alone.
    operation.setDelegate(nullptr);
    m_operationsArray.erase(std::remove_if(m_operationsArray.begin(), m_operationsArray.end(), [&](const auto& o) { return o.get() == &operation; }),
        m_operationsArray.end());
}

// Stops whichever stage the pass has reached: a load still running, or the newest operation,
// queued or waiting to be.
void MPWebViewSpoolGenerator::cancelSpoolGeneration()
{
    m_threadAffinity.check();
    GBDocumentSpoolGeneratorBase::cancelSpoolGeneration();
    if (auto view = webView(); view && view->isLoading())
        view->stopLoading();
    if (!m_operationsArray.empty()) {
        m_operationsArray.back()->cancel();
        // The cancelled operation reports nothing: the main thread it said
        // it would block is free again now.
        if (auto listener = delegate())
            listener->spoolGeneratorDidUnblockMainThread(*this);
        m_operationsArray.back()->setDelegate(nullptr);
        m_operationsArray.pop_back();
    }
}

// The own view loses its delegate before it is given back, so nothing that happens to it there
// reaches this generator. Clearing the member makes a repeated call skip this part.
void MPWebViewSpoolGenerator::resetContentWebView()
{
    GBDocumentSpoolGeneratorBase::resetContentWebView();
    if (m_ownWebView) {
        m_ownWebView->setDelegate({});
        MPWebResourcesManager::defaultManager()->resetWebResource(m_ownWebView);
        m_ownWebView = nullptr;
    }
}
