// Saving 50 photo pages at 600 dpi (letter, 5100 x 6600 pixels, JPEG at
// quality 85) as a folder of pictures in Documents, as the scan task does
// once the user has named the folder: a folder made in the temporary
// folder, each page's file copied into it, the folder moved into Documents
// and the documents list refreshed; timed from the name's acceptance to
// the dialog's answer. Printed side by side, best of 3 rounds each:
// - ours;
// - the reference: `cp -r` of a folder of the same 50 files into the
//   temporary folder, then `mv` of the copy into Documents, started as
//   their users start them (the goal: ours within 1.2 times).
// The pages are made once at run time: white paper with lines of dark
// word-like blocks.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Application.h"
#include "platform/foundation/ApplicationDelegate.h"
#include "platform/foundation/Container.h"
#include "bench/support/TextPage.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Window.h"
#include "scanning/MPScanConstants.h"
#include "scanning/screens_testing/TestScanViewController.h"
#include "scanning/task/MPScanByScannerTaskController.h"
#include "ui/shell/MPMainController.h"


namespace scan_save_images_bench {

using Clock = std::chrono::steady_clock;
constexpr int kPages = 50;
constexpr int kRounds = 3;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The wall time of a program run to its end; negative when it failed.
double runProgram(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const auto& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return secondsSince(start);
}

// The root controller: the saved folder's first file is handed to it.
class MainController final : public platform::Object, public MPMainController {
public:
    bool handleURL(const platform::URL&) override { return true; }
    void startDeviceSetup() override { }
};

class AppDelegate final : public platform::ApplicationDelegate, public MPMainViewControllerOwner, public MPApplicationWindowOwner {
public:
    std::shared_ptr<platform::Object> mainViewController() const override { return main; }
    std::shared_ptr<platform::View> window() const override { return stageWindow; }
    std::shared_ptr<MainController> main = std::make_shared<MainController>();
    std::shared_ptr<platform::View> stageWindow;
};

// One save by the task; its wall time, or negative.
double ours(const platform::Data& page, int round)
{
    MPScanByScannerTaskController::setScanScreenFactory([] { return scan_screens_testing::TestScanViewController::make(nullptr); });
    auto window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
    auto task = std::make_shared<MPScanByScannerTaskController>();
    window->setRootViewController(task->contentViewController());
    window->makeKeyAndVisible();
    auto delegate = std::make_shared<AppDelegate>();
    delegate->stageWindow = window;
    platform::Application::sharedApplication()->setDelegate(delegate);
    auto screen = task->scanViewController();
    screen->scanInfo()->setContentType(std::string(kMPScanContentTypePhoto));
    MPScanByScannerTaskController::PageList pages;
    for (int i = 0; i < kPages; ++i) {
        auto scanned = std::make_shared<MPScanPage>(static_cast<unsigned>(i));
        if (!scanned->appendScannedData(page))
            return -1;
        scanned->synchronize();
        pages.push_back(scanned);
    }
    task->scanControllerDidScanPages(*screen, pages);
    task->scanPreviewControllerWantToSaveAllPages(*task->previewController());
    if (!platform::testing::spinUntil([&] { return task->scanResultFileURL().has_value(); }, 60))
        return -1;
    std::optional<bool> answer;
    const auto start = Clock::now();
    double seconds = -1;
    task->renameFileViewControllerWantsToRenameItemWithNewName(*task->saveAsViewController(), "Ours " + std::to_string(round),
        [&](bool ok) {
            seconds = secondsSince(start);
            answer = ok;
        });
    if (!platform::testing::spinUntil([&] { return answer.has_value(); }, 120) || !*answer)
        return -1;
    // Let the task finish (the saving indicator's pause, the opening).
    (void)platform::testing::spinUntil([&] { return task->pages().empty(); }, 30);
    window->setHidden(true);
    platform::Application::sharedApplication()->setDelegate(nullptr);
    MPScanByScannerTaskController::setScanScreenFactory(nullptr);
    return seconds;
}

double reference(const std::string& pagesFolder, int round)
{
    const auto copy = platform::Container::temporaryDirectory() + "/Reference " + std::to_string(round);
    const auto saved = platform::Container::documentsDirectory() + "/Reference " + std::to_string(round);
    const double cp = runProgram({ "cp", "-r", pagesFolder, copy });
    const double mv = cp < 0 ? -1 : runProgram({ "mv", copy, saved });
    return cp < 0 || mv < 0 ? -1 : cp + mv;
}

void measure()
{
    platform::testing::TemporaryContainer container;
    (void)platform::FileManager::createDirectory(platform::Container::documentsDirectory(), true);
    const auto page = benchsupport::textPageJPEG(600);
    // The reference's folder: the same files, made once.
    const auto pagesFolder = platform::Container::temporaryDirectory() + "/reference pages";
    (void)platform::FileManager::createDirectory(pagesFolder, true);
    for (int i = 0; i < kPages; ++i)
        if (!platform::FileManager::writeAtomically(pagesFolder + "/page " + std::to_string(i) + ".jpeg", page).ok()) {
            std::printf("save images: could not write the pages\n");
            return;
        }
    double mine = 1e9, theirs = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        const double a = ours(page, round);
        const double b = reference(pagesFolder, round);
        if (a < 0 || b < 0) {
            std::printf("save images: round %d failed (ours %.3f s, reference %.3f s)\n", round, a, b);
            return;
        }
        mine = std::min(mine, a);
        theirs = std::min(theirs, b);
    }
    std::printf("save images: %d pages at 600 dpi, %.1f MB each, as a folder in Documents\n", kPages, double(page.size()) / 1e6);
    std::printf("ours (copies, move, list refreshed): %.1f ms; cp -r and mv: %.1f ms; ratio %.2f (goal within 1.2)\n", mine * 1000,
        theirs * 1000, mine / theirs);
}

} // namespace scan_save_images_bench

int main()
{
    scan_save_images_bench::measure();
    return 0;
}
