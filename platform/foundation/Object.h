#pragma once
// Root of the classes that take part in the object model: anything that is
// archived by class name, created from a class object, or held in a Value.
// An object says in its own header on which thread it lives.

#include <memory>
#include <string>

#include "platform/foundation/ClassObject.h"

namespace platform {

class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;

    static const ClassObject& staticClass();
    virtual const ClassObject& objectClass() const { return staticClass(); }

    bool isKindOfClass(const ClassObject& cls) const { return objectClass().isSubclassOf(cls); }
    virtual std::string description() const;
};

using ObjectRef = std::shared_ptr<Object>;

} // namespace platform

// Inside a class body: gives the class its class object.
//   class MPDevice : public platform::Object { PLATFORM_CLASS(MPDevice, platform::Object) ... };
// and in exactly one .cpp:  PLATFORM_DEFINE_CLASS(MPDevice)
#define PLATFORM_CLASS(Name, Super)                                                  \
public:                                                                              \
    using Superclass = Super;                                                        \
    static const ::platform::ClassObject& staticClass();                             \
    const ::platform::ClassObject& objectClass() const override { return staticClass(); } \
                                                                                     \
private:

// Defines the class object and enters it in the registry at load time, so
// ClassObject::named("Name") finds it. Classes with a default constructor
// get a factory; others pass PLATFORM_DEFINE_ABSTRACT_CLASS.
#define PLATFORM_DEFINE_CLASS(Name)                                                  \
    const ::platform::ClassObject& Name::staticClass() {                             \
        static const ::platform::ClassObject cls(#Name, &Name::Superclass::staticClass(), \
            ::platform::ClassObject::factoryFor<Name>());                            \
        return cls;                                                                  \
    }                                                                                \
    static const ::platform::ClassRegistration kClassRegistration_##Name(&Name::staticClass)

#define PLATFORM_DEFINE_ABSTRACT_CLASS(Name)                                         \
    const ::platform::ClassObject& Name::staticClass() {                             \
        static const ::platform::ClassObject cls(#Name, &Name::Superclass::staticClass(), nullptr); \
        return cls;                                                                  \
    }                                                                                \
    static const ::platform::ClassRegistration kClassRegistration_##Name(&Name::staticClass)
