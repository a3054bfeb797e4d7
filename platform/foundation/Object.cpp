/*
 * Registers the root class under the name Object, with neither superclass nor factory, and
 * describes an object by its actual class name and address.
 */
#include "platform/foundation/Object.h"

#include <cstdio>

namespace platform {

const ClassObject& Object::staticClass()
{
    static const ClassObject cls("Object", nullptr, nullptr);
    return cls;
}

static const ClassRegistration kObjectRegistration(&Object::staticClass);

std::string Object::description() const
{
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<" + objectClass().name() + ": " + address + ">";
}

} // namespace platform
