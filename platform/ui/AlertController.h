#pragma once
// An alert or action sheet: a title, a message, buttons with styles and
// handlers, and text fields for alerts. Shown by presenting it; a button
// dismisses it and then runs its handler.
// Lives on the thread that made it, the main thread, like every view
// controller.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace platform {

class AlertController;

enum class AlertControllerStyle { ActionSheet = 0, Alert = 1 };
enum class AlertActionStyle { Default = 0, Cancel = 1, Destructive = 2 };

class AlertAction : public Object {
    PLATFORM_CLASS(AlertAction, Object)

public:
    using Handler = std::function<void(AlertAction&)>;
    AlertAction() = default;
    AlertAction(std::string title, AlertActionStyle style, Handler handler = {})
        : m_title(std::move(title)), m_style(style), m_handler(std::move(handler)) { }
    static std::shared_ptr<AlertAction> make(std::string title, AlertActionStyle style, Handler handler = {})
    {
        return std::make_shared<AlertAction>(std::move(title), style, std::move(handler));
    }
    const std::string& title() const { return m_title; }
    AlertActionStyle style() const { return m_style; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool e);
    void run()
    {
        if (m_handler)
            m_handler(*this);
    }
    std::function<void()> onChange;

private:
    std::string m_title;
    AlertActionStyle m_style { AlertActionStyle::Default };
    Handler m_handler;
    bool m_enabled { true };
};

using AlertActionRef = std::shared_ptr<AlertAction>;

class AlertController : public ViewController {
    PLATFORM_CLASS(AlertController, ViewController)

public:
    AlertController() = default;
    AlertController(std::string title, std::string message, AlertControllerStyle style);
    static std::shared_ptr<AlertController> make(std::string title, std::string message, AlertControllerStyle style)
    {
        return std::make_shared<AlertController>(std::move(title), std::move(message), style);
    }

    const std::string& message() const { return m_message; }
    void setMessage(std::string m);
    AlertControllerStyle preferredStyle() const { return m_style; }
    const std::vector<AlertActionRef>& actions() const { return m_actions; }
    void addAction(const AlertActionRef& action);
    AlertActionRef preferredAction() const { return m_preferred; }
    void setPreferredAction(AlertActionRef a) { m_preferred = std::move(a); }
    // Alerts only; `configure` sets the new field up.
    void addTextField(const std::function<void(TextField&)>& configure = {});
    const std::vector<TextFieldRef>& textFields() const { return m_textFields; }

    // What a tap on the button of `action` does: dismiss, then the handler.
    void choose(const AlertActionRef& action);
    // The button views, in the order they are shown.
    std::shared_ptr<View> buttonForAction(const AlertAction* action) const;

    void loadView() override;
    void viewDidAppear(bool animated) override;

private:
    void build();
    std::string m_message;
    AlertControllerStyle m_style { AlertControllerStyle::Alert };
    std::vector<AlertActionRef> m_actions;
    AlertActionRef m_preferred;
    std::vector<TextFieldRef> m_textFields;
    std::vector<std::pair<const AlertAction*, std::shared_ptr<View>>> m_buttons;
    std::shared_ptr<View> m_panel;
    bool m_chosen { false };
};

using AlertControllerRef = std::shared_ptr<AlertController>;

} // namespace platform
