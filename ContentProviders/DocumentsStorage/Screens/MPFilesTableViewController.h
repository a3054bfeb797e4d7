#pragma once
// The sources screen's shared base, titled "cPrintShare": a grouped table
// with one table section per source section, and the routing of the URLs
// the application is asked to open (files, and the application's own
// "files" and "testPrint" URLs) to the first section that takes them, the
// received-file section first. The tablet and phone screens build the
// section list and react to taps. Lives on the main thread.

#include <memory>
#include <optional>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPModalOperationIssuer.h"
#include "ContentProviders/DocumentsStorage/Screens/MPFilesSections.h"
#include "ContentProviders/DocumentsStorage/Screens/MPURLHandler.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "supplies/MPNotificationBannerController.h"
#include "ui/shell/MPApplicationURLScheme.h"
#include "ui/shell/MPModalActivityTask.h"

class MPFilesTableViewController : public platform::ViewController,
                                   public MPModalOperationIssuer,
                                   public platform::TableViewDataSource,
                                   public platform::TableViewDelegate,
                                   public MPURLHandler,
                                   public MPURLHandlerViewController {
    PLATFORM_CLASS(MPFilesTableViewController, platform::ViewController)
public:
    ~MPFilesTableViewController() override;

    [[nodiscard]] virtual const std::vector<std::shared_ptr<MPTableViewSection>>& sections() = 0;
    [[nodiscard]] virtual const std::shared_ptr<MPInboxFileTableViewSection>& inboxFileSection() = 0;
    [[nodiscard]] std::shared_ptr<platform::TableView> tableView();
    [[nodiscard]] const std::optional<platform::URL>& handledURL() const { return m_handledURL; }

    void updateSections();

    void loadView() override;
    void viewWillAppear(bool animated) override;

    int numberOfSections(platform::TableView&) override { return static_cast<int>(sections().size()); }
    int numberOfRows(platform::TableView&, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView&, const platform::IndexPath& path) override;
    double heightForHeader(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int section) override;

    std::shared_ptr<platform::ViewController> rootViewControllerForModalOperationInterface() override { return selfRef(); }

    bool canHandleURL(const platform::URL& url) override;
    bool handleURL(const platform::URL& url) override;
    [[nodiscard]] std::shared_ptr<MPFilesSourceSection> handlerWithURL(const platform::URL& url);
    [[nodiscard]] std::shared_ptr<MPFilesSourceSection> inboxHandlerWithURL(const platform::URL& url);

    void higlightHandledURL(const platform::URL&) override { }
    bool isItemShowedAtURL(const platform::URL&) override { return false; }
    bool hasHighlightedURL() const override { return m_hasHighlightedURL; }
    void setHasHighlightedURL(bool highlighted) override { m_hasHighlightedURL = highlighted; }

    // The analytics screen view of a row that opens a screen: the saved
    // documents (section 0) and the add-account row (section 2).
    static void sendGANScreenNameForFileContentsItem(const platform::IndexPath& path);

protected:
    MPFilesTableViewController();
    [[nodiscard]] std::shared_ptr<MPTableViewSection> sectionAt(int index);
    // Whether `section` is one of `sections`.
    [[nodiscard]] bool listsSection(const MPTableViewSection* section);

private:
    std::shared_ptr<platform::TableView> m_tableView;
    std::optional<platform::URL> m_handledURL;
    bool m_hasHighlightedURL { false };
};

// The phone's sources list: a row's screen is pushed. A modal activity:
// an incoming URL may always close what the list presents. It is the
// delegate of its sections, which pass on their tasks' requests. Once per
// screen, while its kind has not been shown, the learn-how-to-print-
// documents banner comes down over the top of the list; closed without
// "I know", it joins the device notifications.
class MPiPhoneFilesContentViewController : public MPFilesTableViewController,
                                           public MPModalActivityTask,
                                           public MPTableViewSectionDelegate,
                                           public MPFilesSourceTaskDelegate,
                                           public IMPBannerViewController,
                                           public IMPNotificationBannerControllerDelegate {
    PLATFORM_CLASS(MPiPhoneFilesContentViewController, MPFilesTableViewController)
public:
    // The banner's kind: how to print documents.
    static constexpr long kBannerType = 1;

    MPiPhoneFilesContentViewController();
    ~MPiPhoneFilesContentViewController() override;
    const std::vector<std::shared_ptr<MPTableViewSection>>& sections() override;
    const std::shared_ptr<MPInboxFileTableViewSection>& inboxFileSection() override { return m_inboxFileSection; }

    void viewWillAppear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override { return platform::OrientationMaskPortrait; }
    double heightForRow(platform::TableView&, const platform::IndexPath&) override { return 44; }
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;
    bool handleURL(const platform::URL& url) override;

    // A row's task is done: it frees what it holds and whatever the list
    // presents goes, without animation.
    void taskControllerShouldDismiss(MPFilesSourceTask& task) override;

    bool hasModalActivity() const override;
    bool implementsCanInterruptModalActivity() const override { return true; }
    bool canInterruptModalActivity() const override { return true; }
    bool implementsInterruptModalActivity() const override { return true; }
    void interruptModalActivity() override;

    void viewDidAppear(bool animated) override;
    [[nodiscard]] const std::shared_ptr<MPNotificationBannerController>& bannerController() const { return m_bannerController; }
    [[nodiscard]] bool bannerShown() const { return m_bannerShown; }
    void presentBannerIfNeeded();
    std::shared_ptr<platform::View> bannerPlaceholderView() override { return view(); }
    void addPositionConstraintsForView(const std::shared_ptr<platform::View>& view) override;
    void notificationBannerWantsToClose(MPNotificationBannerController& banner, bool knowledge) override;

private:
    std::vector<std::shared_ptr<MPTableViewSection>> m_sections;
    std::shared_ptr<MPInboxFileTableViewSection> m_inboxFileSection;
    std::shared_ptr<MPNotificationBannerController> m_bannerController;
    bool m_bannerShown { false };
};

// The tablet's left pane: a row's content shows in the right pane through
// the document display controller.
class MPiPadFilesContentViewController : public MPFilesTableViewController {
    PLATFORM_CLASS(MPiPadFilesContentViewController, MPFilesTableViewController)
public:
    MPiPadFilesContentViewController();
    ~MPiPadFilesContentViewController() override;
    const std::vector<std::shared_ptr<MPTableViewSection>>& sections() override;
    const std::shared_ptr<MPInboxFileTableViewSection>& inboxFileSection() override { return m_inboxFileSection; }
    [[nodiscard]] std::shared_ptr<MPDocumentDisplayController> documentDisplayController() const { return m_displayController.lock(); }
    void setDocumentDisplayController(std::weak_ptr<MPDocumentDisplayController> controller);
    [[nodiscard]] const std::optional<platform::IndexPath>& selectedIndexPath() const { return m_selectedIndexPath; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override { return platform::OrientationMaskLandscape; }
    void onBackButton();
    std::optional<platform::IndexPath> willSelectRow(platform::TableView& table, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;
    bool handleURL(const platform::URL& url) override;
    void higlightHandledURL(const platform::URL& url) override;
    bool isItemShowedAtURL(const platform::URL& url) override;
    void dismissHandledItem() override;

private:
    std::vector<std::shared_ptr<MPTableViewSection>> m_sections;
    bool m_sectionsMade { false };
    std::shared_ptr<MPInboxFileTableViewSection> m_inboxFileSection;
    std::weak_ptr<MPDocumentDisplayController> m_displayController;
    std::optional<platform::IndexPath> m_selectedIndexPath;
};
