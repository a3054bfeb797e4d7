#pragma once
// Test equipment for the home screen: scan and camera interface classes
// whose availability a test sets, and task controllers registered at load
// time in the program's shape: a composite print task beside two plain
// print tasks, a scan task and a camera-capture task.

#include <memory>
#include <string>

#include "app/tasks/MPTaskController.h"
#include "app/tasks/MPTaskControllerFactory.h"
#include "devices/MPInterface.h"
#include "platform/ui/ViewController.h"

namespace home_testing {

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
    ProbeTaskController(const InterfaceList& interfaces, std::string title, bool alwaysAccessible, std::string urlHost);
    std::string title() const override { return m_title; }
    bool isAlwaysAccessible() const override { return m_alwaysAccessible; }
    platform::ViewControllerRef contentViewController() override;
    bool canHandeURL(const platform::URL& url) override;
    bool handleURL(const platform::URL& url) override;
    int handledURLs { 0 };

private:
    std::string m_title;
    bool m_alwaysAccessible;
    std::string m_urlHost;
    platform::ViewControllerRef m_content;
};

#define HOME_TESTING_TASK(Name, Title, Always, Host)                                                   \
    class Name final : public ProbeTaskController {                                                   \
        PLATFORM_CLASS(Name, ProbeTaskController)                                                     \
    public:                                                                                           \
        explicit Name(const InterfaceList& interfaces) : ProbeTaskController(interfaces, Title, Always, Host) { } \
    };

// Registered for "print", the only composite of the three.
HOME_TESTING_TASK(ProbePrintTask, "Print", true, "print")
HOME_TESTING_TASK(ProbePrintPhotosTask, "Photos", true, "photos")
HOME_TESTING_TASK(ProbePrintFilesTask, "Files", true, "files")
// Registered for "scan".
HOME_TESTING_TASK(ProbeScanTask, "Scan", false, "scan")
// Registered for "scan.by.camera".
HOME_TESTING_TASK(ProbeCameraTask, "Capture", true, "capture")

#undef HOME_TESTING_TASK

// The descriptor of a probe task class.
template <class T>
MPTaskControllerClass taskClass(bool composite = false)
{
    return { &T::staticClass(), composite,
        [](std::vector<std::shared_ptr<MPInterface>> interfaces) -> std::shared_ptr<MPTaskController> {
            return MPTaskController::create<T>(interfaces);
        } };
}

// Makes sure the load-time registrations of this library ran.
bool registered();

} // namespace home_testing
