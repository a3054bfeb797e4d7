/*
 * Puts the given screen in a navigation controller and shows it modally over the root controller
 * of a newly made window stage.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/WebDAVWindowStage.h"

#include "ui/MPNavigationController.h"
#include "ui/testing/UITestStage.h"

namespace webdav_window_test {

MainWindow showOverMainController(platform::UserInterfaceIdiom idiom, const platform::ViewControllerRef& root)
{
    const bool pad = idiom == platform::UserInterfaceIdiom::Pad;
    // Every idiom other than Pad gets the 320 by 568 window.
    auto stage = std::make_shared<ui_testing::MainWindowStage>(pad ? platform::Size { 1024, 768 } : platform::Size { 320, 568 }, idiom);
    auto navigation = std::make_shared<MPNavigationController>(root);
    stage->root->showModalController(navigation, false, {});
    return { stage->window, navigation, stage };
}

} // namespace webdav_window_test
