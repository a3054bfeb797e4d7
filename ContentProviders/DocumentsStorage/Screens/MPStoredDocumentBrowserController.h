#pragma once
// The screen that shows one stored document for printing and sharing,
// titled "cPreview", with four actions: print, share, rename and delete,
// and an optional Done button. It performs none of them: it asks its
// delegate, the print task that opened it, and decides only when each
// action is offered. The tablet variant puts its buttons into the
// navigation bar, the phone variant into a toolbar at the bottom.
//
// The document shows in the stored document viewer, whose load cycle sets
// the buttons: print needs a finished load, a known document type and a
// current printer that can print; share a finished load. The browser
// follows the devices manager's current device and its state. Lives on
// the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPStorageItemProtocols.h"
#include "ContentProviders/DocumentsStorage/Screens/MPRenameViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPStoredDocumentViewController.h"
#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "ui/MPActionController.h"

class MPStoredDocumentBrowserController;

class MPStoredDocumentBrowserControllerDelegate {
public:
    using RenameCompletion = std::function<void(bool success, const std::optional<std::string>& message)>;
    virtual ~MPStoredDocumentBrowserControllerDelegate() = default;
    // Required.
    virtual std::shared_ptr<platform::WebView> contentWebViewForStoredDocumentBrowserController(MPStoredDocumentBrowserController& browser) = 0;
    virtual void storedDocumentBrowserControllerWantsToShareDocument(MPStoredDocumentBrowserController& browser, const MPStorageItemRef& item) = 0;
    virtual void storedDocumentBrowserControllerWantsToPrintDocument(MPStoredDocumentBrowserController& browser, const MPStorageItemRef& item) = 0;
    // Optional. `item` is the document when it is a local item, else null;
    // `newName` is the full new name (none for a folder).
    virtual bool implementsWantsToRenameDocument() const { return false; }
    virtual void storedDocumentBrowserControllerWantsToRenameDocument(MPStoredDocumentBrowserController& browser,
        const std::shared_ptr<MPLocalStorageItem>& item, const std::optional<std::string>& newName, RenameCompletion completion) { }
    virtual bool implementsCanRenameItem() const { return false; }
    virtual bool storedDocumentBrowserControllerCanRenameItem(MPStoredDocumentBrowserController& browser, const MPStorageItemRef& item) { return false; }
    virtual void storedDocumentBrowserControllerWantsToDeleteDocument(MPStoredDocumentBrowserController& browser, const MPStorageItemRef& item) { }
    virtual void storedDocumentBrowserControllerWantsToPresentContentBrowserController(MPStoredDocumentBrowserController& browser,
        const std::shared_ptr<MPStoredDocumentBrowserController>& content) { }
    virtual void storedDocumentBrowserControllerWantsToDismiss(MPStoredDocumentBrowserController& browser) { }
    virtual void storedDocumentBrowserControllerDidHide(MPStoredDocumentBrowserController& browser) { }
};

// Bits of `navigationItemsOption`.
inline constexpr unsigned kMPNavigationItemsNone = 1;
inline constexpr unsigned kMPNavigationItemsBackButton = 2;
inline constexpr unsigned kMPNavigationItemsDoneButton = 4;

class MPStoredDocumentBrowserController : public platform::ViewController,
                                          public MPRenameViewControllerDelegate,
                                          public MPActionControllerDelegate,
                                          public MPStoredDocumentViewControllerDelegate,
                                          public MPDevicesManagerDelegate,
                                          public MPDeviceDelegate {
    PLATFORM_CLASS(MPStoredDocumentBrowserController, platform::ViewController)
public:
    explicit MPStoredDocumentBrowserController(MPStorageItemRef item);
    ~MPStoredDocumentBrowserController() override;

    // The viewer's item: the document on screen.
    [[nodiscard]] MPStorageItemRef documentItem() const { return m_viewer->rootItem(); }
    [[nodiscard]] const std::shared_ptr<MPDevice>& currentDevice() const { return m_currentDevice; }
    void setCurrentDevice(const std::shared_ptr<MPDevice>& device);
    [[nodiscard]] std::shared_ptr<MPStoredDocumentBrowserControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPStoredDocumentBrowserControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    [[nodiscard]] unsigned navigationItemsOption() const { return m_navigationItemsOption; }
    virtual void setNavigationItemsOption(unsigned option) { m_navigationItemsOption = option; }
    [[nodiscard]] bool hideDelete() const { return m_hideDelete; }
    void setHideDelete(bool hide) { m_hideDelete = hide; }
    [[nodiscard]] bool hideRename() const { return m_hideRename; }
    void setHideRename(bool hide) { m_hideRename = hide; }
    [[nodiscard]] bool isInRenameMode() const { return m_inRenameMode; }
    [[nodiscard]] bool documentLoadedFlag() const { return m_documentLoaded; }

    [[nodiscard]] virtual std::shared_ptr<platform::Button> printButton() = 0;
    [[nodiscard]] virtual std::shared_ptr<platform::Button> actionButton() = 0;
    [[nodiscard]] virtual std::shared_ptr<platform::Button> trashButton() = 0;
    [[nodiscard]] virtual std::shared_ptr<platform::Button> renameButton() = 0;
    [[nodiscard]] std::shared_ptr<platform::BarButtonItem> doneButton();
    [[nodiscard]] std::shared_ptr<MPRenameViewController> renameController();
    [[nodiscard]] const std::shared_ptr<MPActionController>& trashActionController() const { return m_trashActionController; }
    [[nodiscard]] const std::shared_ptr<platform::View>& contentHolder() const { return m_contentHolder; }
    [[nodiscard]] const std::shared_ptr<MPStoredDocumentViewController>& documentViewer() const { return m_viewer; }

    // The button states; the variants place the buttons.
    virtual void setupToolbarButtons() = 0;
    void disableUserInteractionForButtons();
    virtual void activateRenameMode();
    void showErrorMessage(const std::string& message);
    void deleteItem();

    void printButtonPressed();
    void actionButtonPressed();
    void trashButtonPressed();
    void browserWantsToDismiss();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void renameFileViewControllerWantsToRenameItemWithNewName(MPRenameViewController& controller, const std::string& name,
        std::function<void(bool)> completion) override;
    void actionControllerClickedButtonAtIndex(MPActionController& controller, long index) override;

    // The viewer's load cycle.
    std::shared_ptr<platform::WebView> contentWebViewForStoredDocumentViewController(MPStoredDocumentViewController& viewer) override;
    void storedDocumentViewControllerWillLoadDocument(MPStoredDocumentViewController& viewer, const MPStorageItemRef& item) override;
    void storedDocumentViewControllerDidLoadDocument(MPStoredDocumentViewController& viewer, const MPStorageItemRef& item) override;
    void storedDocumentViewControllerDidFailLoadDocument(MPStoredDocumentViewController& viewer, const MPStorageItemRef& item) override;
    void storedDocumentViewControllerWillProcessingDocument(MPStoredDocumentViewController& viewer, const MPStorageItemRef& item) override;
    void storedDocumentViewControllerDidProcessingDocument(MPStoredDocumentViewController& viewer, const MPStorageItemRef& item) override;
    void storedDocumentViewControllerDidCancelProcessingImage(MPStoredDocumentViewController& viewer) override;
    // A browser of the same idiom for the item, pushed (without delete and rename).
    void storedDocumentViewControllerWantsToPushContentPreviewForDocument(MPStoredDocumentViewController& viewer,
        const MPStorageItemRef& item) override;
    // The printer.
    void devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager) override;
    void deviceStateDidChange(MPDevice& device) override;

protected:
    // The viewer can make a print preview, the current printer prints and
    // the document has loaded.
    [[nodiscard]] bool printEnabled() const;
    // The delegate implements the rename question and says yes.
    [[nodiscard]] bool delegateAllowsRename();
    // A button of the images "icon-<base>-normal" and so on; the title of
    // `fallbackTitleKey` stands in while the application has no such image.
    static std::shared_ptr<platform::Button> makeButton(const std::string& imageBase, bool withDisabledImage, const char* fallbackTitleKey);
    // Wires a button's touch-up-inside to a method of the browser.
    void connect(const std::shared_ptr<platform::Button>& button, void (MPStoredDocumentBrowserController::*method)());
    // Where the delete confirmation comes from.
    virtual void presentTrashActionController(MPActionController& sheet) = 0;
    void updateDocumentItem(const MPStorageItemRef& item);
    // A variant that lays out its own holder gives it before the base loads.
    void setContentHolder(std::shared_ptr<platform::View> holder) { m_contentHolder = std::move(holder); }

private:
    void installViewer();
    void finishRename(const MPStorageItemRef& newItem, bool success, const std::function<void(bool)>& completion);

    std::weak_ptr<MPStoredDocumentBrowserControllerDelegate> m_delegate;
    unsigned m_navigationItemsOption { 0 };
    bool m_hideDelete { false };
    bool m_hideRename { false };
    bool m_inRenameMode { false };
    bool m_documentLoaded { false };
    std::shared_ptr<platform::View> m_contentHolder;
    std::shared_ptr<MPStoredDocumentViewController> m_viewer;
    std::shared_ptr<MPDevice> m_currentDevice;
    bool m_listensToDevices { false };
    std::shared_ptr<platform::BarButtonItem> m_doneButton;
    std::shared_ptr<MPRenameViewController> m_renameController;
    std::shared_ptr<MPActionController> m_trashActionController;
};

// Tablet: the buttons stand in the navigation bar (Done first, at the
// right edge, then print, share, delete and rename).
class MPiPadStoredDocumentBrowserController : public MPStoredDocumentBrowserController {
    PLATFORM_CLASS(MPiPadStoredDocumentBrowserController, MPStoredDocumentBrowserController)
public:
    using MPStoredDocumentBrowserController::MPStoredDocumentBrowserController;
    std::shared_ptr<platform::Button> printButton() override;
    std::shared_ptr<platform::Button> actionButton() override;
    std::shared_ptr<platform::Button> trashButton() override;
    std::shared_ptr<platform::Button> renameButton() override;
    [[nodiscard]] const std::vector<std::shared_ptr<platform::BarButtonItem>>& navBarButtons();
    void setNavigationItemsOption(unsigned option) override;
    void setupToolbarButtons() override;
    void viewDidLoad() override;
    unsigned supportedInterfaceOrientations() const override;

protected:
    void presentTrashActionController(MPActionController& sheet) override;

private:
    std::shared_ptr<platform::Button> m_print, m_action, m_trash, m_rename;
    std::vector<std::shared_ptr<platform::BarButtonItem>> m_navBarButtons;
};

// Phone: a toolbar at the bottom with print, share, rename and delete.
class MPiPhoneStoredDocumentBrowserController : public MPStoredDocumentBrowserController {
    PLATFORM_CLASS(MPiPhoneStoredDocumentBrowserController, MPStoredDocumentBrowserController)
public:
    using MPStoredDocumentBrowserController::MPStoredDocumentBrowserController;
    std::shared_ptr<platform::Button> printButton() override;
    std::shared_ptr<platform::Button> actionButton() override;
    std::shared_ptr<platform::Button> trashButton() override;
    std::shared_ptr<platform::Button> renameButton() override;
    [[nodiscard]] std::shared_ptr<platform::Toolbar> toolbar();
    void setupToolbarButtons() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

protected:
    void presentTrashActionController(MPActionController& sheet) override;

private:
    std::shared_ptr<platform::Button> m_print, m_action, m_trash, m_rename;
    std::shared_ptr<platform::Toolbar> m_toolbar;
};
