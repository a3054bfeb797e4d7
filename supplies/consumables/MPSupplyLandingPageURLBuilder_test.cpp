// The supplies landing-page address against the printer simulator: its
// path segments, the cartridges' query (with awkward values), and the
// failures that end the build.

#include "supplies/consumables/MPSupplyLandingPageURLBuilder.h"

#include <gtest/gtest.h>

#include "devices/MPDevice.h"
#include "supplies/consumables/MPSupplyConsumableInfo.h"
#include "supplies/consumables/testing/SuppliesDocuments.h"
#include "tova/testing/TOVASimulatorSession.h"

namespace supply_landing_page_url_builder_test {

using platform::testing::spinUntil;
using suppliestest::Cartridge;
using tovatest::TOVASimulatorSession;

constexpr const char* kConsumablesPath = "/DevMgmt/ConsumableConfigDyn.xml";

// Runs each build against a simulated printer that is set up anew for every test, so a document or
// fault set in one does not carry over.
class SupplyLandingPage : public testing::Test {
protected:
    void SetUp() override
    {
        session.setUp();
        device = MPDevice::initWithModelName(std::string("Steward Demo Printer 100 series"), std::string("Demo"),
            std::string("Virtual_EXAMPLE0000001"));
        device->setIPAddresses({ TOVASimulatorSession::printerAddress() });
    }
    void TearDown() override
    {
        // The printer object goes before the session it talks to.
        device.reset();
        session.tearDown();
    }
    struct Outcome {
        std::optional<platform::URL> url;
        std::optional<platform::Error> error;
    };
    // Runs one build to its end and returns what the completion received. The builder stays in
    // scope during the wait, because its destructor cancels the retrieval.
    Outcome build(const std::string& root, const std::shared_ptr<MPDevice>& printer)
    {
        auto builder = MPSupplyLandingPageURLBuilder::create(printer, "REF-1", root);
        EXPECT_TRUE(builder);
        std::optional<Outcome> outcome;
        // Counted apart from the outcome, as a second call would only overwrite the first and go
        // unnoticed.
        int calls = 0;
        builder->buildSLPURLWithCompletion([&](const std::optional<platform::URL>& url, const std::optional<platform::Error>& error) {
            ++calls;
            outcome = Outcome { url, error };
        });
        EXPECT_TRUE(spinUntil([&] { return outcome.has_value(); }, 60));
        EXPECT_EQ(calls, 1);
        // If the wait of up to 60 seconds runs out, the outcome is empty, and the caller's ASSERT
        // stops before reading it.
        return outcome.value_or(Outcome {});
    }

    TOVASimulatorSession session;
    std::shared_ptr<MPDevice> device;
};

TEST_F(SupplyLandingPage, PathSegmentsThenOneQueryItemPerCartridge)
{
    // The shipped printer reports the region "unitedStates", which the
    // region table turns into its two-letter code.
    struct Case {
        const char* root;
        const char* expectedStart;
    };
    // A root with a path keeps it, and its closing slash does not lead to a double one: "/store/"
    // goes on as "/store/slp".
    const Case cases[] = {
        { "https://shop.example.com", "https://shop.example.com/slp/direct/en/US/REF-1/Virtual_EXAMPLE0000001/" },
        { "https://shop.example.com/store/", "https://shop.example.com/store/slp/direct/en/US/REF-1/Virtual_EXAMPLE0000001/" },
    };
    for (const Case& c : cases) {
        auto outcome = build(c.root, device);
        ASSERT_TRUE(outcome.url) << c.root;
        std::string text = outcome.url->absoluteString();
        // rfind() with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(text.rfind(c.expectedStart, 0), 0u) << text;
        // The product number before the model name is left unchecked; the "?" shows that the
        // referrer word is the last segment.
        EXPECT_NE(text.find("/Steward%20Demo%20Printer%20100%20series/wqz?"), std::string::npos) << text;
        EXPECT_EQ(outcome.url->query(),
            std::optional<std::string>("s%5B0%5D=CMY,40,SIM-61,ok,SIM-C61&s%5B1%5D=K,70,SIM-60,ok,SIM-K60"))
            << text;
    }
}

TEST_F(SupplyLandingPage, FieldsAreEncodedWithinTheirItemAndAbsentOnesReadNull)
{
    // The first cartridge's number holds each character that has a meaning in the query, and the
    // second has a letter of two bytes in UTF-8.
    auto& printer = TOVASimulatorSession::printer();
    printer.setDocument(kConsumablesPath,
        suppliestest::consumableConfigDyn({
            Cartridge("ink", "K", "ok", "low", "VQ", "20", true, "A&B=C,D+E", "x/y z"),
            Cartridge("ink", "C", "missing", "ok", "VQ", "50", true, "caf\xC3\xA9", std::nullopt),
        }));
    auto outcome = build("https://shop.example.com", device);
    ASSERT_TRUE(outcome.url) << (outcome.error ? outcome.error->domain() : std::string());
    // The second cartridge is missing, so the level 50 and the "ok" in its document come out as
    // "(null)", like the product number it lacks.
    EXPECT_EQ(outcome.url->query(),
        std::optional<std::string>(
            "s%5B0%5D=K,20,A%26B%3DC%2CD%2BE,low,x%2Fy%20z&s%5B1%5D=C,(null),caf%C3%A9,(null),(null)"));
    auto items = outcome.url->queryItems();
    ASSERT_EQ(items.size(), 2u) << "no value starts another item";
    EXPECT_EQ(items[0].name, "s[0]");
    // Once decoded, the comma inside the number looks like one between fields, so a reader has to
    // split the fields before decoding them.
    EXPECT_EQ(items[0].value, std::optional<std::string>("K,20,A&B=C,D+E,low,x/y z"));

    // The next build makes a new builder with its own supplies holder, so it reads this document
    // and not the earlier records.
    printer.setDocument(kConsumablesPath, suppliestest::consumableConfigDyn({}));
    auto empty = build("https://shop.example.com", device);
    ASSERT_TRUE(empty.url);
    EXPECT_EQ(empty.url->query().value_or(""), "") << "no cartridges: an empty query";
}

TEST_F(SupplyLandingPage, AMissingValueEndsTheBuildWithTheBuilderError)
{
    auto& printer = TOVASimulatorSession::printer();
    testsupport::PrinterSimulator::Fault failing;
    // Only the cartridges' document fails; the attributes from other documents can still arrive,
    // and the build must end with no address all the same.
    failing.status = 500;
    printer.setFault(kConsumablesPath, failing);
    auto failed = build("https://shop.example.com", device);
    EXPECT_FALSE(failed.url);
    // The error is read through the optional below, so the test cannot go on without one.
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->domain(), "MPFetchURLBuilderErrorDomain");
    EXPECT_EQ(failed.error->code(), 0);

    EXPECT_FALSE(MPSupplyLandingPageURLBuilder::create(nullptr, "REF-1", "https://shop.example.com"));
    EXPECT_FALSE(MPSupplyLandingPageURLBuilder::create(device, "", "https://shop.example.com"));
    // The same word that closes the path in the first test.
    EXPECT_EQ(MPSupplyLandingPageURLBuilder::SLPReferrerPathComponent(), "wqz");
}

} // namespace supply_landing_page_url_builder_test
