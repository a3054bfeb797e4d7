/*
 * Builds and runs a dialog with three faces, editing, processing and alert, that share one white
 * panel. The controls all exist from loadView on, and setState decides which of them are visible.
 * A tap on the rename button or the Return key leads to askDelegate, which shows the processing
 * face and waits for the delegate's completion; success closes the dialog. Values set before the
 * view loads are only stored and reach the controls in viewDidLoad, while later ones are applied
 * at once.
 */
#include "ContentProviders/DocumentsStorage/Screens/MPRenameViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/UINotifications.h"
#include "platform/ui/Window.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPRenameViewController);

using namespace platform;

namespace rename_view_controller_detail {

std::shared_ptr<Button> dialogButton(Rect frame)
{
    auto button = Button::withType(ButtonType::System);
    button->setFrame(frame);
    button->setContentEdgeInsets({ 0, 7, 0, 7 });
    return button;
}

// Zero lines means no limit, so a long message wraps within the frame.
std::shared_ptr<Label> dialogLabel(Rect frame, double size)
{
    auto label = makeView<Label>(frame);
    label->setTextAlignment(TextAlignment::Center);
    label->setNumberOfLines(0);
    label->setFont(Font::systemFont(size));
    return label;
}

} // namespace rename_view_controller_detail

MPRenameViewController::~MPRenameViewController()
{
    // The text observer captures a bare this, so it must be removed before the object goes.
    NotificationCenter::defaultCenter().removeObserver(this);
    // The field is null if the view was never loaded.
    if (nameTextField)
        nameTextField->setDelegate({});
}

void MPRenameViewController::loadView()
{
    using namespace rename_view_controller_detail;
    // The root is the dimmed backdrop, and the panel is centred in it: (320 - 260) / 2 = 30 and
    // (480 - 160) / 2 = 160. With all four margins flexible it stays centred when the root is
    // resized to the host.
    auto root = makeView<View>(Rect { 0, 0, 320, 480 });
    root->setBackgroundColor(Color::white(0, 0.4));
    dialogView = makeView<View>(Rect { 30, 160, 260, 160 });
    dialogView->setBackgroundColor(Color::whiteColor());
    dialogView->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin | AutoresizingFlexibleTopMargin
        | AutoresizingFlexibleBottomMargin);
    // Frames are in panel coordinates, and the faces overlap on purpose: both titles use the same
    // frame, and OK sits in the button row. The two editing buttons fill 10 to 125 and 135 to 250
    // of the 260 width.
    titleLabel = dialogLabel({ 10, 10, 240, 24 }, 17);
    nameTextField = makeView<TextField>(Rect { 15, 50, 230, 32 });
    nameTextField->setBorderStyle(TextBorderStyle::RoundedRect);
    cancelButton = dialogButton({ 10, 110, 115, 40 });
    renameButton = dialogButton({ 135, 110, 115, 40 });
    activityLabel = dialogLabel({ 10, 60, 240, 40 }, 15);
    alertTitleLabel = dialogLabel({ 10, 10, 240, 24 }, 17);
    alertDetailLabel = dialogLabel({ 10, 40, 240, 60 }, 14);
    OKButton = dialogButton({ 72, 110, 115, 40 });
    for (const std::shared_ptr<View>& part : std::initializer_list<std::shared_ptr<View>> { titleLabel, nameTextField, cancelButton,
             renameButton, activityLabel, alertTitleLabel, alertDetailLabel, OKButton })
        dialogView->addSubview(part);
    root->addSubview(dialogView);
    setView(root);
}

void MPRenameViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    std::weak_ptr<ViewController> weak = selfRef();
    // Turns a member function into a control action that holds the controller weakly, so a tap
    // delivered after it is gone does nothing.
    auto act = [weak](void (MPRenameViewController::*method)()) {
        return [weak, method](Control&) {
            if (auto self = std::static_pointer_cast<MPRenameViewController>(weak.lock()))
                ((*self).*method)();
        };
    };
    cancelButton->setTitle(localized("cCancel"), ControlStateNormal);
    cancelButton->addAction(act(&MPRenameViewController::cancel), ControlEventTouchUpInside, "cancel:");
    renameButton->setTitle(m_actionButtonTitle.empty() ? localized("cRename") : m_actionButtonTitle, ControlStateNormal);
    renameButton->addAction(act(&MPRenameViewController::rename), ControlEventTouchUpInside, "rename:");
    OKButton->setTitle(localized("cOk"), ControlStateNormal);
    OKButton->addAction(act(&MPRenameViewController::ok), ControlEventTouchUpInside, "ok:");
    titleLabel->setText(title().empty() ? localized("cRenameFile") : title());
    alertTitleLabel->setText(localized("cCantRename"));
    activityLabel->setText(localized("cProcessingEllipsis"));
    if (!m_itemName.empty())
        nameTextField->setText(m_itemName);
    nameTextField->setDelegate(std::shared_ptr<TextFieldDelegate>(selfRef(), static_cast<TextFieldDelegate*>(this)));
    // Limited to this field's notifications, so typing in other fields does not touch the button.
    NotificationCenter::defaultCenter().addObserver(this, kTextFieldTextDidChangeNotification, nameTextField.get(),
        [this](const Notification&) { updateRenameButton(); });
    // The state is still StateNone at the first load, so this call passes the equality check in
    // setState and hides the controls of the other two faces.
    setState(StateEditing);
    updateRenameButton();
}

void MPRenameViewController::setItemName(const std::string& name)
{
    // The comparison is with the stored name, not with the text now in the field. askDelegate also
    // stores the typed name there.
    if (name == m_itemName)
        return;
    m_itemName = name;
    if (nameTextField) {
        nameTextField->setText(name);
        // Refreshed directly, without relying on the change notification for text set from code.
        updateRenameButton();
    }
}

void MPRenameViewController::setTitle(const std::string& newTitle)
{
    if (newTitle == title())
        return;
    ViewController::setTitle(newTitle);
    // The label is null until loadView; viewDidLoad picks up the stored title.
    if (titleLabel)
        titleLabel->setText(newTitle);
}

void MPRenameViewController::setActionButtonTitle(const std::string& newTitle)
{
    if (newTitle == m_actionButtonTitle)
        return;
    m_actionButtonTitle = newTitle;
    if (renameButton)
        renameButton->setTitle(newTitle, ControlStateNormal);
}

// An empty name cannot be submitted. The view must be loaded, since neither control is checked
// here.
void MPRenameViewController::updateRenameButton() { renameButton->setEnabled(!nameTextField->text().empty()); }

// Hides all the controls and then shows those of the new face, so a control added to the dialog
// must also join this list. The view must be loaded first, which is why showAnimated and showAlert
// call view() beforehand.
void MPRenameViewController::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    for (const std::shared_ptr<View>& part : std::initializer_list<std::shared_ptr<View>> { titleLabel, nameTextField, cancelButton,
             renameButton, activityLabel, alertTitleLabel, alertDetailLabel, OKButton })
        part->setHidden(true);
    switch (state) {
    case StateEditing:
        titleLabel->setHidden(false);
        nameTextField->setHidden(false);
        cancelButton->setHidden(false);
        renameButton->setHidden(false);
        // Clears the last refusal, so that an old message does not return with the next alert. The
        // alert case leaves the text alone because showAlert sets it just before the switch.
        alertDetailLabel->setText("");
        break;
    case StateProcessing:
        activityLabel->setHidden(false);
        alertDetailLabel->setText("");
        break;
    case StateAlert:
        alertTitleLabel->setHidden(false);
        alertDetailLabel->setHidden(false);
        OKButton->setHidden(false);
        break;
    default:
        break;
    }
}

void MPRenameViewController::showAnimated(bool animated)
{
    auto host = UIViewController_UIAdditions::mainToolbarControllerAsViewController();
    if (!host)
        if (auto window = ApplicationWindows::shared().keyWindow())
            host = window->rootViewController();
    // With neither a main controller nor a key window root there is nowhere to show the dialog,
    // and the call has no effect.
    if (!host)
        return;
    (void)view();
    // A dialog shown again after a refusal or a finished request starts from editing.
    setState(StateEditing);
    // Containment order: join the parent, add the view, then report the move. dismissAnimated goes
    // through the reverse steps.
    host->addChildViewController(selfRef());
    view()->setFrame(host->view()->bounds());
    view()->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    host->view()->addSubview(view());
    didMoveToParentViewController(host.get());
    (void)nameTextField->becomeFirstResponder();
}

void MPRenameViewController::dismissAnimated(bool animated)
{
    // The controller must hear that it is leaving before its view is taken out, and it leaves the
    // parent last.
    willMoveToParentViewController(nullptr);
    (void)nameTextField->resignFirstResponder();
    view()->removeFromSuperview();
    removeFromParentViewController();
}

void MPRenameViewController::showAlert(const std::string& message)
{
    (void)view();
    alertDetailLabel->setText(message);
    setState(StateAlert);
}

void MPRenameViewController::askDelegate(const std::string& name)
{
    // From here on itemName() returns the submitted name, even if the delegate refuses it.
    m_itemName = name;
    (void)nameTextField->resignFirstResponder();
    // Set before the delegate is called: if it refuses at once through showAlert, the alert face
    // comes last and stays.
    setState(StateProcessing);
    auto d = delegate();
    if (!d)
        return;
    std::weak_ptr<ViewController> weak = selfRef();
    d->renameFileViewControllerWantsToRenameItemWithNewName(*this, name, [weak](bool success) {
        // Only success closes the dialog. On false nothing changes here, and the delegate's
        // showAlert call brings the refusal face. The weak pointer lets the answer arrive after
        // the dialog is gone.
        if (auto self = std::static_pointer_cast<MPRenameViewController>(weak.lock()); self && success)
            self->dismissAnimated(true);
    });
}

void MPRenameViewController::rename()
{
    // Repeats the check behind the disabled button, because this method is public and can be
    // called without a tap.
    if (nameTextField->text().empty())
        return;
    askDelegate(nameTextField->text());
}

// The Return key submits just as the button does; with an empty field it is refused and the dialog
// stays in editing.
bool MPRenameViewController::shouldReturn(TextField&)
{
    if (nameTextField->text().empty())
        return false;
    askDelegate(nameTextField->text());
    return true;
}

void MPRenameViewController::cancel()
{
    // The dialog is off screen before the delegate hears of it. On a tap, the pointer locked by
    // the button's action keeps this object alive for the call below.
    dismissAnimated(true);
    if (auto d = delegate())
        d->renameFileViewControllerWantsToCancelRenaming(*this);
}

// Back to editing after a refusal. The field was only hidden, so the typed name is still there to
// correct.
void MPRenameViewController::ok() { setState(StateEditing); }
