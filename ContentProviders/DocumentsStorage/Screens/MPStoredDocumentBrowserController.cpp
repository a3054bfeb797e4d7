/*
 * Shows one stored document in an embedded viewer and offers print, share, delete and rename
 * buttons for it. The base class handles the viewer, the device listeners and the delete and
 * rename flows, while the tablet class puts the buttons in the navigation bar and the phone class
 * puts them in a bottom toolbar. When a load or processing step ends or the device changes,
 * setupToolbarButtons recomputes which buttons are enabled. Presses go out to the delegate, delete
 * after a confirmation sheet and rename after the new name has been checked here. Device listening
 * starts in viewDidLoad and ends in the destructor.
 */
#include "ContentProviders/DocumentsStorage/Screens/MPStoredDocumentBrowserController.h"

#include <algorithm>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "ui/MPBarItemButton.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPStoredDocumentBrowserController);
PLATFORM_DEFINE_ABSTRACT_CLASS(MPiPadStoredDocumentBrowserController);
PLATFORM_DEFINE_ABSTRACT_CLASS(MPiPhoneStoredDocumentBrowserController);

using namespace platform;

namespace stored_document_browser_detail {

// The last dot decides, and a dot at either end does not count: "archive.tar.gz" gives "gz", while
// ".profile" (dot at 0) and "report." (nothing after the dot) give an empty string.
std::string extensionOf(const std::string& name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return {};
    return name.substr(dot + 1);
}

// Cuts the extension and its dot: "report.pdf" keeps 10 - 3 - 1 = 6 characters, "report". A name
// without an extension by the rule above, such as ".profile", comes back whole.
std::string withoutExtension(const std::string& name)
{
    const std::string extension = extensionOf(name);
    return extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
}

// Trailing slashes go first so that a folder path loses its own name and not an empty component:
// "/docs/inbox/" and "/docs/inbox" both give "/docs". A path directly under the root, or one
// without a slash, gives an empty string.
std::string withoutLastComponent(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string {} : path.substr(0, slash);
}

} // namespace stored_document_browser_detail

// The current device is remembered here but not listened to yet. Registering hands out selfRef(),
// a shared reference to an object that is still being built at this point, so it waits for
// viewDidLoad.
MPStoredDocumentBrowserController::MPStoredDocumentBrowserController(MPStorageItemRef item)
    : m_viewer(MPStoredDocumentViewController::viewerForItem(item))
{
    ViewController::setTitle(localized("cPreview"));
    if (auto manager = MPDevicesManager::defaultManager())
        m_currentDevice = manager->currentDevice();
}

// Withdraws this object as delegate from the viewer, sheet and dialog, which may have other owners
// and outlive it. m_listensToDevices tells whether viewDidLoad registered with the manager and the
// device; if the view was never loaded, there is nothing to remove there.
MPStoredDocumentBrowserController::~MPStoredDocumentBrowserController()
{
    m_viewer->setDelegate({});
    if (m_listensToDevices) {
        if (auto manager = MPDevicesManager::defaultManager())
            manager->removeDelegate(this);
        if (m_currentDevice)
            m_currentDevice->removeDelegate(this);
    }
    if (m_trashActionController)
        m_trashActionController->setDelegate({});
    if (m_renameController)
        m_renameController->setDelegate({});
}

std::shared_ptr<BarButtonItem> MPStoredDocumentBrowserController::doneButton()
{
    if (!m_doneButton) {
        // The block holds the controller weakly. The controller keeps the button through
        // m_doneButton, so a strong capture would make a cycle in which neither is freed.
        std::weak_ptr<ViewController> weak = selfRef();
        auto button = MPBarItemButton::create(2, localized("cDone"), [weak] {
            if (auto self = std::static_pointer_cast<MPStoredDocumentBrowserController>(weak.lock()))
                self->browserWantsToDismiss();
        });
        m_doneButton = std::make_shared<BarButtonItem>(button);
    }
    return m_doneButton;
}

// The dialog is made on first use and kept, so its delegate is set once. The shared_ptr form used
// here shares ownership with selfRef() but points at the delegate base of this object; the other
// delegate registrations use it too.
std::shared_ptr<MPRenameViewController> MPStoredDocumentBrowserController::renameController()
{
    if (!m_renameController) {
        m_renameController = std::make_shared<MPRenameViewController>();
        m_renameController->setDelegate(std::shared_ptr<MPRenameViewControllerDelegate>(selfRef(), static_cast<MPRenameViewControllerDelegate*>(this)));
    }
    return m_renameController;
}

std::shared_ptr<Button> MPStoredDocumentBrowserController::makeButton(const std::string& imageBase, bool withDisabledImage,
    const char* fallbackTitleKey)
{
    auto button = Button::withType(ButtonType::Custom);
    button->setFrame({ 0, 0, 44, 44 });
    auto image = Image::named("icon-" + imageBase + "-normal");
    // Without a normal image the button shows a localized title instead, blue or grey when
    // disabled, and widens to fit it: a title needing 61 points gives 61 x 44, one needing 20
    // keeps the 44 minimum.
    if (!image) {
        button->setTitle(localized(fallbackTitleKey), ControlStateNormal);
        button->setTitleColor(Color::systemBlue(), ControlStateNormal);
        button->setTitleColor(Color::lightGray(), ControlStateDisabled);
        button->setFrame({ 0, 0, std::max(44.0, button->sizeThatFits({ 200, 44 }).width), 44 });
    }
    button->setImage(image, ControlStateNormal);
    button->setImage(Image::named("icon-" + imageBase + "-pressed"), ControlStateHighlighted);
    if (withDisabledImage)
        button->setImage(Image::named("icon-" + imageBase + "-disabled"), ControlStateDisabled);
    return button;
}

// The member pointer is called through the live object at press time, so an overridden virtual
// method runs in its subclass version. The weak reference keeps a button held by the controller
// from keeping the controller alive; a press after the controller is gone does nothing.
void MPStoredDocumentBrowserController::connect(const std::shared_ptr<Button>& button, void (MPStoredDocumentBrowserController::*method)())
{
    std::weak_ptr<ViewController> weak = selfRef();
    button->addAction(
        [weak, method](Control&) {
            if (auto self = std::static_pointer_cast<MPStoredDocumentBrowserController>(weak.lock()))
                ((*self).*method)();
        },
        ControlEventTouchUpInside);
}

void MPStoredDocumentBrowserController::loadView()
{
    auto root = makeView<View>(Rect { 0, 0, 320, 480 });
    root->setBackgroundColor(Color::whiteColor());
    setView(root);
}

void MPStoredDocumentBrowserController::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto root = view();
    // A subclass may have supplied its own holder through setContentHolder before calling this
    // method, as the phone class does. Without one the viewer gets the whole root view.
    if (!m_contentHolder) {
        m_contentHolder = makeView<View>(root->bounds());
        m_contentHolder->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        root->addSubview(m_contentHolder);
    }
    installViewer();
    for (const auto& button : { actionButton(), trashButton(), printButton() })
        button->setExclusiveTouch(true);
    // The flag keeps a repeated viewDidLoad from registering twice, and tells setCurrentDevice and
    // the destructor whether there is a registration to undo.
    if (!m_listensToDevices) {
        m_listensToDevices = true;
        if (auto manager = MPDevicesManager::defaultManager())
            manager->addDelegate(std::shared_ptr<MPDevicesManagerDelegate>(selfRef(), static_cast<MPDevicesManagerDelegate*>(this)));
        if (m_currentDevice)
            m_currentDevice->addDelegate(std::shared_ptr<MPDeviceDelegate>(selfRef(), static_cast<MPDeviceDelegate*>(this)));
    }
}

void MPStoredDocumentBrowserController::updateDocumentItem(const MPStorageItemRef& item)
{
    m_viewer->updateDocumentItem(item);
}

// Follows the UIKit order for embedding a child: add the controller, add its view, then report the
// move. The delegate is set first so that a callback raised while the viewer's view is being
// created already arrives here. m_contentHolder must exist by now, because its bounds size the
// content.
void MPStoredDocumentBrowserController::installViewer()
{
    m_viewer->setDelegate(std::shared_ptr<MPStoredDocumentViewControllerDelegate>(selfRef(), static_cast<MPStoredDocumentViewControllerDelegate*>(this)));
    addChildViewController(m_viewer);
    auto content = m_viewer->view();
    content->setFrame(m_contentHolder->bounds());
    content->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    m_contentHolder->addSubview(content);
    m_viewer->didMoveToParentViewController(this);
}

void MPStoredDocumentBrowserController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    setupToolbarButtons();
}

void MPStoredDocumentBrowserController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // The member is tested directly because renameController() would create a dialog just to close
    // it. isViewLoaded() comes before view() because asking for the view would load it.
    if (m_renameController && m_renameController->isViewLoaded() && m_renameController->view()->window())
        m_renameController->dismissAnimated(true);
}

void MPStoredDocumentBrowserController::viewDidDisappear(bool animated)
{
    // Being covered by another pushed screen also leads here, but then the navigation controller
    // is still set and this controller is not leaving its parent, so the delegate is not told that
    // the browser was hidden.
    ViewController::viewDidDisappear(animated);
    // Popped, or taken off its navigation stack another way.
    if (!navigationController() || isMovingFromParentViewController())
        if (auto d = delegate())
            d->storedDocumentBrowserControllerDidHide(*this);
}

// Four things must hold at once: the viewer reports a print preview, there is a current device,
// its print interface is available, and the document has finished loading. Without a device the
// interface is null and the answer is false.
bool MPStoredDocumentBrowserController::printEnabled() const
{
    auto print = m_currentDevice ? m_currentDevice->interfaceForIdentifier("print") : nullptr;
    return m_viewer->isPrintPreviewAvailable() && print && print->isAvailable() && m_documentLoaded;
}

void MPStoredDocumentBrowserController::setCurrentDevice(const std::shared_ptr<MPDevice>& device)
{
    // Returning early for the same device avoids registering with it a second time. For a
    // different one the listener moves from the old device to the new, but only once listening has
    // started; before that the device is just stored, and viewDidLoad registers with it.
    if (device == m_currentDevice)
        return;
    if (m_currentDevice && m_listensToDevices)
        m_currentDevice->removeDelegate(this);
    m_currentDevice = device;
    if (m_currentDevice && m_listensToDevices)
        m_currentDevice->addDelegate(std::shared_ptr<MPDeviceDelegate>(selfRef(), static_cast<MPDeviceDelegate*>(this)));
    setupToolbarButtons();
}

void MPStoredDocumentBrowserController::devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager)
{
    setCurrentDevice(manager.currentDevice());
}

void MPStoredDocumentBrowserController::deviceStateDidChange(MPDevice&)
{
    setupToolbarButtons();
}

std::shared_ptr<WebView> MPStoredDocumentBrowserController::contentWebViewForStoredDocumentViewController(MPStoredDocumentViewController&)
{
    auto d = delegate();
    return d ? d->contentWebViewForStoredDocumentBrowserController(*this) : nullptr;
}

void MPStoredDocumentBrowserController::storedDocumentViewControllerWillLoadDocument(MPStoredDocumentViewController&, const MPStorageItemRef&)
{
    disableUserInteractionForButtons();
    // Clearing the flag as well as disabling the buttons keeps print and share off if a device
    // change runs setupToolbarButtons in the middle of a load. The did-load callback sets it
    // again, so after a failed load it stays false.
    m_documentLoaded = false;
}

void MPStoredDocumentBrowserController::storedDocumentViewControllerDidLoadDocument(MPStoredDocumentViewController&, const MPStorageItemRef&)
{
    m_documentLoaded = true;
    setupToolbarButtons();
}

// The recomputation runs first and the three buttons are switched off after it; in the other order
// setupToolbarButtons could turn rename back on. Delete keeps the state the subclass has just
// given it.
void MPStoredDocumentBrowserController::storedDocumentViewControllerDidFailLoadDocument(MPStoredDocumentViewController&, const MPStorageItemRef&)
{
    // Only delete may stay.
    setupToolbarButtons();
    for (const auto& button : { actionButton(), printButton(), renameButton() })
        button->setEnabled(false);
}

void MPStoredDocumentBrowserController::storedDocumentViewControllerWillProcessingDocument(MPStoredDocumentViewController&,
    const MPStorageItemRef&)
{
    // The processing callbacks leave m_documentLoaded alone, so when processing ends or is
    // cancelled, setupToolbarButtons can restore share, and print if the device allows it, for a
    // document that was already loaded.
    disableUserInteractionForButtons();
}

void MPStoredDocumentBrowserController::storedDocumentViewControllerDidProcessingDocument(MPStoredDocumentViewController&,
    const MPStorageItemRef&)
{
    setupToolbarButtons();
}

void MPStoredDocumentBrowserController::storedDocumentViewControllerDidCancelProcessingImage(MPStoredDocumentViewController&)
{
    setupToolbarButtons();
}

void MPStoredDocumentBrowserController::storedDocumentViewControllerWantsToPushContentPreviewForDocument(MPStoredDocumentViewController&,
    const MPStorageItemRef& item)
{
    auto navigation = navigationController();
    if (!item || !navigation)
        return;
    // The new browser has to match the kind of this one, since tablet and phone place their
    // buttons differently; whatever is not the tablet class gets the phone class. It takes over
    // this browser's delegate, so its requests reach the same receiver.
    std::shared_ptr<MPStoredDocumentBrowserController> browser;
    if (dynamic_cast<MPiPadStoredDocumentBrowserController*>(this))
        browser = std::make_shared<MPiPadStoredDocumentBrowserController>(item);
    else
        browser = std::make_shared<MPiPhoneStoredDocumentBrowserController>(item);
    browser->setHideDelete(true);
    browser->setHideRename(true);
    browser->setDelegate(m_delegate);
    navigation->pushViewController(browser, true);
}

// Answering the rename question is optional for a delegate, so implementsCanRenameItem() is
// checked before the question is put. A missing delegate, one that does not implement it, and a
// refusal all give false.
bool MPStoredDocumentBrowserController::delegateAllowsRename()
{
    auto d = delegate();
    return d && d->implementsCanRenameItem() && d->storedDocumentBrowserControllerCanRenameItem(*this, documentItem());
}

// Leaves all four buttons off until a later setupToolbarButtons recomputes them, so a caller must
// be followed by a callback that runs it.
void MPStoredDocumentBrowserController::disableUserInteractionForButtons()
{
    for (const auto& button : { printButton(), actionButton(), trashButton(), renameButton() })
        button->setEnabled(false);
}

void MPStoredDocumentBrowserController::printButtonPressed()
{
    if (auto d = delegate())
        d->storedDocumentBrowserControllerWantsToPrintDocument(*this, documentItem());
}

void MPStoredDocumentBrowserController::actionButtonPressed()
{
    if (auto d = delegate())
        d->storedDocumentBrowserControllerWantsToShareDocument(*this, documentItem());
}

void MPStoredDocumentBrowserController::browserWantsToDismiss()
{
    if (auto d = delegate())
        d->storedDocumentBrowserControllerWantsToDismiss(*this);
}

void MPStoredDocumentBrowserController::trashButtonPressed()
{
    const bool pad = Device::currentDevice()->userInterfaceIdiom() == UserInterfaceIdiom::Pad;
    auto sheet = MPActionController::create(localized("cAreYouSureDelete"), pad ? std::nullopt : std::optional<std::string>(localized("cCancel")));
    (void)sheet->addButtonWithTitle(localized("cDelete"), 0);
    // A sheet left from an earlier press loses its delegate before it is replaced, so a late click
    // on it no longer reaches this controller.
    if (m_trashActionController)
        m_trashActionController->setDelegate({});
    m_trashActionController = sheet;
    sheet->setDelegate(std::shared_ptr<MPActionControllerDelegate>(selfRef(), static_cast<MPActionControllerDelegate*>(this)));
    presentTrashActionController(*sheet);
}

void MPStoredDocumentBrowserController::actionControllerClickedButtonAtIndex(MPActionController& controller, long index)
{
    // The delegate may drop the last outside reference to this browser while it handles the
    // delete, and members are still used after that call. This reference keeps the object alive
    // until the method returns.
    auto keep = selfRef();
    // An index outside the button list, such as -1, asks for nothing. The 0 is the same value that
    // trashButtonPressed passes when it adds the delete button.
    if (index >= 0 && index < static_cast<long>(controller.numberOfButtons()) && controller.buttonStyleAtIndex(index) == 0)
        if (auto d = delegate())
            d->storedDocumentBrowserControllerWantsToDeleteDocument(*this, documentItem());
    // A newer sheet may have taken the member's place, and that one must keep its delegate, so
    // only the sheet that reported the click is released.
    if (m_trashActionController.get() == &controller) {
        m_trashActionController->setDelegate({});
        m_trashActionController.reset();
    }
}

void MPStoredDocumentBrowserController::deleteItem()
{
    // Anything other than a local storage item returns here, before the screen is popped. The
    // deletion itself is done by the container of the item's parent, which is looked up before the
    // pop.
    auto local = std::dynamic_pointer_cast<MPLocalStorageItem>(documentItem());
    if (!local)
        return;
    auto parent = documentItem()->parent();
    auto container = std::dynamic_pointer_cast<MPLocalStorageItemsContainer>(parent ? parent->container() : nullptr);
    if (auto* navigation = navigationController())
        (void)navigation->popViewController(true);
    if (auto* w = window())
        w->setUserInteractionEnabled(true);
    if (container)
        (void)container->deleteChild(documentItem());
}

void MPStoredDocumentBrowserController::showErrorMessage(const std::string& message)
{
    auto alert = AlertController::make(localized("cCantRename"), message, AlertControllerStyle::Alert);
    alert->addAction(AlertAction::make(localized("cOk"), AlertActionStyle::Cancel));
    presentViewController(alert, true);
}

// The dialog gets the readable name without its extension, and the rename handler below puts back
// the extension of item->name(). Typing "report" for "draft.pdf" therefore asks for "report.pdf".
void MPStoredDocumentBrowserController::activateRenameMode()
{
    auto dialog = renameController();
    dialog->setItemName(stored_document_browser_detail::withoutExtension(documentItem() ? documentItem()->humanReadableName() : std::string {}));
    dialog->showAnimated(true);
}

// Runs in a fixed order: check the typed name, find the folder that holds the item, look for a
// clash there, then pass the rename to the delegate. Each refusal on the way calls completion with
// false before returning.
void MPStoredDocumentBrowserController::renameFileViewControllerWantsToRenameItemWithNewName(MPRenameViewController& controller,
    const std::string& name, std::function<void(bool)> completion)
{
    using namespace stored_document_browser_detail;
    auto item = documentItem();
    if (!item) {
        completion(false);
        return;
    }
    // Stays unset for an empty name and for an item that has a container of its own. The clash
    // check and the lookup after the rename are then skipped, and the delegate receives an empty
    // optional.
    std::optional<std::string> newName;
    if (!item->container()) {
        // A slash would turn the name into a path, so it is refused before the name is built.
        if (name.find('/') != std::string::npos) {
            controller.showAlert(localized("cTheNameEnteredIsNotValidDot"));
            completion(false);
            return;
        }
        if (!name.empty()) {
            // The length check below sees the name with its extension: 251 typed bytes for a .pdf
            // make 255 and pass, 252 make 256 and are refused.
            const std::string extension = extensionOf(item->name());
            newName = extension.empty() ? name : name + "." + extension;
        }
        // A leading dot would hide the document ("." and ".." among them);
        // a file system takes at most 255 bytes a name.
        if (newName && (newName->front() == '.' || newName->size() > 255)) {
            controller.showAlert(localized("cTheNameEnteredIsNotValidDot"));
            completion(false);
            return;
        }
    }
    auto local = std::dynamic_pointer_cast<MPLocalStorageItem>(item);
    // The folder that will hold the renamed item: the item's folder, found
    // from the parent's container.
    auto parent = item->parent();
    std::shared_ptr<MPStorageItemsContainer> holder = parent ? parent->container() : nullptr;
    std::shared_ptr<MPStorageItemsContainer> folder = holder;
    if (holder) {
        // Turns the item's folder into a path relative to the holder. With the item at
        // "/docs/inbox/a.pdf" and the holder at "/docs/", the folder "/docs/inbox" loses "/docs"
        // and then the slash, leaving "inbox", whose container becomes the folder. An empty
        // remainder means the item sits directly in the holder, which is then already the right
        // folder.
        std::string relative = withoutLastComponent(item->URL().path());
        std::string holderPath = holder->URL().path();
        while (holderPath.size() > 1 && holderPath.back() == '/')
            holderPath.pop_back();
        if (relative.starts_with(holderPath))
            relative.erase(0, holderPath.size());
        if (relative.starts_with('/'))
            relative.erase(0, 1);
        if (!relative.empty()) {
            auto child = holder->childWithPath(relative);
            folder = child ? child->container() : nullptr;
        }
    }
    // Another item of that name would be replaced by the rename.
    if (auto taken = folder && newName ? folder->childWithName(*newName) : nullptr; taken && taken != item) {
        // Reached when a different item has the name. The test above compares pointers, so finding
        // the item itself under its present name is not a clash.
        std::string message = localized("cItem%@AlreadyExistsDot");
        if (auto at = message.find("%@"); at != std::string::npos)
            message.replace(at, 2, *newName);
        controller.showAlert(message);
        completion(false);
        return;
    }
    m_inRenameMode = true;
    auto d = delegate();
    if (!d || !d->implementsWantsToRenameDocument())
        return;
    // The answer may come after the browser or the dialog has gone, so both are held weakly and
    // checked when it arrives. The folder is held strongly because the renamed item is looked up
    // in it, and completion is called whether or not the browser still exists.
    std::weak_ptr<ViewController> weak = selfRef();
    std::weak_ptr<ViewController> dialog = controller.selfRef();
    d->storedDocumentBrowserControllerWantsToRenameDocument(*this, local, newName,
        [weak, dialog, folder, newName, completion](bool success, const std::optional<std::string>& message) {
            auto self = std::static_pointer_cast<MPStoredDocumentBrowserController>(weak.lock());
            if (!success) {
                if (auto shown = std::static_pointer_cast<MPRenameViewController>(dialog.lock()))
                    shown->showAlert(message.value_or(std::string {}));
                if (self)
                    self->finishRename(nullptr, false, completion);
                else
                    completion(false);
                return;
            }
            // The item is fetched again under its new name so that the viewer can switch to it. If
            // there is no folder or no new name this is null, and finishRename leaves the viewer's
            // item as it was.
            MPStorageItemRef renamed = folder && newName ? folder->childWithName(*newName) : nullptr;
            if (self)
                self->finishRename(renamed, true, completion);
            else
                completion(true);
        });
}

void MPStoredDocumentBrowserController::finishRename(const MPStorageItemRef& newItem, bool success, const std::function<void(bool)>& completion)
{
    // The viewer gets the renamed item before completion runs, so code called from completion
    // already finds the new one in place. A failed rename passes null and skips this.
    if (newItem)
        updateDocumentItem(newItem);
    m_inRenameMode = false;
    completion(success);
}

// Tablet.

std::shared_ptr<Button> MPiPadStoredDocumentBrowserController::printButton()
{
    // Creating the button once matters, because the state setters and the bar item must all act on
    // the same object. The other button getters, tablet and phone, work the same way.
    if (!m_print) {
        m_print = makeButton("print", true, "cPrint");
        connect(m_print, &MPStoredDocumentBrowserController::printButtonPressed);
    }
    return m_print;
}

std::shared_ptr<Button> MPiPadStoredDocumentBrowserController::actionButton()
{
    if (!m_action) {
        m_action = makeButton("share", false, "cShare");
        connect(m_action, &MPStoredDocumentBrowserController::actionButtonPressed);
    }
    return m_action;
}

std::shared_ptr<Button> MPiPadStoredDocumentBrowserController::trashButton()
{
    if (!m_trash) {
        m_trash = makeButton("delete", false, "cDelete");
        connect(m_trash, &MPStoredDocumentBrowserController::trashButtonPressed);
    }
    return m_trash;
}

std::shared_ptr<Button> MPiPadStoredDocumentBrowserController::renameButton()
{
    if (!m_rename) {
        m_rename = makeButton("rename", false, "cRename");
        connect(m_rename, &MPStoredDocumentBrowserController::activateRenameMode);
    }
    return m_rename;
}

const std::vector<std::shared_ptr<BarButtonItem>>& MPiPadStoredDocumentBrowserController::navBarButtons()
{
    // The list is built when empty and then reused. Clearing it makes new bar items on the next
    // call, but they wrap the same buttons, so enabled and hidden states survive a rebuild.
    if (m_navBarButtons.empty()) {
        if (navigationItemsOption() & kMPNavigationItemsDoneButton)
            m_navBarButtons.push_back(doneButton());
        for (const auto& button : { printButton(), actionButton(), trashButton(), renameButton() })
            m_navBarButtons.push_back(std::make_shared<BarButtonItem>(button));
    }
    return m_navBarButtons;
}

void MPiPadStoredDocumentBrowserController::setNavigationItemsOption(unsigned option)
{
    if (option == navigationItemsOption())
        return;
    // The base setter must run before the list is rebuilt, because navBarButtons() reads the
    // option back to decide on the done button. If the view is not loaded yet, viewDidLoad
    // installs the list later.
    MPStoredDocumentBrowserController::setNavigationItemsOption(option);
    m_navBarButtons.clear();
    if (isViewLoaded())
        navigationItem().setRightBarButtonItems(navBarButtons());
}

void MPiPadStoredDocumentBrowserController::viewDidLoad()
{
    MPStoredDocumentBrowserController::viewDidLoad();
    navigationItem().setRightBarButtonItems(navBarButtons());
    trashButton()->setHidden(hideDelete());
    renameButton()->setHidden(!delegateAllowsRename());
}

void MPiPadStoredDocumentBrowserController::setupToolbarButtons()
{
    const bool loaded = documentLoadedFlag();
    printButton()->setEnabled(printEnabled());
    actionButton()->setEnabled(loaded);
    // Matches deleteItem, which acts on local storage items alone; for other kinds the button is
    // greyed out.
    trashButton()->setEnabled(std::dynamic_pointer_cast<MPLocalStorageItem>(documentItem()) != nullptr);
    renameButton()->setEnabled(delegateAllowsRename());
}

unsigned MPiPadStoredDocumentBrowserController::supportedInterfaceOrientations() const
{
    return OrientationMaskLandscape;
}

void MPiPadStoredDocumentBrowserController::presentTrashActionController(MPActionController& sheet)
{
    // The rectangle is the button's own bounds, given in the button's coordinates, so the sheet is
    // anchored to the button wherever the bar places it.
    auto button = trashButton();
    sheet.presentFromRect(button->bounds(), button, true);
}

// Phone.

std::shared_ptr<Button> MPiPhoneStoredDocumentBrowserController::printButton()
{
    if (!m_print) {
        m_print = makeButton("print", true, "cPrint");
        connect(m_print, &MPStoredDocumentBrowserController::printButtonPressed);
    }
    return m_print;
}

std::shared_ptr<Button> MPiPhoneStoredDocumentBrowserController::actionButton()
{
    if (!m_action) {
        m_action = makeButton("share", false, "cShare");
        connect(m_action, &MPStoredDocumentBrowserController::actionButtonPressed);
    }
    return m_action;
}

std::shared_ptr<Button> MPiPhoneStoredDocumentBrowserController::trashButton()
{
    if (!m_trash) {
        m_trash = makeButton("delete", false, "cDelete");
        connect(m_trash, &MPStoredDocumentBrowserController::trashButtonPressed);
    }
    return m_trash;
}

std::shared_ptr<Button> MPiPhoneStoredDocumentBrowserController::renameButton()
{
    if (!m_rename) {
        m_rename = makeButton("rename", false, "cRename");
        connect(m_rename, &MPStoredDocumentBrowserController::activateRenameMode);
    }
    return m_rename;
}

// The toolbar is created in loadView, so the view is requested first; otherwise a call before the
// view has loaded would return null.
std::shared_ptr<Toolbar> MPiPhoneStoredDocumentBrowserController::toolbar()
{
    (void)view();
    return m_toolbar;
}

void MPiPhoneStoredDocumentBrowserController::loadView()
{
    MPStoredDocumentBrowserController::loadView();
    auto root = view();
    const Rect bounds = root->bounds();
    // With the 320 x 480 root from the base class the bar starts at 480 - 44 = 436 and fills the
    // bottom 44 points. The flexible top margin keeps it at the bottom edge when the root is
    // resized.
    m_toolbar = makeView<Toolbar>(Rect { 0, bounds.size.height - 44, bounds.size.width, 44 });
    m_toolbar->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
    auto space = [] { return std::make_shared<BarButtonItem>(BarButtonSystemItem::FlexibleSpace); };
    m_toolbar->setItems({ std::make_shared<BarButtonItem>(printButton()), space(), std::make_shared<BarButtonItem>(actionButton()), space(),
        std::make_shared<BarButtonItem>(renameButton()), space(), std::make_shared<BarButtonItem>(trashButton()) });
    root->addSubview(m_toolbar);
}

void MPiPhoneStoredDocumentBrowserController::viewDidLoad()
{
    auto root = view();
    // The document sits above the toolbar.
    auto holder = makeView<View>(Rect { 0, 0, root->bounds().size.width, root->bounds().size.height - 44 });
    holder->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    root->insertSubview(holder, 0);
    // Must come before the base viewDidLoad, which would otherwise make a holder covering the
    // whole root, toolbar included. On a 480-point root this holder is 436 high, and it was
    // inserted at index 0 to lie beneath the toolbar.
    setContentHolder(holder);
    MPStoredDocumentBrowserController::viewDidLoad();
    // Share starts out disabled; viewWillAppear later runs setupToolbarButtons, which enables it
    // if the document has loaded by then.
    actionButton()->setEnabled(false);
    trashButton()->setEnabled(!hideDelete());
    if (navigationItemsOption() & kMPNavigationItemsDoneButton)
        navigationItem().setRightBarButtonItem(doneButton());
    if (navigationItemsOption() & kMPNavigationItemsBackButton)
        UIViewController_UIAdditions::setupBackButtonItem(*this);
    else
        navigationItem().setHidesBackButton(true);
    renameButton()->setEnabled(!hideRename() && delegateAllowsRename());
}

void MPiPhoneStoredDocumentBrowserController::viewWillAppear(bool animated)
{
    MPStoredDocumentBrowserController::viewWillAppear(animated);
    if (navigationItemsOption() & kMPNavigationItemsBackButton)
        UIViewController_UIAdditions::setupBackButtonItem(*this);
}

// On the phone, hiding delete or rename means greying the button out: it stays in the toolbar, so
// the spacing between the items does not change. Share follows the load flag, and print adds the
// device conditions of printEnabled().
void MPiPhoneStoredDocumentBrowserController::setupToolbarButtons()
{
    const bool loaded = documentLoadedFlag();
    printButton()->setEnabled(printEnabled());
    actionButton()->setEnabled(loaded);
    trashButton()->setEnabled(!hideDelete());
    renameButton()->setEnabled(!hideRename() && delegateAllowsRename());
}

void MPiPhoneStoredDocumentBrowserController::presentTrashActionController(MPActionController& sheet)
{
    // toolbar() also makes sure that the view is loaded, so the sheet has a bar to be presented
    // from.
    sheet.presentFromRect(Rect {}, toolbar(), true);
}
