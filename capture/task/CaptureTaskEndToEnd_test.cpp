// The capture task from the camera to the saved document: a feed camera
// shows a photo of a printed page (the kernel's fixture), the shutter takes
// it, the boundary screen finds and straightens the page, a small test
// still becomes a page as it is, and the pages are saved as one named PDF
// that pdfinfo, pdfimages and qpdf read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"
#include "app/analytics/MPGANClient.h"
#include "app/analytics/MPGANEnvironment.h"
#include "capture/task/MPScanByCameraTaskController.h"
#include "libQuadrixKernel/testing/CapturedPageFixture.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/ApplicationDelegate.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/CommandOutput.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/media/Camera.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "ui/shell/MPMainController.h"

namespace capture_task_end_to_end_test {

using platform::testing::commandOutput;
using platform::testing::spinUntil;

// The temporary container is a member, so it is made when the environment object is constructed
// and lasts until GoogleTest deletes that object after the run.
class EndToEndContainer : public ::testing::Environment {
private:
    platform::testing::TemporaryContainer m_container;
};
// Runs during static initialization, ahead of the tests. GoogleTest takes ownership of the
// environment, so the pointer must not be deleted here.
const auto* const kEndToEndContainer = ::testing::AddGlobalTestEnvironment(new EndToEndContainer());

class RecordingMainController : public platform::Object, public MPMainController {
public:
    // finishSaving hands over the saved document as a file URL; keeping its path lets the test see
    // both that saving has ended and where the file went.
    bool handleURL(const platform::URL& url) override
    {
        opened.push_back(url.path());
        return true;
    }
    void startDeviceSetup() override { }
    std::vector<std::string> opened;
};

// The task needs two things from the application delegate: the window whose touches it locks while
// a page is composed, and the main controller that opens the saved file. This class answers both.
class AppDelegate : public platform::ApplicationDelegate, public MPMainViewControllerOwner, public MPApplicationWindowOwner {
public:
    std::shared_ptr<platform::Object> mainViewController() const override { return main; }
    std::shared_ptr<platform::View> window() const override { return stageWindow; }
    std::shared_ptr<RecordingMainController> main = std::make_shared<RecordingMainController>();
    std::shared_ptr<platform::View> stageWindow;
};

struct PDFImage {
    std::string encoding;
    int width, height, xppi, yppi;
};

// The images of a PDF as `pdfimages -list` lists them.
std::vector<PDFImage> pdfImages(const std::string& pdf)
{
    std::istringstream lines(commandOutput("pdfimages -list '" + pdf + "' 2>&1"));
    std::vector<PDFImage> images;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int page = 0, number = 0, width = 0, height = 0, bpc = 0, object = 0, id = 0, xppi = 0, yppi = 0;
        std::string type, color, comp, enc, interp;
        // A line counts only if every column reads in its type, so the heading and the dashed rule
        // fall out at the first integer, as does an error message. The columns are read up to yppi
        // and the rest of the line is ignored.
        if (fields >> page >> number >> type >> width >> height >> color >> comp >> bpc >> enc >> interp >> object >> id >> xppi >> yppi)
            images.push_back({ enc, width, height, xppi, yppi });
    }
    return images;
}

// The resolution pdfimages reports for an image of `pixels` at 300 dpi
// drawn over whole points.
int drawnPPI(int pixels)
{
    // 640 pixels are 153.6 points at 300 dpi, drawn over 154, which gives 640 * 72 / 154 = 299;
    // 480 pixels are 115.2 points, drawn over 116, which gives 298.
    return static_cast<int>(std::lround(pixels * 72.0 / std::ceil(pixels * 72.0 / 300)));
}

// A flat light ground with one blue block: for 640 by 480 the block is 320 by 96 with its corner
// at (64, 48).
platform::ImageRef testStill(int width, int height)
{
    platform::ImageRenderer renderer({ double(width), double(height) }, 1, true);
    renderer.context().setFillColor(platform::Color::white(0.85));
    renderer.context().fillRect({ 0, 0, double(width), double(height) });
    renderer.context().setFillColor(platform::Color(0.1, 0.3, 0.6));
    renderer.context().fillRect({ width * 0.1, height * 0.1, width * 0.5, height * 0.2 });
    return renderer.image();
}

class CaptureTaskEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Hits end in an empty function, so a run sends no analytics.
        MPGANClient::sharedInstance()->setTransport([](const MPGANHit&) { });
        auto defaults = platform::UserDefaults::standardUserDefaults();
        defaults->setBool(true, "kMPCaptureCoachmarkWasShown");
        defaults->setBool(true, "kMPScanPreviewCoachmarkWasShown");
        // Set before the task exists: its constructor reads the idiom to decide whether to
        // register as a modal activity, and the preview size and the import route depend on it
        // later.
        platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
        camera = platform::CameraDevice::makeFeedCamera();
        // In place before contentViewController() is called, because that call chooses between the
        // camera and the disabled screen and keeps its choice.
        platform::CameraDevice::setBackCameraForTesting(camera);
        window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
        delegate->stageWindow = window;
        platform::Application::sharedApplication()->setDelegate(delegate);
        task = std::make_shared<MPScanByCameraTaskController>();
        window->setRootViewController(std::make_shared<platform::NavigationController>(task->contentViewController()));
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    void TearDown() override
    {
        // Comes first, while the delegate still offers the window: if a page is still being
        // composed, this call unlocks the touches through it. The lines after it undo settings on
        // process-wide objects, which would otherwise carry over into the next test.
        task->clearResources();
        window->setHidden(true);
        platform::Application::sharedApplication()->setDelegate(nullptr);
        platform::CameraDevice::setBackCameraForTesting(nullptr);
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
        MPGANClient::sharedInstance()->setTransport(nullptr);
    }

    [[nodiscard]] bool cameraRuns()
    {
        // The capture screen is made on demand, so the wait is first for the controller and its
        // view, then for the session queue, and last for the session itself to report that it
        // runs.
        if (!spinUntil([&] { return task->captureViewController() && task->captureViewController()->isViewLoaded(); }))
            return false;
        task->captureViewController()->waitForSessionQueue();
        return spinUntil([&] { return task->cameraCapturer()->isSessionRunning(); });
    }

    // The frame on the camera, then the shutter.
    [[nodiscard]] bool shoot(const std::function<bool()>& pushFrame)
    {
        if (!cameraRuns() || !pushFrame())
            return false;
        auto& screen = *task->captureViewController();
        // The shutter is pressed only after the pushed frame has reached the preview view, so the
        // press does not overtake the frame.
        if (!spinUntil([&] { return screen.videoPreviewView->shownFrame() != nullptr; }))
            return false;
        screen.imageCaptureButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        return true;
    }

    std::shared_ptr<platform::CameraDevice> camera;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<AppDelegate> delegate = std::make_shared<AppDelegate>();
    std::shared_ptr<MPScanByCameraTaskController> task;
};

TEST_F(CaptureTaskEndToEnd, APhotographedPageAndATestStillBecomeOneNamedPDF)
{
    // A landscape camera photo of an A4 page: the boundary screen.
    capture_fixture::Scene scene;
    const auto photo = capture_fixture::photograph(scene);
    ASSERT_TRUE(shoot([&] { return camera->pushRGBFrame(photo.width, photo.height, photo.rgb.data()); }));
    ASSERT_TRUE(spinUntil([&] { return task->adjustBoundariesViewController() != nullptr; }, 30));
    auto boundary = task->adjustBoundariesViewController();
    ASSERT_TRUE(spinUntil([&] { return !boundary->isBusy() && boundary->nextButton()->isEnabled(); }, 240));
    EXPECT_TRUE(boundary->quadSuccessfullyDetected());
    ASSERT_TRUE(boundary->processedImage());
    // Kept for the end of the test, where the PDF's first image must have these same pixel
    // dimensions.
    const auto straightened = boundary->processedImage()->size();
    // An A4 page, whatever the camera's perspective did to it (the phone
    // turned the landscape photo, so the page lies on its side).
    EXPECT_NEAR(std::max(straightened.width, straightened.height) / std::min(straightened.width, straightened.height), 297.0 / 210.0, 0.05);
    boundary->nextButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    // The page joins the list only after its preview has been scaled, so the count is waited for
    // and not read at once.
    ASSERT_TRUE(spinUntil([&] { return task->pages().size() == 1 && !task->isComposingPage(); }, 60));
    EXPECT_TRUE(task->framewiseResultHasAutoDetectedBounds());
    ASSERT_TRUE(task->previewController());
    EXPECT_EQ(task->navigationController()->viewControllers().back(), task->previewController());

    // A small test still: a page as it is.
    task->scanPreviewControllerWantToScanNextPage(*task->previewController());
    // At 640 by 480 the still fails isFramewiseImageSize, so didCaptureImage composes the page
    // directly.
    ASSERT_TRUE(shoot([&] { return camera->pushFrame(*testStill(640, 480)); }));
    ASSERT_TRUE(spinUntil([&] { return task->pages().size() == 2 && !task->isComposingPage(); }, 60));
    EXPECT_EQ(task->navigationController()->viewControllers().size(), 2u) << "camera and preview, no boundary screen";

    // Saved under the proposed name's replacement.
    task->scanPreviewControllerWantToSaveAllPages(*task->previewController());
    // The URL is set on the main thread after the worker has written the PDF, in the same step
    // that fills in the name dialog; once it is there, the dialog can be read.
    ASSERT_TRUE(spinUntil([&] { return task->scanResultFileURL().has_value(); }, 60));
    auto dialog = task->saveAsViewController();
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(dialog->nameTextField->text().rfind("capture ", 0), 0u) << dialog->nameTextField->text();
    EXPECT_EQ(dialog->nameTextField->text(), task->pages().back()->nameWithoutIndex());
    dialog->nameTextField->setText("Desk Receipts");
    // Leads through the renaming, the storage and finishSaving, which opens the file; that last
    // step is what the next wait looks for.
    dialog->rename();
    ASSERT_TRUE(spinUntil([&] { return !delegate->main->opened.empty(); }, 60));
    const auto pdf = delegate->main->opened.back();
    EXPECT_EQ(pdf, platform::Container::documentsDirectory() + "/Desk Receipts.pdf");
    ASSERT_TRUE(platform::FileManager::fileExists(pdf));

    const auto check = commandOutput("qpdf --check '" + pdf + "' 2>&1");
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
    EXPECT_NE(commandOutput("pdfinfo '" + pdf + "' 2>&1").find("Pages:           2"), std::string::npos);
    const auto images = pdfImages(pdf);
    ASSERT_EQ(images.size(), 2u) << commandOutput("pdfimages -list '" + pdf + "'");
    // In the order the pages were taken: the straightened page, then the still.
    const std::pair<int, int> sizes[] = { { int(straightened.width), int(straightened.height) }, { 640, 480 } };
    for (std::size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE("image " + std::to_string(i + 1));
        EXPECT_EQ(images[i].encoding, "jpeg");
        EXPECT_EQ(images[i].width, sizes[i].first);
        EXPECT_EQ(images[i].height, sizes[i].second);
        // 300 dpi, drawn over whole points (rounded up).
        EXPECT_NEAR(images[i].xppi, drawnPPI(images[i].width), 1);
        EXPECT_NEAR(images[i].yppi, drawnPPI(images[i].height), 1);
        // The bound of 3 leaves room for the whole-point rounding, which takes the 480-pixel side
        // to 298.
        EXPECT_NEAR(images[i].xppi, 300, 3);
        EXPECT_NEAR(images[i].yppi, 300, 3);
    }
}

} // namespace capture_task_end_to_end_test
