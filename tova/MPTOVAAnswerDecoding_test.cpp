// The answers the data model reads most (status, consumables, the discovery
// tree) decoded as the request processor decodes them: from the bytes
// through the coder's compact record straight into the resource objects.
// The demo printer's documents (resources/VirtualPrinter) give the expected
// values; cut, malformed and over-limit answers give no object.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/xml/GBXMLNodeDocument.h"
#include "core/xml/MPXMLCoder.h"
#include "platform/foundation/FileManager.h"
#include "tova/MPTOVADiscoveryTree.h"
#include "tova/resources/MPTOVAConsumableConfigDyn.h"
#include "tova/resources/MPTOVAProductStatusDyn.h"

namespace {

// Reads from the source tree named by STEWARD_SOURCE_DIR, or from the working directory when it is
// unset. A missing file records a failure but still returns, with empty text, because ASSERT
// macros can't be used in a function that returns a value. Callers must therefore check what they
// get.
std::string demoDocument(const char* name)
{
    const char* source = std::getenv("STEWARD_SOURCE_DIR");
    auto path = std::filesystem::path(source ? source : ".") / "resources" / "VirtualPrinter" / "DevMgmt" / name;
    auto data = platform::FileManager::contentsOfFile(path.string());
    EXPECT_TRUE(data) << path;
    return data ? platform::stringFromData(*data) : std::string();
}

// As the request processor decodes an answer of the class.
template <class T>
std::shared_ptr<T> decodeAnswer(const std::string& text)
{
    auto coder = MPXMLCoder::initWithXMLData(platform::Data(text.begin(), text.end()));
    // The coder itself can be refused, before any object is built, so this is tested ahead of the
    // dereference below.
    if (!coder)
        return nullptr;
    // The cast turns both a null root object and one of another class into null, which leaves
    // callers a single check.
    return std::dynamic_pointer_cast<T>((*coder)->deserializeRootObjectOfClass(T::staticClass()));
}

TEST(TOVAAnswerDecoding, StatusAnswerGivesItsCategoryAndAlerts)
{
    auto status = decodeAnswer<MPTOVAProductStatusDyn>(demoDocument("ProductStatusDyn.xml"));
    ASSERT_TRUE(status);
    ASSERT_TRUE(status->statusList());
    // The size is asserted, not just expected, because front() on an empty list is undefined.
    ASSERT_EQ(status->statusList()->size(), 1u);
    EXPECT_EQ(status->statusList()->front()->name(), "ready");
    ASSERT_TRUE(status->alertTable());
    const auto& alerts = status->alertTable()->alertList();
    // The loop below runs over the decoded alerts and indexes the expected rows by the same
    // number, so a third alert would read past the two-row table if this did not stop the test.
    ASSERT_EQ(alerts.size(), 2u);
    struct Expected {
        const char* name;
        std::int32_t stringID;
        std::int64_t sequence;
        std::int32_t priority;
        const char* resourceURI;
        const char* resourceType;
        std::size_t userActions;
    };
    // Rows are matched by position, so the order of the alerts is checked too. Sequence numbers
    // rise from 12 to 13 while priorities fall from 30 to 10, so alerts sorted by ascending
    // priority would fail.
    const Expected expected[] = {
        { "inkVeryLow", 65600, 12, 30, "/DevMgmt/ConsumableConfigDyn.xml", "tova:vqTovaConsumableConfigDyn", 1 },
        { "mediaSizeMismatch", 65809, 13, 10, "/DevMgmt/ProductStatusDyn.xml", "tova:vqTovaProductStatusDyn", 2 },
    };
    for (std::size_t i = 0; i < alerts.size(); ++i) {
        const auto& alert = *alerts[i];
        const auto& want = expected[i];
        EXPECT_EQ(alert.name(), want.name);
        EXPECT_EQ(alert.stringID(), want.stringID) << want.name;
        EXPECT_EQ(alert.sequenceNumber(), want.sequence) << want.name;
        EXPECT_EQ(alert.priority(), want.priority) << want.name;
        EXPECT_EQ(alert.resourceURI(), want.resourceURI) << want.name;
        EXPECT_EQ(alert.resourceType(), want.resourceType) << want.name;
        ASSERT_TRUE(alert.alertDetails()) << want.name;
        // Counts the user actions inside the alert's details: one for the ink alert, two for the
        // media size mismatch.
        EXPECT_EQ(alert.details()[kMPTOVAAlertDetailsUserAction].count(), want.userActions) << want.name;
    }
    EXPECT_TRUE(alerts[1]->isSizeMismatchAlert());
}

TEST(TOVAAnswerDecoding, ConsumablesAnswerGivesEachCartridge)
{
    auto consumables = decodeAnswer<MPTOVAConsumableConfigDyn>(demoDocument("ConsumableConfigDyn.xml"));
    ASSERT_TRUE(consumables);
    EXPECT_EQ(consumables->alignmentMode(), "automatic");
    ASSERT_TRUE(consumables->supportedConsumables());
    const auto& supported = consumables->supportedConsumables()->supportedConsumables();
    ASSERT_EQ(supported.size(), 2u);
    EXPECT_EQ(supported[0]->labelCode(), "CMY");
    // Both sizes are fixed before indexing: the second entry of the first cartridge's list is read
    // next.
    ASSERT_EQ(supported[0]->supportedConsumableInfo().size(), 2u);
    EXPECT_EQ(supported[0]->supportedConsumableInfo()[1]->selectibilityNumber(), "SIM-61XL");
    EXPECT_EQ(supported[1]->labelCode(), "K");

    const auto& infos = consumables->consumableInfos();
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0]->labelCode(), "CMY");
    EXPECT_EQ(infos[0]->productNumber(), "SIM-C61");
    // The fallback of -1 can't be mistaken for a real percentage, so a missing level fails here
    // instead of passing as an empty cartridge.
    EXPECT_EQ(infos[0]->percentageLevelRemaining().integerValue(-1), 40);
    ASSERT_TRUE(infos[0]->consumableLifeState());
    EXPECT_EQ(infos[0]->consumableLifeState()->isTrial(), false);
    // A cartridge without actions has a null pointer here, not an empty object, so code that reads
    // the actions must test for it first. The second cartridge below covers the other case.
    EXPECT_EQ(infos[0]->availableActions(), nullptr);
    EXPECT_EQ(infos[1]->labelCode(), "K");
    EXPECT_EQ(infos[1]->type(), "ink");
    EXPECT_EQ(infos[1]->percentageLevelRemaining().integerValue(-1), 62);
    ASSERT_TRUE(infos[1]->consumableLifeState());
    EXPECT_EQ(infos[1]->consumableLifeState()->consumableState(), "veryLow");
    EXPECT_EQ(infos[1]->consumableLifeState()->isTrial(), true);
    EXPECT_EQ(infos[1]->consumableLifeState()->isSetup(), false);
    ASSERT_TRUE(infos[1]->availableActions());
    EXPECT_EQ(infos[1]->availableActions()->defaultAction(), "acknowledge");
    // Vector equality makes the order of the actions part of the check, as well as their names.
    EXPECT_EQ(infos[1]->availableActions()->availableActions(),
        (std::vector<std::string> { "acknowledge", "remindLater" }));
}

TEST(TOVAAnswerDecoding, DiscoveryTreeGivesResourcesAndManifests)
{
    auto tree = decodeAnswer<MPTOVADiscoveryTree>(demoDocument("DiscoveryTree.xml"));
    ASSERT_TRUE(tree);
    const std::pair<const char*, const char*> resources[] = {
        { "tova:vqTovaProductStatusDyn", "/DevMgmt/ProductStatusDyn.xml" },
        { "tova:vqTovaConsumableConfigDyn", "/DevMgmt/ConsumableConfigDyn.xml" },
        { "tova:vqTovaNetAppsCap", "/DevMgmt/NetAppsCap.xml" },
    };
    // Each type must lead to its own address, so a lookup that returned the same entry for every
    // type would fail on the second row.
    for (const auto& [type, uri] : resources) {
        auto entry = tree->treeForResourceType(type);
        ASSERT_TRUE(entry) << type;
        EXPECT_EQ(entry->resourceURI(), uri);
    }
    // The jobs manifest is found through a separate lookup from the plain resources above, and its
    // entry gives a manifest address instead of a resource address.
    auto jobs = tree->interfaceForResourceType(std::string_view("tova:vqTovaJobsManifest"));
    ASSERT_TRUE(jobs);
    EXPECT_EQ(jobs->manifestURI(), "/Jobs/JobsManifest.xml");
}

// An answer cut anywhere, made malformed or carrying a text past the limit
// gives no object, whichever of the three classes reads it.
TEST(TOVAAnswerDecoding, CutMalformedAndOverLimitAnswersGiveNoObject)
{
    const std::string documents[] = {
        demoDocument("ProductStatusDyn.xml"),
        demoDocument("ConsumableConfigDyn.xml"),
        demoDocument("DiscoveryTree.xml"),
    };
    for (const std::string& whole : documents) {
        // An unreadable file arrives here as empty text and stops the test before the position
        // arithmetic below.
        ASSERT_GT(whole.size(), 100u);
        // Tries the three classes in turn and accepts the first object, so a false result means
        // that none of them could read the text.
        auto decodes = [](const std::string& text) {
            return decodeAnswer<MPTOVAProductStatusDyn>(text) || decodeAnswer<MPTOVAConsumableConfigDyn>(text)
                || decodeAnswer<MPTOVADiscoveryTree>(text);
        };
        // The untouched document must decode first; otherwise the refusals below would pass even
        // if decoding never worked.
        ASSERT_TRUE(decodes(whole));
        // Cut after the root's start tag, at every 37th byte after it.
        const std::size_t rootOpen = whole.find('>', whole.find("?>") + 2) + 1;
        // With a start tag ending at 200, the cuts fall at 200, 237, 274 and so on. The bound
        // leaves out the cut that drops just the last character: if that were a final newline, the
        // remaining document would still be complete.
        for (std::size_t cut = rootOpen; cut + 1 < whole.size(); cut += 37)
            EXPECT_FALSE(decodes(whole.substr(0, cut))) << "cut at " << cut;
        std::string malformed = whole;
        // The last "</" begins the root's end tag, so the unclosed element becomes the root's last
        // child and the end tag no longer matches it.
        malformed.insert(whole.rfind("</"), "<open>");
        EXPECT_FALSE(decodes(malformed));
        std::string overLimit = whole;
        // One character over the limit is the smallest text that must be refused. The added
        // element is properly closed, so its length is what is being tested, not its form.
        overLimit.insert(whole.rfind("</"), "<x>" + std::string(GBXMLNodeDocument::kMaximumTextLength + 1, 'x') + "</x>");
        EXPECT_FALSE(decodes(overLimit));
    }
}

} // namespace
