// The interface registry, identifiers, equality and composites.

#include <algorithm>
#include <gtest/gtest.h>

#include "devices/MPInterfaceRegistry.h"
#include "devices/MPPrintInterface.h"

namespace interface_test {

// A scan-like interface entered by the test: suitable for any scan kind.
class ProbeScanInterface : public MPInterface {
    PLATFORM_CLASS(ProbeScanInterface, MPInterface)
public:
    static constexpr const char* kIdentifier = "probe.scan";
    static bool isSuitableForDeviceTraits(const MPDeviceTraits& traits) { return traits.isInterfaceKindSupported(kMPInterfaceKindScan); }
    std::string identifier() const override { return kIdentifier; }
    unsigned order() const override { return 20; }
};

// A composite over print and probe.scan.
class ProbeCompositeInterface : public MPInterface {
    PLATFORM_CLASS(ProbeCompositeInterface, MPInterface)
public:
    static constexpr const char* kIdentifier = "probe.composite";
    // False for any traits, yet the last test still gets this class as a composite:
    // compositeInterfacesWithBasicInterfaces does not go by this answer.
    static bool isSuitableForDeviceTraits(const MPDeviceTraits&) { return false; }
    // These must equal the identifiers of the interfaces handed in; the second is
    // ProbeScanInterface::kIdentifier.
    static std::vector<std::string> dependedInterfaceIdentifiers() { return { "print", "probe.scan" }; }
    std::string identifier() const override { return kIdentifier; }
    unsigned order() const override { return 30; }
    // Keeps the order in which the interfaces are added, which the composite test compares.
    void addDependedInterface(const std::shared_ptr<MPInterface>& interface) override { depended.push_back(interface); }
    std::vector<std::shared_ptr<MPInterface>> dependedInterfaces() const override { return depended; }
    std::vector<std::shared_ptr<MPInterface>> depended;
};

class InterfaceRegistry : public testing::Test {
protected:
    // The registry outlives each test, so a probe class left in it would change the counts and
    // identifiers the next test sees. Withdrawing a class that was not registered does nothing, so
    // tests that enter one probe or none need no special case.
    void TearDown() override
    {
        MPInterfaceRegistry::unregisterInterfaceForTesting(&ProbeScanInterface::staticClass());
        MPInterfaceRegistry::unregisterInterfaceForTesting(&ProbeCompositeInterface::staticClass());
    }
    static std::size_t count() { return MPInterfaceRegistry::registeredInterfaces().size(); }
};

TEST_F(InterfaceRegistry, PrintIsRegisteredAtLoadTimeAndClassesEnterOnce)
{
    // Taken as a baseline, since the number of classes registered at load time depends on what is
    // linked in.
    std::size_t before = count();
    ASSERT_GE(before, 1u);
    auto descriptor = MPInterfaceRegistry::descriptorFor<ProbeScanInterface>();
    MPInterfaceRegistry::registerInterface(descriptor);
    // Same class object as the call before, so the list still grows by one only.
    MPInterfaceRegistry::registerInterface(descriptor);
    EXPECT_EQ(count(), before + 1);
    descriptor.identifier.reset();
    // A class not yet held, so that the unchanged count can come only from the missing identifier
    // and not from the duplicate check.
    descriptor.interfaceClass = &ProbeCompositeInterface::staticClass();
    MPInterfaceRegistry::registerInterface(descriptor);
    EXPECT_EQ(count(), before + 1);
}

TEST_F(InterfaceRegistry, IdentifiersFollowTheTraits)
{
    MPInterfaceRegistry::registerInterface(MPInterfaceRegistry::descriptorFor<ProbeScanInterface>());
    // The probe is registered by now, but without a scan trait the scan kind is not supported, so
    // only print is left.
    auto plain = MPInterface::interfaceIdentifiersWithDeviceTraits(MPDeviceTraits({}, false, false));
    EXPECT_EQ(plain, std::vector<std::string>({ "print" }));
    auto scanning = MPInterface::interfaceIdentifiersWithDeviceTraits(MPDeviceTraits({ kMPSOAPScanDeviceTrait }, false, false));
    // The registry promises no order, so the result is sorted before it is compared.
    std::sort(scanning.begin(), scanning.end());
    EXPECT_EQ(scanning, std::vector<std::string>({ "print", "probe.scan" }));
}

TEST_F(InterfaceRegistry, CreationNeedsAKnownIdentifierAndASerialNumber)
{
    EXPECT_FALSE(MPInterface::interfaceWithIdentifier("nothing", std::string("SN")));
    // The identifier is a known one here, so the null result comes from the missing serial number.
    EXPECT_FALSE(MPInterface::interfaceWithIdentifier("print", std::nullopt));
    auto print = MPInterface::interfaceWithIdentifier("print", std::string("SN"));
    ASSERT_TRUE(print);
    EXPECT_EQ(print->serialNumber(), "SN");
    EXPECT_EQ(print->order(), 10u);
    EXPECT_FALSE(print->isAvailable());
}

TEST_F(InterfaceRegistry, EqualityIsByIdentifier)
{
    MPInterfaceRegistry::registerInterface(MPInterfaceRegistry::descriptorFor<ProbeScanInterface>());
    auto a = MPInterface::interfaceWithIdentifier("print", std::string("A"));
    // The serial number differs from the first one on purpose: it must count neither in equality
    // nor in the hash.
    auto b = MPInterface::interfaceWithIdentifier("print", std::string("B"));
    // Shares serial number "A" with the first print interface, which leaves the identifier as the
    // difference.
    auto scan = MPInterface::interfaceWithIdentifier("probe.scan", std::string("A"));
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(a->isEqual(*scan));
}

TEST_F(InterfaceRegistry, CompositesNeedOneSerialNumberAndEveryDependedInterface)
{
    auto printA = MPInterface::interfaceWithIdentifier("print", std::string("A"));
    auto printB = MPInterface::interfaceWithIdentifier("print", std::string("B"));
    // Null and an empty list mean different things: null is the answer to unusable input, here no
    // interfaces at all or two serial numbers, while an empty list says that the input was fine
    // but no composite could be built from it.
    EXPECT_FALSE(MPInterface::compositeInterfacesWithBasicInterfaces({}));
    EXPECT_FALSE(MPInterface::compositeInterfacesWithBasicInterfaces({ printA, printB }));
    auto none = MPInterface::compositeInterfacesWithBasicInterfaces({ printA });
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    MPInterfaceRegistry::registerInterface(MPInterfaceRegistry::descriptorFor<ProbeScanInterface>());
    MPInterfaceRegistry::registerInterface(MPInterfaceRegistry::descriptorFor<ProbeCompositeInterface>());
    auto scanA = MPInterface::interfaceWithIdentifier("probe.scan", std::string("A"));
    // The composite is registered now, but "probe.scan" is not among the interfaces given, so it
    // is left out and the list is empty rather than null.
    EXPECT_TRUE(MPInterface::compositeInterfacesWithBasicInterfaces({ printA })->empty());
    auto composites = MPInterface::compositeInterfacesWithBasicInterfaces({ printA, scanA });
    ASSERT_TRUE(composites);
    ASSERT_EQ(composites->size(), 1u);
    auto composite = std::dynamic_pointer_cast<ProbeCompositeInterface>(composites->front());
    ASSERT_TRUE(composite);
    EXPECT_EQ(composite->serialNumber(), "A");
    // Compares shared pointers, so the composite must hold the very instances passed in, print
    // first, and not equal ones made anew.
    EXPECT_EQ(composite->depended, (std::vector<std::shared_ptr<MPInterface>> { printA, scanA }));
}

} // namespace interface_test

using interface_test::ProbeCompositeInterface;
using interface_test::ProbeScanInterface;
PLATFORM_DEFINE_CLASS(ProbeScanInterface);
PLATFORM_DEFINE_CLASS(ProbeCompositeInterface);
