// The demo printer is one printer to the registered cloud printers: its
// device (named by the serial number of its product configuration) and its
// printer (named by the serial number of its device ID) agree, so a cloud
// printer registered under the device's serial number, as the e-mail
// printing searches register it, is what its e-mail printing state reads.

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Printer/GBPrinter.h"
#include "cloudprint/MPWendraDeviceInfo.h"
#include "cloudprint/browsers/GBCPFavoritesServiceBrowser.h"
#include "cloudprint/printers/GBCPPrinterAttributesResolver.h"
#include "devices/MPDevicesManager.h"
#include "devices/virtual/MPVirtualRawService.h"
#include "devices/virtual/MPVirtualResourcesManager.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "tova/testing/EndRequestScheduler.h"

namespace wendra_demo_printer_test {

using platform::testing::spinUntil;

TEST(WendraDemoPrinter, RegisteredUnderTheDevicesSerialNumberItsAddressShows)
{
    platform::testing::TemporaryContainer container;
    GBCPFavoritesServiceBrowser::installAsCloudPrintFavorites();
    GBCPFavoritesServiceBrowser::resetSharedCPFavoritesServiceBrowser();
    // Loopback, so nothing could leave the machine even if a request escaped.
    MPVirtualRawService::setVirtualHostForTesting(std::string("127.0.0.81"));
    MPVirtualResourcesManager::defaultManager().reset();
    auto manager = MPDevicesManager::initWithServiceType(std::nullopt);
    manager->startVirtualDevice();
    std::shared_ptr<MPDevice> device;
    std::shared_ptr<MPPrintInterface> print;
    ASSERT_TRUE(spinUntil([&] {
        device = manager->currentDevice();
        print = device ? std::dynamic_pointer_cast<MPPrintInterface>(device->interfaceForIdentifier(MPPrintInterface::kIdentifier)) : nullptr;
        return print && print->printer() && print->printer()->serialNumber();
    }, 60));
    ASSERT_TRUE(device->serialNumber());
    EXPECT_EQ(print->printer()->serialNumber(), device->serialNumber()) << "the device ID names the same printer";
    EXPECT_TRUE(device->serialNumber()->starts_with("Virtual_"));

    // As a search registers the cloud printer it found for this device.
    auto cloud = std::make_shared<GBCPPrintService>();
    GBCPPrinterAttributesResolver resolver;
    cloud->printerAttributesResolverDidResolveAttributes(resolver,
        platform::Value::dictionary({ { "serialNumber", *device->serialNumber() }, { "ID", "P-DEMO" },
            { "email", "demo-printer@print.example.com" } }));
    ASSERT_TRUE(GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser()->registerPrintService(cloud));
    EXPECT_TRUE(print->isWendraActivated());
    EXPECT_EQ(print->email(), "demo-printer@print.example.com");
    auto info = MPWendraDeviceInfo::WendraDeviceInfoForDevice(device);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->isWendraActivated()) << "the printer settings' row shows the address, not Off";
    EXPECT_EQ(info->emailInPrintInterface(), "demo-printer@print.example.com") << "the details' address row and its contact";

    GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser()->unregisterAllPrintServices();
    info.reset();
    print.reset();
    device.reset();
    manager->setCurrentDevice(nullptr);
    manager->stop();
    tovatest::endDefaultRequestScheduler();
    MPVirtualResourcesManager::defaultManager().reset();
    MPVirtualRawService::setVirtualHostForTesting(std::nullopt);
    GBCPFavoritesServiceBrowser::resetSharedCPFavoritesServiceBrowser();
}

} // namespace wendra_demo_printer_test
