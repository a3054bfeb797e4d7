#pragma once
// The application around a scan task under test: its delegate owns the
// window the task presents in and a root controller that records the
// files the task asks to open. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/ApplicationDelegate.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/ui/View.h"
#include "ui/shell/MPMainController.h"

namespace scan_screens_testing {

class RecordingMainController : public platform::Object, public MPMainController {
public:
    bool handleURL(const platform::URL& url) override
    {
        opened.push_back(url.path());
        return true;
    }
    void startDeviceSetup() override { }
    std::vector<std::string> opened;
};

class ScanTaskAppDelegate : public platform::ApplicationDelegate, public MPMainViewControllerOwner, public MPApplicationWindowOwner {
public:
    std::shared_ptr<platform::Object> mainViewController() const override { return main; }
    std::shared_ptr<platform::View> window() const override { return stageWindow; }
    std::shared_ptr<RecordingMainController> main = std::make_shared<RecordingMainController>();
    std::shared_ptr<platform::View> stageWindow;
};

} // namespace scan_screens_testing
