#pragma once
// The responder chain: touches, motion and text input travel from a view
// to its controller, its superview and on to the window and application.
//
// Responders (views, controllers, windows) live on the thread that made
// them, the main thread in the application; their entry points check it in
// Debug builds.

#include <string>

#include "platform/foundation/Object.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/ui/Event.h"

namespace platform {

class Responder : public Object {
    PLATFORM_CLASS(Responder, Object)

public:
    // The next responder, or null at the end of the chain.
    virtual Responder* nextResponder() const { return nullptr; }

    // Each passes the touches on to the next responder unless overridden.
    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);
    virtual void motionBegan(EventSubtype motion, const Event& event);
    virtual void motionEnded(EventSubtype motion, const Event& event);

    // Keyboard focus.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    virtual bool canResignFirstResponder() const { return true; }
    bool isFirstResponder() const;
    // Text typed while this responder has the focus.
    virtual void insertText(const std::string& text) { }
    virtual void deleteBackward() { }
    // Return pressed.
    virtual void insertNewline() { }
    // The Delete key: the character after the caret.
    virtual void deleteForward() { }
    // Arrow, Home and End keys; with Shift they extend the selection.
    enum class CaretMove { Left, Right, Start, End, Up, Down };
    virtual void moveCaret(CaretMove move) { }
    virtual void extendSelection(CaretMove move) { }
    // The standard edit commands (Ctrl+A, C, X, V on the desktop).
    virtual void selectAll() { }
    virtual void copy() { }
    virtual void cut() { }
    virtual void paste() { }
    // Input-method text being composed (a dead key, a compose sequence):
    // shown at the caret, not yet part of the text; empty ends it. The
    // composed result arrives through insertText.
    virtual void setMarkedText(const std::string& text) { }
    // The caret's box in window coordinates, for the input method's popup.
    virtual Rect caretRectInWindow() const { return {}; }
    // The focused responder, or null.
    static Responder* firstResponder();

protected:
    static void setFirstResponder(Responder* responder);

    // The thread this responder lives on; subclasses check it at their
    // public entry points.
    ThreadAffinity m_threadAffinity;
};

} // namespace platform
