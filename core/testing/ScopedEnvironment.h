#pragma once
// Sets one environment variable for the life of the object and puts the
// previous value back (test helper). The change goes through the platform's
// lock, so worker threads that read the environment meanwhile stay safe.

#include <string>

#include "platform/foundation/Environment.h"

class ScopedEnvironment : public platform::environment::Scoped {
public:
    ScopedEnvironment(std::string name, const std::string& value)
        : Scoped(std::move(name), value)
    {
    }
};
