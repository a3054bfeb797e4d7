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
    // Arrow, Home and End keys.
    enum class CaretMove { Left, Right, Start, End };
    virtual void moveCaret(CaretMove move) { }
    // The focused responder, or null.
    static Responder* firstResponder();

protected:
    static void setFirstResponder(Responder* responder);

    // The thread this responder lives on; subclasses check it at their
    // public entry points.
    ThreadAffinity m_threadAffinity;
};

} // namespace platform
