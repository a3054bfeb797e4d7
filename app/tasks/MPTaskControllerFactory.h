#pragma once
// The process-wide registry of task controller classes per device-interface
// identifier ("print", "scan", "scan.by.camera"). Task classes register at
// load time, before main; afterwards the registry is only read (the home
// toolbar asks which classes to make for the current device's interfaces).
// Registration happens on the loading thread before any other thread
// exists; reads on the main thread. A lock guards it all the same, since
// test programs register classes of their own later.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/ClassObject.h"

inline constexpr const char* kMPScanInterfaceIdentifier = "scan";
inline constexpr const char* kMPScanByCameraInterfaceIdentifier = "scan.by.camera";

class MPTaskControllerFactory {
public:
    MPTaskControllerFactory() = delete;

    // Appends the class to the identifier's list (a class registered twice
    // is listed twice). Does nothing for a null class or an empty identifier.
    static void registerTaskController(const platform::ClassObject* taskControllerClass, std::string_view identifier);
    // The classes registered for the identifier, in registration order;
    // nothing when none was.
    [[nodiscard]] static std::optional<std::vector<const platform::ClassObject*>> taskControllerClassesForInterfaceIdentifier(
        std::string_view identifier);
    [[nodiscard]] static bool isRegistered(const platform::ClassObject& taskControllerClass, std::string_view identifier);
    // Tests that registered classes of their own withdraw them again (an
    // identifier left without classes is forgotten).
    static void unregisterTaskControllerForTesting(const platform::ClassObject& taskControllerClass);
};

// A static object of this type registers a class at load time.
struct MPTaskControllerRegistration {
    MPTaskControllerRegistration(const platform::ClassObject& (*accessor)(), const char* identifier);
};
