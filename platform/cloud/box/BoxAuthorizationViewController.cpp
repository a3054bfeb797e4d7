#include "platform/cloud/box/BoxAuthorizationViewController.h"

namespace platform::box {

PLATFORM_DEFINE_CLASS(AuthorizationViewController);

} // namespace platform::box
