// The set-up service resolver against a real avahi-daemon in a private
// network namespace (run through tests/support/netns-avahi.sh): without a
// name it takes the first printer service announced, with a name only that
// one; a name nobody announces resolves to nothing; a cancelled search
// never answers.

#include "setup/wireless/MPSetupServiceResolver.h"

#include <gtest/gtest.h>

#include "platform/foundation/testing/SpinRunLoop.h"
#include "tests/support/ServiceDiscoveryFixture.h"

namespace setup_service_resolver_peer_test {

struct Outcome {
    bool answered { false };
    std::shared_ptr<platform::NetService> service;
};

class SetupServiceResolverPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (auto reason = testsupport::serviceDiscoveryUnavailableReason())
            GTEST_SKIP() << *reason;
    }

    static Outcome resolve(std::optional<std::string> name)
    {
        Outcome outcome;
        auto resolver = std::make_shared<MPSetupServiceResolver>(std::move(name), std::nullopt);
        resolver->resolveWithCompletion([&](std::shared_ptr<platform::NetService> service) {
            EXPECT_FALSE(outcome.answered) << "answered twice";
            outcome.answered = true;
            outcome.service = std::move(service);
        });
        // A bound for busy machines; a name nobody announces answers after
        // the 4-second resolve time-out.
        EXPECT_TRUE(platform::testing::spinUntil([&] { return outcome.answered; }, 60));
        return outcome;
    }
};

TEST_F(SetupServiceResolverPeer, TheNamedServiceOrTheFirstOneAnnouncedIsResolved)
{
    testsupport::PublishedService setup("VQ Steward Setup", "_pdl-datastream._tcp", 9100, { "ty=Steward Demo Printer 100 series" });
    ASSERT_TRUE(setup.publish());

    auto first = resolve(std::nullopt);
    ASSERT_TRUE(first.service);
    EXPECT_EQ(first.service->name(), "VQ Steward Setup");
    EXPECT_FALSE(first.service->hostName().empty());
    EXPECT_EQ(first.service->port(), 9100);

    testsupport::PublishedService other("Other Printer", "_pdl-datastream._tcp", 9100, { "ty=Example Laser 1" });
    ASSERT_TRUE(other.publish());
    struct Case {
        const char* name;
        bool found;
    };
    for (const auto& c : { Case { "VQ Steward Setup", true }, Case { "Other Printer", true }, Case { "Nobody Here", false } }) {
        SCOPED_TRACE(c.name);
        auto named = resolve(c.name);
        ASSERT_EQ(static_cast<bool>(named.service), c.found);
        if (c.found)
            EXPECT_EQ(named.service->name(), c.name);
    }
}

TEST_F(SetupServiceResolverPeer, ACancelledSearchNeverAnswers)
{
    bool answered = false;
    auto resolver = std::make_shared<MPSetupServiceResolver>(std::nullopt, std::nullopt);
    resolver->resolveWithCompletion([&](std::shared_ptr<platform::NetService>) { answered = true; });
    resolver->cancel();
    testsupport::PublishedService setup("VQ Steward Setup", "_pdl-datastream._tcp", 9100, { "ty=Steward Demo Printer 100 series" });
    ASSERT_TRUE(setup.publish());
    // A second search sees the service, so the first one would have too
    // (searched again while the daemon, on a busy machine, has yet to
    // announce it within one search's time).
    auto seen = resolve(std::nullopt);
    for (int again = 0; again < 3 && !seen.service; ++again)
        seen = resolve(std::nullopt);
    EXPECT_TRUE(seen.service);
    EXPECT_FALSE(answered);

    auto empty = resolve(std::string());
    EXPECT_FALSE(empty.service) << "an empty name names nothing";
}

} // namespace setup_service_resolver_peer_test
