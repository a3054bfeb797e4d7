#pragma once
// The Box client's sign-in screen (placeholder until the shared sign-in
// screen lands).

#include "platform/ui/ViewController.h"

namespace platform::box {

class AuthorizationViewController : public ViewController {
    PLATFORM_CLASS(AuthorizationViewController, ViewController)
public:
    virtual void cancel() { }
};

} // namespace platform::box
