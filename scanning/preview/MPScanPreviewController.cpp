/*
 * Runs the preview screen as a small state machine over m_currentMode. A button action sets the
 * mode first and then calls a toggle method, which reads it to swap the bar items, the title and
 * the overlay; Done and Cancel lead back to browsing. Pages are fetched from the data source on
 * demand, so after a change the collection has to be reloaded before anything that depends on its
 * current index. The collection, crop processor and progress screen are created on first use,
 * because the first two need a shared pointer to this screen, which the constructor cannot supply.
 */
#include "scanning/preview/MPScanPreviewController.h"

#include "app/analytics/MPGANEnvironment.h"
#include "app/shell/MPUIScreenBuilder.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "scanning/MPScanPage.h"
#include "scanning/preview/MPScanPreviewVariants.h"
#include "ui/UIView+MPExtension.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_CLASS(MPScanPreviewController);

namespace scan_preview_detail {

constexpr unsigned kDoneColorType = 2;
constexpr unsigned kCancelColorType = 1;
constexpr unsigned kApplyToAllColorType = 1;
// viewWillAppear picks one of these for the rearrange button's width constraint: the lower when
// the add page button is shown beside it, the higher when it is not.
constexpr float kRearrangeWidthPriorityWithAddPage = 250;
constexpr float kRearrangeWidthPriorityWithoutAddPage = 850;

std::shared_ptr<MPUIScreenBuilding> themeBuilder()
{
    // Falls back to a plain screen builder when there is no shared manager or the manager has no
    // default builder, so callers can dereference the result without a check.
    if (auto manager = MPUIManaging::sharedManager())
        if (auto builder = manager->defaultUIBuilder())
            return builder;
    return std::make_shared<MPUIScreenBuilder>();
}

} // namespace scan_preview_detail

MPScanPreviewController::MPScanPreviewController()
{
    using namespace scan_preview_detail;
    std::weak_ptr<MPScanPreviewController> none;
    m_backButton = MPBackButton::create();
    // Starts transparent; updateBackButton fades it in once the last page may be rescanned.
    m_backButton->setAlpha(0);
    // The bar buttons are created with empty actions, since no weak pointer to this screen can be
    // taken yet. viewDidLoad attaches the real ones.
    m_barDoneButton = MPBarItemButton::create(kDoneColorType, platform::localized("cDone"), {});
    m_barSaveButton = MPBarItemButton::create(kDoneColorType, platform::localized("cSave"), {});
    m_barSaveButton->setContentHorizontalAlignment(platform::ContentHorizontalAlignment::Right);
    m_barCancelButton = MPBarItemButton::create(kCancelColorType, platform::localized("cCancel"), {});
}

MPScanPreviewController::~MPScanPreviewController()
{
    // The flags gathered in scanInfo, such as "Add Page" and "Rotate Key", belong to one preview,
    // so they are replaced by an empty dictionary when it ends.
    MPGANEnvironment::environment().scanInfo() = platform::Value::dictionary();
    // Tests the members rather than calling the accessors: an accessor would create a missing
    // object here and ask for a shared pointer to a screen already being destroyed.
    if (m_pagesCropProcessor) {
        m_pagesCropProcessor->setDelegate({});
        m_pagesCropProcessor->setDataSource({});
    }
    if (m_scannedCollectionController)
        m_scannedCollectionController->setOwner({});
    if (m_rearrangeController)
        m_rearrangeController->setDataSource({});
    if (m_trashActionController)
        m_trashActionController->setDelegate({});
}

std::shared_ptr<MPScanPreviewController> MPScanPreviewController::scanPreviewController()
{
    if (platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad)
        return std::make_shared<MPiPadScanPreviewController>();
    return std::make_shared<MPiPhoneScanPreviewController>();
}

std::shared_ptr<MPScanPreviewController> MPScanPreviewController::selfPtr()
{
    // The cast is unchecked, which holds because the object behind selfRef() is this screen. Needs
    // the screen to be owned by a shared pointer already.
    return std::static_pointer_cast<MPScanPreviewController>(selfRef());
}

void MPScanPreviewController::setDataSource(std::weak_ptr<MPScanPreviewDataSource> dataSource)
{
    // Neither pointer ordering before the other means both share one owner, or both are empty.
    // This compares them without locking and so also works for expired pointers; setting the same
    // source again causes no reload.
    if (!dataSource.owner_before(m_dataSource) && !m_dataSource.owner_before(dataSource))
        return;
    m_dataSource = std::move(dataSource);
    scannedCollectionController()->reloadPages();
}

std::vector<std::shared_ptr<MPScanPage>> MPScanPreviewController::scanPages()
{
    auto source = dataSource();
    return source ? source->scanPages() : std::vector<std::shared_ptr<MPScanPage>> {};
}

std::shared_ptr<MPScanPage> MPScanPreviewController::currentPage()
{
    return scannedCollectionController()->currentPage();
}

const std::shared_ptr<MPScanPreviewPageCollection>& MPScanPreviewController::scannedCollectionController()
{
    if (!m_scannedCollectionController) {
        m_scannedCollectionController = MPScanPreviewPageCollection::make();
        // The owner goes in before the collection is handed out, so its first request for pages
        // can already reach this screen. Cropping is switched off explicitly to match the initial
        // browsing mode.
        m_scannedCollectionController->setOwner(selfPtr());
        m_scannedCollectionController->setInCropMode(false);
    }
    return m_scannedCollectionController;
}

const std::shared_ptr<MPScanPagesCropProcessor>& MPScanPreviewController::pagesCropProcessor()
{
    if (!m_pagesCropProcessor) {
        // The processor is given the main screen's size once, at creation, and keeps this screen
        // as both its source of crop rectangles and the receiver of its completion call.
        m_pagesCropProcessor = std::make_shared<MPScanPagesCropProcessor>(platform::Screen::main().bounds().size);
        m_pagesCropProcessor->setDelegate(selfPtr());
        m_pagesCropProcessor->setDataSource(selfPtr());
    }
    return m_pagesCropProcessor;
}

const std::shared_ptr<MPDecoratedProgressViewController>& MPScanPreviewController::activityController()
{
    if (!m_activityController)
        m_activityController = std::make_shared<MPDecoratedProgressViewController>();
    return m_activityController;
}

void MPScanPreviewController::embedPageCollectionIn(const std::shared_ptr<platform::View>& container)
{
    auto child = scannedCollectionController()->viewController();
    auto childView = child->view();
    // Must be off before the fill constraints are added, or the constraints derived from the
    // view's old frame would conflict with them. The view also has to be in the container by then,
    // as the constraints refer to its superview. The child is announced as moved only after its
    // view is in place.
    childView->setTranslatesAutoresizingMaskIntoConstraints(false);
    addChildViewController(child);
    container->addSubview(childView);
    child->didMoveToParentViewController(this);
    UIView_MPExtension::fillInSuperview(*childView);
}

void MPScanPreviewController::connectPageActionButtons()
{
    // The actions hold this screen weakly: it owns the buttons, so a strong pointer stored in them
    // would form a cycle and keep it alive. Buttons a variant did not set are skipped.
    std::weak_ptr<MPScanPreviewController> weak = selfPtr();
    auto connect = [&weak](const std::shared_ptr<platform::Button>& button, void (MPScanPreviewController::*action)()) {
        if (button)
            button->addAction(
                [weak, action](platform::Control&) {
                    if (auto self = weak.lock())
                        ((*self).*action)();
                },
                platform::ControlEventTouchUpInside);
    };
    connect(m_barTrashButton, &MPScanPreviewController::onTrashTapped);
    connect(m_barCropButton, &MPScanPreviewController::onCropTapped);
    connect(m_barRearrangeButton, &MPScanPreviewController::rearrangePages);
    connect(m_applyToAllButton, &MPScanPreviewController::onApplyToAllButton);
    // The rotate buttons are wired apart from the others because they share one action, which
    // needs the sender to tell left from right.
    for (const auto& rotate : { m_barRotateLeftButton, m_barRotateRightButton })
        if (rotate)
            rotate->addAction(
                [weak](platform::Control& sender) {
                    if (auto self = weak.lock())
                        self->onRotateTapped(&sender);
                },
                platform::ControlEventTouchUpInside);
}

// ---- Loading and appearing ----

void MPScanPreviewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    std::weak_ptr<MPScanPreviewController> weak = selfPtr();
    // Builds a control action from a member function; it does nothing if the screen is gone by the
    // time of the tap.
    auto action = [weak](void (MPScanPreviewController::*method)()) {
        return [weak, method](platform::Control&) {
            if (auto self = weak.lock())
                ((*self).*method)();
        };
    };
    m_backButton->addAction(action(&MPScanPreviewController::onBackTapped), platform::ControlEventTouchUpInside);
    m_barDoneButton->addAction(action(&MPScanPreviewController::onDoneButton), platform::ControlEventTouchUpInside);
    m_barSaveButton->addAction(action(&MPScanPreviewController::onSaveTapped), platform::ControlEventTouchUpInside);
    m_barCancelButton->addAction(action(&MPScanPreviewController::onCancelButton), platform::ControlEventTouchUpInside);

    navigationItem().setLeftBarButtonItem(std::make_shared<platform::BarButtonItem>(m_backButton));
    navigationItem().setRightBarButtonItems(makeRightBarButtonItems());
    // The save button is converted explicitly so that the braced list has a single element type.
    // Exclusive touch stops a second button from being pressed while one of these is held.
    for (const auto& button : { std::shared_ptr<platform::Button>(m_barSaveButton), m_barRotateLeftButton, m_barRotateRightButton,
             m_barRearrangeButton, m_barTrashButton, m_barCropButton })
        if (button)
            button->setExclusiveTouch(true);
    if (m_addPageButton)
        m_addPageButton->addAction(action(&MPScanPreviewController::onAddPageTapped), platform::ControlEventTouchUpInside);
    if (auto applyToAll = applyToAllButton())
        scan_preview_detail::themeBuilder()->setupTitleColorType(scan_preview_detail::kApplyToAllColorType, *applyToAll);
}

void MPScanPreviewController::setTrashAndRotateEnabled(bool enabled)
{
    // The variant's buttons are optional, so missing ones are passed over. The deletion
    // notifications disable these three when no page is left, and viewWillAppear enables them
    // again.
    for (const auto& button : { m_barTrashButton, m_barRotateLeftButton, m_barRotateRightButton })
        if (button)
            button->setEnabled(enabled);
}

void MPScanPreviewController::viewWillAppear(bool animated)
{
    platform::ViewController::viewWillAppear(animated);
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
    navigationItem().setHidesBackButton(true);
    if (m_addPageButton)
        m_addPageButton->setHidden(!m_allowsAddPage);
    // Undoes the disabling left by an earlier deletion of all pages when the same screen is shown
    // again with new ones. With no pages the state is left as it was.
    if (!scanPages().empty())
        setTrashAndRotateEnabled(true);
    if (m_rearrangeButtonWidthConstraint)
        m_rearrangeButtonWidthConstraint->setPriority(m_allowsAddPage ? scan_preview_detail::kRearrangeWidthPriorityWithAddPage
                                                                      : scan_preview_detail::kRearrangeWidthPriorityWithoutAddPage);
    updateRearrangeButtonAvailability();
    // Hiding is separate from the alpha that updateBackButton animates: a hidden button stays out
    // of sight even at alpha 1. With fewer than two controllers on the stack there is nothing to
    // pop back to.
    auto navigation = navigationController();
    auto d = delegate();
    // Shown again when a rescan is allowed once more: the scan task shows
    // the same screen after each scan, and a feeder scan's pages, all
    // deleted, must not keep the next glass page from its rescan.
    m_backButton->setHidden(!navigation || navigation->viewControllers().size() < 2
        || (d && d->implementsCanRescanLastPage() && !d->scanPreviewControllerCanRescanLastPage(*this)));
    updateCoachmarkAvailability();
}

void MPScanPreviewController::viewDidAppear(bool animated)
{
    platform::ViewController::viewDidAppear(animated);
    // Waits until the screen has appeared, so the collection's current page is asked for late and
    // the fade is visible.
    updateBackButton();
}

void MPScanPreviewController::viewWillDisappear(bool animated)
{
    platform::ViewController::viewWillDisappear(animated);
    // The delegate is removed before the dismissal, so closing the sheet because the screen is
    // leaving cannot be taken for a button choice and delete pages.
    if (m_trashActionController) {
        m_trashActionController->setDelegate({});
        m_trashActionController->dismissAnimated(false);
        m_trashActionController.reset();
    }
}

void MPScanPreviewController::addNavigationBarItems()
{
    navigationItem().setLeftBarButtonItem(std::make_shared<platform::BarButtonItem>(m_backButton));
    navigationItem().setRightBarButtonItems(makeRightBarButtonItems());
}

// ---- Back button ----

void MPScanPreviewController::updateBackButton()
{
    auto d = delegate();
    // Outside browsing the left bar item belongs to Cancel, so it must not be touched here.
    if (!d || !d->implementsCanRescanLastPage() || m_currentMode != MPScanPreviewModeBrowsing)
        return;
    auto collection = scannedCollectionController();
    const auto pages = scanPages();
    // The emptiness test comes first because size() - 1 would wrap round to a huge value for no
    // pages. With 3 pages the button qualifies only at index 2.
    const bool onLastPage = !pages.empty() && collection->currentPageIndex() == pages.size() - 1;
    auto button = m_backButton;
    if (onLastPage && !collection->isScrolling() && d->scanPreviewControllerCanRescanLastPage(*this)) {
        // An earlier fade-out may have removed the bar item; it has to be back before the button
        // can fade in.
        if (!navigationItem().leftBarButtonItem())
            navigationItem().setLeftBarButtonItem(std::make_shared<platform::BarButtonItem>(m_backButton));
        platform::View::animate(kFadeDuration, [button] { button->setAlpha(1); });
        return;
    }
    std::weak_ptr<MPScanPreviewController> weak = selfPtr();
    // Fades out first and removes the bar item only when the fade is done, so the button does not
    // vanish abruptly.
    platform::View::animate(
        kFadeDuration, [button] { button->setAlpha(0); },
        [weak, button](bool) {
            auto self = weak.lock();
            // State may have changed during the fade. An alpha other than 0 means the button was
            // brought back meanwhile, and a mode other than browsing means the left item is now
            // Cancel; in both cases the item has to stay.
            if (self && button->window() && button->alpha() == 0 && self->m_currentMode == MPScanPreviewModeBrowsing)
                self->navigationItem().setLeftBarButtonItem(nullptr);
        });
}

void MPScanPreviewController::onBackTapped()
{
    if (auto navigation = navigationController())
        navigation->popViewController(true);
    MPGANEnvironment::environment().scanInfo().set("Back To Adjust", true);
}

// ---- Adding, rotating, saving ----

void MPScanPreviewController::onAddPageTapped()
{
    scanPageCollectionControllerWantsToAddPage();
}

void MPScanPreviewController::scanPageCollectionControllerWantsToAddPage()
{
    // The add page button and the collection's own add request both end up here. The analytics
    // flag is set only if a delegate was there to take the request.
    auto d = delegate();
    if (!d || !d->implementsWantToScanNextPage())
        return;
    d->scanPreviewControllerWantToScanNextPage(*this);
    MPGANEnvironment::environment().scanInfo().set("Add Page", true);
}

void MPScanPreviewController::onRotateTapped(platform::Object* sender)
{
    const std::size_t index = scannedCollectionController()->currentPageIndex();
    // The left button gives 1; any other sender, a null one included, gives -1.
    const int direction = sender && sender == m_barRotateLeftButton.get() ? 1 : -1;
    if (auto d = delegate(); d && d->implementsWantToRotateImage())
        d->scanPreviewControllerWantToRotateImageAtIndex(*this, index, direction, {});
    MPGANEnvironment::environment().scanInfo().set("Rotate Key", true);
}

void MPScanPreviewController::onSaveTapped()
{
    if (auto d = delegate(); d && d->implementsWantToSaveAllPages())
        d->scanPreviewControllerWantToSaveAllPages(*this);
}

// ---- Deleting ----

std::shared_ptr<MPActionController> MPScanPreviewController::newTrashActionController()
{
    // The pad sheet gets an explanatory title and no cancel button, while the others get a cancel
    // button and no title. The title's wording depends on the data source, whose scan source is
    // read only if it says it implements one.
    const bool pad = platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
    std::optional<std::string> title;
    std::optional<std::string> cancel;
    if (pad) {
        auto source = dataSource();
        const bool fromScanner = source && source->implementsScanSource() && source->scanSource() == 0;
        title = platform::localized(fromScanner ? "cThisWillDeleteScannedDocument_Message" : "cThisWillDeleteTheDocument_Message");
    } else {
        cancel = platform::localized("cCancel");
    }
    auto sheet = MPActionController::create(title, cancel);
    // The order of adding fixes the indexes that actionControllerClickedButtonAtIndex interprets.
    // With one page, index 0 discards it; with two or more, index 0 deletes all and index 1
    // discards the current page. The threshold of 2 appears in both methods and must stay the
    // same.
    const bool severalPages = scanPages().size() >= 2;
    sheet->addButtonWithTitle(platform::localized(severalPages ? "cDeleteAllPages" : "cDiscard"), MPActionButtonStyleDestructive);
    if (severalPages)
        sheet->addButtonWithTitle(platform::localized("cDiscardCurrentPage"), MPActionButtonStyleDefault);
    return sheet;
}

void MPScanPreviewController::onTrashTapped()
{
    m_trashActionController = newTrashActionController();
    // The delegate is set before the variant presents the sheet, so no choice can be missed.
    m_trashActionController->setDelegate(selfPtr());
    presentTrashActionController();
}

void MPScanPreviewController::actionControllerClickedButtonAtIndex(MPActionController& controller, long index)
{
    if (index != controller.cancelButtonIndex()) {
        auto d = delegate();
        const bool severalPages = scanPages().size() >= 2;
        // Read before the delegate is called, since discarding pages may change which one is
        // current.
        const std::size_t current = scannedCollectionController()->currentPageIndex();
        if (!severalPages) {
            if (index == 0 && d && d->implementsWantToDiscardPage())
                d->scanPreviewControllerWantToDiscardPageAtIndex(*this, current);
        } else if (index == 0) {
            if (d && d->implementsWantToDiscardAllPages())
                d->scanPreviewControllerWantToDiscardAllPages(*this);
        } else if (d && d->implementsWantToDiscardPage()) {
            d->scanPreviewControllerWantToDiscardPageAtIndex(*this, current);
        }
        updateRearrangeButtonAvailability();
    }
    // Cleared so that the sheet reports nothing further. The member is reset last, and only if it
    // still holds this sheet: the reset may destroy the controller, and a newer sheet must not be
    // dropped.
    controller.setDelegate({});
    if (m_trashActionController.get() == &controller)
        m_trashActionController.reset();
}

// ---- The owner's notifications ----

void MPScanPreviewController::dataSourceDidAddPageAtIndex(std::size_t)
{
    auto collection = scannedCollectionController();
    // Reloads first so that the collection knows the new page before being scrolled to it. The
    // scroll goes to the last page whatever index was reported, and is skipped when there are
    // none.
    collection->reloadPages();
    const auto count = scanPages().size();
    if (count > 0)
        collection->scrollToPageAtIndex(count - 1, false);
}

void MPScanPreviewController::dataSourceDidDeletePageAtIndex(std::size_t)
{
    // The back button depends on the collection's current index matching the page list, so the
    // reload has to come before its update.
    scannedCollectionController()->reloadPages();
    updateBackButton();
    if (scanPages().empty())
        setTrashAndRotateEnabled(false);
}

void MPScanPreviewController::dataSourceDidDeleteAllPages()
{
    scannedCollectionController()->reloadPages();
    setTrashAndRotateEnabled(false);
}

void MPScanPreviewController::dataSourceDidUpdatePreviewImageOfPageAtIndex(std::size_t)
{
    scannedCollectionController()->reloadPages();
    updateBackButton();
}

void MPScanPreviewController::scanPageCollectionDidChangeCurrentPage()
{
    updateBackButton();
}

// ---- Pages to the views ----

std::shared_ptr<platform::Image> MPScanPreviewController::previewImageAtIndex(std::size_t index)
{
    auto pages = scanPages();
    // Yields null for an index past the end or an empty slot, so views with a stale page count get
    // no image instead of an invalid access.
    if (index >= pages.size() || !pages[index])
        return nullptr;
    auto& page = pages[index];
    if (auto image = page->previewImage())
        return image;
    // Loads from disk only when the page has no preview yet, then stores the image on the page so
    // later requests skip the file. A failed load is not stored and is tried again next time.
    auto image = platform::Image::fromFile(page->pathToScannedData());
    if (image)
        page->setPreviewImage(image);
    return image;
}

void MPScanPreviewController::previewView(MPScannedPagesPreviewView&, std::size_t from, std::size_t to)
{
    // Goes to the data source directly, because this screen's own movePageAtIndex does nothing.
    if (auto source = dataSource())
        source->movePageAtIndex(from, to);
}

// ---- Cropping ----

void MPScanPreviewController::onCropTapped()
{
    MPGANEnvironment::environment().trackScreenView("/scan/crop");
    // The mode has to be set before the toggle, which reads it to decide whether it is entering or
    // leaving.
    m_currentMode = MPScanPreviewModeCropping;
    toggleCropMode();
}

void MPScanPreviewController::toggleCropMode()
{
    const bool cropping = m_currentMode == MPScanPreviewModeCropping;
    scannedCollectionController()->setInCropMode(cropping);
    std::weak_ptr<MPScanPreviewController> weak = selfPtr();
    // These fade out while cropping and back in afterwards, opposite to the apply to all button. A
    // variant may leave some of them null.
    std::vector<std::shared_ptr<platform::Button>> pageActions { m_addPageButton, m_barRearrangeButton, m_barCropButton,
        m_barRotateLeftButton, m_barRotateRightButton, m_barTrashButton };
    auto applyToAll = applyToAllButton();
    platform::View::animate(
        kFadeDuration,
        [this, cropping, pageActions, applyToAll] {
            for (const auto& button : pageActions)
                if (button)
                    button->setAlpha(cropping ? 0 : 1);
            if (applyToAll)
                applyToAll->setAlpha(cropping ? 1 : 0);
            navigationItem().setRightBarButtonItems(makeRightBarButtonItems(), true);
            navigationItem().setLeftBarButtonItem(cropping ? std::make_shared<platform::BarButtonItem>(m_barCancelButton) : nullptr, true);
        },
        [weak](bool) {
            // On leaving, the left bar item was just cleared, so the back button is restored here
            // if the last page may be rescanned. On entering, the call returns at once because the
            // mode is not browsing.
            if (auto self = weak.lock())
                self->updateBackButton();
        });
    if (cropping) {
        // The title is saved on entering and put back on leaving. The saved value also marks that
        // a crop session was open, so a cancel from rearranging, which runs this method too,
        // leaves the title alone.
        m_originalScreenTitle = title();
        setTitle(platform::localized("cAdjustBoundaries"));
        // Visibility is settled before updateApplyToAllButton, which ignores a hidden button.
        // Applying to all needs at least two pages and the processor's consent.
        if (applyToAll)
            applyToAll->setHidden(!(pagesCropProcessor()->mayApplyToAll() && scanPages().size() > 1));
        // Rectangles kept from an earlier crop session must not be offered for revert in this one;
        // emptying the map also makes the button read as apply, not revert.
        m_customCropRects.clear();
        updateApplyToAllButton();
    } else if (m_originalScreenTitle) {
        setTitle(*m_originalScreenTitle);
        m_originalScreenTitle.reset();
    }
}

platform::Rect MPScanPreviewController::cropRectForPageAtIndex(std::size_t index)
{
    // Uses the member directly, so that a question about a rectangle does not create the
    // collection; without one the result is an empty rectangle.
    return m_scannedCollectionController ? m_scannedCollectionController->cropRectForPageIndex(index) : platform::Rect {};
}

void MPScanPreviewController::scanPagesCropProcessorDidCropPages(MPScanPagesCropProcessor&)
{
    // Completes the crop that onDoneButton started: back to browsing, buttons and title restored,
    // pages reloaded to show the result, and finally the progress screen removed.
    m_currentMode = MPScanPreviewModeBrowsing;
    toggleCropMode();
    scannedCollectionController()->reloadPages();
    activityController()->dismiss();
}

void MPScanPreviewController::onApplyToAllButton()
{
    auto collection = scannedCollectionController();
    const std::size_t count = scanPages().size();
    // The map doubles as the button's state: empty means the next tap applies, filled means it
    // reverts.
    if (m_customCropRects.empty()) {
        // Copied before the loop, which overwrites rectangles as it goes. With 3 pages and page 1
        // current, the rectangles of pages 0, 1 and 2 are stored under their indexes and each page
        // then gets page 1's.
        const platform::Rect chosen = collection->cropRectForPageIndex(collection->currentPageIndex());
        for (std::size_t i = 0; i < count; ++i) {
            m_customCropRects[i] = collection->cropRectForPageIndex(i);
            collection->applyCropRectForPageAtIndex(chosen, i);
        }
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            // A page with no stored rectangle, for example one added since the apply, is given an
            // empty one.
            auto stored = m_customCropRects.find(i);
            collection->applyCropRectForPageAtIndex(stored == m_customCropRects.end() ? platform::Rect {} : stored->second, i);
        }
        m_customCropRects.clear();
    }
    updateApplyToAllButton();
}

void MPScanPreviewController::updateApplyToAllButton()
{
    auto button = applyToAllButton();
    if (!button || button->isHidden())
        return;
    button->setTitle(platform::localized(m_customCropRects.empty() ? "cApplyToAll" : "cRevertToCustom"), platform::ControlStateNormal);
}

void MPScanPreviewController::scanPageCollectionDidChangeCropRectForCurrentPage()
{
    // A new crop on the current page makes the stored rectangles out of date, so the revert is
    // given up and the button offers apply to all again.
    m_customCropRects.clear();
    updateApplyToAllButton();
}

// ---- Rearranging ----

void MPScanPreviewController::rearrangePages()
{
    m_currentMode = MPScanPreviewModeRearranging;
    toggleRearrangePagesMode();
}

void MPScanPreviewController::toggleRearrangePagesMode()
{
    // Any mode but browsing opens the overlay with a fresh controller; browsing closes it. The
    // latter also runs when cropping is cancelled, where there is no overlay, hence the null
    // check.
    if (m_currentMode != MPScanPreviewModeBrowsing) {
        m_rearrangeController = std::make_shared<MPScanRearrangeViewController>();
        m_rearrangeController->setDataSource(selfPtr());
        m_rearrangeController->showInView(view());
        navigationItem().setRightBarButtonItems(makeRightBarButtonItems(), true);
        navigationItem().setLeftBarButtonItem(std::make_shared<platform::BarButtonItem>(m_barCancelButton), true);
    } else {
        if (m_rearrangeController) {
            m_rearrangeController->dismiss();
            m_rearrangeController->setDataSource({});
            m_rearrangeController.reset();
        }
        navigationItem().setRightBarButtonItems(makeRightBarButtonItems(), true);
        navigationItem().setLeftBarButtonItem(nullptr, true);
        updateBackButton();
    }
    updateCoachmarkAvailability();
}

void MPScanPreviewController::leaveRearrangeMode()
{
    // Set before updateBackButton, which does nothing outside browsing.
    m_currentMode = MPScanPreviewModeBrowsing;
    navigationItem().setRightBarButtonItems(makeRightBarButtonItems(), true);
    navigationItem().setLeftBarButtonItem(nullptr, true);
    updateBackButton();
    if (m_rearrangeController) {
        m_rearrangeController->dismiss();
        m_rearrangeController->setDataSource({});
        m_rearrangeController.reset();
    }
    updateCoachmarkAvailability();
}

// ---- Done and Cancel ----

void MPScanPreviewController::onDoneButton()
{
    if (m_currentMode == MPScanPreviewModeCropping) {
        // Only starts the crop. The progress screen stays up until
        // scanPagesCropProcessorDidCropPages dismisses it, and that call also leaves crop mode.
        auto progress = activityController();
        progress->setMessage(platform::localized("cProcessingEllipsis"));
        progress->setAnimating(true);
        progress->showInView(view());
        pagesCropProcessor()->cropScanPages();
        return;
    }
    if (m_currentMode == MPScanPreviewModeRearranging) {
        // The overlay's moves reach the data source only here, in the order listed, so Cancel
        // abandons them simply by dropping the overlay. The collection is reloaded once after the
        // last move, and not at all when nothing moved.
        auto moves = m_rearrangeController ? m_rearrangeController->indexOrder() : std::vector<MPScanRearrangeMove> {};
        if (!moves.empty()) {
            if (auto source = dataSource())
                for (const auto& move : moves)
                    source->movePageAtIndex(move.sourceIndex, move.destinationIndex);
            scannedCollectionController()->reloadPages();
        }
        leaveRearrangeMode();
    }
}

void MPScanPreviewController::onCancelButton()
{
    // One button serves both modes. With the mode already back at browsing, each toggle takes its
    // leaving branch: the first closes a rearrange overlay if there is one, the second ends
    // cropping and restores a saved title.
    m_currentMode = MPScanPreviewModeBrowsing;
    toggleRearrangePagesMode();
    toggleCropMode();
}
