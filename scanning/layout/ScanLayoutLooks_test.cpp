// How the scan layout looks on a phone and on a tablet: the bed fitted
// into the view, the selection frame on a letter area with the rest
// dimmed, and the paper-size drop-down at the bed's top left.

#include <gtest/gtest.h>

#include "platform/foundation/Device.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanner.h"
#include "scanning/layout/MPScanLayoutController.h"
#include "scanning/testing/ScanTestDoubles.h"

namespace scan_layout_looks_test {

TEST(ScanLayoutLooks, PhoneAndTablet)
{
    struct Case {
        platform::Size size;
        platform::UserInterfaceIdiom idiom;
        const char* reference;
    };
    const Case cases[] = {
        { { 320, 360 }, platform::UserInterfaceIdiom::Phone, "scan-layout-phone.png" },
        { { 768, 600 }, platform::UserInterfaceIdiom::Pad, "scan-layout-pad.png" },
    };
    for (const auto& c : cases) {
        platform::testing::TemporaryContainer container;
        platform::Device::currentDevice()->setUserInterfaceIdiom(c.idiom);
        auto service = scanning_testing::FakeScanService::make("Scanner", "SN-LOOKS");
        service->maxScanSize = { 2550, 4200 };
        auto scanner = MPScanner::initWithScanService(service);
        auto info = MPScanInfo::defaultScanInfo();
        info->setScanner(scanner);
        info->setInputSourceType(std::string("Platen"));
        auto controller = MPScanLayoutController::create(info);
        auto& view = controller->scanLayoutView();
        view.setFrame({ { 0, 0 }, c.size });
        controller->viewWillAppear(false);
        view.layoutIfNeeded();
        view.canvas().layoutIfNeeded();
        auto image = platform::snapshotView(view, 1);
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
        ASSERT_TRUE(image.ok()) << c.reference;
        platform::testing::expectMatchesReference(*image.value(), c.reference);
    }
}

} // namespace scan_layout_looks_test
