// The connection screens list the current printer's adapters as the
// printer reports them.

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "tools/MPPrinterConnectionsViewController.h"

namespace printer_connections_test {

std::shared_ptr<MPNetworkInfo> adapter(MPNetworkType type, bool connected, std::optional<std::string> name, std::optional<std::string> address)
{
    auto record = std::make_shared<MPNetworkInfo>();
    record->setNetworkType(type);
    record->setConnected(connected);
    record->setName(std::move(name));
    record->setIPAddress(std::move(address));
    return record;
}

class FakeNetworkInfo final : public MPDeviceNetworkInfo {
public:
    NetworkInfoList networkInfoList() const override { return list; }
    NetworkInfoList list;
};

TEST(MPPrinterConnectionsViewController, BothFormsListTheCurrentPrintersAdapters)
{
    platform::testing::TemporaryContainer container;
    MPDeviceNetworkInfo::registerRealisation([](const std::shared_ptr<MPDevice>&) {
        auto info = std::make_shared<FakeNetworkInfo>();
        info->list = {
            adapter(MPNetworkTypeWired, true, std::nullopt, std::string("192.0.2.10")),
            adapter(MPNetworkTypeWireless, false, std::string("ExampleNet"), std::nullopt),
            adapter(MPNetworkTypeWirelessDirect, true, std::string("DIRECT-Example"), std::string("192.168.223.1")),
            adapter(MPNetworkTypeUnknown, true, std::string("ignored"), std::nullopt),
        };
        return info;
    });
    auto manager = MPDevicesManager::defaultManager();
    auto device = MPDevice::initWithService(devices_testing::FakeRawService::make("SN-CONN", "Office", { "127.0.0.1" }));

    const std::vector<std::string> expected {
        "Wired (Ethernet): Connected, 192.0.2.10",
        "Wireless: Not connected, ExampleNet",
        "Wireless Direct: Connected, DIRECT-Example, 192.168.223.1",
    };
    std::vector<std::shared_ptr<MPPrinterConnectionsViewController>> screens {
        std::make_shared<MPConnectionDetailedViewController>(), std::make_shared<MPiPhonzAdadeerConnectionsViewController>() };
    for (const auto& screen : screens) {
        manager->setCurrentDevice(device);
        screen->view();
        std::vector<std::string> shown;
        for (const auto& row : screen->rows())
            shown.push_back(row->text());
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(screen->title(), "Printer Connection");
    }

    // Without a printer there is nothing to retrieve.
    manager->setCurrentDevice(nullptr);
    auto none = std::make_shared<MPiPhonzAdadeerConnectionsViewController>();
    none->view();
    ASSERT_EQ(none->rows().size(), 1u);
    EXPECT_EQ(none->rows()[0]->text(), "Not applicable");
    EXPECT_FALSE(none->networkInfo());

    MPDeviceNetworkInfo::registerRealisation([](const std::shared_ptr<MPDevice>&) { return nullptr; });
}

} // namespace printer_connections_test
