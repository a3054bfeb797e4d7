/*
 * Holds an alert's texts, button titles and style as plain data until show() turns them into an
 * AlertController. Titles, buttons, cancel index and style are read at that moment, so they need
 * to be set beforehand. Results come back through AlertViewDelegate, identified by button index.
 */
#pragma once
// The older alert: buttons by index, a delegate told which one was
// tapped, optional text fields; shown over the key window's top screen.
// Lives on the main thread with the views it serves.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/AlertController.h"

namespace platform {

class AlertView;

// Default has no field, the two single input styles have one, and LoginAndPasswordInput has two.
enum class AlertViewStyle { Default, SecureTextInput, PlainTextInput, LoginAndPasswordInput };

// Each method has a default body, so a delegate overrides just what it needs.
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void clickedButtonAtIndex(AlertView&, int index) { }
    virtual void alertViewCancel(AlertView&) { }
    virtual void willPresentAlertView(AlertView&) { }
    virtual void didPresentAlertView(AlertView&) { }
    virtual void willDismissWithButtonIndex(AlertView&, int index) { }
    virtual void didDismissWithButtonIndex(AlertView&, int index) { }
    // Asked during show() for the input styles, if there is a button besides cancel; false
    // disables that button.
    virtual bool shouldEnableFirstOtherButton(AlertView&) { return true; }
};

class AlertView : public Object {
    PLATFORM_CLASS(AlertView, Object)

public:
    AlertView() = default;
    AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
        std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});

    const std::string& title() const { return m_title; }
    void setTitle(std::string t) { m_title = std::move(t); }
    const std::string& message() const { return m_message; }
    void setMessage(std::string m) { m_message = std::move(m); }
    void setDelegate(std::weak_ptr<AlertViewDelegate> d) { m_delegate = std::move(d); }
    // Null when no delegate was set or it has been destroyed, so callers test the result.
    std::shared_ptr<AlertViewDelegate> delegate() const { return m_delegate.lock(); }
    int addButtonWithTitle(const std::string& title);
    std::string buttonTitleAtIndex(int index) const;
    int numberOfButtons() const { return static_cast<int>(m_buttons.size()); }
    int cancelButtonIndex() const { return m_cancelIndex; }
    // Moves the role only; the buttons keep their places and indices.
    void setCancelButtonIndex(int i) { m_cancelIndex = i; }
    int firstOtherButtonIndex() const;
    AlertViewStyle alertViewStyle() const { return m_style; }
    void setAlertViewStyle(AlertViewStyle s) { m_style = s; }
    // The text fields of the input styles, made by show().
    TextField* textFieldAtIndex(int index) const;
    int tag() const { return m_tag; }
    void setTag(int t) { m_tag = t; }
    // True from a show() that found a screen until the dismissal is reported.
    bool isVisible() const { return m_visible; }

    void show();
    void dismissWithClickedButtonIndex(int index, bool animated);
    // Null until show() first runs; each later show() that goes ahead replaces it.
    std::shared_ptr<AlertController> controller() const { return m_controller; }

private:
    // The common end of a tap and a dismissal from code; fromUser tells them apart.
    void clicked(int index, bool fromUser);
    std::string m_title;
    std::string m_message;
    std::weak_ptr<AlertViewDelegate> m_delegate;
    std::vector<std::string> m_buttons;
    // -1 means no cancel button.
    int m_cancelIndex { -1 };
    AlertViewStyle m_style { AlertViewStyle::Default };
    int m_tag { 0 };
    bool m_visible { false };
    std::shared_ptr<AlertController> m_controller;
    // Shared with the controller, so the text can still be read after the alert is gone from the
    // screen.
    std::vector<TextFieldRef> m_fields;
};

} // namespace platform
