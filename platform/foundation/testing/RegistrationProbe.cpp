// Registers a class at load time; nothing refers to this file by name.
#include "platform/foundation/Object.h"

namespace platform::testing {

class RegistrationProbe : public Object {
    PLATFORM_CLASS(RegistrationProbe, Object)
};

} // namespace platform::testing

using platform::testing::RegistrationProbe;
PLATFORM_DEFINE_CLASS(RegistrationProbe);
