#pragma once
// The process-wide registry of task controller classes per device-interface
// identifier ("print", "scan", "scan.by.camera"). Task classes register at
// load time, before main; afterwards the registry is only read.
// Registration runs on the loading thread before any other thread exists;
// reads happen on the main thread, so the registry needs no lock.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/ClassObject.h"

class MPInterface;
class MPTaskController;

// What the registry knows of a task controller class: its class object and
// its class operations.
struct MPTaskControllerClass {
    const platform::ClassObject* cls { nullptr };
    // isCompositeController: NO unless the class says otherwise.
    bool composite { false };
    // initWithInterfaces:; null when the class cannot be made.
    std::shared_ptr<MPTaskController> (*make)(std::vector<std::shared_ptr<MPInterface>> interfaces) { nullptr };

    [[nodiscard]] bool operator==(const MPTaskControllerClass& other) const { return cls == other.cls; }
};

class MPTaskControllerFactory {
public:
    // Nothing happens for a class without class object or an empty identifier.
    // A class registered twice is listed twice.
    static void registerTaskController(const MPTaskControllerClass& taskClass, const std::string& identifier);
    // The classes for the identifier in registration order; none when nothing was registered.
    [[nodiscard]] static std::optional<std::vector<MPTaskControllerClass>> taskControllerClassesForInterfaceIdentifier(
        const std::string& identifier);
    // Tests that register classes of their own remove them again.
    static void unregisterTaskControllerForTesting(const platform::ClassObject& cls);
};
