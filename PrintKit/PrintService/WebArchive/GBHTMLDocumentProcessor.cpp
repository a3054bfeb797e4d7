/*
 * Archives a web page in steps joined by the run loop: after a short delay a DOM builder writes
 * the page folder, its callback queues the archiving, and a MAFF writer on an operation queue
 * packs the folder into a file in the temporary directory. Success, failure and cancel meet in the
 * virtual finishDocumentProcessing, which lets go of builder and writer before the delegate hears
 * of the end. The delayed steps check m_canceled again when they run, and callbacks are compared
 * with the current builder or writer so that late ones are ignored.
 */
#include "PrintKit/PrintService/WebArchive/GBHTMLDocumentProcessor.h"

#include <ctime>

#include "PrintKit/PrintService/Archives/GBMAFFCompressOperation.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"

namespace html_document_processor_detail {

std::string localTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    // The text is 20 characters long, as in 2024-03-05--09:07:02, so it fits with its terminating
    // zero.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d--%H:%M:%S", &local);
    return text;
}

} // namespace html_document_processor_detail

std::shared_ptr<GBDocumentProcessor> GBDocumentProcessor::processorWithWebView(std::shared_ptr<platform::WebView> webView,
    GBHTTPHeaderFields requestHeader)
{
    return GBHTMLDocumentProcessor::initWithWebView(std::move(webView), std::move(requestHeader));
}

void GBDocumentProcessor::startDocumentProcessing()
{
    // Clearing the flag lets a processor that was cancelled be started again.
    m_canceled = false;
    if (auto delegate = m_delegate.lock())
        delegate->documentProcessorWillStartProcessing(*this);
}

void GBDocumentProcessor::cancelDocumentProcessing()
{
    // Set before the finish so that the delegate can tell a cancel from an ordinary end through
    // isCanceled. The finish is virtual, so a subclass's cleanup runs as well.
    m_canceled = true;
    finishDocumentProcessing();
}

void GBDocumentProcessor::finishDocumentProcessing()
{
    // The delegate may drop the last outside reference during the call; this one holds the object
    // until the method returns.
    auto keep = shared_from_this();
    if (auto delegate = m_delegate.lock())
        delegate->documentProcessorDidFinishProcessing(*this, m_error);
}

std::shared_ptr<GBHTMLDocumentProcessor> GBHTMLDocumentProcessor::initWithWebView(std::shared_ptr<platform::WebView> webView,
    GBHTTPHeaderFields requestHeader)
{
    if (!webView)
        return nullptr;
    // The constructor is private and out of reach of std::make_shared, hence the plain new.
    auto processor = std::shared_ptr<GBHTMLDocumentProcessor>(new GBHTMLDocumentProcessor());
    processor->m_webView = std::move(webView);
    processor->m_requestHeader = std::move(requestHeader);
    return processor;
}

// Tears down by hand instead of calling finishDocumentProcessing, because shared_from_this throws
// once the last owner is gone. The builder loses its delegate before it is stopped, so stopping
// cannot call back into a half-destroyed object.
GBHTMLDocumentProcessor::~GBHTMLDocumentProcessor()
{
    platform::RunLoop::main()->cancelPerforms(this);
    if (m_DOMBuilder) {
        m_DOMBuilder->setDelegate({});
        m_DOMBuilder->stopDOMBuilding();
    }
    detachOperations();
}

void GBHTMLDocumentProcessor::setDOMBuilder(std::shared_ptr<GBHTMLDOMBuilder> builder)
{
    if (builder == m_DOMBuilder)
        return;
    if (m_DOMBuilder)
        m_DOMBuilder->setDelegate({});
    m_DOMBuilder = std::move(builder);
    // The delegate interface is a sibling base of GBDocumentProcessor, so only a dynamic cast can
    // get from one to the other.
    if (m_DOMBuilder)
        m_DOMBuilder->setDelegate(std::dynamic_pointer_cast<GBHTMLDOMBuilderDelegate>(shared_from_this()));
}

void GBHTMLDocumentProcessor::changeState(const std::string& state)
{
    // An empty text skips this check, so a cancel reports the cleared state twice: once from
    // cancelDocumentProcessing and once from the finish it leads to.
    if (!state.empty() && state == m_state)
        return;
    m_state = state;
    if (auto delegate = m_delegate.lock())
        delegate->documentProcessorStateDidChange(*this);
}

void GBHTMLDocumentProcessor::startDocumentProcessing()
{
    m_thread.check();
    GBDocumentProcessor::startDocumentProcessing();
    changeState(platform::localized("cRetrievingEllipsis"));
    std::weak_ptr<GBDocumentProcessor> weak = shared_from_this();
    // The block is filed under this object, which is how cancelDocumentProcessing and the
    // destructor withdraw it. It holds only a weak reference, so a waiting start does not keep the
    // processor alive.
    platform::RunLoop::current()->performAfterDelay(kStartDelay, this, [weak] {
        if (auto self = std::static_pointer_cast<GBHTMLDocumentProcessor>(weak.lock()))
            self->startDOMBuilding();
    });
}

void GBHTMLDocumentProcessor::startDOMBuilding()
{
    if (m_canceled)
        return;
    auto builder = GBHTMLDOMBuilder::initWithWebView(m_webView, m_requestHeader);
    // Stored before the start, because DOMBuilderDidFinishDocument accepts a callback only from
    // the builder held in m_DOMBuilder.
    setDOMBuilder(builder);
    if (builder)
        builder->startDOMBuilding();
}

void GBHTMLDocumentProcessor::cancelDocumentProcessing()
{
    m_thread.check();
    auto keep = shared_from_this();
    changeState({});
    // Withdraws a start still waiting for its delay, so no builder is made after the cancel.
    platform::RunLoop::current()->cancelPerforms(this);
    if (m_DOMBuilder)
        m_DOMBuilder->stopDOMBuilding();
    GBDocumentProcessor::cancelDocumentProcessing();
}

// Common end of a run. The builder and writer are detached before the base class tells the
// delegate, so the delegate finds DOMBuilder() empty and no further callback from this run can
// match.
void GBHTMLDocumentProcessor::finishDocumentProcessing()
{
    auto keep = shared_from_this();
    if (m_DOMBuilder)
        m_DOMBuilder->stopDOMBuilding();
    setDOMBuilder(nullptr);
    changeState({});
    detachOperations();
    GBDocumentProcessor::finishDocumentProcessing();
}

void GBHTMLDocumentProcessor::detachOperations()
{
    // The delegate goes first, so cancelling the queue below is not reported back as a failed
    // archive.
    if (m_writer)
        m_writer->setDelegate({});
    m_writer.reset();
    if (m_queue)
        m_queue->cancelAllOperations();
}

void GBHTMLDocumentProcessor::DOMBuilderDidFinishDocument(GBHTMLDOMBuilder& builder,
    const std::optional<std::string>&, const std::optional<platform::Error>& error)
{
    if (&builder != m_DOMBuilder.get())
        return;
    // Stored even when empty, which wipes the error of an earlier run.
    m_error = error;
    if (error) {
        finishDocumentProcessing();
        return;
    }
    if (m_canceled)
        return;
    changeState(platform::localized("cRetrievingEllipsis"));
    std::weak_ptr<GBDocumentProcessor> weak = shared_from_this();
    // Archiving waits for a later run loop turn, so the builder's callback returns first. A cancel
    // may come in between, which is why startHTMLArchiving checks the flag and the builder again.
    platform::RunLoop::current()->perform([weak] {
        if (auto self = std::static_pointer_cast<GBHTMLDocumentProcessor>(weak.lock()))
            self->startHTMLArchiving();
    });
}

// Needs a builder; both callers check m_DOMBuilder first. A page folder /tmp/page gives
// /tmp/page/^metadata^.
std::string GBHTMLDocumentProcessor::metadataFolder() const
{
    return platform::FileManager::appendingPathComponent(m_DOMBuilder->documentFolderPath(), "^metadata^");
}

bool GBHTMLDocumentProcessor::saveResourceMap()
{
    if (!m_DOMBuilder || m_DOMBuilder->documentFolderPath().empty())
        return false;
    const std::string folder = metadataFolder();
    if (platform::FileManager::fileExists(folder) || platform::FileManager::createDirectory(folder, false))
        return false;
    return !platform::FileManager::writeAtomically(platform::FileManager::appendingPathComponent(folder, "x-resource-info.xml"),
        m_DOMBuilder->resourceMap()->XMLRepresentation());
}

void GBHTMLDocumentProcessor::startHTMLArchiving()
{
    using platform::FileManager;
    if (m_canceled || !m_DOMBuilder)
        return;
    const std::string name = "HTMLArchive " + html_document_processor_detail::localTimeText();
    const std::string folder = platform::Container::temporaryDirectory();
    // Must name the same file the writer makes from name and folder, since archivingDidFinish
    // looks for the archive at this path.
    m_outputFilePath = FileManager::appendingPathComponent(folder, name + ".maff");
    auto writer = std::make_shared<GBMAFFCompressOperation>(name, folder);
    // Without a map the archive is made all the same.
    (void)saveResourceMap();
    const std::string pageFolder = m_DOMBuilder->documentFolderPath();
    const auto resources = m_DOMBuilder->resourcesFolderName().value_or("resources");
    std::string source;
    if (auto request = m_webView->request().url; !request.empty())
        source = request;
    // Our writer refuses a resource folder that is not there (a page
    // without resources has none), so it is named only when it exists.
    std::optional<std::string> resourceFolder = FileManager::appendingPathComponent(pageFolder, resources);
    if (!FileManager::isDirectory(*resourceFolder))
        resourceFolder.reset();
    // Looked up on disk instead of trusting saveResourceMap's result, so a metadata folder that
    // was already there is packed too.
    std::optional<std::string> metadata = metadataFolder();
    if (!FileManager::isDirectory(*metadata))
        metadata.reset();
    writer->addPageWithMainFile(FileManager::appendingPathComponent(pageFolder, m_DOMBuilder->documentFileName()),
        resourceFolder, metadata, source,
        FileManager::lastPathComponent(pageFolder), "utf-8");
    writer->setDelegate(std::dynamic_pointer_cast<GBArchivingOperationDelegate>(shared_from_this()));
    // Held before queuing, so the writer's callbacks find a match in m_writer.
    m_writer = writer;
    if (!m_queue)
        m_queue = platform::OperationQueue::create("GBHTMLDocumentProcessor");
    // A refused operation will never call back, so the run has to be ended here.
    if (!m_queue->addOperation(writer)) {
        m_error = platform::Error("NSPOSIXErrorDomain", 0);
        finishDocumentProcessing();
    }
}

void GBHTMLDocumentProcessor::archivingDidFinish(GBArchivingOperation& operation)
{
    // A writer that detachOperations has let go of no longer matches, so its late message cannot
    // end a newer run.
    if (!m_writer || &operation != static_cast<GBArchivingOperation*>(m_writer.get()))
        return;
    // A finish without a file counts as a failure. Otherwise m_error is still empty, since
    // archiving starts only after the builder ended without an error.
    if (!platform::FileManager::fileExists(m_outputFilePath))
        m_error = platform::Error("NSPOSIXErrorDomain", 0);
    finishDocumentProcessing();
}

void GBHTMLDocumentProcessor::archivingDidFail(GBArchivingOperation& operation, const platform::Error& error)
{
    if (!m_writer || &operation != static_cast<GBArchivingOperation*>(m_writer.get()))
        return;
    m_error = error;
    finishDocumentProcessing();
}
