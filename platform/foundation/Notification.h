#pragma once
// A posted notification: its name, the object that posted it (held, when
// it is an object of the model, or only as an identity key) and its
// user-information dictionary.
// A value: copies may go to any thread; one instance is not changed on
// one thread while another uses it.

#include <memory>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

namespace platform {

struct Notification {
    std::string name;
    // The poster's identity, compared against observers' object filters.
    const void* sender { nullptr };
    // The poster itself when it is a model object; else null.
    std::shared_ptr<Object> object;
    Value userInfo;
};

} // namespace platform
