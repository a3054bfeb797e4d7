#pragma once
// Test equipment for the home screen: scan and camera interface classes
// whose availability a test sets, and task controllers registered at load
// time in the program's shape, in place of the program's own: a composite
// print task beside two plain print tasks, a scan task and a camera-capture
// task.

#include <memory>
#include <string>

#include "app/tasks/MPTaskController.h"
#include "app/tasks/MPTaskControllerFactory.h"
#include "devices/MPInterface.h"
#include "platform/ui/ViewController.h"

namespace home_testing {

// Whether ProbePrintFilesTask says it is composite (a test switches it).
bool& compositeFilesFlag();
inline bool compositeFiles() { return compositeFilesFlag(); }

// An interface of a given identifier whose availability the test sets.
class ProbeInterface : public MPInterface {
    PLATFORM_CLASS(ProbeInterface, MPInterface)
public:
    bool isAvailable() const override { return available; }
    bool available { false };
};

class ProbeScanInterface final : public ProbeInterface {
    PLATFORM_CLASS(ProbeScanInterface, ProbeInterface)
public:
    static constexpr const char* kIdentifier = "scan";
    static bool isSuitableForDeviceTraits(const MPDeviceTraits&) { return false; }
    std::string identifier() const override { return kIdentifier; }
    unsigned order() const override { return 20; }
};

class ProbeCameraInterface final : public ProbeInterface {
    PLATFORM_CLASS(ProbeCameraInterface, ProbeInterface)
public:
    static constexpr const char* kIdentifier = "scan.by.camera";
    static bool isSuitableForDeviceTraits(const MPDeviceTraits&) { return false; }
    std::string identifier() const override { return kIdentifier; }
    unsigned order() const override { return 30; }
};

// A task with a title, a screen made on first use, and the URLs of one host.
class ProbeTaskController : public MPTaskController {
    PLATFORM_CLASS(ProbeTaskController, MPTaskController)
public:
    platform::ViewControllerRef contentViewController() override;
    bool canHandeURL(const platform::URL& url) const override;
    bool handleURL(const platform::URL& url) override;
    [[nodiscard]] virtual std::string urlHost() const = 0;
    int handledURLs { 0 };

private:
    platform::ViewControllerRef m_content;
};

#define HOME_TESTING_TASK(Name, Title, Always, Host, Composite)                 \
    class Name final : public ProbeTaskController {                           \
        PLATFORM_CLASS(Name, ProbeTaskController)                             \
    public:                                                                   \
        std::string title() const override { return Title; }                  \
        bool isAlwaysAccessible() const override { return Always; }           \
        std::string urlHost() const override { return Host; }                 \
        bool isCompositeController() const override { return Composite; }     \
    };

// Registered for "print", the only composite of the three.
HOME_TESTING_TASK(ProbePrintTask, "Print", true, "print", true)
HOME_TESTING_TASK(ProbePrintPhotosTask, "Photos", true, "photos", false)
HOME_TESTING_TASK(ProbePrintFilesTask, "Files", true, "files", compositeFiles())
// Registered for "scan".
HOME_TESTING_TASK(ProbeScanTask, "Scan", false, "scan", false)
// Registered for "scan.by.camera".
HOME_TESTING_TASK(ProbeCameraTask, "Capture", true, "capture", false)

#undef HOME_TESTING_TASK

// Marks the first launch as done, so that the root controller shows its
// navigation (not the set-up screen) when it loads.
void notFirstLaunch();

// Makes sure the load-time registrations of this library ran.
bool registered();

} // namespace home_testing
