/*
 * Prints a presentation shown in a web view by turning each slide into one page of a PDF file.
 * Slides are cut out of the view's HTML, then loaded one at a time into an offscreen web view.
 * Each finished load draws a page and queues the next slide, and the last one writes the file and
 * completes the spooling. m_slideIndex, m_pdfData and m_webView carry a pass from one callback to
 * the next, and m_canceled stops it between steps. A new pass resets them all, so it can follow a
 * cancelled one.
 */
#include "PrintKit/PrintService/WebPages/MPPPTSpoolGenerator.h"

#include <algorithm>
#include <fstream>

#include "PrintKit/PrintService/WebPages/MPHTMLDocument.h"
#include "PrintKit/PrintService/WebPages/MPPrintPageRenderer.h"
#include "core/files/NSFileManager+MPExtension.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Screen.h"
#include "ui/MPWebResourcesManager.h"

PLATFORM_DEFINE_CLASS(MPPPTSpoolGenerator);

namespace mp_ppt_spool_generator_detail {

// The presentation engine's pages are laid out in CSS pixels, drawn at
// three quarters of a point: 1.25 brings a slide back to its frame's size.
constexpr double kSlideScale = 1.25;

std::shared_ptr<GBDocumentSpoolGenerator> make(const std::optional<platform::URL>& documentURL, const std::string& MIMEType,
    const GBContentWebView& contentWebView)
{
    return MPPPTSpoolGenerator::initWithDocumentURL(documentURL, MIMEType, contentWebView);
}

// The constructor of the static object below registers each type during static initialisation. The
// descriptor and the type list are function-local statics, so they exist by the time they are used
// here, whatever the initialisation order.
struct Registration {
    Registration()
    {
        for (const auto& type : MPPPTSpoolGenerator::supportedMIMETypes())
            GBDocumentSpoolGenerator::registerSpoolGenerator(MPPPTSpoolGenerator::descriptor(), type);
    }
};
const Registration registration;

std::vector<std::unique_ptr<MPPPTSlideDocument>> slidesOf(const std::string& html)
{
    auto document = MPHTMLDocument::initWithString(html);
    return document ? document->slides() : std::vector<std::unique_ptr<MPPPTSlideDocument>>();
}

} // namespace mp_ppt_spool_generator_detail

const GBSpoolGeneratorClassDescriptor& MPPPTSpoolGenerator::descriptor()
{
    static const GBSpoolGeneratorClassDescriptor descriptor { &staticClass(), &MPPPTSpoolGenerator::priorityForMIMEType,
        &mp_ppt_spool_generator_detail::make };
    return descriptor;
}

const std::vector<std::string>& MPPPTSpoolGenerator::supportedMIMETypes()
{
    static const std::vector<std::string> types { "application/vnd.ms-powerpoint", "application/mspowerpnt", "application/powerpoint",
        "application/vnd.openxmlformats-officedocument.presentationml.presentation" };
    return types;
}

// The comparison is exact: a type in other letter case or with parameters appended gets the lowest
// priority.
std::uint64_t MPPPTSpoolGenerator::priorityForMIMEType(std::string_view MIMEType)
{
    const auto& types = supportedMIMETypes();
    return std::find(types.begin(), types.end(), MIMEType) != types.end() ? 1 : kLowestPriority;
}

std::shared_ptr<MPPPTSpoolGenerator> MPPPTSpoolGenerator::initWithDocumentURL(const std::optional<platform::URL>& documentURL,
    const std::string& MIMEType, const GBContentWebView& contentWebView)
{
    auto generator = std::make_shared<MPPPTSpoolGenerator>();
    // The qualified call is needed because this static function's name hides the base's
    // initializer.
    if (!generator->GBDocumentSpoolGeneratorBase::initWithDocumentURL(documentURL, MIMEType, contentWebView))
        return nullptr;
    auto view = generator->contentView();
    // A view that is still loading is refused, since its HTML could lack slides.
    if (!view || view->isLoading())
        return nullptr;
    const std::string content = generator->HTMLContent();
    if (content.empty())
        return nullptr;
    // The first pass uses these slides. After a completed pass clearResources() has emptied the
    // list, and the next pass reads the view again.
    generator->m_slides = mp_ppt_spool_generator_detail::slidesOf(content);
    if (generator->m_slides.empty())
        return nullptr;
    return generator;
}

MPPPTSpoolGenerator::~MPPPTSpoolGenerator()
{
    platform::RunLoop::main()->cancelPerforms(this);
    clearResources();
}

std::shared_ptr<platform::WebView> MPPPTSpoolGenerator::contentView() const
{
    return std::dynamic_pointer_cast<platform::WebView>(contentWebView());
}

// Only the first style element is fetched by itself; others count if they lie in the body. The
// style tags are always added, so the result is empty only when there is no web view.
std::string MPPPTSpoolGenerator::HTMLContent() const
{
    auto view = contentView();
    if (!view)
        return {};
    const std::string style = view->stringByEvaluatingJavaScript("document.getElementsByTagName('style')[0].innerHTML");
    const std::string body = view->stringByEvaluatingJavaScript("document.body.innerHTML");
    return "<style type='text/css'>" + style + "</style>" + body;
}

// Names a new file on each call, so the caller has to keep the result for writing, opening and
// reporting.
std::optional<std::string> MPPPTSpoolGenerator::pathToSpoolData()
{
    return NSFileManager_MPExtension::uniquePathInFolder(platform::Container::temporaryDirectory(), "pptSpool", nullptr, "pdf");
}

void MPPPTSpoolGenerator::performSpoolingForPrintInfo(const std::shared_ptr<GBPrintInfo>&)
{
    m_threadAffinity.check();
    // A cancelled pass may still have a slide on its way: this pass starts
    // afresh, in a web view of its own.
    platform::RunLoop::main()->cancelPerforms(this);
    m_canceled = false;
    m_pdfData.reset();
    // Once the old view is replaced, a late callback from it no longer matches m_webView and is
    // ignored.
    releaseOffscreenWebView();
    m_slideIndex = 0;
    // Slides left over from a cancelled or failed pass are reused.
    if (m_slides.empty())
        m_slides = mp_ppt_spool_generator_detail::slidesOf(HTMLContent());
    if (m_slides.empty()) {
        completeSpooling(nullptr, std::nullopt, currentSpoolPrintInfo(), spoolingErrorWithDescription(std::nullopt));
        return;
    }
    setUpOffscreenWebView();
    loadNextSlide();
}

void MPPPTSpoolGenerator::setUpOffscreenWebView()
{
    const platform::Rect bounds = platform::Screen::main().bounds();
    m_offWindow = platform::makeView<platform::Window>(bounds);
    // The screen's bounds are only a starting size; loadNextSlide() sets the frame for each slide.
    m_webView = platform::makeView<platform::WebView>(bounds);
    m_webView->setDelegate(std::static_pointer_cast<MPPPTSpoolGenerator>(shared_from_this()));
    m_webView->setScalesPageToFit(true);
    m_offWindow->addSubview(m_webView);
}

void MPPPTSpoolGenerator::releaseOffscreenWebView()
{
    if (m_webView) {
        // The delegate is cleared first, so the old view can't call back into this object while it
        // is being let go.
        m_webView->setDelegate({});
        MPWebResourcesManager::defaultManager()->resetWebResource(m_webView);
        m_webView = nullptr;
    }
    m_offWindow = nullptr;
}

void MPPPTSpoolGenerator::loadNextSlide()
{
    if (m_canceled || !m_webView || m_slideIndex >= static_cast<int>(m_slides.size()))
        return;
    auto& slide = *m_slides[static_cast<std::size_t>(m_slideIndex)];
    const platform::Rect frame = slide.frame();
    const platform::Rect atOrigin(0, 0, frame.width(), frame.height());
    // The slide is moved to the origin before dump() is called and before renderWebContent() reads
    // its frame again. A 720 by 540 slide at (0, 540) becomes (0, 0, 720, 540), so drawing starts
    // at the corner of its own page.
    slide.setFrame(atOrigin);
    m_webView->setFrame(atOrigin);
    m_webView->setScalesPageToFit(true);
    m_webView->loadHTMLString(slide.dump());
}

void MPPPTSpoolGenerator::didFinishLoad(platform::WebView& webView)
{
    if (&webView != m_webView.get() || m_canceled)
        return;
    renderWebContent();
}

void MPPPTSpoolGenerator::didFailLoad(platform::WebView& webView, const platform::Error& error)
{
    if (&webView != m_webView.get() || m_canceled)
        return;
    // A slide that cannot be shown ends the pass: nothing else would.
    m_pdfData.reset();
    // The completion may drop the last outside reference, and the offscreen view still has to be
    // released afterwards.
    auto keepAlive = shared_from_this();
    completeSpooling(nullptr, std::nullopt, currentSpoolPrintInfo(), error);
    releaseOffscreenWebView();
}

void MPPPTSpoolGenerator::renderWebContent()
{
    m_threadAffinity.check();
    // Drawing and completion can both run outside code that lets go of this object, while its
    // members are used up to the end of the method.
    auto keepAlive = shared_from_this();
    auto& slide = *m_slides[static_cast<std::size_t>(m_slideIndex)];
    const platform::Rect frame = slide.frame();
    // The document is made for the first slide and kept across callbacks, so later slides add
    // their pages to it.
    if (m_slideIndex == 0 || !m_pdfData)
        m_pdfData = std::make_unique<platform::PDFDocument>();
    MPPrintPageRenderer renderer(frame, frame);
    renderer.addPrintFormatter(m_webView->viewPrintFormatter(), 0);
    platform::GraphicsContext& context = m_pdfData->beginPage(frame.size);
    context.scale(mp_ppt_spool_generator_detail::kSlideScale, mp_ppt_spool_generator_detail::kSlideScale);
    // Only page 0 of the formatter is drawn, so content that flows beyond the slide's frame is
    // left out and pages match slides one to one.
    renderer.drawPageAtIndex(context, 0, frame);
    m_pdfData->endPage();
    if (m_canceled) {
        // Cancelled while the slide was drawn (the engine turns the run loop).
        m_pdfData.reset();
        // The cancellation is used up here, and this path ends without a call to
        // completeSpooling().
        m_canceled = false;
        return;
    }
    // With 3 slides this holds at index 2. The PDF is closed before its bytes are read.
    if (m_slideIndex + 1 >= static_cast<int>(m_slides.size())) {
        m_pdfData->close();
        const auto path = pathToSpoolData();
        bool written = false;
        if (path) {
            // The stream lives in this inner block, so it is flushed and closed before the file is
            // opened below.
            std::ofstream out(*path, std::ios::binary | std::ios::trunc);
            const auto& bytes = m_pdfData->data();
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            written = static_cast<bool>(out);
        }
        // Success is reported only for a file that opens again as a PDF. A missing path, a failed
        // write and an unreadable file all end in the same error.
        auto document = written ? platform::PDFFile::open(*path) : nullptr;
        if (document)
            completeSpooling(document, path, currentSpoolPrintInfo(), std::nullopt);
        else
            completeSpooling(nullptr, std::nullopt, currentSpoolPrintInfo(), spoolingErrorWithDescription(std::nullopt));
        clearResources();
        return;
    }
    ++m_slideIndex;
    // The next load waits for a later run-loop pass, so it doesn't start inside the web view's own
    // finish callback. `this` is the key that cancelPerforms() uses, and the weak pointer keeps
    // the queued step from extending the generator's life.
    platform::RunLoop::main()->performAfterDelay(0, this, [weak = std::weak_ptr<GBDocumentSpoolGenerator>(
                                                               std::static_pointer_cast<GBDocumentSpoolGenerator>(shared_from_this()))] {
        if (auto self = std::static_pointer_cast<MPPPTSpoolGenerator>(weak.lock()))
            self->loadNextSlide();
    });
}

void MPPPTSpoolGenerator::cancelSpoolGeneration()
{
    m_threadAffinity.check();
    GBDocumentSpoolGeneratorBase::cancelSpoolGeneration();
    // The flag stops a load or a drawing already under way, while cancelPerforms() removes a
    // queued step. Slides and the offscreen view stay until the next pass or the destructor.
    m_canceled = true;
    platform::RunLoop::main()->cancelPerforms(this);
}

// Leaves m_slideIndex and m_canceled alone; performSpoolingForPrintInfo() sets both when a pass
// starts.
void MPPPTSpoolGenerator::clearResources()
{
    m_slides.clear();
    m_pdfData.reset();
    releaseOffscreenWebView();
}
