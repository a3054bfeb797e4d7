/*
 * Runs the print screen for a single photo: it shows the image in a preview, lets the user rotate
 * or restore it, and hands it to an image job processor. The print info is shared state: the
 * preview draws from it, a printer change replaces it, and a copy carrying the preview's transform
 * goes with each job. Initialisation has to succeed before the view loads, because loading places
 * the preview created there. Edit mode swaps the navigation items and hides the print toolbar, and
 * leaving it puts them back. A small two-row menu controller holds the screen weakly and asks it
 * which rows are active and what a tap does.
 */
#include "printui/screens/GBImagzAdadeViewController.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "PrintKit/PrintService/Printer/GBPrintService.h"
#include "PrintKit/PrintService/Settings/GBContentComposition.h"
#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "app/analytics/MPGANEnvironment.h"
#include "app/home/coachmarks/MPCoachmarkManager.h"
#include "app/shell/MPModalActivityTaskManager.h"
#include "discovery/bonjour/NSString+NSStringModelNameExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "printui/toolbar/MPPrintToolbarController.h"
#include "ui/MPBarItemButton.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(GBImagzAdadeViewController);
PLATFORM_DEFINE_CLASS(GBPrintScreenMenuController);

namespace photo_print_screen_detail {

// The three state images are found by suffix, so "icon-restore" needs "icon-restore-normal",
// "icon-restore-pressed" and "icon-restore-disabled".
std::shared_ptr<platform::Button> makeEditButton(platform::Rect frame, const std::string& image)
{
    auto button = platform::Button::withType(platform::ButtonType::Custom);
    button->setFrame(frame);
    button->setImage(platform::Image::named(image + "-normal"), platform::ControlStateNormal);
    button->setImage(platform::Image::named(image + "-pressed"), platform::ControlStateHighlighted);
    button->setImage(platform::Image::named(image + "-disabled"), platform::ControlStateDisabled);
    return button;
}

// FLT_MAX serves as the marker for a length without limit. Neighbouring doubles of that size lie
// far more than the tolerance apart, so in effect only a value equal to FLT_MAX passes; a merely
// very long paper does not.
bool isUnlimited(double length)
{
    return std::fabs(length - static_cast<double>(FLT_MAX)) < 1.1920929e-7;
}

// These three arrays are read with the same row index. Their order has to match the row constants
// that isMenuRowActive and selectMenuRow compare against.
const char* const kMenuTitles[] = { "cEdit", "cPrintSettings" };
const char* const kMenuImages[] = { "icon-edit-normal", "icon-settings-normal" };
const char* const kMenuSelectedImages[] = { "icon-edit-pressed", "icon-settings-pressed" };

} // namespace photo_print_screen_detail

// The menu.

platform::TableViewCellRef GBPrintScreenMenuController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    // A dequeued cell still carries the look of its last use, so text, colour, images and
    // selection style are all set again below, whether the cell is new or reused.
    auto cell = table.dequeueReusableCell("cell");
    if (!cell)
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "cell");
    auto screen = m_screen.lock();
    // The clamp keeps the array lookups in bounds: row 5 would read entry 1, row -1 entry 0.
    const int row = std::clamp(path.row, 0, 1);
    // If the screen is already gone, the row is drawn as inactive.
    const bool active = screen && screen->isMenuRowActive(row);
    cell->textLabel().setText(platform::localized(photo_print_screen_detail::kMenuTitles[row]));
    cell->textLabel().setTextColor(active ? platform::Color::black() : platform::Color::gray());
    cell->imageView().setImage(platform::Image::named(
        active ? photo_print_screen_detail::kMenuImages[row] : photo_print_screen_detail::kMenuSelectedImages[row]));
    cell->imageView().setHighlightedImage(platform::Image::named(photo_print_screen_detail::kMenuSelectedImages[row]));
    cell->setSelectionStyle(active ? platform::TableViewCellSelectionStyle::Gray : platform::TableViewCellSelectionStyle::None);
    return cell;
}

void GBPrintScreenMenuController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    // Inactive rows also get here, since selection style only affects looks. The screen decides in
    // selectMenuRow whether the tap counts.
    table.deselectRow(path, true);
    if (auto screen = m_screen.lock())
        screen->selectMenuRow(path.row);
}

// The screen.

GBImagzAdadeViewController::~GBImagzAdadeViewController()
{
    // The manager was given a bare this pointer, so a screen destroyed during phone edit mode has
    // to withdraw it here. The flag is set and cleared only in hidzAdadeToobar.
    if (m_registeredModalActivity)
        MPModalActivityTaskManager::defaultManager()->removeModalActivityTask(this);
    // The preview is shared and may outlive the screen, so it must not call back into a destroyed
    // delegate.
    if (m_previewView)
        m_previewView->setDelegate(nullptr);
    if (m_progressViewController)
        m_progressViewController->dismiss();
}

// Gives the shared reference that delegates and weak captures need. The cast is unchecked and
// relies on selfRef() referring to this same object.
std::shared_ptr<GBImagzAdadeViewController> GBImagzAdadeViewController::selfPhotoScreen()
{
    return std::static_pointer_cast<GBImagzAdadeViewController>(selfRef());
}

bool GBImagzAdadeViewController::initWithImage(const platform::ImageRef& image, const Parameters& parameters)
{
    return initWithImagePreviewImage(image, nullptr, parameters);
}

// Returns false for a null image, but only after the print info has been set up and the failure
// reported; no preview exists then. A null previewImage is allowed, and the full image is shown in
// its place.
bool GBImagzAdadeViewController::initWithImagePreviewImage(const platform::ImageRef& image, const platform::ImageRef& previewImage,
    const Parameters& parameters)
{
    initWithPrintInfo(GBPrintInfo::defaultPhotoProfilzAdadeInfo(), parameters);
    if (!image) {
        sendPhotoPrintEvent("Print  preview request failed for", std::string("Image"), std::nullopt, 0);
        return false;
    }
    setAllowEditMode(true);
    m_image = image;
    auto info = printInfo();
    // An empty name becomes no job name at all, not an empty one. setImageName applies the same
    // rule, so the name may be set before or after initialisation.
    info->setJobName(m_imageName.empty() ? std::nullopt : std::optional<std::string>(m_imageName));
    info->setContentMIMEType(parameter(kGBPrintViewParameterMIMETypeKey));
    setTitle(platform::localized("cPrintPreview"));
    m_previewView = std::make_shared<GBImagePreviewView>(previewImage ? previewImage : image, image, info);
    m_previewView->setDelegate(std::static_pointer_cast<GBImagePreviewViewDelegate>(selfPhotoScreen()));
    // The screen permits entering edit mode, but the preview itself stays locked until
    // showEditMode unlocks it.
    m_previewView->setAllowEditMode(false);
    sendPhotoPrintEvent("Print preview request done for", std::string("Image"), std::nullopt, 0);
    return true;
}

void GBImagzAdadeViewController::setImageName(const std::string& name)
{
    m_imageName = name;
    if (auto info = printInfo())
        info->setJobName(name.empty() ? std::nullopt : std::optional<std::string>(name));
}

// Takes the file extension from the image name, with "png" as the fallback. "photo.jpg" gives
// "jpg", while "photo", "photo." and "dir.x/photo" give "png", the last because a slash after the
// dot means the dot belongs to a folder. Letter case is kept as it is.
std::string GBImagzAdadeViewController::documentType() const
{
    const auto dot = m_imageName.find_last_of('.');
    if (dot == std::string::npos || dot + 1 >= m_imageName.size() || m_imageName.find('/', dot) != std::string::npos)
        return "png";
    return m_imageName.substr(dot + 1);
}

void GBImagzAdadeViewController::sendPhotoPrintEvent(const std::string& category, const std::optional<std::string>& action,
    const std::optional<std::string>& label, long long value)
{
    trackEvent(category, action, label, value);
}

void GBImagzAdadeViewController::viewDidLoad()
{
    GBConcretzAdadeViewController::viewDidLoad();
    auto root = view();
    auto toolbar = toolbarController();
    platform::Rect frame = root->frame();
    // The preview ends where the print toolbar begins: a 568 high view with a 44 high toolbar
    // leaves 524. hidzAdadeToobar repeats this sum whenever the toolbar comes or goes.
    m_previewView->setFrame({ 0, 0, frame.size.width, frame.size.height - toolbar->toolbarHeight() });
    setContentView(m_previewView);
    toolbar->setControlsEnabled(true);
}

void GBImagzAdadeViewController::viewWillAppear(bool animated)
{
    GBConcretzAdadeViewController::viewWillAppear(animated);
    sendPhotoPrintEvent("Print-preview", std::string("Photo"), std::nullopt, 0);
}

GBConfigurationOptions GBImagzAdadeViewController::configurationOptions() const
{
    auto options = GBConcretzAdadeViewController::configurationOptions() | GBConfigurationOptionPaper | GBConfigurationOptionMedia;
    auto current = printer();
    // With no printer, or one without a readable name, the model test cannot match, so paper
    // source and document layout are offered.
    auto name = current ? current->humanReadableName() : std::nullopt;
    if (!(name && NSString_NSStringModelNameExtension::isDraftmarkDeviceModelName(*name)))
        options |= GBConfigurationOptionPaperSource | GBConfigurationOptionDocumentLayout;
    return options;
}

void GBImagzAdadeViewController::onChangzAdadeInfo()
{
    GBConcretzAdadeViewController::onChangzAdadeInfo();
    // The print info can change while there is no preview, for instance after a failed
    // initialisation, so only the base class reacts then.
    if (!m_previewView)
        return;
    // Automatic layout is switched off when the device paper has no fixed height.
    m_previewView->setAllowAutolayout(!printInfo()->isUnlimitedDevicePaperHeight());
    m_previewView->updateImageIfNeeded();
    m_previewView->setNeedsLayout();
    m_previewView->setNeedsDisplay();
}

void GBImagzAdadeViewController::onFinishPrintingConfiguration()
{
    GBConcretzAdadeViewController::onFinishPrintingConfiguration();
    if (m_previewView) {
        m_previewView->setNeedsLayout();
        m_previewView->setNeedsDisplay();
    }
}

// Builds a fresh print info for the new printer instead of altering the current one, so settings
// from the old info do not carry over by themselves. A null printer is accepted and leaves the
// plain photo defaults.
void GBImagzAdadeViewController::updateCurrentPrintInfoWithPrinter(const std::shared_ptr<GBPrinter>& newPrinter)
{
    // This has to come first, while printer() still gives the outgoing printer; otherwise that
    // printer would keep this screen as a delegate.
    if (auto old = printer())
        old->removeDelegate(this);
    auto info = GBPrintInfo::defaultPhotoProfilzAdadeInfo();
    if (newPrinter)
        newPrinter->mergzAdadeInfoWithLastUsed(*info);
    info->setPrinter(newPrinter);
    // The info is a new object, so the job name has to be set on it again.
    info->setJobName(m_imageName.empty() ? std::nullopt : std::optional<std::string>(m_imageName));
    setPrintInfo(info);
    // The preview must hold the new info before onChangzAdadeInfo runs, because that call
    // refreshes the image and layout from it.
    if (m_previewView)
        m_previewView->setPrintInfo(info);
    onChangzAdadeInfo();
    GBConcretzAdadeViewController::updateCurrentPrintInfoWithPrinter(newPrinter);
}

// Only paper of unlimited height is sized from the image here; a fixed height, or a missing image,
// goes to the base class. Without a current print service the margins are zero.
std::shared_ptr<GBPaper> GBImagzAdadeViewController::paperWithFlexiblePaperName(const std::string& name, platform::Size devicePaperSize)
{
    if (!photo_print_screen_detail::isUnlimited(devicePaperSize.height) || !m_image)
        return GBConcretzAdadeViewController::paperWithFlexiblePaperName(name, devicePaperSize);
    auto current = printer();
    auto service = current ? current->currentPrintService() : nullptr;
    platform::EdgeInsets margins = service ? service->flexibleSizeMargins() : platform::EdgeInsets {};
    return GBPaperDescriptionManager::defaultManager()->makePaperWithNameImageSize(name, m_image->size(), margins, devicePaperSize);
}

std::shared_ptr<MPJobProcessor> GBImagzAdadeViewController::jobProcessor() { return jobProcessorMadeOnFirstUse<MPImagesPrintJobProcessor>(); }

// Printing.

platform::Size GBImagzAdadeViewController::printableAreaSize() const
{
    auto info = printInfo();
    auto composition = info->contentComposition();
    // An explicit content size wins over the page's imageable area. It is swapped when the
    // orientation value is 1, so 4 by 6 becomes 6 by 4; the imageable rectangle is returned as it
    // is.
    if (composition && composition->isContentSizeSpecified()) {
        platform::Size size = composition->contentSize();
        if (info->printOrientation() == 1)
            std::swap(size.width, size.height);
        return size;
    }
    return info->imageablePageRect().size;
}

// Too low means that both sides fall short, with the image either upright or turned. With minimums
// of 100 by 150, an image of 90 by 140 fails, and so does 120 by 90, which fits inside once
// turned. An image of 90 by 200 passes, because its long side exceeds both minimums.
bool GBImagzAdadeViewController::isResolutionTooLow(double w, double h, platform::Size printableArea)
{
    const double minimumWidth = printableArea.width / kMinimumPointsPerPixel;
    const double minimumHeight = printableArea.height / kMinimumPointsPerPixel;
    return (w < minimumWidth && h < minimumHeight) || (h < minimumWidth && w < minimumHeight);
}

void GBImagzAdadeViewController::startPrinting()
{
    // These conditions end the request silently. The image check also matters further on, since
    // printImage uses m_image without testing it.
    if (isBusy() || isEditing() || fullScreenMode() || !m_image || !m_image->pixels())
        return;
    const double w = m_image->pixelWidth();
    const double h = m_image->pixelHeight();
    if (isResolutionTooLow(w, h, printableAreaSize())) {
        // The alert is kept in a member so that clickedButtonAtIndex can recognise it. Nothing has
        // been sent to the processor yet; printing waits for the answer.
        m_tooLowResolutionAlert = std::make_shared<platform::AlertView>(platform::localized("cWarning"),
            platform::localized("cTheQualityOfThzAdadeed_Message"), std::static_pointer_cast<platform::AlertViewDelegate>(selfPhotoScreen()),
            platform::localized("cCancel"), std::vector<std::string> { platform::localized("cContinue") });
        m_tooLowResolutionAlert->show();
        return;
    }
    printImage();
    const auto pages = static_cast<long long>(printInfo()->documentPageCount());
    sendPhotoPrintEvent("Print job with document type and pages count", documentType(), std::to_string(pages), pages);
}

void GBImagzAdadeViewController::clickedButtonAtIndex(platform::AlertView& alert, int index)
{
    // Alerts are told apart by address, and those raised elsewhere belong to the base class.
    if (&alert != m_tooLowResolutionAlert.get()) {
        GBConcretzAdadeViewController::clickedButtonAtIndex(alert, index);
        return;
    }
    // This may drop the last reference to the alert, so the alert parameter must not be used below
    // this point.
    m_tooLowResolutionAlert = nullptr;
    // Index 0 is taken as Cancel; another index goes on to print.
    if (index == 0)
        return;
    // The printer may have become unavailable while the alert was open, so it is checked again
    // before printing.
    auto current = printer();
    if (current && current->isAvailable())
        printImage();
}

void GBImagzAdadeViewController::printImage()
{
    // The qualified call matters: a plain startPrinting() would come back to this class's
    // override, which calls printImage again.
    GBConcretzAdadeViewController::startPrinting();
    // The job keeps the placement of this moment; later edits on screen
    // do not reach it.
    auto settings = printInfo()->copyPrintInfo();
    // The transform goes on the copy only, so the screen's own print info stays untouched.
    if (m_previewView)
        settings->setTransform(m_previewView->imageTransform());
    const platform::Size size = m_image->size();
    // Two ints of up to 11 characters each, the X and the terminator need 24 bytes, so 64 is
    // ample. Fractions of the size are cut off, not rounded.
    char label[64];
    std::snprintf(label, sizeof label, "%dX%d", static_cast<int>(size.width), static_cast<int>(size.height));
    sendPhotoPrintEvent("Printing", std::string("Photo resolution"), std::string(label), 0);
    // The unchecked cast holds because jobProcessor() in this class asks for an
    // MPImagesPrintJobProcessor.
    auto processor = std::static_pointer_cast<MPImagesPrintJobProcessor>(jobProcessor());
    processor->printImage(m_image, settings);
}

void GBImagzAdadeViewController::GANTrackStartPrintingEvent()
{
    GBConcretzAdadeViewController::GANTrackStartPrintingEvent();
    auto composition = printInfo()->contentComposition();
    sendPhotoPrintEvent("Printing", std::string("Photo size"),
        composition ? std::optional<std::string>(composition->name()) : std::nullopt, 0);
}

void GBImagzAdadeViewController::onFinishPrintingWithJobProcessor(const std::shared_ptr<MPJobProcessor>& processor)
{
    // A transaction is analytics like any other hit: none leaves once the
    // user has opted out, whatever the client's own switch says.
    const bool optedIn = platform::UserDefaults::standardUserDefaults()->boolForKey(kMPGANEnableKey);
    // A job that printed no pages is not recorded as a transaction. The base class is told of the
    // finish in either case.
    if (processor && processor->printedPageCount() > 0 && optedIn) {
        auto current = printer();
        auto makeAndModel = current ? current->makeAndModelName() : std::nullopt;
        MPGANEnvironment::environment().trackPrintFileTransaction(documentType(), static_cast<unsigned>(processor->printedPageCount()),
            printInfo()->colorMode(), parameter(kGBPrintViewParameterPrintSourceTypeKey).value_or(""), makeAndModel.value_or(""));
    }
    GBConcretzAdadeViewController::onFinishPrintingWithJobProcessor(processor);
}

// Edit mode.

const std::shared_ptr<platform::Button>& GBImagzAdadeViewController::returnToOriginalButton()
{
    // Made on first use and then kept. The action captures the screen weakly because the screen
    // owns the button; a strong capture would form a cycle and neither would be freed. The two
    // rotate buttons follow the same pattern.
    if (!m_returnToOriginalButton) {
        m_returnToOriginalButton = photo_print_screen_detail::makeEditButton({ 0, 0, 44, 44 }, "icon-restore");
        std::weak_ptr<GBImagzAdadeViewController> weak = selfPhotoScreen();
        m_returnToOriginalButton->addAction([weak](platform::Control&) {
            if (auto screen = weak.lock())
                screen->returnToOriginal();
        }, platform::ControlEventTouchUpInside);
    }
    return m_returnToOriginalButton;
}

const std::shared_ptr<platform::Button>& GBImagzAdadeViewController::rotateLeftButton()
{
    if (!m_rotateLeftButton) {
        // The edit buttons are 44 wide with gaps of 10, which gives x positions 0, 54 and 108.
        m_rotateLeftButton = photo_print_screen_detail::makeEditButton({ 54, 0, 44, 44 }, "icon-rotate-left");
        std::weak_ptr<GBImagzAdadeViewController> weak = selfPhotoScreen();
        m_rotateLeftButton->addAction([weak](platform::Control&) {
            if (auto screen = weak.lock())
                screen->rotateLeft();
        }, platform::ControlEventTouchUpInside);
    }
    return m_rotateLeftButton;
}

const std::shared_ptr<platform::Button>& GBImagzAdadeViewController::rotateRightButton()
{
    if (!m_rotateRightButton) {
        m_rotateRightButton = photo_print_screen_detail::makeEditButton({ 108, 0, 44, 44 }, "icon-rotate-right");
        std::weak_ptr<GBImagzAdadeViewController> weak = selfPhotoScreen();
        m_rotateRightButton->addAction([weak](platform::Control&) {
            if (auto screen = weak.lock())
                screen->rotateRight();
        }, platform::ControlEventTouchUpInside);
    }
    return m_rotateRightButton;
}

const std::vector<platform::BarButtonItemRef>& GBImagzAdadeViewController::editModeBarButtonItems()
{
    // An empty list means not built yet; later calls return the same items.
    if (m_editModeBarButtonItems.empty()) {
        auto restore = std::make_shared<platform::BarButtonItem>(returnToOriginalButton());
        auto left = std::make_shared<platform::BarButtonItem>(rotateLeftButton());
        auto right = std::make_shared<platform::BarButtonItem>(rotateRightButton());
        // Nothing has been edited at first, so there is nothing to restore.
        returnToOriginalButton()->setEnabled(false);
        restore->setEnabled(false);
        if (platform::isPadIdiom()) {
            m_editModeBarButtonItems = { right, left, restore };
        } else {
            auto space = [] { return std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::FlexibleSpace); };
            // The flexible spaces spread the three buttons across the phone's toolbar. The pad
            // list has no spaces and runs in the opposite order.
            m_editModeBarButtonItems = { restore, space(), left, space(), right };
        }
    }
    return m_editModeBarButtonItems;
}

const platform::BarButtonItemRef& GBImagzAdadeViewController::exitEditModeBarButtonItem()
{
    if (!m_exitEditModeBarButtonItem) {
        std::weak_ptr<GBImagzAdadeViewController> weak = selfPhotoScreen();
        auto button = MPBarItemButton::create(2, platform::localized("cDone"), [weak] {
            if (auto screen = weak.lock())
                screen->exitEditMode();
        });
        button->setExclusiveTouch(true);
        m_exitEditModeBarButtonItem = std::make_shared<platform::BarButtonItem>(button);
    }
    return m_exitEditModeBarButtonItem;
}

const std::shared_ptr<MPNavigationTitleView>& GBImagzAdadeViewController::editModeTitleView()
{
    if (!m_editModeTitleView) {
        m_editModeTitleView = MPNavigationTitleView::create(platform::localized(platform::isPadIdiom() ? "cEditor" : "cEdit"),
            selfPhotoScreen(), [](platform::Object&, MPNavigationTitleView&) {
                if (auto coachmarks = MPCoachmarkManager::coachmarkManager())
                    coachmarks->showCoachmark("PrintPreview", true);
            });
    }
    return m_editModeTitleView;
}

void GBImagzAdadeViewController::showEditMode()
{
    if (isBusy())
        return;
    // The editing flag also blocks printing, since startPrinting returns early while it is set.
    setEditing(true, false);
    // The normal items must be saved before they are replaced below, because exitEditMode restores
    // them from this member.
    m_savedBarButtonItems = navigationItem().rightBarButtonItems();
    navigationItem().setTitleView(editModeTitleView());
    if (m_previewView)
        m_previewView->setAllowEditMode(true);
    // Full screen is left first and only then forbidden for the length of the edit.
    setFullScreenMode(false);
    setAllowFullScreenMode(false);
    setAllowEditMode(false);
    toolbarController()->setControlsEnabled(false);
    navigationItem().setLeftBarButtonItems({});
    navigationItem().setHidesBackButton(true);
    // The pad has room for Done and the edit buttons together in the navigation bar. The phone
    // keeps only Done there and puts the edit buttons in the navigation controller's toolbar,
    // which hidzAdadeToobar reveals.
    if (platform::isPadIdiom()) {
        std::vector<platform::BarButtonItemRef> items { exitEditModeBarButtonItem() };
        const auto& edit = editModeBarButtonItems();
        items.insert(items.end(), edit.begin(), edit.end());
        navigationItem().setRightBarButtonItems(std::move(items));
    } else {
        navigationItem().setRightBarButtonItems({ exitEditModeBarButtonItem() });
        setToolbarItems(editModeBarButtonItems());
    }
    hidzAdadeToobar(true, true);
    trackScreenView("/print-preview/edit");
}

// Undoes showEditMode step by step. Full screen is allowed again only if it is possible at this
// moment, and the image keeps its edits, since nothing here resets the preview's transform.
void GBImagzAdadeViewController::exitEditMode()
{
    setEditing(false, false);
    setAllowFullScreenMode(isFullScreenModePossible());
    setAllowEditMode(true);
    toolbarController()->setControlsEnabled(true);
    if (m_previewView)
        m_previewView->setAllowEditMode(false);
    navigationItem().setRightBarButtonItems(m_savedBarButtonItems);
    navigationItem().setTitleView(nullptr);
    hidzAdadeToobar(false, true);
    // showEditMode emptied the left items, so the back button is set up again before it is made
    // visible.
    UIViewController_UIAdditions::setupBackButtonItem(*this);
    navigationItem().setHidesBackButton(false);
}

// True while the navigation controller's toolbar is showing, which on the phone is how
// hidzAdadeToobar marks edit mode.
bool GBImagzAdadeViewController::hasModalActivity() const
{
    auto navigation = navigationController();
    return navigation && !navigation->isToolbarHidden();
}

// The first argument refers to the print toolbar. On the phone the navigation controller's toolbar
// does the opposite, so hiding one shows the other. The second argument is ignored.
void GBImagzAdadeViewController::hidzAdadeToobar(bool hide, bool)
{
    auto navigation = navigationController();
    if (!platform::isPadIdiom() && navigation) {
        navigation->setToolbarHidden(!hide, false);
        auto manager = MPModalActivityTaskManager::defaultManager();
        // The flag keeps adding and removing in pairs, so repeated calls with the same value
        // neither register twice nor remove twice.
        if (hide && !m_registeredModalActivity) {
            manager->addModalActivityTask(this);
            m_registeredModalActivity = true;
        } else if (!hide && m_registeredModalActivity) {
            manager->removeModalActivityTask(this);
            m_registeredModalActivity = false;
        }
    }
    auto toolbar = toolbarController();
    if (isViewLoaded() && m_previewView) {
        platform::Rect bounds = view()->bounds();
        // With the toolbar hidden the preview takes the full height of the view.
        const double toolbarHeight = hide ? 0 : toolbar->toolbarHeight();
        m_previewView->setFrame({ 0, 0, bounds.size.width, bounds.size.height - toolbarHeight });
    }
    if (toolbar->isViewLoaded())
        toolbar->view()->setHidden(hide);
    relayoutContentIfNeeded();
}

void GBImagzAdadeViewController::returnToOriginal()
{
    // The restore button is not changed here; its state follows the preview's delegate callbacks.
    if (m_previewView)
        m_previewView->updateImageViewInitialTransform();
}

void GBImagzAdadeViewController::rotateLeft()
{
    sendPhotoPrintEvent("Edit", std::string("Rotate"), std::string("Left"), 0);
    // Angles are in radians, so this is a quarter turn, and rotateRight uses the same amount with
    // the opposite sign.
    if (m_previewView)
        m_previewView->rotateImageToAngle(-M_PI_2, true);
}

void GBImagzAdadeViewController::rotateRight()
{
    sendPhotoPrintEvent("Edit", std::string("Rotate"), std::string("Right"), 0);
    if (m_previewView)
        m_previewView->rotateImageToAngle(M_PI_2, true);
}

// Preview delegate.

const std::shared_ptr<MPDecoratedProgressViewController>& GBImagzAdadeViewController::progressViewController()
{
    if (!m_progressViewController) {
        m_progressViewController = std::make_shared<MPDecoratedProgressViewController>();
        m_progressViewController->setMessage(platform::localized("cProcessingImageEllipsis"));
    }
    return m_progressViewController;
}

void GBImagzAdadeViewController::imageLoadingWillStart(GBImagePreviewView&)
{
    auto progress = progressViewController();
    progress->setAnimating(true);
    progress->showInView(m_previewView);
}

void GBImagzAdadeViewController::imageLoadingDidComplete(GBImagePreviewView&)
{
    // Tests the member instead of calling progressViewController(), which would create a progress
    // view just to dismiss it.
    if (m_progressViewController) {
        m_progressViewController->setAnimating(false);
        m_progressViewController->dismiss();
    }
    // A freshly loaded image has no edits to undo. Finishing an edit enables the button, and a
    // return to the initial size disables it again.
    returnToOriginalButton()->setEnabled(false);
}

void GBImagzAdadeViewController::imageEditingDidFinish(GBImagePreviewView&)
{
    returnToOriginalButton()->setEnabled(true);
}

void GBImagzAdadeViewController::imageDidReturnToInitialSize(GBImagePreviewView&)
{
    returnToOriginalButton()->setEnabled(false);
}

// The phone's menu.

const std::shared_ptr<GBPrintScreenMenuController>& GBImagzAdadeViewController::menuController()
{
    if (!m_menuController) {
        // The member has to be assigned before the size is measured, because
        // menuTableViewPreferredContentSize calls menuController() again and would otherwise
        // recurse without end. The screen is set before measuring too, as cellForRow asks it for
        // each row's state.
        m_menuController = std::make_shared<GBPrintScreenMenuController>();
        m_menuController->setScreen(selfPhotoScreen());
        m_menuController->tableView()->setScrollEnabled(false);
        m_menuController->setPreferredContentSize(menuTableViewPreferredContentSize());
    }
    return m_menuController;
}

// Measures real cells to fit the menu to its titles. With labels starting at x 50 and text widths
// of 30 and 90, the width is 50 + 90 + 30 = 170. The height is twice that of the last row's label,
// so both rows are taken to be equally high.
platform::Size GBImagzAdadeViewController::menuTableViewPreferredContentSize()
{
    auto table = menuController()->tableView();
    double width = 0;
    double height = 0;
    for (int row = 0; row < 2; ++row) {
        auto cell = m_menuController->cellForRow(*table, platform::IndexPath { 0, row });
        cell->layoutIfNeeded();
        auto& label = cell->textLabel();
        // The huge limit lets the text report its full width on one line, without wrapping or
        // truncation.
        width = std::max(width, label.frame().origin.x + label.sizeThatFits({ 1e6, 1e6 }).width);
        height = label.frame().size.height;
    }
    return { width + 30, 2 * height };
}

// Only the settings row depends on the printer, which must exist and be available.
bool GBImagzAdadeViewController::isMenuRowActive(int row) const
{
    if (row != kMenuRowSettings)
        return true;
    auto current = printer();
    return current && current->isAvailable();
}

void GBImagzAdadeViewController::selectMenuRow(int row)
{
    // Checked again at the tap, because the printer's state may have changed since the row was
    // drawn.
    if (!isMenuRowActive(row))
        return;
    if (m_dropdownController)
        m_dropdownController->dismissAnimated(true);
    if (row == kMenuRowEdit)
        showEditMode();
    else
        showConfigurationController();
}

void GBImagzAdadeViewController::moreInfo(platform::Object* sender)
{
    auto* button = dynamic_cast<platform::View*>(sender);
    // The menu is kept between uses, so its rows are reloaded to show the printer's present
    // availability.
    menuController()->tableView()->reloadData();
    if (!m_dropdownController)
        m_dropdownController = MPDropdownController::create(menuController());
    // The dropdown needs a view to be anchored to. If the sender is null or not a view, the cast
    // gives null and nothing is presented.
    if (button)
        m_dropdownController->presentFromRect(button->bounds(), button->self(), true);
}
