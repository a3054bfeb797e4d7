/*
 * Joins two lazily made navigations into a split screen and passes requests between them. The left
 * pane gets the split controller as its document display controller, so the list's choices come
 * back as show and hide calls that replace the right pane's stack above the start screen. The
 * controller remembers the current browser, the current grid and the last URL the list accepted,
 * and uses them to ignore repeated or outdated requests. It also watches the left navigation,
 * because the banner's visibility depends on which screen is on top there.
 */
#include "ContentProviders/DocumentsStorage/Screens/MPiPadFilesRootViewController.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationItem.h"
#include "supplies/MPDeviceNotificationsController.h"

PLATFORM_DEFINE_CLASS(MPiPadFilesContentNavigationController);
PLATFORM_DEFINE_CLASS(MPiPadFilesRootViewController);

using namespace platform;

MPiPadFilesContentNavigationController::MPiPadFilesContentNavigationController() : m_content(std::make_shared<MPiPadFilesContentViewController>())
{
    auto navigation = std::make_shared<MPNavigationController>();
    navigation->setViewControllers({ m_content });
    // The content already exists here, made in the initializer list, so the inner navigation has
    // its root before the base class receives it.
    initWithContentNavigation(navigation);
}

std::shared_ptr<MPiPadFilesContentNavigationController> MPiPadFilesContentNavigationController::initWithContentDelegate(
    std::weak_ptr<MPDocumentDisplayController> delegate)
{
    auto controller = std::make_shared<MPiPadFilesContentNavigationController>();
    controller->setContentDelegate(std::move(delegate));
    return controller;
}

void MPiPadFilesContentNavigationController::viewWillAppear(bool animated)
{
    // The two bars are switched around the base call: the outer one goes first, and the inner one
    // is shown last so that nothing in the base call overrides it.
    setOwnerNavigationBarHidden(true);
    MPContentNavigationViewController::viewWillAppear(animated);
    contentNavigation()->setNavigationBarHidden(false);
}

void MPiPadFilesContentNavigationController::viewWillDisappear(bool animated)
{
    MPContentNavigationViewController::viewWillDisappear(animated);
    if (auto* owner = navigationController())
        owner->setNavigationBarHidden(false);
}

// The unanimated pop comes first, so the list is on top before it acts on the URL. The pop happens
// even when the list then refuses the URL.
bool MPiPadFilesContentNavigationController::handleURL(const URL& url)
{
    (void)contentNavigation()->popToRootViewController(false);
    return m_content->handleURL(url);
}

bool MPiPadFilesContentNavigationController::finishHandleURL(const URL& url)
{
    // With the list itself on top no item is open, and an item for another URL must stay open.
    // True is returned only when something was dismissed.
    if (contentNavigation()->topViewController() == m_content.get() || !m_content->isItemShowedAtURL(url))
        return false;
    m_content->dismissHandledItem();
    return true;
}

MPiPadFilesRootViewController::~MPiPadFilesRootViewController()
{
    // Tests the member instead of calling contentNavigationController(), which would build a new
    // pane during destruction.
    if (m_contentNavigation)
        m_contentNavigation->setContentDelegate({});
}

std::shared_ptr<MPiPadFilesContentNavigationController> MPiPadFilesRootViewController::contentNavigationController()
{
    // The pointer passed on shares ownership with selfRef() but points at the display-controller
    // base. The pane receives it as a weak_ptr, so the two controllers do not keep each other
    // alive.
    if (!m_contentNavigation)
        m_contentNavigation = MPiPadFilesContentNavigationController::initWithContentDelegate(
            std::shared_ptr<MPDocumentDisplayController>(selfRef(), static_cast<MPDocumentDisplayController*>(this)));
    return m_contentNavigation;
}

std::shared_ptr<MPNavigationController> MPiPadFilesRootViewController::previewController()
{
    // m_startScreen is made only here, so code that puts it in a stack has to call
    // previewController() first.
    if (!m_preview) {
        // The start screen: the files logo on the light grey of the palette.
        m_startScreen = std::make_shared<ViewController>();
        auto start = m_startScreen->view();
        start->setBackgroundColor(Color::groupTableViewBackground());
        start->setClipsToBounds(true);
        auto logo = makeView<ImageView>(start->bounds());
        logo->setImage(Image::named("Image_Files"));
        logo->setContentMode(ContentMode::Center);
        logo->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        start->addSubview(logo);
        m_preview = std::make_shared<MPNavigationController>();
        m_preview->setViewControllers({ m_startScreen });
    }
    return m_preview;
}

void MPiPadFilesRootViewController::viewDidLoad()
{
    MPSplitViewController::viewDidLoad();
    // The order matters: the first controller is the list pane, the second the preview pane.
    setViewControllers(std::make_shared<const std::vector<ViewControllerRef>>(
        std::vector<ViewControllerRef> { contentNavigationController(), previewController() }));
    contentNavigationController()->contentNavigation()->setDelegate(
        std::shared_ptr<NavigationControllerDelegate>(selfRef(), static_cast<NavigationControllerDelegate*>(this)));
}

void MPiPadFilesRootViewController::viewDidAppear(bool animated)
{
    MPSplitViewController::viewDidAppear(animated);
    presentBannerIfNeeded();
}

void MPiPadFilesRootViewController::presentBannerIfNeeded()
{
    // Set only once a banner was really obtained, so a null result is asked for again at the next
    // appearance. Closing the banner leaves it true.
    if (m_bannerShown)
        return;
    m_bannerController = MPNotificationBannerController::showOnceInViewController(kBannerType, *this,
        std::shared_ptr<IMPNotificationBannerControllerDelegate>(selfRef(), static_cast<IMPNotificationBannerControllerDelegate*>(this)));
    m_bannerShown = m_bannerController != nullptr;
    // The navigation delegate reports only later changes, so the screen already on top has to be
    // checked here.
    updateBannerVisibility(contentNavigationController()->contentNavigation()->topViewController());
}

void MPiPadFilesRootViewController::willShowViewController(NavigationController& navigation, ViewController& shown, bool)
{
    if (&navigation == contentNavigationController()->contentNavigation().get())
        updateBannerVisibility(&shown);
}

void MPiPadFilesRootViewController::updateBannerVisibility(const ViewController* top)
{
    if (!m_bannerController)
        return;
    // Asks for the view only if it is loaded, so a visibility update never forces the banner's
    // view into being.
    if (auto banner = m_bannerController->bannerViewController()->viewIfLoaded())
        banner->setHidden(top != contentNavigationController()->contentViewController().get());
}

void MPiPadFilesRootViewController::addPositionConstraintsForView(const std::shared_ptr<View>& banner)
{
    auto container = bannerPlaceholderView();
    // A constraint needs both views in one hierarchy, so nothing is activated until the banner is
    // a direct subview of the placeholder.
    if (!container || banner->superview() != container.get())
        return;
    LayoutConstraint::activate({ LayoutConstraint::make(banner, LayoutAttribute::Top, LayoutRelation::Equal, container, LayoutAttribute::Top, 1,
        kBannerTop) });
}

void MPiPadFilesRootViewController::notificationBannerWantsToClose(MPNotificationBannerController& banner, bool knowledge)
{
    // The completion may run after this screen has gone, hence the weak reference.
    // m_bannerController is released only there, so the banner keeps its owner while it closes.
    std::weak_ptr<ViewController> weak = selfRef();
    banner.closeOverHostView(knowledge, view(), [weak] {
        if (auto self = std::static_pointer_cast<MPiPadFilesRootViewController>(weak.lock()))
            self->m_bannerController.reset();
    });
}

void MPiPadFilesRootViewController::showBrowserController(const std::shared_ptr<MPStoredDocumentBrowserController>& browser)
{
    if (!browser || browser == m_browser)
        return;
    m_grid.reset();
    // Typing in the old browser ends with it.
    if (auto* responder = dynamic_cast<View*>(Responder::firstResponder()); responder && m_browser && m_browser->isViewLoaded()
        && responder->isDescendantOf(m_browser->view().get()))
        (void)responder->resignFirstResponder();
    // Replaced only after the first-responder check above, which needs the old browser's view.
    m_browser = browser;
    // A back tap would uncover the start screen without going through hideBrowserController, and
    // m_browser would stay set.
    browser->navigationItem().setHidesBackButton(true);
    auto preview = previewController();
    preview->setViewControllers({ m_startScreen, browser }, true);
}

void MPiPadFilesRootViewController::hideBrowserController(const std::shared_ptr<MPStoredDocumentBrowserController>& browser)
{
    // Compares with m_browser's own item, so it must run before the reset below. The URL is
    // forgotten only if the left pane really closed the item.
    if (m_handledURL && m_browser && m_browser->documentItem() && m_browser->documentItem()->URL() == *m_handledURL)
        if (contentNavigationController()->finishHandleURL(*m_handledURL))
            m_handledURL.reset();
    // A late request from a browser that has already been replaced leaves the current one on
    // screen.
    if (browser && browser == m_browser) {
        (void)previewController()->popToRootViewController(true);
        m_browser.reset();
    }
}

void MPiPadFilesRootViewController::showGridController(const std::shared_ptr<MPAssetsGroupViewController>& grid)
{
    if (!grid || grid == m_grid)
        return;
    m_browser.reset();
    m_grid = grid;
    grid->navigationItem().setHidesBackButton(true);
    // previewController() is evaluated before the arguments, so m_startScreen exists when the new
    // stack is built.
    previewController()->setViewControllers({ m_startScreen, grid }, true);
}

void MPiPadFilesRootViewController::hideGridController(const std::shared_ptr<MPAssetsGroupViewController>& grid)
{
    auto preview = previewController();
    // The pop removes whatever is on top, so it is allowed only while that is this grid.
    if (!grid || preview->topViewController() != grid.get())
        return;
    (void)preview->popViewController(true);
    m_grid.reset();
}

void MPiPadFilesRootViewController::showPrintPreviewController(const ViewControllerRef& controller)
{
    auto* navigation = navigationController();
    if (!controller || !navigation)
        return;
    navigation->pushViewController(controller, true);
    // The left pane hid this outer bar when it appeared; the pushed screen needs it back.
    navigation->setNavigationBarHidden(false, true);
}

void MPiPadFilesRootViewController::hidzAdadePreviewController(const ViewControllerRef& controller)
{
    auto* navigation = navigationController();
    if (!navigation || navigation->topViewController() != controller.get())
        return;
    (void)navigation->popViewController(true);
    navigation->setNavigationBarHidden(true, true);
}

void MPiPadFilesRootViewController::hideDisplayController()
{
    auto* navigation = navigationController();
    if (!navigation)
        return;
    (void)navigation->popToRootViewController(true);
    navigation->setNavigationBarHidden(false, true);
}

bool MPiPadFilesRootViewController::handleURL(const URL& url)
{
    // Anything pushed over the split screen is dropped first: a stack of home, split, print
    // becomes home, split.
    if (auto* navigation = navigationController(); navigation && navigation->topViewController() != this)
        (void)navigation->popToViewController(this, false);
    const bool handled = contentNavigationController()->handleURL(url);
    if (url.scheme() == kMPApplicationURLScheme && url.host() == "testPrint") {
        (void)previewController()->popToRootViewController(false);
        m_grid.reset();
    }
    // Kept for hideBrowserController to compare with later. A refused URL leaves the earlier one
    // in place.
    if (handled)
        m_handledURL = url;
    return handled;
}
