#pragma once
// The application's action sheet: an optional grey title, a column of
// 44-point buttons (destructive ones first) and an optional cancel button.
// On a tablet a popover beside the anchor where a tap outside counts as
// cancel; on a phone a full-width sheet sliding up from the bottom that only
// its buttons close. Main thread only.

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "ui/MPHintController.h"
#include "ui/MPPopoverBackgroundView.h"

enum MPActionButtonStyle : int {
    MPActionButtonStyleDestructive = 0,
    MPActionButtonStyleDefault = 1,
    MPActionButtonStyleCancel = 2,
};

class MPContentActionViewController;

class MPContentActionViewControllerDelegate {
public:
    virtual ~MPContentActionViewControllerDelegate() = default;
    virtual void contentActionControllerDidTapAtIndex(MPContentActionViewController& controller, long index) = 0;
};

class MPContentActionViewController : public platform::ViewController {
    PLATFORM_CLASS(MPContentActionViewController, platform::ViewController)
public:
    MPContentActionViewController() = default;
    // An empty or absent cancel title makes no cancel button.
    [[nodiscard]] static std::shared_ptr<MPContentActionViewController> create(const std::optional<std::string>& title,
        const std::optional<std::string>& cancelButtonTitle);

    const std::vector<std::shared_ptr<platform::Button>>& buttons() const { return m_buttons; }
    const std::shared_ptr<platform::Button>& cancelButton() const { return m_cancelButton; }
    // Made on first access, only for a non-empty title.
    std::shared_ptr<platform::Label> titleLabel();
    std::shared_ptr<MPContentActionViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPContentActionViewControllerDelegate> d) { m_delegate = std::move(d); }

    [[nodiscard]] unsigned numberOfButtons() const { return static_cast<unsigned>(m_buttons.size()); }
    [[nodiscard]] long cancelButtonIndex() const { return m_cancelButton ? static_cast<long>(m_buttons.size()) : -1; }
    [[nodiscard]] long firstButtonIndex() const { return m_buttons.empty() ? -1 : 0; }
    // The new index, or -1 (style 2 adds nothing).
    long addButtonWithTitle(const std::string& title, int style);
    [[nodiscard]] std::size_t indexForNewDestructiveButton() const;
    [[nodiscard]] std::optional<std::string> buttonTitleAtIndex(long index) const;
    [[nodiscard]] int buttonStyleAtIndex(long index) const;
    [[nodiscard]] std::shared_ptr<platform::Button> buttonWithTitle(const std::string& title, int style);
    [[nodiscard]] static std::shared_ptr<platform::Image> imageNamed(const std::string& name);
    [[nodiscard]] static double spacing();
    [[nodiscard]] platform::Size contentSizeWithSize(platform::Size size);
    void doButtonTap(platform::Button& button);

    void viewDidLoad() override;

private:
    std::vector<std::shared_ptr<platform::Button>> m_buttons;
    std::shared_ptr<platform::Button> m_cancelButton;
    std::shared_ptr<platform::Label> m_titleLabel;
    std::weak_ptr<MPContentActionViewControllerDelegate> m_delegate;
};

class MPActionControllerBackgroundView : public MPPopoverBackgroundView {
    PLATFORM_CLASS(MPActionControllerBackgroundView, MPPopoverBackgroundView)
public:
    using MPPopoverBackgroundView::MPPopoverBackgroundView;
    [[nodiscard]] static std::shared_ptr<MPActionControllerBackgroundView> create(platform::Rect frame = {});
    double arrowBase() const override;
    double arrowHeight() const override;
    platform::EdgeInsets contentViewInsets() const override;
};

class MPActionController;

class MPActionControllerDelegate {
public:
    virtual ~MPActionControllerDelegate() = default;
    virtual void actionControllerClickedButtonAtIndex(MPActionController& controller, long index) = 0;
};

class MPActionController : public MPHintController, public MPContentActionViewControllerDelegate {
    PLATFORM_CLASS(MPActionController, MPHintController)
public:
    MPActionController() = default;
    [[nodiscard]] static std::shared_ptr<MPActionController> create(const std::optional<std::string>& title,
        const std::optional<std::string>& cancelButtonTitle);

    const std::shared_ptr<MPContentActionViewController>& actionContentViewController() const { return m_contentController; }
    std::shared_ptr<MPActionControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPActionControllerDelegate> d) { m_delegate = std::move(d); }

    long addButtonWithTitle(const std::string& title, int style) { return m_contentController->addButtonWithTitle(title, style); }
    void addActionButtonsWithTitles(const std::vector<std::string>& titles);
    [[nodiscard]] unsigned numberOfButtons() const { return m_contentController->numberOfButtons(); }
    [[nodiscard]] long cancelButtonIndex() const { return m_contentController->cancelButtonIndex(); }
    [[nodiscard]] std::optional<std::string> buttonTitleAtIndex(long i) const { return m_contentController->buttonTitleAtIndex(i); }
    [[nodiscard]] int buttonStyleAtIndex(long i) const { return m_contentController->buttonStyleAtIndex(i); }
    [[nodiscard]] std::string actionTitle() const { return m_contentController->title(); }

    // Callers on a phone pass the zero rectangle.
    void presentFromRect(const platform::Rect& rect, const std::shared_ptr<platform::View>& view, bool animated);
    void dismissAnimated(bool animated) { dismissHintAnimated(animated); }
    void handleTap() override;
    void contentActionControllerDidTapAtIndex(MPContentActionViewController& controller, long index) override;
    void notifyDelegateTapAtIndex(long index);
    unsigned supportedInterfaceOrientations() const override;

private:
    // An action sheet is presented with presentFromRect only, which sizes it
    // first: a call through the hint controller presents nothing and says so
    // on stderr (a programming error; not callable on the sheet's own type).
    void presentHintFromRect(const platform::Rect& rect, const std::shared_ptr<platform::View>& view, bool animated) override;

    std::shared_ptr<MPContentActionViewController> m_contentController;
    std::weak_ptr<MPActionControllerDelegate> m_delegate;
};
