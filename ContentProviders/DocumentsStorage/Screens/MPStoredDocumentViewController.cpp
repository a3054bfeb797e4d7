/*
 * Shows one stored document, as a picture or PDF drawn natively in a scroll view, or as text in a
 * web view. The first appearance sets up the web view and calls setupDocument, which has the item
 * prepared if its type is known; the item's callback then leads to loadDocument, which picks a
 * loader by type. The loaders set m_shown, and showPages, the layout pass, the memory warning and
 * the web callbacks all branch on it. Pictures and PDFs go through showPagesOf, and an empty
 * m_pageViews afterwards means that nothing could be drawn. Outcomes are reported to the delegate,
 * and the item's document keeps the path of a preview so that a later load can start from it.
 */
#include "ContentProviders/DocumentsStorage/Screens/MPStoredDocumentViewController.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "core/values/NSData+MPExtension.h"
#include "core/values/NSString+MPMIMETypeStringExtension.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/PDFFile.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Screen.h"
#include "ui/MPCellTheme.h"
#include "ui/MPErrorStatusViewController.h"
#include "ui/MPProgressView.h"
#include "ui/UIColor+KELColors.h"

PLATFORM_DEFINE_CLASS(MPStoredDocumentViewController);

using namespace platform;

namespace stored_document_viewer_detail {

// The A3 sheet at 72 points per inch, upright.
constexpr double kA3Width = 842;
constexpr double kA3Height = 1191;

// Grows a rectangle outwards to whole points. The width is taken from the rounded edges: x from
// 0.4 to 595.6 becomes 0 to 596, so nothing of the original is cut off.
Rect integral(const Rect& rect)
{
    const double left = std::floor(rect.minX()), top = std::floor(rect.minY());
    return { left, top, std::ceil(rect.maxX()) - left, std::ceil(rect.maxY()) - top };
}

// Edges that touch count as contained, so a page of exactly the outer size fits.
bool contains(const Rect& outer, const Rect& inner)
{
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() && inner.maxY() <= outer.maxY();
}

// Gives the text after the last dot of the last path component, without the dot. A dot in a folder
// name does not count: "/a.b/readme" gives nothing, and neither does "report." with its trailing
// dot.
std::string extensionOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == path.size())
        return {};
    return path.substr(dot + 1);
}

// Only the first "%@" is replaced, and a format without one comes back unchanged. The format is
// taken by value, so the caller's string is not touched.
std::string withArgument(std::string format, const std::string& argument)
{
    if (auto at = format.find("%@"); at != std::string::npos)
        format.replace(at, 2, argument);
    return format;
}

// "yyyymmddhhmmssSS" as the date formatter writes it: year, minute, day,
// hour of the half day, minute, second, hundredths.
std::string linkTimeStamp()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local {};
    localtime_r(&seconds, &local);
    // The milliseconds within the second, cut to two digits: 1234 ms gives 234, then 23.
    const auto hundredths = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000 / 10;
    // Twelve-hour clock without a zero hour: 0 and 12 both give 12, and 13 gives 1.
    const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_min, local.tm_mday, hour, local.tm_min,
        local.tm_sec, static_cast<int>(hundredths));
    return text;
}

} // namespace stored_document_viewer_detail

std::string MPStoredDocumentViewController::previewLinkDirectory()
{
    return FileManager::appendingPathComponent(Container::temporaryDirectory(), "PreviewLinkDirectory");
}

// Builds the path for a link and makes the folder if needed, but not the link itself;
// picturePathFor does that. Without a folder there is no path, and the caller must do without a
// link.
std::optional<std::string> MPStoredDocumentViewController::previewLinkForFileName(const std::string& fileName)
{
    const std::string folder = previewLinkDirectory();
    if (!FileManager::isDirectory(folder) && !FileManager::createDirectory(folder, true).ok())
        return std::nullopt;
    return FileManager::appendingPathComponent(
        folder, NSString_MPExtension::persentEncodedString(fileName) + "_" + stored_document_viewer_detail::linkTimeStamp());
}

namespace {

// The list lives inside the function, so it is constructed at the first call. A registration that
// runs during static initialisation therefore finds it ready.
std::vector<MPStoredDocumentViewController::ViewerMaker>& viewerMakers()
{
    static std::vector<MPStoredDocumentViewController::ViewerMaker> makers;
    return makers;
}

} // namespace

// An empty maker is dropped here, which lets viewerForItem call each entry without testing it.
void MPStoredDocumentViewController::registerViewerMaker(ViewerMaker maker)
{
    if (maker)
        viewerMakers().push_back(std::move(maker));
}

// Makers are asked in the order they were registered, and the first one to return a viewer wins. A
// maker declines an item by returning null; when all decline, this class shows the item itself.
std::shared_ptr<MPStoredDocumentViewController> MPStoredDocumentViewController::viewerForItem(const MPStorageItemRef& item)
{
    for (const auto& maker : viewerMakers())
        if (auto viewer = maker(item))
            return viewer;
    return std::make_shared<MPStoredDocumentViewController>(item);
}

MPStoredDocumentViewController::MPStoredDocumentViewController(MPStorageItemRef item) : m_documentItem(std::move(item))
{
    if (m_documentItem)
        ViewController::setTitle(m_documentItem->humanReadableName());
}

// The web view may have come from the delegate and the item is shared, so each is released only if
// this viewer is still its delegate. Otherwise a viewer that took over in the meantime would lose
// its callbacks.
MPStoredDocumentViewController::~MPStoredDocumentViewController()
{
    if (m_webView && m_webView->delegate().get() == static_cast<WebViewDelegate*>(this))
        m_webView->setDelegate({});
    if (m_documentItem && m_documentItem->delegate().get() == static_cast<MPStorageItemDelegate*>(this)) {
        // The delegate goes first, so that cancelling cannot call back through it into a viewer
        // that is being destroyed.
        m_documentItem->setDelegate(nullptr);
        m_documentItem->cancelPreparingForPresentation();
    }
}

// Each missing link in the chain (no item, no document, no MIME type) ends as the unknown type, so
// callers need no null tests of their own.
MPDocumentType MPStoredDocumentViewController::documentTypeOfItem(const MPStorageItemRef& item)
{
    auto document = item ? item->document() : nullptr;
    auto type = document ? document->MIMEType() : std::nullopt;
    return type ? NSString_MPMIMETypeStringExtension::documentTypeFromMIMEType(*type) : MPDocumentTypeUnknown;
}

// Tries the sheet upright and then on its side. Rounding to whole points first lets a true A3 box
// of 841.89 by 1190.55 count as 842 by 1191 and fit. Position matters as well as size: a box that
// starts left of or above zero does not fit.
bool MPStoredDocumentViewController::pageFitsA3(const Rect& mediaBox)
{
    using namespace stored_document_viewer_detail;
    const Rect page = integral(mediaBox);
    return contains({ 0, 0, kA3Width, kA3Height }, page) || contains({ 0, 0, kA3Height, kA3Width }, page);
}

// Compares short side with short side and long with long, so the orientation of neither the
// picture nor the screen matters. A 4000 by 3000 picture in a 320 by 480 area at scale 2 has 640
// and 960 pixels to fill: 640/3000 is about 0.21, 960/4000 is 0.24, and the smaller is returned. A
// picture without size gives 1, which also avoids the division by zero.
double MPStoredDocumentViewController::imageScaleFactor(Size pixels, const Rect& rect, double screenScale)
{
    const double shortSide = std::min(pixels.width, pixels.height);
    const double longSide = std::max(pixels.width, pixels.height);
    if (shortSide <= 0)
        return 1;
    const double boxShort = std::min(rect.width(), rect.height()) * screenScale;
    const double boxLong = std::max(rect.width(), rect.height()) * screenScale;
    return std::min(boxShort / shortSide, boxLong / longSide);
}

bool MPStoredDocumentViewController::isPrintPreviewAvailable() const
{
    return m_documentItem && !m_documentPreparationPending && currentDocumentType() != MPDocumentTypeUnknown;
}

// Made at first use. Code that only wants to dismiss or test the error face reads the member
// directly, so that it does not create one for nothing.
std::shared_ptr<MPErrorStatusViewController> MPStoredDocumentViewController::errorStatusViewController()
{
    if (!m_errorStatusViewController) {
        m_errorStatusViewController = std::make_shared<MPErrorStatusViewController>();
        m_errorStatusViewController->setImageType(0);
    }
    return m_errorStatusViewController;
}

std::shared_ptr<MPProgressViewController> MPStoredDocumentViewController::progressViewController()
{
    if (!m_progressViewController) {
        // The large white spinner on white.
        m_progressViewController = std::make_shared<MPProgressViewController>(0);
        m_progressViewController->setBackgroundColor(Color::whiteColor());
        m_progressViewController->setTitleColor(Color::lightGray());
        m_progressViewController->setTextFont(MPCellTheme::regularCustomFontWithSize(15));
    }
    return m_progressViewController;
}

void MPStoredDocumentViewController::loadView()
{
    // The size here is only a start; the flexible masks let the root and the scroll view follow
    // whatever size they are given later.
    auto root = makeView<View>(Rect { 0, 0, 320, 480 });
    root->setBackgroundColor(UIColor_KELColors::lightGrayBackgroundColor());
    root->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    m_scrollView = makeView<ScrollView>(root->bounds());
    m_scrollView->setBackgroundColor(UIColor_KELColors::lightGrayBackgroundColor());
    m_scrollView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // The shared pointer shares ownership with the viewer but points at its delegate base. The
    // same form is used for every delegate set in this class, which is why the identity tests
    // elsewhere compare against a static_cast of this.
    m_scrollView->setDelegate(std::shared_ptr<ScrollViewDelegate>(selfRef(), static_cast<ScrollViewDelegate*>(this)));
    root->addSubview(m_scrollView);
    setView(root);
}

void MPStoredDocumentViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The document loads once per viewer.
    if (!m_documentLoaded) {
        // The web view must exist before the document is set up, because loading can run to its
        // end within that call and loadText fails without a web view.
        setupWebView();
        setupDocument(m_documentItem);
        m_documentLoaded = true;
    }
    if (m_webView)
        m_webView->setFrame(view()->bounds());
}

void MPStoredDocumentViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // Links are made fresh for every showing.
    const std::string links = previewLinkDirectory();
    // The folder is shared by all viewers, so this can also remove the link of another one.
    // showPages copes with that by going back to the document's own path when its link is gone.
    if (auto names = FileManager::contentsOfDirectory(links); names.ok())
        for (const auto& name : names.value())
            FileManager::removeItem(FileManager::appendingPathComponent(links, name)).ignore("a link that cannot go is renamed next time anyway");
    if (auto application = Application::sharedApplication())
        application->setNetworkActivityIndicatorVisible(false);
    // Leaving the screen stops a preparation still under way, but only while this viewer is the
    // item's delegate and so the one waiting for it.
    if (m_documentItem && m_documentItem->delegate().get() == static_cast<MPStorageItemDelegate*>(this))
        m_documentItem->cancelPreparingForPresentation();
}

void MPStoredDocumentViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    const double width = view()->bounds().width();
    // Pages are laid out for one width, so a new width means laying them all out again. showPages
    // records the width it used, which keeps the next layout pass from repeating the work; changes
    // below one point are ignored, and so is a width that the margins would use up.
    if ((m_shown == Shown::Picture || m_shown == Shown::PDF) && width > 2 * kPageMargin && std::fabs(width - m_shownWidth) >= 1)
        showPages(width);
}

void MPStoredDocumentViewController::didReceiveMemoryWarning()
{
    // Pages out of view are drawn again when they come back.
    if (m_shown == Shown::PDF && m_scrollView) {
        const Rect visible = m_scrollView->bounds();
        // Stricter than updateVisiblePages: only pages that really cross the visible area stay,
        // without the half screen of reserve on either side. The index into m_pageFrames is valid
        // because clearPages empties both containers together. A picture has no frame, so the test
        // for PDF above is needed.
        std::erase_if(m_drawnPages, [&](const auto& entry) {
            const auto& frame = m_pageFrames[static_cast<std::size_t>(entry.first)];
            if (frame.maxY() > visible.minY() && frame.minY() < visible.maxY())
                return false;
            entry.second->removeFromSuperview();
            return true;
        });
        rebuildPageViews();
    }
    // A web page still loading is given up and the user is told; one that has finished stays as it
    // is.
    if (m_webView && m_webView->isLoading()) {
        m_webView->stopLoading();
        auto alert = AlertController::make({}, localized("cNotEnoughMemoryToComplete_Message"), AlertControllerStyle::Alert);
        alert->addAction(AlertAction::make(localized("cOk"), AlertActionStyle::Cancel));
        presentViewController(alert, true);
    }
    ViewController::didReceiveMemoryWarning();
}

unsigned MPStoredDocumentViewController::supportedInterfaceOrientations() const
{
    return MPCellTheme::isPad() ? OrientationMaskLandscape : OrientationMaskPortrait;
}

// The delegate may hand over a web view, otherwise one is made here, and m_ownsWebView remembers
// which. It is added above the scroll view and starts hidden, so pictures and PDFs show until
// loadText reveals it.
void MPStoredDocumentViewController::setupWebView()
{
    auto d = delegate();
    m_webView = d ? d->contentWebViewForStoredDocumentViewController(*this) : nullptr;
    // Must be noted before the fallback below fills m_webView, after which the two cases look the
    // same.
    m_ownsWebView = !m_webView;
    if (!m_webView)
        m_webView = makeView<WebView>(view()->bounds());
    m_webView->setDelegate(std::shared_ptr<WebViewDelegate>(selfRef(), static_cast<WebViewDelegate*>(this)));
    m_webView->setScalesPageToFit(true);
    m_webView->setContentMode(ContentMode::ScaleAspectFit);
    m_webView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    m_webView->scrollView().setBackgroundColor(UIColor_KELColors::lightGrayBackgroundColor());
    m_webView->setFrame(view()->bounds());
    m_webView->setHidden(true);
    view()->addSubview(m_webView);
}

// Changes only the item and the title; nothing is loaded or redrawn. Use setupDocument to show
// another document.
void MPStoredDocumentViewController::updateDocumentItem(const MPStorageItemRef& item)
{
    if (!item || item == m_documentItem)
        return;
    m_documentItem = item;
    ViewController::setTitle(item->humanReadableName());
}

// Starts showing an item, the first one or a replacement for the current one. An item that is
// already being prepared is left alone, so a repeated call does not start it again. Work for the
// previous item is dropped before m_documentItem changes, so that the delegate hears of the
// cancelling before it hears of the new load.
void MPStoredDocumentViewController::setupDocument(const MPStorageItemRef& item)
{
    if (!item || item->isPreparingForPresentation())
        return;
    // Whatever was being processed for the last item is dropped.
    dismissProcessingJobs();
    hideProgressMessage();
    if (auto d = delegate())
        d->storedDocumentViewControllerDidCancelProcessingImage(*this);
    // The old item must no longer report to this viewer once another has taken its place.
    if (m_documentItem && m_documentItem != item && m_documentItem->delegate().get() == static_cast<MPStorageItemDelegate*>(this))
        m_documentItem->setDelegate(nullptr);
    m_documentItem = item;
    ViewController::setTitle(item->humanReadableName());
    if (auto d = delegate())
        d->storedDocumentViewControllerWillLoadDocument(*this, item);
    if (currentDocumentType() != MPDocumentTypeUnknown) {
        // Set before preparing starts, because the item may finish or fail within the call to
        // prepareForPresentation.
        item->setDelegate(std::shared_ptr<MPStorageItemDelegate>(selfRef(), static_cast<MPStorageItemDelegate*>(this)));
        item->prepareForPresentation();
        // Asked after the call, since preparation may be over by then: the loading message appears
        // only if the item is still busy and no error face is up.
        if (!(m_errorStatusViewController && m_errorStatusViewController->isInstalled()) && item->isPreparingForPresentation())
            showLoadingMessage();
    } else {
        // An unknown type has nothing to prepare for; loadDocument goes straight to its message
        // about unsupported types.
        loadDocument();
    }
    m_documentPreparationPending = false;
}

// The address test drops a late callback from an item that has been replaced. The delegate is
// cleared before loading, so one preparation leads to one load.
void MPStoredDocumentViewController::storageItemDidFinishPreparingForPresentation(MPStorageItem& item)
{
    if (&item != m_documentItem.get())
        return;
    item.setDelegate(nullptr);
    m_documentPreparationPending = false;
    loadDocument();
}

void MPStoredDocumentViewController::storageItemDidFailPreparingForPresentationWithError(MPStorageItem& item, const Error& error)
{
    if (&item != m_documentItem.get())
        return;
    item.setDelegate(nullptr);
    m_documentPreparationPending = false;
    const std::string described = error.localizedDescription();
    // An error without a description falls back to the hint about network settings, so the error
    // face always gets a detail text from here.
    const std::string detail = described.empty() ? localized("cCheckYourNetworkSettingsDot") : described;
    if (auto d = delegate())
        d->storedDocumentViewControllerDidFailLoadDocument(*this, m_documentItem);
    showErrorStatusMessage(localized("cCannotLoadFile"), detail);
}

// Returns the viewer to an empty state and then starts the loader for the type. The order matters:
// m_shown is set to Nothing before the web view is stopped, so a failure reported for the stopped
// page is passed over by didFailLoad instead of covering the new document with an error.
void MPStoredDocumentViewController::loadDocument()
{
    using namespace stored_document_viewer_detail;
    m_documentPreparationPending = false;
    if (m_errorStatusViewController)
        m_errorStatusViewController->dismiss();
    clearPages();
    m_PDFPath.clear();
    m_shown = Shown::Nothing;
    if (m_webView) {
        m_webView->stopLoading();
        m_webView->setHidden(true);
    }
    // Taken as valid until a loader finds otherwise; the failing paths set it back to false.
    m_documentValid = true;
    auto document = m_documentItem ? m_documentItem->document() : nullptr;
    const std::string path = document ? document->URL().path() : std::string {};
    switch (currentDocumentType()) {
    case MPDocumentTypeImage:
        loadPicture(path);
        return;
    case MPDocumentTypePDF:
        loadPDF(path);
        return;
    case MPDocumentTypeWebPage:
        loadText(path, "text/html");
        return;
    case MPDocumentTypePlainText:
        loadText(path, "text/plain");
        return;
    default:
        break;
    }
    // Nothing here shows office documents or any other type.
    m_documentValid = false;
    const std::string extension = extensionOf(path);
    // The bracketed part, leading space included, goes into the message: "plan.docx" gives "
    // (docx)", and a name without an extension leaves no empty brackets.
    const std::string shownExtension = extension.empty() ? std::string {} : " (" + extension + ")";
    showErrorStatusMessage(localized("cUnsupportedDocumentType"), withArgument(localized("c%@DocumentsAreCurrentlyNot_Message"), shownExtension));
    failLoad();
}

// Picks the file to read, measures it, draws it and, if it had to be scaled down, keeps the result
// as a preview. Drawing happens within this call, so success or failure is reported before it
// returns.
void MPStoredDocumentViewController::loadPicture(const std::string& path)
{
    bool fromPreview = false;
    m_picturePath = picturePathFor(path, fromPreview);
    const double scale = std::max(1.0, Screen::main().scale());
    // A small read is enough here, as only the full pixel size that comes with it is used. A size
    // of zero means that the file is not a readable picture.
    const Size pixels = Image::fromFileFitting(m_picturePath, { 64, 64 }).fullPixelSize;
    if (pixels.width <= 0 || pixels.height <= 0) {
        failWithErrorFace(localized("cUnableToReadImage"), localized("cAnErrorOccurredWhile_Message"));
        return;
    }
    const Rect area = MPCellTheme::isPad() ? view()->bounds() : Screen::main().bounds();
    // A kept preview is already at screen size.
    const bool scaling = !fromPreview && imageNeedsScaling(imageScaleFactor(pixels, area, scale));
    // The picture is read at the size it shows at: that is the scaling.
    showPagesOf(Shown::Picture, scaling ? "cProcessingImageEllipsis" : nullptr);
    // showPages does not pass on whether drawing worked, so the lack of page views is the sign of
    // failure.
    if (m_pageViews.empty()) {
        failWithErrorFace(localized("cUnableToReadImage"), localized("cAnErrorOccurredWhile_Message"));
        return;
    }
    if (scaling)
        keepScaledPicture();
    finishNativeLoad();
}

// Prefers an existing preview of the document and sets fromPreview, which tells loadPicture not to
// scale again. A recorded preview whose file is gone is passed over. Otherwise the path is a new
// symbolic link to the file, or the file itself if no link could be made.
std::string MPStoredDocumentViewController::picturePathFor(const std::string& path, bool& fromPreview)
{
    auto document = m_documentItem ? m_documentItem->document() : nullptr;
    if (auto preview = document ? document->previewURL() : std::nullopt; preview && FileManager::fileExists(*preview)) {
        fromPreview = true;
        return *preview;
    }
    fromPreview = false;
    // A link of a new name each time: nothing drawn earlier for an older
    // file of the same name is taken for this one.
    auto link = previewLinkForFileName(FileManager::lastPathComponent(path));
    std::error_code failed;
    // The form with an error code reports failure there instead of throwing, which leaves the
    // plain path as the way out.
    if (link)
        std::filesystem::create_symlink(path, *link, failed);
    return link && !failed ? *link : path;
}

// The picture as drawn becomes the document's preview: the next viewer of
// the item shows it without scaling again.
void MPStoredDocumentViewController::keepScaledPicture()
{
    auto document = m_documentItem ? m_documentItem->document() : nullptr;
    auto image = m_pageViews.empty() ? nullptr : m_pageViews.front()->image();
    if (!document || !image)
        return;
    // A folder with a new UUID for each picture lets the file name stay the same without one
    // preview overwriting another.
    const std::string folder = FileManager::appendingPathComponent(
        FileManager::appendingPathComponent(Container::temporaryDirectory(), "ScaledPictures"), NSString_MPExtension::generateUUID());
    const std::string scaled = FileManager::appendingPathComponent(folder, "scaled.png");
    // A picture that cannot be kept is scaled again next time.
    if (!FileManager::createDirectory(folder, true).ok() || !FileManager::writeAtomically(scaled, image->pngData()).ok())
        return;
    // Set only after the file is completely written, so the document does not point at a preview
    // that failed to save.
    document->setPreviewURL(scaled);
}

// The document is marked invalid before the delegate is told, so a delegate that asks during the
// callback already gets the final state.
void MPStoredDocumentViewController::failWithErrorFace(const std::string& title, const std::string& message)
{
    m_documentValid = false;
    showErrorStatusMessage(title, message);
    failLoad();
}

// Draws within the call. With a message key, the work is framed by the will and did notices to the
// delegate, and m_documentPreparationPending is set meanwhile, which makes isPrintPreviewAvailable
// answer no. A null key draws without any of this.
void MPStoredDocumentViewController::showPagesOf(Shown shown, const char* processingMessageKey)
{
    // Drawing that takes a while is reported to the browser as processing.
    if (processingMessageKey) {
        if (auto d = delegate())
            d->storedDocumentViewControllerWillProcessingDocument(*this, m_documentItem);
        showProcessingMessage(processingMessageKey);
        m_documentPreparationPending = true;
    }
    // Must precede showPages, which chooses between picture and PDF by it.
    m_shown = shown;
    showPages(view()->bounds().width());
    if (processingMessageKey) {
        m_documentPreparationPending = false;
        hideProgressMessage();
        if (auto d = delegate())
            d->storedDocumentViewControllerDidProcessingDocument(*this, m_documentItem);
    }
}

// Works through the cases from cheap to costly: an existing preview, a password, an unreadable
// file, a first page within A3, and last a preview made in the background. Only the first page
// decides about the size, so larger pages further on do not trigger a preview.
void MPStoredDocumentViewController::loadPDF(const std::string& path)
{
    // A preview made for this item earlier shows at once.
    auto document = m_documentItem ? m_documentItem->document() : nullptr;
    if (auto preview = document ? document->previewURL() : std::nullopt; preview && FileManager::fileExists(*preview)) {
        showPDFFile(*preview);
        return;
    }
    if (PDFFile::isEncrypted(path)) {
        failWithErrorFace(localized("cPasswordProtectedPDF"), localized("cPasswordProtectedPDFFiles_Message"));
        return;
    }
    auto file = PDFFile::open(path);
    auto first = file ? file->page(0) : nullptr;
    if (!first) {
        failWithErrorFace(localized("cUnableToReadDocument"), localized("cAnErrorOccurredWhile_Message110"));
        return;
    }
    if (pageFitsA3(first->mediaBox())) {
        showPDFFile(path);
        return;
    }
    // Larger than A3: a lighter preview is made first; the result comes
    // back on the main thread.
    if (auto d = delegate())
        d->storedDocumentViewControllerWillProcessingDocument(*this, m_documentItem);
    showProcessingMessage("cProcessingDocumentEllipsis");
    m_documentPreparationPending = true;
    // Returns at once; the load goes on in imageProcessingManagerDidFinishGenerationPDFPreview.
    // The delegate pointer is also what dismissProcessingJobs uses to drop the job when another
    // document is set up.
    MPImageProcessingManager::sharedImageProcessingManager()->generatePreviewForPDFDocumentURL(URL::fileURLWithPath(path),
        std::shared_ptr<MPImageProcessingManagerDelegate>(selfRef(), static_cast<MPImageProcessingManagerDelegate*>(this)), "",
        kPreviewViewerSize);
}

// The path is stored before drawing because showPages reads it, and reads it again whenever a new
// width calls for a new layout. That way a preview stays in use after rotation.
void MPStoredDocumentViewController::showPDFFile(const std::string& path)
{
    m_PDFPath = path;
    showPagesOf(Shown::PDF, nullptr);
    if (m_pageViews.empty()) {
        failWithErrorFace(localized("cUnableToReadDocument"), localized("cAnErrorOccurredWhile_Message110"));
        return;
    }
    finishNativeLoad();
}

void MPStoredDocumentViewController::imageProcessingManagerDidFinishGenerationPDFPreview(
    MPImageProcessingManager&, const std::optional<URL>& previewURL, const std::string&)
{
    // Done before looking at the result, so that success and failure alike end the processing
    // announced in loadPDF.
    m_documentPreparationPending = false;
    hideProgressMessage();
    if (auto d = delegate())
        d->storedDocumentViewControllerDidProcessingDocument(*this, m_documentItem);
    // No preview: the load failed, and the browser keeps only delete.
    if (!previewURL) {
        failWithErrorFace(localized("cUnableToReadDocument"), localized("cAnErrorOccurredWhile_Message110"));
        return;
    }
    // Recorded on the document, so the next loadPDF for it finds the preview and skips the
    // generation.
    if (auto document = m_documentItem ? m_documentItem->document() : nullptr)
        document->setPreviewURL(previewURL->path());
    showPDFFile(previewURL->path());
}

void MPStoredDocumentViewController::dismissProcessingJobs()
{
    MPImageProcessingManager::sharedImageProcessingManager()->dissmissSender(
        std::shared_ptr<MPImageProcessingManagerDelegate>(selfRef(), static_cast<MPImageProcessingManagerDelegate*>(this)));
}

// Unlike the native loaders this one does not end here: the web view loads the bytes, and
// didFinishLoad or didFailLoad reports the outcome. The text's encoding is passed along with its
// bytes.
void MPStoredDocumentViewController::loadText(const std::string& path, const std::string& MIMEType)
{
    auto text = NSData_MPExtension::initTextDataWithContentsOfURL(path);
    if (!text || !m_webView) {
        m_documentValid = false;
        showErrorStatusMessage(localized("cUnableToReadDocument"), localized("cAnErrorOccurredWhile_Message110"));
        hideProgressMessage();
        return;
    }
    // Set before loading starts, because both web callbacks ignore a page while m_shown is
    // anything but Web.
    m_shown = Shown::Web;
    m_webView->setHidden(false);
    // Received and uploaded pages are strangers: no scripts, and no file
    // base unless the viewer vouches for the page (baseURLForWebDocument).
    m_webView->setRestrictsContent(true);
    m_webView->loadData(text->bytes, MIMEType, text->encoding, baseURLForWebDocument(path));
}

void MPStoredDocumentViewController::finishNativeLoad()
{
    hideProgressMessage();
    if (auto d = delegate())
        d->storedDocumentViewControllerDidLoadDocument(*this, m_documentItem);
}

void MPStoredDocumentViewController::failLoad()
{
    hideProgressMessage();
    if (auto d = delegate())
        d->storedDocumentViewControllerDidFailLoadDocument(*this, m_documentItem);
}

// Views, indices and frames belong together and are emptied as one; a drawn index without its
// frame would be read out of range. The width goes back to 0, so the next layout pass sees a
// change and can draw again.
void MPStoredDocumentViewController::clearPages()
{
    for (const auto& page : m_pageViews)
        page->removeFromSuperview();
    m_pageViews.clear();
    m_drawnPages.clear();
    m_pageFrames.clear();
    m_pdf.reset();
    m_shownWidth = 0;
}

// Lays out the current picture or PDF from scratch for the given width. It does nothing visible
// without a document or when the margins use up the width, and then m_pageViews stays empty.
void MPStoredDocumentViewController::showPages(double width)
{
    clearPages();
    // After clearPages, which sets it to zero.
    m_shownWidth = width;
    auto document = m_documentItem ? m_documentItem->document() : nullptr;
    if (!document || width <= 2 * kPageMargin)
        return;
    const double scale = std::max(1.0, Screen::main().scale());
    // A link gone with an earlier viewer's leaving: the file itself.
    if (m_shown == Shown::Picture && (m_picturePath.empty() || !FileManager::fileExists(m_picturePath)))
        m_picturePath = document->URL().path();
    if (m_shown == Shown::Picture)
        (void)showPicture(m_picturePath, width, scale);
    else if (m_shown == Shown::PDF)
        (void)showPDF(m_PDFPath.empty() ? document->URL().path() : m_PDFPath, width, scale);
}

bool MPStoredDocumentViewController::showPicture(const std::string& path, double width, double scale)
{
    // Centred, 90 % of the width on a tablet and 95 % on a phone, never
    // enlarged past twice its own pixels (the closest zoom is 1).
    const double share = MPCellTheme::isPad() ? 0.9 : 0.95;
    const Size box { std::round(width * share), std::max(1.0, view()->bounds().height() - 2 * kPageMargin) };
    // The box is in points and the file is read in pixels, hence the factor. No more pixels are
    // asked for than the screen can show.
    auto read = Image::fromFileFitting(path, { box.width * scale, box.height * scale });
    if (!read.image || read.fullPixelSize.width <= 0 || read.fullPixelSize.height <= 0)
        return false;
    const Size natural { read.fullPixelSize.width / scale, read.fullPixelSize.height / scale };
    // The smallest factor wins. A picture of 100 by 50 pixels at scale 2 is 50 by 25 points; in a
    // box 304 points wide the width alone would allow about 6, but the limit of 2 gives 100 by 50
    // points at most.
    const double fit = std::min({ 2.0, box.width / natural.width, box.height / natural.height });
    const Size shown { std::max(1.0, std::round(natural.width * fit)), std::max(1.0, std::round(natural.height * fit)) };
    auto page = makeView<ImageView>(
        Rect { std::round((width - shown.width) / 2), kPageMargin + std::round((box.height - shown.height) / 2), shown.width, shown.height });
    page->setContentMode(ContentMode::ScaleAspectFit);
    page->setImage(read.image);
    page->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin);
    m_scrollView->addSubview(page);
    // The picture counts as page 0 but gets no entry in m_pageFrames. Code that looks up frames by
    // drawn index must therefore run for PDFs only.
    m_drawnPages[0] = page;
    rebuildPageViews();
    m_scrollView->setContentSize({ width, box.height + 2 * kPageMargin });
    return true;
}

// Every page gets its place at once (at the screen's width, no side past
// the pixel bound); only the pages near the view are drawn.
bool MPStoredDocumentViewController::showPDF(const std::string& path, double width, double scale)
{
    m_pdf = PDFFile::open(path);
    if (!m_pdf)
        return false;
    const double pageWidth = width - 2 * kPageMargin;
    double y = kPageMargin;
    const int count = m_pdf->pageCount();
    m_pageFrames.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        auto page = m_pdf->page(i);
        const Size size = page ? page->displaySize(PDFBox::Crop) : Size {};
        // A page that cannot be drawn keeps no room.
        if (!(size.width >= 1 && size.height >= 1)) {
            // The empty frame keeps positions in m_pageFrames equal to page numbers. As y does not
            // move on, the next page takes the place without a gap, and the frames stay in order
            // for the search in updateVisiblePages.
            m_pageFrames.push_back({ std::round(width / 2), y, 0, 0 });
            continue;
        }
        // Fits the width first: a 612 by 792 page in 306 points gets a factor of 0.5 and becomes
        // 306 by 396. The next line lowers the factor for very tall pages, so that their height in
        // pixels stays within the bound; such a page is narrower than the others and is centred.
        double factor = pageWidth / size.width;
        factor = std::min(factor, kMaxPagePixels / (size.height * scale));
        const Size shown { std::max(1.0, std::round(size.width * factor)), std::max(1.0, std::round(size.height * factor)) };
        m_pageFrames.push_back({ std::round((width - shown.width) / 2), y, shown.width, shown.height });
        y += shown.height + kPageMargin;
    }
    m_scrollView->setContentSize({ width, y });
    updateVisiblePages();
    return !m_pageViews.empty();
}

// Brings the drawn pages in line with the scroll position: pages out of reach are removed first,
// then missing ones are drawn. Pages that stay in reach keep their view and are not drawn again.
void MPStoredDocumentViewController::updateVisiblePages()
{
    if (m_shown != Shown::PDF || !m_pdf || !m_scrollView)
        return;
    const Rect bounds = m_scrollView->bounds();
    // Half a screen of reserve above and below. With a height of 480 scrolled to 1000, pages
    // between 760 and 1720 are kept.
    const double reach = std::max(bounds.height(), view()->bounds().height()) / 2;
    const double top = bounds.minY() - reach, bottom = bounds.maxY() + reach;
    const double scale = std::max(1.0, Screen::main().scale());
    bool changed = false;
    std::erase_if(m_drawnPages, [&](const auto& entry) {
        const auto& frame = m_pageFrames[static_cast<std::size_t>(entry.first)];
        if (frame.maxY() > top && frame.minY() < bottom)
            return false;
        entry.second->removeFromSuperview();
        changed = true;
        return true;
    });
    // The frames go down the content: the first page in reach is found by halving.
    auto first = std::lower_bound(m_pageFrames.begin(), m_pageFrames.end(), top, [](const Rect& frame, double y) { return frame.maxY() <= y; });
    for (auto it = first; it != m_pageFrames.end() && it->minY() < bottom; ++it) {
        const int index = static_cast<int>(it - m_pageFrames.begin());
        if (it->width() < 1 || m_drawnPages.count(index))
            continue;
        auto image = drawPage(index, it->size, scale);
        // No entry is made for a page that fails to draw, so it is tried again at the next call.
        if (!image)
            continue;
        auto page = makeView<ImageView>(*it);
        page->setImage(std::move(image));
        m_scrollView->addSubview(page);
        m_drawnPages[index] = page;
        changed = true;
    }
    if (changed)
        rebuildPageViews();
}

// Draws one page into an image of its shown size. The caller must have checked that m_pdf is open.
std::shared_ptr<Image> MPStoredDocumentViewController::drawPage(int index, Size shown, double scale)
{
    auto page = m_pdf->page(index);
    const Size size = page ? page->displaySize(PDFBox::Crop) : Size {};
    if (!(size.width >= 1 && size.height >= 1))
        return nullptr;
    auto renderer = ImageRenderer::create(shown, scale, true);
    if (!renderer)
        return nullptr;
    auto& context = renderer->context();
    // A PDF page usually does not paint its own background, so the paper is laid down first.
    context.setFillColor(Color::whiteColor());
    context.fillRect({ { 0, 0 }, shown });
    // Each axis has its own factor because the shown sides were rounded separately; the page then
    // fills the image to its edges.
    context.scale(shown.width / size.width, shown.height / size.height);
    page->draw(context, PDFBox::Crop);
    return renderer->takeImage();
}

// m_pageViews is a plain copy of the views in m_drawnPages. It must be rebuilt after each change
// there, since the loaders judge success by it.
void MPStoredDocumentViewController::rebuildPageViews()
{
    m_pageViews.clear();
    for (const auto& [index, page] : m_drawnPages)
        m_pageViews.push_back(page);
}

std::vector<int> MPStoredDocumentViewController::drawnPageIndices() const
{
    std::vector<int> indices;
    for (const auto& entry : m_drawnPages)
        indices.push_back(entry.first);
    return indices;
}

// Loads that do not come from a tapped link or a form go through, among them the one started by
// loadText. The rest are refused here and handled later on the main queue, so the web view is not
// stopped and filled anew from inside its own callback.
bool MPStoredDocumentViewController::shouldStartLoad(WebView&, const WebRequest& request, WebViewNavigationType type)
{
    if (type != WebViewNavigationType::LinkClicked && type != WebViewNavigationType::FormSubmitted)
        return true;
    // A tapped link leaves the page as it is: web addresses open outside,
    // another stored file is shown in its place.
    std::weak_ptr<ViewController> weak = selfRef();
    // Copied, so the queued block does not depend on the request still existing. The viewer is
    // held weakly for the same reason: if it is gone by then, the tap is dropped.
    const std::string url = request.url;
    DispatchQueue::main()->async([weak, url] {
        auto self = std::static_pointer_cast<MPStoredDocumentViewController>(weak.lock());
        if (!self)
            return;
        // Tests the start of the address, so "https" matches too. Anything else goes to
        // openDocumentWithURL, which ignores what is not a file URL.
        if (url.rfind("http", 0) == 0) {
            if (auto application = Application::sharedApplication())
                (void)application->openURL(url);
        } else {
            self->openDocumentWithURL(url);
        }
    });
    return false;
}

// The target is looked up among the stored items of the current item's container and not opened
// straight from disk. A path the container does not know, an item without a document and a local
// item that is not visible are all ignored.
void MPStoredDocumentViewController::openDocumentWithURL(const std::string& url)
{
    auto parsed = URL::parse(url);
    if (!parsed || !parsed->isFileURL() || !m_documentItem)
        return;
    auto parent = m_documentItem->parent();
    auto container = parent ? parent->container() : nullptr;
    auto found = container ? container->childWithAbsolutePath(parsed->path()) : nullptr;
    if (!found || !found->document())
        return;
    if (auto local = std::dynamic_pointer_cast<MPLocalStorageItem>(found); local && !local->isVisible())
        return;
    // The file the actions work on is the file on screen.
    setupDocument(found);
}

void MPStoredDocumentViewController::didFinishLoad(WebView&)
{
    // While a preparation is pending, the progress message belongs to it and must stay.
    if (!m_documentPreparationPending)
        hideProgressMessage();
    if (m_webView)
        m_webView->setUserInteractionEnabled(true);
    // The web view can finish when something else is on screen; only a valid document shown as a
    // web page is reported as loaded.
    if (m_documentValid && m_shown == Shown::Web)
        if (auto d = delegate())
            d->storedDocumentViewControllerDidLoadDocument(*this, m_documentItem);
}

void MPStoredDocumentViewController::didFailLoad(WebView&, const Error& error)
{
    hideProgressMessage();
    if (m_webView)
        m_webView->setUserInteractionEnabled(true);
    // A failure of a page no longer shown must not cover the current document. The interaction
    // above is restored in either case.
    if (m_shown != Shown::Web)
        return;
    const std::string described = error.localizedDescription();
    if (described.empty())
        showErrorStatusMessage(localized("cUnableToReadDocument"), localized("cAnErrorOccurredWhile_Message110"));
    else
        showErrorStatusMessage({}, described);
    if (auto d = delegate())
        d->storedDocumentViewControllerDidFailLoadDocument(*this, m_documentItem);
}

// Differs from showProcessingMessage in turning on the network indicator; hideProgressMessage
// turns it off again for both.
void MPStoredDocumentViewController::showLoadingMessage()
{
    if (auto application = Application::sharedApplication())
        application->setNetworkActivityIndicatorVisible(true);
    auto progress = progressViewController();
    progress->setMessage(localized("cLoadingEllipsis"));
    progress->showInView(*view());
    progress->view()->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
}

void MPStoredDocumentViewController::showProcessingMessage(const char* key)
{
    auto progress = progressViewController();
    progress->setMessage(localized(key));
    progress->showInView(*view());
    progress->view()->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
}

void MPStoredDocumentViewController::hideProgressMessage()
{
    if (auto application = Application::sharedApplication())
        application->setNetworkActivityIndicatorVisible(false);
    // Reads the member and not the getter, so hiding a message that never appeared creates
    // nothing.
    if (m_progressViewController)
        m_progressViewController->dismiss();
}

void MPStoredDocumentViewController::showErrorStatusMessage(const std::string& title, const std::string& detail)
{
    // The progress view goes first, so that the two do not lie over each other.
    hideProgressMessage();
    auto error = errorStatusViewController();
    error->setStatusMessage(title);
    error->setDetailedStatusMessage(detail);
    error->showInView(*view());
    // It stays over the whole viewer as the browser lays it out.
    error->view()->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    const bool pad = MPCellTheme::isPad();
    error->statusLabel->setFont(MPCellTheme::regularCustomFontWithSize(pad ? 18 : 14));
    error->detailedStatusLabel->setFont(MPCellTheme::lightCustomFontWithSize(pad ? 18 : 14));
    // A tablet gets no colour of its own here, a phone gets white.
    error->setBackgroundColor(pad ? std::optional<Color>() : std::optional<Color>(Color::whiteColor()));
}
