#pragma once
// The small dialog in which the user types a name, over the whole
// application: editing the name, a processing face while the delegate
// works, and a refusal face with OK. It only collects the name; the
// delegate decides and answers through the completion (and, when it
// refuses, through showAlert). Lives on the main thread.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class MPRenameViewController;

class MPRenameViewControllerDelegate {
public:
    virtual ~MPRenameViewControllerDelegate() = default;
    // Calls the completion once; true means done.
    virtual void renameFileViewControllerWantsToRenameItemWithNewName(MPRenameViewController& controller, const std::string& name,
        std::function<void(bool)> completion) = 0;
    virtual void renameFileViewControllerWantsToCancelRenaming(MPRenameViewController& controller) { }
};

class MPRenameViewController : public platform::ViewController, public platform::TextFieldDelegate {
    PLATFORM_CLASS(MPRenameViewController, platform::ViewController)
public:
    enum State { StateNone = 0, StateEditing = 1, StateProcessing = 2, StateAlert = 3 };

    MPRenameViewController() = default;
    ~MPRenameViewController() override;

    [[nodiscard]] std::shared_ptr<MPRenameViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPRenameViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    [[nodiscard]] const std::string& itemName() const { return m_itemName; }
    void setItemName(const std::string& name);
    void setTitle(const std::string& title) override;
    void setActionButtonTitle(const std::string& title);
    [[nodiscard]] State state() const { return m_state; }

    // Over the application's main controller (the key window's root when
    // the shell has none).
    void showAnimated(bool animated);
    void dismissAnimated(bool animated);
    void showAlert(const std::string& message);

    void rename();
    void cancel();
    void ok();

    void loadView() override;
    void viewDidLoad() override;
    bool shouldReturn(platform::TextField&) override;

    // Outlets.
    std::shared_ptr<platform::View> dialogView;
    std::shared_ptr<platform::Label> titleLabel, activityLabel, alertTitleLabel, alertDetailLabel;
    std::shared_ptr<platform::TextField> nameTextField;
    std::shared_ptr<platform::Button> cancelButton, renameButton, OKButton;

private:
    void setState(State state);
    void updateRenameButton();
    void askDelegate(const std::string& name);

    std::weak_ptr<MPRenameViewControllerDelegate> m_delegate;
    std::string m_itemName;
    std::string m_actionButtonTitle;
    State m_state { StateNone };
};
