/*
 * Runs the print preview of one document: a spool generator turns the document into a PDF, the
 * preview shows it and a job processor prints it. configureContent starts a spool run and
 * spoolGenerator receives its result, which setSpoolDocument fits to the print settings and hands
 * to the preview and the page navigator. A settings change goes back to configureContent when the
 * generator asks for a new spool, and a printer change goes there directly. m_spooling and
 * m_pendingStart tie the run to printing: a start requested during a run waits until the run
 * succeeds. The generator has to be stored before print settings are made, because they are
 * derived from it.
 */
#include "printui/screens/GBDocumentPrintViewController.h"

#include <algorithm>
#include <cmath>

#include "PrintKit/PrintService/Printer/GBPrintService.h"
#include "PrintKit/PrintService/Settings/GBPrintSettingsConstrains.h"
#include "PrintKit/PrintService/Spool/MPPDFHelper.h"
#include "app/analytics/MPGANEnvironment.h"
#include "app/shell/MPUIManager.h"
#include "core/system/UIDevice+MPExtension.h"
#include "core/values/NSString+MPMIMETypeStringExtension.h"
#include "discovery/bonjour/NSString+NSStringModelNameExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/WebView.h"
#include "printui/preview/GBImagePreviewView.h"
#include "printui/settings/GBConfigurationViewController.h"
#include "printui/toolbar/MPPrintToolbarController.h"

PLATFORM_DEFINE_CLASS(GBDocumentPrintViewController);

namespace document_print_screen_detail {

// The in-page indicator: a size style without a spinner, text only.
constexpr unsigned kTextOnlyActivityStyle = 3;
// Sides of two sizes equal within this.
constexpr double kSizeEpsilon = 1.1920929e-7;

// Puts the shorter side first and drops signs, so that a sheet and its rotated twin compare as
// equal: 842 x 595 and 595 x 842 both give 595 x 842.
platform::Size portraitOf(platform::Size size)
{
    return { std::min(std::fabs(size.width), std::fabs(size.height)), std::max(std::fabs(size.width), std::fabs(size.height)) };
}

// A null document, one without pages or an unreadable first page gives a zero size, which never
// counts as larger than a paper in the comparisons below.
platform::Size firstPageSize(const std::shared_ptr<platform::PDFFile>& document)
{
    auto page = document && document->pageCount() > 0 ? document->page(0) : nullptr;
    return page ? page->mediaBox().size : platform::Size {};
}

bool isFlexiblePaper(const GBPrintInfo& info)
{
    return info.paper() && info.paper()->isFlexible();
}

} // namespace document_print_screen_detail

GBDocumentPrintViewController::~GBDocumentPrintViewController()
{
    // The filter is cleared only if it is still this screen, so a filter installed later by
    // another screen survives. The cast matters because the manager holds the MPPrintersFilter
    // base, whose address can differ from that of the whole object.
    auto manager = GBPrintersManager::defaultManager();
    if (manager && manager->printersFilter().get() == static_cast<MPPrintersFilter*>(this))
        manager->setPrintersFilter(nullptr);
    // Drops delayed work queued with this screen as its target, such as the indicator placement
    // from viewWillAppear.
    platform::RunLoop::main()->cancelPerforms(this);
    if (m_spoolGenerator) {
        // The delegate goes first, so that cancelling cannot call back into a screen that is being
        // destroyed.
        m_spoolGenerator->setDelegate(nullptr);
        m_spoolGenerator->cancelSpoolGeneration();
    }
    if (m_previewView) {
        m_previewView->setPagingDelegate({});
        m_previewView->setLoadingImageObserver(nullptr);
    }
    if (m_progressViewController)
        m_progressViewController->dismiss();
    if (m_spoolingProgressIndicator)
        m_spoolingProgressIndicator->dismiss();
}

std::shared_ptr<GBDocumentPrintViewController> GBDocumentPrintViewController::selfDocumentScreen()
{
    return std::static_pointer_cast<GBDocumentPrintViewController>(selfRef());
}

// Creation.

bool GBDocumentPrintViewController::initWithDocumentURL(const platform::URL& documentURL, const std::string& MIMEType,
    const std::shared_ptr<platform::WebView>& contentWebView, const Parameters& parameters)
{
    // An empty MIME type is passed on as "not given" rather than as an empty type.
    auto generator = GBDocumentSpoolGenerator::spoolGeneratorForDocumentURL(documentURL,
        MIMEType.empty() ? std::nullopt : std::optional<std::string>(MIMEType), std::static_pointer_cast<platform::Object>(contentWebView));
    // Without a generator the screen stays uninitialised, and the caller must not use it after a
    // false result, since most methods read m_spoolGenerator unchecked.
    if (!generator) {
        trackEvent("Print  preview request failed for", MIMEType, std::nullopt, 0);
        return false;
    }
    initWithSpoolGenerator(generator, parameters);
    return true;
}

// Builds default settings adjusted to what the generator supports; m_spoolGenerator must be set.
// Mode 1 means the orientation can be selected, while mode 0 makes setSpoolDocument take it from
// the first page.
std::shared_ptr<GBPrintInfo> GBDocumentPrintViewController::freshPrintInfo() const
{
    auto info = GBPrintInfo::defaultEverydayProfilzAdadeInfo();
    info->setPrintOrientationMode(m_spoolGenerator->isOrientationSelectionSupported() ? 1 : 0);
    if (m_spoolGenerator->isDefaultOrientationSupported())
        info->setPrintOrientation(static_cast<unsigned>(m_spoolGenerator->defaultOrientation()));
    return info;
}

void GBDocumentPrintViewController::initWithSpoolGenerator(const std::shared_ptr<GBDocumentSpoolGenerator>& generator,
    const Parameters& parameters)
{
    // Stored before the next line, because freshPrintInfo reads it.
    m_spoolGenerator = generator;
    initWithPrintInfo(freshPrintInfo(), parameters);
    m_spoolGenerator->setDelegate(std::static_pointer_cast<GBDocumentSpoolGeneratorDelegate>(selfDocumentScreen()));
    // The job fields are written to the info the screen now holds, after initWithPrintInfo.
    // updateCurrentPrintInfoWithPrinter repeats these settings for a new printer, so a field added
    // here probably belongs there too.
    auto info = printInfo();
    info->setJobName(m_spoolGenerator->suggestedFileName());
    info->setContentMIMEType(m_spoolGenerator->MIMEType());
    info->setContentMode(GBPrintContentModeFit);
    info->setPrinter(GBPrintersManager::defaultManager()->currentPrinter());
    trackEvent("Print preview request done for", m_spoolGenerator->MIMEType(), std::nullopt, 0);
    setDocumentContentType(true);
}

int GBDocumentPrintViewController::documentType() const
{
    return static_cast<int>(NSString_MPMIMETypeStringExtension::documentTypeFromMIMEType(m_spoolGenerator->MIMEType()));
}

// Returns an empty string when the MIME type has no known extension; the value is used for
// analytics.
std::string GBDocumentPrintViewController::documentExtension() const
{
    return NSString_MPMIMETypeStringExtension::pathExtensionFromMIMEType(m_spoolGenerator->MIMEType()).value_or("");
}

// Hooks of the print screen.

GBConfigurationOptions GBDocumentPrintViewController::configurationOptions() const
{
    GBConfigurationOptions options = GBConcretzAdadeViewController::configurationOptions() | GBConfigurationOptionPaper
        | GBConfigurationOptionDuplexMode | GBConfigurationOptionQuality | GBConfigurationOptionNumberOfCopies;
    auto info = printInfo();
    // Orientation is offered only in mode 1. In mode 0 it follows the document's first page, so a
    // choice would have no lasting effect.
    if (info && info->printOrientationMode() == 1)
        options |= GBConfigurationOptionOrientation;
    if (m_spoolGenerator && m_spoolGenerator->isColorSelectionSupported())
        options |= GBConfigurationOptionColorMode;
    auto current = printer();
    auto service = current ? current->currentPrintService() : nullptr;
    // The page range is withheld only when the printer's current service is an email one. With no
    // printer or no service yet, it stays available.
    if (!service || !service->email())
        options |= GBConfigurationOptionPageRange;
    return options;
}

GBConfigurationOptions GBDocumentPrintViewController::extendedPrintingOptions() const
{
    return GBConcretzAdadeViewController::extendedPrintingOptions() | GBConfigurationOptionDocumentExtended;
}

// For a PDF the answer is left to the base class; other types can be laid out for a chosen paper.
// A false result also tells setSpoolDocument to pick the paper from the first page.
bool GBDocumentPrintViewController::isPageSizeSelectionSupported() const
{
    return GBConcretzAdadeViewController::isPageSizeSelectionSupported() || documentType() != static_cast<int>(MPDocumentTypePDF);
}

// The checks run from the most general to the most specific, and the first that fails sets the
// reason. A null candidate is refused with kRefusalNone, so callers must look at the returned bool
// and not at the reason alone.
bool GBDocumentPrintViewController::canSelectPrinterWithReason(const GBPrinter* candidate, int* reason) const
{
    int why = kRefusalNone;
    bool allowed = true;
    if (!candidate) {
        allowed = false;
    } else if (!candidate->canPrintDocuments()) {
        allowed = false;
        why = kRefusalNoDocuments;
    } else if (!candidate->canPrintProtectedDocuments()) {
        const int type = documentType();
        // This range test relies on the order of the MPDocumentType values: each type numbered
        // from web page to presentation is refused. A value inserted between them would be refused
        // as well.
        if (type >= static_cast<int>(MPDocumentTypeWebPage) && type <= static_cast<int>(MPDocumentTypePresentation)) {
            allowed = false;
            why = kRefusalProtectedDocuments;
        }
    }
    if (reason)
        *reason = why;
    return allowed;
}

// The failure reason is the refusal code as decimal text, not a message for the user; it is reset
// to nullopt when the printer is allowed.
bool GBDocumentPrintViewController::canSelectPrinter(const GBPrinter& candidate, std::optional<std::string>* failureReason) const
{
    int reason = kRefusalNone;
    const bool allowed = canSelectPrinterWithReason(&candidate, &reason);
    if (failureReason)
        *failureReason = allowed ? std::nullopt : std::optional<std::string>(std::to_string(reason));
    return allowed;
}

// Without settings, or without constraints from the printer, nothing speaks against it and it is
// allowed. Otherwise the media values must include "plain-paper".
bool GBDocumentPrintViewController::isPrinterAllowedForPrinting(const GBPrinter& candidate) const
{
    auto info = printInfo();
    if (!info)
        return true;
    // Reading the constraints asks the printer's services; it changes nothing the filter relies on.
    auto constraints = const_cast<GBPrinter&>(candidate).printModesConstrainsForPrintInfo(*info);
    if (!constraints || constraints->isEmpty())
        return true;
    const auto media = constraints->availableValuesForSetting("media");
    const auto* values = media.asArray();
    // Constraints that exist but hold no list of media refuse the printer, unlike missing or empty
    // constraints.
    if (!values)
        return false;
    return std::any_of(values->begin(), values->end(), [](const platform::Value& value) {
        const auto* text = value.asString();
        return text && *text == "plain-paper";
    });
}

std::shared_ptr<GBPageNavigationViewController> GBDocumentPrintViewController::pageNavigator() const
{
    return m_pageNavigator;
}

// Makes the navigator on first use, so scrolling, page changes and a new document can each be the
// first to need it.
std::shared_ptr<GBPageNavigationViewController> GBDocumentPrintViewController::ensurePageNavigator()
{
    if (!m_pageNavigator) {
        m_pageNavigator = std::make_shared<GBPageNavigationViewController>();
        if (isViewLoaded()) {
            m_pageNavigator->addToParentView(*view());
            // Made after the screen's layout: it takes the preview's size
            // now, or it would float around the point (0, 0).
            updatePageNavigatorAnimated(false);
        }
    }
    return m_pageNavigator;
}

// startPrinting casts the processor statically to MPPDFPrintJobProcessor, so the type made here
// must stay that class or one derived from it.
std::shared_ptr<MPJobProcessor> GBDocumentPrintViewController::jobProcessor() { return jobProcessorMadeOnFirstUse<MPPDFPrintJobProcessor>(); }

// View events.

void GBDocumentPrintViewController::viewDidLoad()
{
    GBConcretzAdadeViewController::viewDidLoad();
    setupPreviewView();
    m_errorStatusViewController = std::make_shared<MPErrorStatusViewController>();
}

// Fills the area above the toolbar with the preview and connects it to this screen. The height is
// held at zero or more, for a view shorter than its toolbar.
void GBDocumentPrintViewController::setupPreviewView()
{
    auto root = view();
    const platform::Rect bounds = root->bounds();
    const double toolbarHeight = toolbarController()->toolbarHeight();
    m_previewView = GBPDFDocumentPreviewView::create(
        { 0, 0, bounds.size.width, std::max(0.0, bounds.size.height - toolbarHeight) });
    m_previewView->setPagingDelegate(std::static_pointer_cast<GBPDFPreviewViewDelegate>(selfDocumentScreen()));
    // Both calls hand over what the screen already holds; the document is null if nothing has been
    // spooled before the view loads.
    m_previewView->setPDFDocument(m_spoolDocument);
    m_previewView->setPrintInfo(printInfo());
    setContentView(m_previewView);
    navigationItem().setTitle(platform::localized("cPrintPreview"));
}

void GBDocumentPrintViewController::setupBackButtonItem()
{
    auto builder = MPUIManager::sharedManager() ? MPUIManager::sharedManager()->defaultUIBuilder() : nullptr;
    if (!builder)
        return;
    // The button is held by this screen's own navigation item, so a strong capture would form a
    // cycle and keep the screen alive.
    std::weak_ptr<GBDocumentPrintViewController> weak = selfDocumentScreen();
    navigationItem().setLeftBarButtonItem(builder->backNavigationBarButtonItemWithTarget([weak] {
        if (auto screen = weak.lock())
            screen->backPressed();
    }));
}

void GBDocumentPrintViewController::viewWillAppear(bool animated)
{
    GBConcretzAdadeViewController::viewWillAppear(animated);
    setupBackButtonItem();
    // A pad is always given orientation 1, while other devices pass on their current orientation.
    if (m_previewView)
        m_previewView->setOrientation(
            UIDevice_MPExtension::iPadInterface() ? 1 : static_cast<int>(platform::currentDeviceOrientation()));
    trackEvent("Print-preview", std::string("Document"), std::nullopt, 0);
    auto current = printer();
    auto name = current ? current->humanReadableName() : std::nullopt;
    // Spooling starts here unless the printer's name passes the model name test. A missing printer
    // or a missing name counts as not passing, so the content is configured.
    if (!(name && NSString_NSStringModelNameExtension::isDraftmarkDeviceModelName(*name)))
        configureContent();
    std::weak_ptr<GBDocumentPrintViewController> weak = selfDocumentScreen();
    // A delay of zero moves the placement to a later turn of the run loop instead of doing it
    // inside this call. The screen is passed as the target so that the destructor can cancel it,
    // and the weak reference guards the callback itself.
    platform::RunLoop::main()->performAfterDelay(0, this, [weak] {
        if (auto screen = weak.lock())
            screen->adjustProgressIndicator();
    });
}

// A. Configuring the content.

void GBDocumentPrintViewController::configureContent()
{
    // Before viewDidLoad there is no preview to fill; viewWillAppear calls this method again once
    // there is one.
    if (!m_previewView)
        return;
    // The old pages leave the screen before the printer check, so a refusal is not shown over a
    // document prepared for other settings.
    m_previewView->setPDFDocument(nullptr);
    setSpoolDocument(nullptr);
    m_previewView->setPrintInfo(printInfo());
    auto manager = GBPrintersManager::defaultManager();
    if (auto current = manager->currentPrinter()) {
        int reason = kRefusalNone;
        // A refused printer ends the attempt before a run is started or counted.
        if (!canSelectPrinterWithReason(current.get(), &reason)) {
            showRefusal(reason);
            return;
        }
    }
    // The preview can hold a document again at this point: setSpoolDocument(nullptr) reopens the
    // stored rendition and shows it if it is larger than the paper. In that case no run is
    // started.
    if (m_previewView->PDFDocument())
        return;
    auto toolbar = toolbarController();
    if (toolbar->isViewLoaded())
        toolbar->view()->setHidden(false);
    // Controls and preview stay locked during the run; spoolGenerator unlocks them on success.
    toolbar->setControlsEnabled(false);
    m_previewView->setUserInteractionEnabled(false);
    if (m_errorStatusViewController)
        m_errorStatusViewController->dismiss();
    showActivityView();
    // Set before the generator starts. If completion were reported from inside
    // startSpoolGeneration, setting the flag afterwards would leave it true, and each later print
    // request would be put off.
    m_spooling = true;
    ++m_spoolRunCount;
    m_spoolGenerator->startSpoolGeneration(printInfo());
    if (m_spoolingProgressIndicator)
        m_spoolingProgressIndicator->setMessage(m_spoolGenerator->state().value_or(""));
    adjustProgressIndicator();
}

const std::shared_ptr<MPProgressViewController>& GBDocumentPrintViewController::spoolingProgressIndicator()
{
    if (!m_spoolingProgressIndicator)
        m_spoolingProgressIndicator = std::make_shared<MPProgressViewController>(document_print_screen_detail::kTextOnlyActivityStyle);
    return m_spoolingProgressIndicator;
}

// Shows the text indicator on the visible page, or on the preview as a whole while there is no
// page. It stays away when the progress dialog is already on a window, so the two do not appear
// together.
void GBDocumentPrintViewController::showActivityView()
{
    if (m_progressViewController && m_progressViewController->isViewLoaded() && m_progressViewController->view()->window())
        return;
    auto paper = m_previewView ? m_previewView->visiblePaperView() : nullptr;
    platform::View* host = paper && paper->pageView() ? paper->pageView().get() : m_previewView.get();
    if (host)
        spoolingProgressIndicator()->showInView(*host);
}

void GBDocumentPrintViewController::hideActivityView()
{
    if (!m_spoolingProgressIndicator)
        return;
    // The indicator is kept for the next run, so its text is emptied to keep an old state from
    // reappearing.
    m_spoolingProgressIndicator->setMessage(std::string());
    m_spoolingProgressIndicator->dismiss();
}

// B. Refusals.

void GBDocumentPrintViewController::disableControlsForStatus()
{
    if (m_previewView)
        m_previewView->setUserInteractionEnabled(false);
    toolbarController()->setControlsEnabled(false);
    configurationButton()->setEnabled(false);
}

// Locks the controls and then explains the refusal. The first argument of showErrorMessage is the
// detail text and the second the title, so the longer advice comes first in these calls.
void GBDocumentPrintViewController::showRefusal(int reason)
{
    disableControlsForStatus();
    switch (reason) {
    case kRefusalProtectedDocuments:
        showErrorMessage(platform::localized("Printing selected document type to shared printers is not currently supported.") + " "
                + platform::localized("cChooseAPrinterThatIsNot_Message"),
            platform::localized("cPrintingIsNotSupported"));
        break;
    case kRefusalNoDocuments:
        showErrorMessage(platform::localized("cSelectAnotherPrinterDot"), platform::localized("cDocumentPrintingIsNot_Message"));
        break;
    default:
        showErrorMessage(platform::localized("cSelectAnotherPrinterDot"), platform::localized("cPrintingIsNotSupported"));
        break;
    }
}

void GBDocumentPrintViewController::showErrorMessage(const std::string& message, const std::string& title)
{
    // Both objects are made in viewDidLoad, so a failure reported earlier shows nothing.
    if (!m_errorStatusViewController || !m_previewView)
        return;
    m_errorStatusViewController->setImageType(platform::isPadIdiom() ? 0 : 1);
    m_errorStatusViewController->setStatusMessage(title);
    m_errorStatusViewController->setDetailedStatusMessage(message);
    if (auto content = contentView())
        m_errorStatusViewController->showInView(*content);
    m_previewView->setUserInteractionEnabled(false);
}

// C. Taking a spooled document.

void GBDocumentPrintViewController::setSpoolDocument(const std::shared_ptr<platform::PDFFile>& document)
{
    // The same document again changes nothing, but null always passes, so that a reset clears the
    // preview even if no document was held.
    if (document == m_spoolDocument && document)
        return;
    m_spoolDocument = document;
    auto info = printInfo();
    if (document) {
        info->setDocumentPageCount(static_cast<unsigned long>(document->pageCount()));
        // Decided before the orientation mode is rewritten below. Flexible paper follows the page
        // even in mode 1, where the orientation is otherwise the user's choice.
        const bool followsPage = info->printOrientationMode() == 0 || document_print_screen_detail::isFlexiblePaper(*info);
        auto first = document->pageCount() > 0 ? document->page(0) : nullptr;
        if (followsPage) {
            if (first) {
                info->setPrintOrientation(info->printOrientationForPDFPage(MPPDFHelper::pageSizeWithPDFPage(*first)));
                info->setPrintOrientationMode(m_spoolGenerator->isOrientationSelectionSupported() ? 1 : 0);
            }
            // The paper is matched to the page only where the page size cannot be selected.
            // Flexible paper is left out, since it has no fixed size to match.
            if (first && !isPageSizeSelectionSupported() && !document_print_screen_detail::isFlexiblePaper(*info))
                setupPaperSizeForMediaBox({ { 0, 0 }, MPPDFHelper::pageSizeWithPDFPage(*first) });
            toolbarController()->updateView();
        }
    }
    // The parameter may be a file URL or a plain path: a file URL is reduced to its path and other
    // text is used as it stands. The rendition is opened again on each call that gets this far.
    if (auto previewURL = parameter(kGBPrintViewParameterPreviewURLKey)) {
        auto url = platform::URL::parse(*previewURL);
        m_previewDocument = platform::PDFFile::open(url && url->isFileURL() ? url->path() : *previewURL);
    }
    // Has to follow the updates above, because the choice compares the stored rendition with the
    // current paper and the new spooled document.
    if (m_previewView)
        m_previewView->setPDFDocument(shouldUsePreviewDocumentForPrinting() ? m_previewDocument : m_spoolDocument);
    // The count is read after setDocumentPageCount, so it reflects the new document.
    if (m_spoolDocument)
        showNavigator(info->selectedPageCount());
}

// Starts again at page 1, since a new document or page range makes the old position meaningless.
void GBDocumentPrintViewController::showNavigator(unsigned long total)
{
    auto navigator = ensurePageNavigator();
    navigator->setTotalPagesCount(total);
    navigator->setCurrentPageNumber(1);
    navigator->showForTime(kNavigatorShowTime, true);
}

// D. Spool completion.

void GBDocumentPrintViewController::spoolGenerator(GBDocumentSpoolGenerator&, const std::shared_ptr<platform::PDFFile>& document,
    const std::optional<std::string>& spoolPath, const std::shared_ptr<GBPrintInfo>&, const std::optional<platform::Error>& error)
{
    // Cleared first, or the startPrinting call at the end would only queue itself again.
    m_spooling = false;
    // The document is taken before the settings view is refreshed, so that view sees the new page
    // count, paper and orientation.
    setSpoolDocument(document);
    m_spoolDocumentPath = spoolPath.value_or("");
    if (isConfiguring() && configurationViewController())
        configurationViewController()->updateConfigurationSettings();
    // The queued start is taken and cleared before the result is judged. A failed run therefore
    // drops it, and a later successful run does not print by surprise.
    const bool pendingStart = m_pendingStart;
    m_pendingStart = false;
    // An error counts as failure even when a document came with it. The detail text stays empty if
    // the error has no localized description.
    if (!document || error) {
        std::string description;
        if (error) {
            const auto& info = error->userInfo();
            const auto* dictionary = info.asDictionary();
            if (dictionary) {
                auto found = dictionary->find(platform::Error::kLocalizedDescriptionKey);
                if (found != dictionary->end())
                    description = found->second.stringValue();
            }
        }
        if (m_errorStatusViewController)
            showErrorMessage(description, platform::localized("cCouldNotCreatzAdadePreview"));
        hideActivityView();
        configurationButton()->setEnabled(false);
        return;
    }
    if (m_previewView)
        m_previewView->setUserInteractionEnabled(true);
    toolbarController()->setControlsEnabled(true);
    hideActivityView();
    // Comes last, when the document, its path and the controls are ready.
    if (pendingStart)
        startPrinting();
}

// Creates the indicator if needed but does not show it; showing is left to showActivityView.
void GBDocumentPrintViewController::spoolGenerationStateDidChange(GBDocumentSpoolGenerator& generator)
{
    spoolingProgressIndicator()->setMessage(generator.state().value_or(""));
}

// The dialog replaces the in-page indicator while the main thread is blocked. It is reused if it
// already exists.
void GBDocumentPrintViewController::spoolGeneratorWillBlockMainThread(GBDocumentSpoolGenerator&)
{
    if (!m_progressViewController)
        m_progressViewController = std::make_shared<MPDecoratedProgressViewController>();
    m_progressViewController->setMessage(platform::localized("cRenderingEllipsis"));
    m_progressViewController->setAnimating(true);
    m_progressViewController->show();
    if (m_spoolingProgressIndicator)
        m_spoolingProgressIndicator->dismiss();
}

void GBDocumentPrintViewController::spoolGeneratorDidUnblockMainThread(GBDocumentSpoolGenerator&)
{
    if (!m_progressViewController)
        return;
    // The member is emptied at once, so a new block gets its own dialog while this one lingers for
    // half a second. The callback owns the dialog, and the dialog is also the target, so the
    // screen's destructor does not cancel the dismissal.
    auto dialog = std::move(m_progressViewController);
    m_progressViewController = nullptr;
    platform::RunLoop::main()->performAfterDelay(0.5, dialog.get(), [dialog] { dialog->dismiss(); });
}

// E. The stored rendition.

bool GBDocumentPrintViewController::shouldUsePreviewDocumentForPrinting() const
{
    if (!m_previewDocument)
        return false;
    using document_print_screen_detail::portraitOf;
    const auto paper = portraitOf(printInfo()->paper() ? printInfo()->paper()->size() : platform::Size {});
    const auto preview = portraitOf(document_print_screen_detail::firstPageSize(m_previewDocument));
    const auto spool = portraitOf(document_print_screen_detail::firstPageSize(m_spoolDocument));
    if (preview.width > paper.width || preview.height > paper.height)
        return true;
    return std::fabs(preview.width - spool.width) <= document_print_screen_detail::kSizeEpsilon
        && std::fabs(preview.height - spool.height) <= document_print_screen_detail::kSizeEpsilon;
}

// F. Matching the paper to a page.

void GBDocumentPrintViewController::setupPaperSizeForMediaBox(const platform::Rect& mediaBox)
{
    const double a = std::min(std::fabs(mediaBox.size.width), std::fabs(mediaBox.size.height));
    const double b = std::max(std::fabs(mediaBox.size.width), std::fabs(mediaBox.size.height));
    auto info = printInfo();
    std::shared_ptr<GBPaper> candidate;
    for (const auto& paper : info->availablePapers()) {
        if (!paper)
            continue;
        const double w = paper->size().width;
        const double h = paper->size().height;
        if (std::fabs(a - w) < kPaperMatchTolerance && std::fabs(b - h) < kPaperMatchTolerance) {
            info->setPaper(paper);
            return;
        }
        if (a <= w && b <= h) {
            // A fitting paper replaces the candidate if it is narrower or shorter, not only if it
            // is both. For a 500 x 700 page with no close match, 612 x 792 followed by 595 x 842
            // ends with 595 x 842, because 595 < 612. The order of the list can therefore affect
            // the result.
            if (!candidate || w < candidate->size().width || h < candidate->size().height)
                candidate = paper;
        }
    }
    // If the page fits on none of the papers, the current paper is kept.
    if (candidate)
        info->setPaper(candidate);
}

// G. Settings change.

void GBDocumentPrintViewController::onChangzAdadeInfo()
{
    GBConcretzAdadeViewController::onChangzAdadeInfo();
    auto info = printInfo();
    if (!m_spoolGenerator || !info)
        return;
    // A new spool replaces the whole content, so the lighter updates below are skipped.
    if (m_spoolGenerator->needsRespoolForPrintInfo(info)) {
        configureContent();
        return;
    }
    if (auto spooled = m_spoolGenerator->currentSpoolPrintInfo()) {
        // A changed page range alters the number of pages to show, so the navigator restarts with
        // the new total. A change of paper alone only redraws the preview.
        if (!(spooled->pageRange() == info->pageRange())) {
            showNavigator(info->selectedPageCount());
            if (m_previewView)
                m_previewView->updateContent();
        } else {
            const auto spooledPaper = spooled->paper() ? spooled->paper()->name() : std::string();
            const auto paper = info->paper() ? info->paper()->name() : std::string();
            if (spooledPaper != paper && m_previewView)
                m_previewView->updateContent();
        }
    }
    // Recorded after the comparisons, which need the previous settings; doing it earlier would
    // hide the change.
    m_spoolGenerator->setCurrentSpoolPrintInfo(info);
}

// H. Printer change.

void GBDocumentPrintViewController::updateCurrentPrintInfoWithPrinter(const std::shared_ptr<GBPrinter>& newPrinter)
{
    // The old printer is fetched before the new settings are installed, while the screen still
    // refers to it.
    if (auto old = printer())
        old->removeDelegate(this);
    auto info = freshPrintInfo();
    if (newPrinter)
        newPrinter->mergzAdadeInfoWithLastUsed(*info);
    // These fields are set after the merge with the printer's last used settings, so that the
    // merge cannot leave values of another document in them.
    info->setContentMode(GBPrintContentModeFit);
    info->setJobName(m_spoolGenerator->suggestedFileName());
    info->setContentMIMEType(m_spoolGenerator->MIMEType());
    setPrintInfo(info);
    info->setPrinter(newPrinter);
    if (m_previewView)
        m_previewView->setPrintInfo(info);
    // Runs after the screen and the preview have the new settings, because the spool is generated
    // from printInfo().
    configureContent();
    GBConcretzAdadeViewController::updateCurrentPrintInfoWithPrinter(newPrinter);
}

// I. Printing.

void GBDocumentPrintViewController::startPrinting()
{
    // Requests made during a run share one flag, so several taps lead to a single start when the
    // run succeeds.
    if (m_spooling) {
        m_pendingStart = true;
        return;
    }
    if (isBusy() || !m_spoolDocument)
        return;
    auto info = printInfo();
    info->setPrintOrientationMode(m_spoolGenerator->isOrientationSelectionSupported() ? 1 : 0);
    GBConcretzAdadeViewController::startPrinting();
    // The job gets its own print info, taken after the base class has started, instead of the one
    // the screen goes on editing.
    auto job = info->copyPrintInfo();
    auto processor = std::static_pointer_cast<MPPDFPrintJobProcessor>(jobProcessor());
    // A document the cloud print service already holds (its cloud preview
    // on this printer) prints as that job: the PDF is not sent again. The
    // generator offers a preview job only while it can be printed.
    auto offered = m_spoolGenerator->spooledDocumentInfoForPrintInfo(job);
    auto previewJob = offered.isNull() ? nullptr : offered[GBDocumentSpoolGenerator::kPreviewJobKey].asObject();
    // The sources are tried in this order: a preview job already held by the service, then the
    // stored rendition, then the spooled PDF.
    if (previewJob) {
        processor->printPreviewJob(previewJob, job);
    } else if (shouldUsePreviewDocumentForPrinting()) {
        auto previewURL = parameter(kGBPrintViewParameterPreviewURLKey).value_or("");
        // Resolves the parameter as setSpoolDocument does, so the path given to the processor
        // names the file that was opened as m_previewDocument.
        auto url = platform::URL::parse(previewURL);
        processor->printPDFDocument(m_previewDocument, url && url->isFileURL() ? url->path() : previewURL, job);
    } else {
        processor->printPDFDocument(m_spoolDocument, m_spoolDocumentPath, job);
    }
    // This is the page count of the whole document, not of the selected range, and copies are not
    // multiplied in.
    const auto pages = static_cast<long long>(info->documentPageCount());
    trackEvent("Submitted print job with pages", std::to_string(pages), std::nullopt, pages);
    trackEvent("Print job with document type and pages count", documentExtension(), std::to_string(pages), pages);
}

// J. Job end.

void GBDocumentPrintViewController::onFinishPrintingWithJobProcessor(const std::shared_ptr<MPJobProcessor>& processor)
{
    // A transaction is analytics like any other hit: none leaves once the
    // user has opted out.
    const bool optedIn = platform::UserDefaults::standardUserDefaults()->boolForKey(kMPGANEnableKey);
    // A job that printed no pages records no transaction, but the base class is told about the end
    // in each case.
    if (processor && processor->printedPageCount() > 0 && optedIn) {
        auto current = printer();
        auto makeAndModel = current ? current->makeAndModelName() : std::nullopt;
        MPGANEnvironment::environment().trackPrintFileTransaction(documentExtension(),
            static_cast<unsigned>(processor->printedPageCount()), printInfo()->colorMode(),
            parameter(kGBPrintViewParameterPrintSourceTypeKey).value_or(""), makeAndModel.value_or(""));
    }
    GBConcretzAdadeViewController::onFinishPrintingWithJobProcessor(processor);
}

// K. Placing the spooling indicator.

void GBDocumentPrintViewController::adjustProgressIndicator()
{
    if (!isViewLoaded() || !m_previewView || !m_spoolingProgressIndicator)
        return;
    auto paper = m_previewView->visiblePaperView();
    auto page = paper ? paper->pageView() : nullptr;
    // Without a visible page there is nothing to measure against, and the indicator keeps its
    // previous insets.
    if (!page)
        return;
    auto root = view();
    const platform::Size size = root->frame().size;
    const double toolbarHeight = toolbarController()->toolbarHeight();
    const platform::Rect content { 0, 0, size.width, std::max(0.0, size.height - toolbarHeight) };
    const platform::Rect pageBounds = page->bounds();
    // The page is converted to screen coordinates, cut to the area above the toolbar and converted
    // back, which leaves the visible part in page coordinates. A page wholly outside that area is
    // not cut, so its full bounds are used.
    platform::Rect visible = page->convertRectTo(pageBounds, root.get());
    if (visible.intersects(content))
        visible = visible.intersection(content);
    visible = page->convertRectFrom(visible, root.get());
    const double inset = UIDevice_MPExtension::iPadInterface() ? 30 : 5;
    // The insets shrink the indicator to the visible part of the page. Take an unscaled page 800
    // high that starts 100 above the screen, with 500 free above the toolbar: the visible part is
    // 100 to 600. The top inset is then 100 + 80 = 180 and the bottom one, off a pad, is 5 + (800
    // - 600) = 205.
    m_spoolingProgressIndicator->setContentInsets({ visible.minY() + 80, visible.minX() + inset,
        inset + (pageBounds.maxY() - visible.maxY()), inset + (pageBounds.maxX() - visible.maxX()) });
}

// Preview delegate.

void GBDocumentPrintViewController::previewViewDidChangeVisiblePageIndex(GBPDFDocumentPreviewView&, unsigned long index)
{
    auto navigator = ensurePageNavigator();
    // The preview counts pages from 0 and the navigator from 1, so index 0 is shown as page 1.
    navigator->setCurrentPageNumber(index + 1);
    navigator->showForTime(kNavigatorShowTime, true);
}

void GBDocumentPrintViewController::previewViewDidScroll(GBPDFDocumentPreviewView&)
{
    ensurePageNavigator()->showForTime(kNavigatorShowTime, true);
}

// L. Back.

void GBDocumentPrintViewController::backPressed()
{
    if (m_previewView && m_previewView->isLoadingImage()) {
        // Further presses while waiting are ignored; the first one has already arranged the
        // departure.
        if (m_waitingForPageImage)
            return;
        m_waitingForPageImage = true;
        std::weak_ptr<GBDocumentPrintViewController> weak = selfDocumentScreen();
        // The preview holds this observer and the screen holds the preview, so the capture is
        // weak. Reports that loading has begun are ignored, and the screen leaves on the first
        // report that it has ended.
        m_previewView->setLoadingImageObserver([weak](bool loading) {
            if (auto screen = weak.lock(); screen && !loading)
                screen->leaveAfterPageImage();
        });
        if (!m_progressViewController)
            m_progressViewController = std::make_shared<MPDecoratedProgressViewController>();
        m_progressViewController->setMessage(platform::localized("cProcessingEllipsis"));
        m_progressViewController->setAnimating(true);
        m_progressViewController->show();
        return;
    }
    auto navigation = navigationController();
    // Pops only when this screen is on top, so that a screen pushed above it is not removed by
    // mistake.
    if (navigation && navigation->topViewController() == this)
        (void)navigation->popViewController(true);
}

void GBDocumentPrintViewController::leaveAfterPageImage()
{
    // Reset before the navigation check: if the screen is not on top and stays, a later back press
    // can work again.
    m_waitingForPageImage = false;
    if (m_progressViewController) {
        m_progressViewController->dismiss();
        m_progressViewController = nullptr;
    }
    // The wait is over, so later page images must not trigger another departure.
    if (m_previewView)
        m_previewView->setLoadingImageObserver(nullptr);
    auto navigation = navigationController();
    if (navigation && navigation->topViewController() == this) {
        if (m_previewView)
            m_previewView->removeFromSuperview();
        (void)navigation->popViewController(true);
    }
}
