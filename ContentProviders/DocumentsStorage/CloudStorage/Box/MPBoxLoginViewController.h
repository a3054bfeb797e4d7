#pragma once
// The Box sign-in screen (placeholder).

#include "platform/cloud/box/BoxAuthorizationViewController.h"

class MPBoxLoginViewController : public platform::box::AuthorizationViewController {
    PLATFORM_CLASS(MPBoxLoginViewController, platform::box::AuthorizationViewController)
public:
    using platform::box::AuthorizationViewController::AuthorizationViewController;
};
