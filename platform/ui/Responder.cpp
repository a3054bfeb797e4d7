/*
 * Hands touches and motion along the responder chain and keeps track of the keyboard focus. The
 * default handlers pass their arguments unchanged to nextResponder(), and an event is dropped
 * where that returns null. Focus is one raw pointer shared by all responders; it does not own its
 * target.
 */
#include "platform/ui/Responder.h"

namespace platform {

PLATFORM_DEFINE_CLASS(Responder);

namespace {
Responder* g_firstResponder = nullptr;
}

void Responder::touchesBegan(const TouchSet& t, const Event& e)
{
    if (auto* next = nextResponder())
        next->touchesBegan(t, e);
}

void Responder::touchesMoved(const TouchSet& t, const Event& e)
{
    if (auto* next = nextResponder())
        next->touchesMoved(t, e);
}

void Responder::touchesEnded(const TouchSet& t, const Event& e)
{
    if (auto* next = nextResponder())
        next->touchesEnded(t, e);
}

void Responder::touchesCancelled(const TouchSet& t, const Event& e)
{
    if (auto* next = nextResponder())
        next->touchesCancelled(t, e);
}

void Responder::motionBegan(EventSubtype m, const Event& e)
{
    if (auto* next = nextResponder())
        next->motionBegan(m, e);
}

void Responder::motionEnded(EventSubtype m, const Event& e)
{
    if (auto* next = nextResponder())
        next->motionEnded(m, e);
}

bool Responder::becomeFirstResponder()
{
    if (g_firstResponder == this)
        return true;
    if (!canBecomeFirstResponder())
        return false;
    // The current holder has to give up the focus first. If it refuses, nothing changes and the
    // caller gets false.
    if (g_firstResponder && !g_firstResponder->resignFirstResponder())
        return false;
    g_firstResponder = this;
    return true;
}

bool Responder::resignFirstResponder()
{
    // Resigning without having the focus counts as success and leaves the real holder alone.
    if (g_firstResponder != this)
        return true;
    if (!canResignFirstResponder())
        return false;
    g_firstResponder = nullptr;
    return true;
}

bool Responder::isFirstResponder() const { return g_firstResponder == this; }
Responder* Responder::firstResponder() { return g_firstResponder; }
void Responder::setFirstResponder(Responder* r) { g_firstResponder = r; }

} // namespace platform
