#pragma once
// The tablet's sources screen: the sources list on the left (inside its own
// navigation) and, on the right, a start screen over which a document
// browser or a photo grid is shown; at most one of the two at a time. The
// print screen is pushed over the whole split screen. URLs go to the list.
// Once per screen, while its kind has not been shown, the learn-how-to-print
// banner comes down over the panes; closed without "I know", it joins the
// device notifications. The banner belongs to the sources list: while
// another screen is pushed over the list in the left pane it is hidden (it
// takes no touches), and it shows again when the list is back on top.
// Lives on the main thread.

#include <memory>
#include <optional>

#include "ContentProviders/DocumentsStorage/Screens/MPAssetsGroupViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPDocumentDisplayController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPFilesTableViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPStoredDocumentBrowserController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPURLHandler.h"
#include "supplies/MPNotificationBannerController.h"
#include "ui/MPContainers.h"
#include "platform/ui/NavigationController.h"
#include "ui/MPNavigationController.h"

// The left pane: the sources list inside an inner navigation. While it is
// on screen the owner's bar is hidden and the inner one shows, so the
// screens pushed in the pane (a folder's list with its Edit) bring their
// own bar items; the list's back item leaves the split screen.
class MPiPadFilesContentNavigationController : public MPContentNavigationViewController, public MPURLHandler {
    PLATFORM_CLASS(MPiPadFilesContentNavigationController, MPContentNavigationViewController)
public:
    MPiPadFilesContentNavigationController();
    [[nodiscard]] static std::shared_ptr<MPiPadFilesContentNavigationController> initWithContentDelegate(
        std::weak_ptr<MPDocumentDisplayController> delegate);
    [[nodiscard]] const std::shared_ptr<MPiPadFilesContentViewController>& contentViewController() const { return m_content; }
    void setContentDelegate(std::weak_ptr<MPDocumentDisplayController> delegate) { m_content->setDocumentDisplayController(std::move(delegate)); }

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    bool canHandleURL(const platform::URL& url) override { return m_content->canHandleURL(url); }
    bool handleURL(const platform::URL& url) override;
    // The handled item is closed when the list still shows it.
    bool finishHandleURL(const platform::URL& url);

private:
    std::shared_ptr<MPiPadFilesContentViewController> m_content;
};

class MPiPadFilesRootViewController : public MPSplitViewController,
                                      public MPDocumentDisplayController,
                                      public MPURLHandler,
                                      public IMPBannerViewController,
                                      public IMPNotificationBannerControllerDelegate,
                                      public platform::NavigationControllerDelegate {
    PLATFORM_CLASS(MPiPadFilesRootViewController, MPSplitViewController)
public:
    // The banner's kind: how to print documents.
    static constexpr long kBannerType = 1;
    // How far below the screen's top the banner sits.
    static constexpr double kBannerTop = 64;

    MPiPadFilesRootViewController() = default;
    ~MPiPadFilesRootViewController() override;

    [[nodiscard]] std::shared_ptr<MPiPadFilesContentNavigationController> contentNavigationController();
    [[nodiscard]] std::shared_ptr<MPNavigationController> previewController();
    [[nodiscard]] const std::shared_ptr<MPStoredDocumentBrowserController>& browserController() const { return m_browser; }
    [[nodiscard]] const std::shared_ptr<MPAssetsGroupViewController>& gridController() const { return m_grid; }
    [[nodiscard]] const std::optional<platform::URL>& handledURL() const { return m_handledURL; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override { return platform::OrientationMaskLandscape; }

    [[nodiscard]] const std::shared_ptr<MPNotificationBannerController>& bannerController() const { return m_bannerController; }
    [[nodiscard]] bool bannerShown() const { return m_bannerShown; }
    void presentBannerIfNeeded();
    std::shared_ptr<platform::View> bannerPlaceholderView() override { return view(); }
    void addPositionConstraintsForView(const std::shared_ptr<platform::View>& view) override;
    void notificationBannerWantsToClose(MPNotificationBannerController& banner, bool knowledge) override;
    // The left pane's navigation is about to show `shown`: the banner shows only over the sources list.
    void willShowViewController(platform::NavigationController& navigation, platform::ViewController& shown, bool animated) override;

    void showBrowserController(const std::shared_ptr<MPStoredDocumentBrowserController>& browser) override;
    void hideBrowserController(const std::shared_ptr<MPStoredDocumentBrowserController>& browser) override;
    void showPrintPreviewController(const platform::ViewControllerRef& controller) override;
    void hidzAdadePreviewController(const platform::ViewControllerRef& controller) override;
    void showGridController(const std::shared_ptr<MPAssetsGroupViewController>& grid) override;
    void hideGridController(const std::shared_ptr<MPAssetsGroupViewController>& grid) override;
    void hideDisplayController() override;

    bool canHandleURL(const platform::URL& url) override { return contentNavigationController()->canHandleURL(url); }
    bool handleURL(const platform::URL& url) override;

private:
    void updateBannerVisibility(const platform::ViewController* top);

    std::shared_ptr<MPiPadFilesContentNavigationController> m_contentNavigation;
    std::shared_ptr<MPNavigationController> m_preview;
    std::shared_ptr<platform::ViewController> m_startScreen;
    std::shared_ptr<MPStoredDocumentBrowserController> m_browser;
    std::shared_ptr<MPAssetsGroupViewController> m_grid;
    std::optional<platform::URL> m_handledURL;
    std::shared_ptr<MPNotificationBannerController> m_bannerController;
    bool m_bannerShown { false };
};
