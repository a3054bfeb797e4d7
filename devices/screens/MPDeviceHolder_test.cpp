// The printer row model and its cell: when a row is redrawn, what a search
// text finds, and what the cell shows for a device.

#include <gtest/gtest.h>

#include "core/network/MPIPAddress.h"
#include "devices/MPDevicesManager.h"
#include "devices/screens/MPDeviceHolder.h"
#include "devices/screens/MPDeviceListCell.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/testing/TemporaryFolder.h"

namespace device_holder_test {

// The holder keeps its delegate weakly, so a test must hold the shared pointer for as long as it
// counts.
struct Redraws : MPDeviceHolderDelegate {
    void deviceHolderDidUpdate(MPDeviceHolder&) override { ++count; }
    int count { 0 };
};

// The serial number follows from the name, for example "SN-Hall Printer". Two calls with equal
// arguments therefore describe the same printer through two separate objects, which the equality
// test relies on.
std::shared_ptr<MPDevice> printerAt(const std::string& name, const std::string& model, const std::string& address)
{
    auto device = MPDevice::initWithModelName(model, name, "SN-" + name);
    device->setIPAddresses({ MPIPAddress::addressWithString(address, 9100) });
    return device;
}

class DeviceHolderTest : public ::testing::Test {
protected:
    // Points the container at a folder of this test, so that paths built from it, such as those of
    // cached icons, stay out of the real application folders. The folder is a member and so
    // outlives TearDown, which resets the root.
    void SetUp() override { platform::Container::setRoot(root.path()); }
    void TearDown() override { platform::Container::setRoot(""); }
    platform::testing::TemporaryFolder root;
};

TEST_F(DeviceHolderTest, ALostPrinterRedrawsItsRowOnce)
{
    auto device = printerAt("Hall Printer", "VQ T1", "127.0.2.10");
    auto holder = MPDeviceHolder::deviceHolderForDevice(device);
    auto redraws = std::make_shared<Redraws>();
    holder->setDelegate(redraws);
    // The saved flag starts as false although the printer has an address. That difference is what
    // makes the first notification below a redraw.
    EXPECT_FALSE(holder->savedDeviceAvailableFlag());

    device->postDeviceStateDidChange(); // first look: available now
    EXPECT_EQ(redraws->count, 1);
    EXPECT_TRUE(holder->savedDeviceAvailableFlag());
    device->postDeviceStateDidChange();
    EXPECT_EQ(redraws->count, 1) << "same availability, no redraw";

    // Availability goes from true to false, which gives the second redraw. The notification after
    // it finds false already saved and adds none.
    device->setIPAddresses({});
    device->postDeviceStateDidChange();
    EXPECT_EQ(redraws->count, 2);
    device->postDeviceStateDidChange();
    EXPECT_EQ(redraws->count, 2);
}

TEST_F(DeviceHolderTest, FindsAPrinterByAddressNameOrModelInAnyCase)
{
    auto holder = MPDeviceHolder::deviceHolderForDevice(printerAt("Hall Printer", "VQ Rowlite T1", "127.0.2.10"));
    auto named = MPDeviceHolder::deviceHolderForDevice(MPDevice::initWithModelName("VQ T2", "Lab", "SN-LAB"));
    // This printer is known by a host name that carries a numeric address, so the cases can tell
    // the two texts apart.
    named->device()->setIPAddresses({ MPIPAddress::addressWithHostName("lab-printer.example.com", { MPIPAddress::addressWithString("127.0.3.7", 9100) }, 9100) });
    struct Case {
        const char* text;
        bool hall, lab;
    };
    const Case cases[] = {
        { "127.0", true, false },
        { "0.2.10", true, false },
        { "hall printer", true, false },
        { "HALL", true, false },
        { "rowlite", true, false },
        { "LAB-PRINTER.EXAMPLE", false, true },
        { "vq", true, true },
        { "nowhere", false, false },
    };
    for (const auto& c : cases) {
        // The searched text is added to the message, since a failure inside the loop would not
        // tell which row it belongs to.
        EXPECT_EQ(holder->deviceInfoContainsString(c.text), c.hall) << c.text;
        EXPECT_EQ(named->deviceInfoContainsString(c.text), c.lab) << c.text;
    }
}

TEST_F(DeviceHolderTest, HoldersAreEqualForTheSameDeviceObject)
{
    auto device = printerAt("Hall Printer", "VQ T1", "127.0.2.10");
    auto a = MPDeviceHolder::deviceHolderForDevice(device);
    auto b = MPDeviceHolder::deviceHolderForDevice(device);
    // Name, model and address all match the first device, so only the identity of the object can
    // make the holders differ.
    auto other = MPDeviceHolder::deviceHolderForDevice(printerAt("Hall Printer", "VQ T1", "127.0.2.10"));
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_FALSE(a->isEqual(*other)) << "another object of the same printer";
}

TEST_F(DeviceHolderTest, TheCellShowsTheDevice)
{
    auto device = printerAt("Hall Printer", "VQ T1", "127.0.2.10");
    auto holder = MPDeviceHolder::deviceHolderForDevice(device);
    // Asks with the holder's own identifier, because filling skips a cell that carries another one
    // and the labels would stay empty.
    auto cell = std::dynamic_pointer_cast<MPDeviceListCell>(holder->tableViewCellWithIdentifier(kMPDeviceHolderCellIdentifier));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->printerNameLabel()->text(), "Hall Printer");
    EXPECT_EQ(cell->modelNameLabel()->text(), "VQ T1");
    // Takes the expected text from the device, so the test does not fix how an address is written
    // for people.
    EXPECT_EQ(cell->IPAddressLabel()->text(), device->humanReadableAddressString().value_or(""));
    EXPECT_EQ(cell->statusImageName(), "Status_Green");
    EXPECT_TRUE(cell->WendraStatusImageView()->isHidden()) << "not capable of e-mail printing";
    EXPECT_FALSE(cell->isCheckmarkShown());
    ASSERT_TRUE(cell->deviceIconImageView()->image());

    device->setIPAddresses({});
    // No change is posted here. The cell is filled again by hand, which shows that availability is
    // read at filling time and not remembered from the first fill.
    holder->fillTableViewCell(*cell);
    EXPECT_EQ(cell->statusImageName(), "Status_Red") << "unavailable";

    // A cell of another kind of row is left alone.
    auto foreign = MPDeviceListCell::initWithReuseIdentifier("Other");
    // The cell has the right class but the wrong identifier, so the empty label proves that the
    // identifier alone decides.
    holder->fillTableViewCell(*foreign);
    EXPECT_EQ(foreign->printerNameLabel()->text(), "");
}

} // namespace device_holder_test
