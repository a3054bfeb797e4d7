#pragma once
// The process-wide set of interface classes. Each class registers a
// descriptor from a static initialiser in its .cpp (before main), e.g.
//
//   static const bool kRegistered = MPInterfaceRegistry::registerInterface(
//       MPInterfaceRegistry::descriptorFor<MPPrintInterface>());
//
// Registering a class twice keeps it once; a class without identifier is
// not registered. Thread-safe.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/MPDeviceTraits.h"

class MPInterface;

// How the registry reaches one interface class.
struct MPInterfaceClassDescriptor {
    const platform::ClassObject* interfaceClass { nullptr };
    std::optional<std::string> identifier;
    // The basic interfaces a composite class is built on; empty for the others.
    std::vector<std::string> dependedInterfaceIdentifiers;
    std::function<bool(const MPDeviceTraits&)> isSuitableForDeviceTraits;
    // A new instance for a serial number, or null.
    std::function<std::shared_ptr<MPInterface>(const std::optional<std::string>& serialNumber)> initWithSerialNumber;
};

class MPInterfaceRegistry {
public:
    // Always true, so a static bool can hold the call.
    static bool registerInterface(const MPInterfaceClassDescriptor& descriptor);
    // In no defined order.
    static std::vector<MPInterfaceClassDescriptor> registeredInterfaces();
    // Tests: withdraw a class registered by the test.
    static void unregisterInterfaceForTesting(const platform::ClassObject* interfaceClass);

    // The descriptor of a class T with static kIdentifier,
    // static isSuitableForDeviceTraits(traits) and a default constructor;
    // optional static dependedInterfaceIdentifiers().
    template <class T>
    static MPInterfaceClassDescriptor descriptorFor()
    {
        MPInterfaceClassDescriptor descriptor;
        descriptor.interfaceClass = &T::staticClass();
        descriptor.identifier = std::string(T::kIdentifier);
        if constexpr (requires { T::dependedInterfaceIdentifiers(); })
            descriptor.dependedInterfaceIdentifiers = T::dependedInterfaceIdentifiers();
        descriptor.isSuitableForDeviceTraits = [](const MPDeviceTraits& traits) { return T::isSuitableForDeviceTraits(traits); };
        descriptor.initWithSerialNumber = [](const std::optional<std::string>& serialNumber) -> std::shared_ptr<MPInterface> {
            auto interface = std::make_shared<T>();
            if (!interface->initWithSerialNumber(serialNumber))
                return nullptr;
            return interface;
        };
        return descriptor;
    }
};
