// The device model: services, addresses, traits, interfaces and the archive.

#include <functional>

#include <gtest/gtest.h>

#include "devices/MPDevice.h"
#include "devices/MPPrintInterface.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/NotificationCenter.h"

namespace device_test {

using devices_testing::DeviceListener;
using devices_testing::FakeRawService;
using devices_testing::PrintServiceRegistration;

// An empty set with both flags off. Tests use it when the traits search should finish without
// offering scanning or copying.
std::shared_ptr<MPDeviceTraits> noTraits()
{
    return MPDeviceTraits::initWithTraits({}, false, false);
}

// What the interfaces finder does when it completes.
void deliverTraits(MPDevice& device, const std::shared_ptr<MPDeviceTraits>& traits)
{
    // The order follows the dependency: the traits are stored first, then marked as updated, and
    // only then is the device asked to apply its services, a call whose name makes it conditional
    // on readiness.
    device.updateWithDeviceTraits(traits);
    device.setIsDeviceTraitsUpdated(true);
    device.applyServicesToInterfacesIfReady();
}

TEST(Device, InitialisersNeedASerialNumber)
{
    // A missing serial number and an empty one are both refused, and the service-based initialiser
    // must refuse a missing one as well. Each yields a null device.
    EXPECT_FALSE(MPDevice::initWithModelName("M", "N", std::nullopt));
    EXPECT_FALSE(MPDevice::initWithModelName("M", "N", std::string()));
    EXPECT_FALSE(MPDevice::initWithService(FakeRawService::make(std::nullopt, "N", { "127.0.0.1" })));
    auto raw = FakeRawService::make("SN1", "Office", { "127.0.0.1" });
    raw->setModel("Example Inkdesk 1 series");
    auto device = MPDevice::initWithService(raw);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->modelName(), "Example Inkdesk 1 series");
    EXPECT_EQ(device->name(), "Office");
    EXPECT_EQ(device->serviceContainers().size(), 1u);
    // A device made from a service starts with a traits search under way, and counts as available
    // before any traits have arrived.
    EXPECT_TRUE(device->interfacesFinder());
    EXPECT_TRUE(device->isAvailable());
}

TEST(Device, OneDeviceForTwoServicesOfOneSerialNumber)
{
    // The two services share a serial number but have different names and addresses, so merging
    // them has to rest on the serial number alone.
    auto bonjour = FakeRawService::make("SN1", "Office", { "127.0.0.10" });
    auto typed = FakeRawService::make("SN1", "typed", { "127.0.0.11" });
    auto device = MPDevice::initWithService(bonjour);
    EXPECT_TRUE(device->addService(typed));
    // Adding a held service still returns true, so the result means "belongs to this device" and
    // not "was newly added". The container count tells the two apart.
    EXPECT_TRUE(device->addService(typed)); // held already: not added twice
    EXPECT_EQ(device->serviceContainers().size(), 2u);
    EXPECT_EQ(device->humanReadableAddressString(), "127.0.0.11");

    // Not current: nothing was applied, no interface is available, so the
    // address list empties and the traits search stops.
    deliverTraits(*device, noTraits());
    // One service remains afterwards, yet the addresses still empty. A non-empty container list
    // therefore does not imply that the device has an address.
    EXPECT_TRUE(device->removeService(bonjour));
    EXPECT_EQ(device->serviceContainers().size(), 1u);
    EXPECT_TRUE(device->IPAddresses().empty());
    EXPECT_FALSE(device->interfacesFinder());
    // The service is already gone, so a second removal reports false.
    EXPECT_FALSE(device->removeService(bonjour));

    // A service added later starts a new traits search.
    EXPECT_TRUE(device->addService(FakeRawService::make("SN1", "again", { "127.0.0.12" })));
    EXPECT_TRUE(device->interfacesFinder());
}

TEST(Device, ServiceOfAnotherSerialNumberIsRefused)
{
    auto device = MPDevice::initWithService(FakeRawService::make("SN1", "Office", { "127.0.0.10" }));
    auto listener = std::make_shared<DeviceListener>();
    // Attached after creation, so changes made while the device was being set up are not counted.
    device->addDelegate(listener);
    // Besides the false result, the name, address, container count and listener must all stay as
    // they were: a refused service leaves no partial update behind.
    EXPECT_FALSE(device->addService(FakeRawService::make("SN2", "Other", { "127.0.0.20" })));
    EXPECT_EQ(device->name(), "Office");
    EXPECT_EQ(device->humanReadableAddressString(), "127.0.0.10");
    EXPECT_EQ(device->serviceContainers().size(), 1u);
    EXPECT_EQ(listener->changes, 0);
}

TEST(Device, RawServicesWaitUntilTheDeviceIsCurrent)
{
    // Kept as a named local so that it lives until the test ends; nothing below refers to it.
    PrintServiceRegistration registration;
    auto raw = FakeRawService::make("SN1", "Office", { "127.0.0.10" });
    auto device = MPDevice::initWithService(raw);
    deliverTraits(*device, noTraits());
    // The print interface exists even with no traits at all. What it lacks until the device
    // becomes current is a printer.
    auto print = std::dynamic_pointer_cast<MPPrintInterface>(device->interfaceForIdentifier("print"));
    ASSERT_TRUE(print);
    EXPECT_FALSE(print->printer());
    EXPECT_FALSE(device->serviceContainers().front()->isApplied());

    device->didBecomeCurrent();
    EXPECT_TRUE(device->serviceContainers().front()->isApplied());
    // This is the same interface object that was fetched before the device became current, so
    // applying the service has to fill it in place rather than replace it.
    ASSERT_TRUE(print->printer());
    EXPECT_TRUE(print->isAvailable());
    // With empty traits, print is the single interface on offer.
    EXPECT_EQ(device->availableInterfaces().size(), 1u);

    // Removing the applied raw service removes its print service too.
    EXPECT_TRUE(device->removeService(raw));
    // The printer object itself stays; it is its list of print services that empties.
    EXPECT_TRUE(print->printer()->printServices().empty());
}

TEST(Device, EqualTraitsChangeNothing)
{
    auto device = MPDevice::initWithModelName("Example", "Office", "SN1");
    auto listener = std::make_shared<DeviceListener>();
    device->addDelegate(listener);
    auto traits = MPDeviceTraits::initWithTraits({ kMPRESTScanDeviceTrait }, true, false);
    device->updateWithDeviceTraits(traits);
    EXPECT_EQ(listener->changes, 1);
    EXPECT_TRUE(device->isWendraCapable());
    // A different object with equal content, so the update has to compare by value. Comparing
    // pointers would raise the count to 2.
    device->updateWithDeviceTraits(MPDeviceTraits::initWithTraits({ kMPRESTScanDeviceTrait }, true, false));
    EXPECT_EQ(listener->changes, 1);
    // New traits are merged; the e-mail flag follows the newest traits only.
    device->updateWithDeviceTraits(MPDeviceTraits::initWithTraits({ kMPSOAPScanDeviceTrait }, false, true));
    // ORing the flags, as traitsCombinedWithTraits does, would give true || false = true here. The
    // device must answer false while its trait set still grows to REST plus SOAP.
    EXPECT_FALSE(device->isWendraCapable());
    EXPECT_TRUE(device->isTindleCompatible());
    EXPECT_EQ(device->deviceTraits()->traits(), (MPDeviceTraits::TraitSet { kMPRESTScanDeviceTrait, kMPSOAPScanDeviceTrait }));
}

TEST(Device, DecodedDeviceHasInterfacesButNoServices)
{
    auto device = MPDevice::initWithModelName("Example Inkdesk 1 series", "Office", "SN9");
    // Traits are set before archiving, so the round trip covers the nested traits object as well
    // as the plain strings.
    device->updateWithDeviceTraits(MPDeviceTraits::initWithTraits({ kMPESCLScanDeviceTrait }, true, false));
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(device);
    ASSERT_TRUE(data);
    auto decoded = platform::KeyedUnarchiver::unarchiveObjectOfClass<MPDevice>(*data);
    // The result has two layers: this checks that decoding succeeded, and the next assertion on
    // the pointer checks that it produced a device.
    ASSERT_TRUE(decoded);
    auto back = *decoded;
    ASSERT_TRUE(back);
    EXPECT_EQ(back->serialNumber(), "SN9");
    EXPECT_EQ(back->name(), "Office");
    EXPECT_EQ(back->modelName(), "Example Inkdesk 1 series");
    EXPECT_TRUE(back->deviceTraits()->isEqual(*device->deviceTraits()));
    EXPECT_TRUE(back->isWendraCapable());
    EXPECT_TRUE(back->interfaceForIdentifier("print"));
    // The archived traits are back, but they do not count as freshly updated, and without services
    // the device is not available.
    EXPECT_FALSE(back->isDeviceTraitsUpdated());
    EXPECT_TRUE(back->serviceContainers().empty());
    EXPECT_FALSE(back->isAvailable());
    // Identity survives the archive: the decoded copy equals the source and hashes the same,
    // although they are separate objects.
    EXPECT_TRUE(back->isEqual(*device));
    EXPECT_EQ(back->hash(), device->hash());
}

TEST(Device, NamesAndAddresses)
{
    // Pairs of model name and expected result. "Example 1" gains the "VQ " prefix, names already
    // starting with "VQ" stay unchanged even without a space after it, and empty and missing names
    // each stay what they are.
    const std::pair<std::optional<std::string>, std::optional<std::string>> models[] = {
        { std::string(), std::string() },
        { std::string("VQ Example 1"), std::string("VQ Example 1") },
        { std::string("VQExample"), std::string("VQExample") },
        { std::string("Example 1"), std::string("VQ Example 1") },
        { std::nullopt, std::nullopt },
    };
    for (const auto& [model, expected] : models)
        EXPECT_EQ(MPDevice::initWithModelName(model, "N", "SN")->VQModelName(), expected);

    auto device = MPDevice::initWithModelName("M", "N", "SN");
    // No addresses gives no string at all, not an empty one.
    EXPECT_FALSE(device->humanReadableAddressString());
    // The IPv6 address is listed first, yet the IPv4 one is expected, so the choice goes by
    // address family and not by position. With only "::1" left, that one is used.
    device->setIPAddresses({ devices_testing::address("::1"), devices_testing::address("127.0.0.7") });
    EXPECT_EQ(device->humanReadableAddressString(), "127.0.0.7");
    device->setIPAddresses({ devices_testing::address("::1") });
    EXPECT_EQ(device->humanReadableAddressString(), "::1");
}

TEST(Device, NameChangesPostOnce)
{
    auto device = MPDevice::initWithModelName("M", "Old", "SN1");
    auto listener = std::make_shared<DeviceListener>();
    device->addDelegate(listener);
    // Setting the current name again must stay silent; only a real change reaches the listener.
    device->setName(std::string("Old"));
    EXPECT_EQ(listener->changes, 0);
    device->setName(std::string("New"));
    EXPECT_EQ(listener->changes, 1);
}

// Screens follow a printer's addresses (a printer losing its last one is
// being reconnected): each change of one device's addresses posts once.
TEST(Device, AddressChangesPostOncePerChange)
{
    auto device = MPDevice::initWithModelName("M", "N", "SN1");
    auto other = MPDevice::initWithModelName("M", "N", "SN2");
    int posts = 0;
    auto& centre = platform::NotificationCenter::defaultCenter();
    // Registered for this one device as the sender, so posts about the other device are filtered
    // out. The callback captures the local counter by reference, so the observer must be removed
    // before the test returns.
    auto token = centre.addObserver(kMPDeviceIPAddressesDidChangeNotification, device.get(), [&](const platform::Notification&) { ++posts; });
    struct Step {
        const char* name;
        std::function<void()> change;
        int posts;
    };
    // The steps build on one another, and the last number is the running total, not the posts of
    // that step. The second step repeats the address and stays at 1; the last invalidates a device
    // that has no addresses left and stays at 3. Reordering rows changes the expected totals.
    const Step steps[] = {
        { "first addresses", [&] { device->setIPAddresses({ devices_testing::address("127.0.0.7") }); }, 1 },
        { "the same addresses again", [&] { device->setIPAddresses({ devices_testing::address("127.0.0.7") }); }, 1 },
        { "another address", [&] { device->setIPAddresses({ devices_testing::address("::1") }); }, 2 },
        { "another device's addresses", [&] { other->setIPAddresses({ devices_testing::address("::1") }); }, 2 },
        { "lost with the services", [&] { device->invalidate(); }, 3 },
        { "still none", [&] { device->invalidate(); }, 3 },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // The count is read right after the change, so the notification has to be delivered before
        // the call returns. A non-fatal check lets the loop finish and the observer be removed.
        EXPECT_EQ(posts, step.posts);
    }
    EXPECT_TRUE(device->IPAddresses().empty());
    centre.removeObserver(token);
}

} // namespace device_test
