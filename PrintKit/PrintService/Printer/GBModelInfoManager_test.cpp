// Model information lookups: matching, caching, margins per tray type and
// the shipped table.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "PrintKit/PrintService/Printer/GBModelInfoManager.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/testing/TemporaryFolder.h"

namespace gb_model_info_manager_test {

// The status reads true when it holds an error, which is why callers assert it false. A table that
// cannot be serialised returns that error before the path is touched.
[[nodiscard]] platform::Status writeTable(const platform::Value& table, const std::string& path)
{
    auto data = platform::PropertyList::write(table);
    if (!data)
        return data.error();
    return platform::FileManager::writeAtomically(path, data.value());
}

// The argument order is that of platform::EdgeInsets (top, left, bottom, right), so margins(9, 8,
// 12, 7) can be checked against EdgeInsets { 9, 8, 12, 7 }.
platform::Value margins(double top, double left, double bottom, double right)
{
    return platform::Value::dictionary({ { "top", top }, { "left", left }, { "bottom", bottom }, { "right", right } });
}

// A small table of our own, written where a manager of the test reads it.
class ModelInfoTable : public ::testing::Test {
protected:
    // Each entry stands for one case the tests need: full margins, an alternation, no margins,
    // incomplete margins and no name. Changing one entry can shift the results of several tests.
    void SetUp() override
    {
        platform::Value jet = platform::Value::dictionary({ { "MakeAndModelName", "Example Jet 5.0" },
            { "TRUXFamilyName", "GenericVIP" },
            { "DeviceCapabilities",
                platform::Value::dictionary({ { "margins",
                    platform::Value::dictionary({ { "MultisheetTrayType", margins(9, 8, 12, 7) },
                        { "SingleSheetTrayType", margins(1, 2, 3, 4) } }) } }) } });
        // The alternatives are tried from left to right. For "Example Desk 5" the first one
        // already matches 12 of the 14 characters, so the longer alternative is not used and the
        // name is refused.
        platform::Value shortFirst = platform::Value::dictionary(
            { { "MakeAndModelName", "Example Desk" }, { "NameMatchingPattern", "Example Desk|Example Desk 5" } });
        platform::Value noMargins = platform::Value::dictionary({ { "MakeAndModelName", "Example Roll 1" },
            { "DeviceCapabilities", platform::Value::dictionary({ { "ZIZURCompatible", true } }) } });
        // The pattern differs from the make-and-model name on purpose: "Example P7" finds this
        // entry, which then reports itself as "Example Partial". Only "top" is given, to show how
        // absent sides read.
        platform::Value partial = platform::Value::dictionary({ { "MakeAndModelName", "Example Partial" },
            { "NameMatchingPattern", "Example P\\d" },
            { "DeviceCapabilities",
                platform::Value::dictionary({ { "margins",
                    platform::Value::dictionary({ { "MultisheetTrayType",
                        platform::Value::dictionary({ { "top", 5 } }) } }) } }) } });
        // Without a "MakeAndModelName" this entry supplies the empty last place in the list of
        // registered names.
        platform::Value unnamed = platform::Value::dictionary({ { "NameMatchingPattern", "Example Anonymous" } });
        platform::Value table = platform::Value::array({ jet, shortFirst, noMargins, partial, unnamed });
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs against
        // a table that was not written.
        ASSERT_FALSE(writeTable(table, m_folder.file("ModelInfo.plist")));
        m_manager.setModelInfoListPath(m_folder.file("ModelInfo.plist"));
    }

    // The folder is declared before the manager and therefore outlives it. Each test gets a fresh
    // fixture, so cached matches do not leak from one test to the next.
    platform::testing::TemporaryFolder m_folder;
    GBModelInfoManager m_manager;
};

TEST_F(ModelInfoTable, TheExpressionMustCoverTheWholeName)
{
    struct Case {
        const char* name;
        const char* expected; // make-and-model name of the entry found, or null
    };
    // The near misses matter most here: "Example P77" has one digit more than the pattern's single
    // \d covers, and the two longer Jet names have extra text after or before the match.
    const Case cases[] = {
        { "Example Jet 5.0", "Example Jet 5.0" },
        { "EXAMPLE JET 5.0", "Example Jet 5.0" }, // case is ignored
        { "Example Jet 5x0", "Example Jet 5.0" }, // a make-and-model name is an expression: "." is any character
        { "Example Jet 5.0 plus", nullptr }, // only a part of the name
        { "The Example Jet 5.0", nullptr },
        { "Example Desk", "Example Desk" },
        { "Example Desk 5", nullptr }, // the first match ("Example Desk") is shorter than the name
        { "Example P7", "Example Partial" },
        { "Example P77", nullptr },
        { "Unknown", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = m_manager.modelInfoForName(std::string(c.name));
        // The continue also keeps a null `expected` away from the std::string constructor below,
        // which must not be given a null pointer.
        if (!c.expected) {
            EXPECT_FALSE(info);
            continue;
        }
        // This has to be the fatal form because the next line dereferences the pointer; a miss
        // ends the test and leaves the later cases unchecked.
        ASSERT_TRUE(info);
        EXPECT_EQ(info->makeAndModelName(), std::string(c.expected));
    }
    EXPECT_FALSE(m_manager.modelInfoForName(std::nullopt));
}

// Only type 2 has margins of its own in the first entry. Types 0 and 1 give the multi-sheet
// values, and so does type 3, because the entry has no roll margins.
TEST_F(ModelInfoTable, MarginsFollowTheTrayType)
{
    auto jet = m_manager.modelInfoForName(std::string("Example Jet 5.0"));
    ASSERT_TRUE(jet);
    const platform::EdgeInsets multi { 9, 8, 12, 7 };
    EXPECT_EQ(jet->presetMargins(), multi);
    EXPECT_EQ(jet->presetMarginsWithTrayType(0), multi);
    EXPECT_EQ(jet->presetMarginsWithTrayType(1), multi);
    EXPECT_EQ(jet->presetMarginsWithTrayType(2), (platform::EdgeInsets { 1, 2, 3, 4 }));
    EXPECT_EQ(jet->presetMarginsWithTrayType(3), multi) << "no roll entry: the multi-sheet margins";

    auto roll = m_manager.modelInfoForName(std::string("Example Roll 1"));
    ASSERT_TRUE(roll);
    // This entry has capabilities but no "margins" dictionary, so there is nothing to fall back on
    // and all four tray types give zero insets.
    for (unsigned tray : { 0u, 1u, 2u, 3u })
        EXPECT_EQ(roll->presetMarginsWithTrayType(tray), platform::EdgeInsets {}) << tray;

    auto partial = m_manager.modelInfoForName(std::string("Example P1"));
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->presetMargins(), (platform::EdgeInsets { 5, 0, 0, 0 })) << "a missing number reads 0";
}

TEST_F(ModelInfoTable, EntriesDescribeThemselves)
{
    auto jet = m_manager.modelInfoForName(std::string("Example Jet 5.0"));
    ASSERT_TRUE(jet);
    EXPECT_EQ(jet->TRUXFamilyName(), std::string("GenericVIP"));
    // The whole text is compared, including the missing space after the second colon, so a change
    // to the format must be made here too.
    EXPECT_EQ(jet->description(), "{makeAndModelName: Example Jet 5.0, TRUXFamilyName:GenericVIP}");
    auto desk = m_manager.modelInfoForName(std::string("Example Desk"));
    ASSERT_TRUE(desk);
    // An absent family name is written as "(null)" rather than left out.
    EXPECT_EQ(desk->description(), "{makeAndModelName: Example Desk, TRUXFamilyName:(null)}");
    EXPECT_TRUE(desk->deviceCapabilities().isNull());
}

TEST_F(ModelInfoTable, RegisteredNamesKeepTableOrder)
{
    // The trailing std::nullopt keeps the unnamed entry's place, so an index in this list is also
    // an index in the table.
    std::vector<std::optional<std::string>> expected { "Example Jet 5.0", "Example Desk", "Example Roll 1", "Example Partial",
        std::nullopt };
    EXPECT_EQ(m_manager.registeredModelNames(), expected);
}

TEST_F(ModelInfoTable, MatchesAreCachedMissesAreNot)
{
    auto first = m_manager.modelInfoForName(std::string("Example P1"));
    ASSERT_TRUE(first);
    // Shared pointers compare by address, so this asks for the very same object and not for an
    // equal copy.
    EXPECT_EQ(m_manager.modelInfoForName(std::string("Example P1")), first);
    EXPECT_EQ(m_manager.cachedModelInfoForName(std::string("Example P1")), first);

    EXPECT_FALSE(m_manager.modelInfoForName(std::string("Unknown")));
    // has_value() is what tells "nothing stored" from a stored null marker; testing the lookup
    // result alone could not separate the two.
    EXPECT_FALSE(m_manager.cachedModelInfoForName(std::string("Unknown")).has_value());

    // A null marker reads as none, even for a name the table knows.
    m_manager.cacheModelInfo(nullptr, std::string("Example P2"));
    // The answer has two levels: the optional says that something is stored, and the pointer
    // inside it is null for the marker.
    auto marker = m_manager.cachedModelInfoForName(std::string("Example P2"));
    ASSERT_TRUE(marker.has_value());
    EXPECT_EQ(*marker, nullptr);
    EXPECT_FALSE(m_manager.modelInfoForName(std::string("Example P2")));

    m_manager.cacheModelInfo(first, std::nullopt); // nothing without a name
    EXPECT_FALSE(m_manager.cachedModelInfoForName(std::nullopt).has_value());

    m_manager.clearCaches();
    EXPECT_FALSE(m_manager.cachedModelInfoForName(std::string("Example P1")).has_value());
    // "Example P2" fits the pattern "Example P\d" all along. It was hidden only by the marker, so
    // it is found again once the caches are dropped.
    EXPECT_TRUE(m_manager.modelInfoForName(std::string("Example P2")));
}

TEST_F(ModelInfoTable, PatternsCompileOnceAndBrokenOnesMatchNothing)
{
    auto compiled = m_manager.patternForString("Example \\d+");
    ASSERT_TRUE(compiled);
    EXPECT_EQ(m_manager.patternForString("Example \\d+"), compiled);
    EXPECT_FALSE(m_manager.patternForString("Example ("));
    // The name equals the pattern character for character and still does not match: there is no
    // fallback to plain text comparison when a pattern fails to compile.
    EXPECT_FALSE(m_manager.modelInfo(platform::Value::dictionary({ { "NameMatchingPattern", "Example (" } }),
        std::string("Example (")));
}

TEST_F(ModelInfoTable, LookupsFromSeveralThreadsAgree)
{
    std::vector<std::thread> threads;
    // Each thread counts in its own element, and the vector is not resized while they run, so the
    // counters need no lock.
    std::vector<int> found(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Odd rounds ask for the Jet, even ones for "Example P0", "P2", "P4", "P6" or
                // "P8". Six names over 200 rounds mix first lookups with repeated ones across the
                // threads, and every one of them should be found.
                if (m_manager.modelInfoForName(std::string(i % 2 ? "Example Jet 5.0" : "Example P" + std::to_string(i % 10))))
                    ++found[static_cast<std::size_t>(t)];
            }
        });
    }
    // Joining comes before the counts are read; without it the reads would race with the
    // increments.
    for (auto& thread : threads)
        thread.join();
    for (int count : found)
        EXPECT_EQ(count, 200);
}

TEST(ModelInfoManager, AMissingTableGivesNothingAndIsReadAgainLater)
{
    platform::testing::TemporaryFolder folder;
    GBModelInfoManager manager;
    manager.setModelInfoListPath(folder.file("ModelInfo.plist"));
    EXPECT_FALSE(manager.modelInfoForName(std::string("Example Jet 5")));
    EXPECT_TRUE(manager.registeredModelNames().empty());
    EXPECT_TRUE(manager.modelInfoList().isNull());

    platform::Value table = platform::Value::array({ platform::Value::dictionary({ { "MakeAndModelName", "Example Jet 5" } }) });
    ASSERT_FALSE(writeTable(table, folder.file("ModelInfo.plist")));
    // The path is not set again, so this passes only if the earlier failure to read the table was
    // not remembered.
    EXPECT_TRUE(manager.modelInfoForName(std::string("Example Jet 5")));
}

// The table shipped among the resources (margins in inches).
TEST(ModelInfoManager, TheShippedTableKnowsTheInventedLines)
{
    // This manager is shared by the whole process. The tests here that change the path or the
    // caches use managers of their own, so this one keeps the resource table.
    auto& manager = GBModelInfoManager::defaultManager();
    // The count goes with the five cases below; an entry added to the shipped table needs a new
    // number here and a case of its own.
    EXPECT_EQ(manager.registeredModelNames().size(), 5u);
    struct Case {
        const char* name;
        const char* family;
        platform::EdgeInsets multiSheet;
        platform::EdgeInsets roll;
    };
    // The Photoline line is the one whose roll margins differ from its multi-sheet ones, so it
    // shows that type 3 is really looked up.
    const Case cases[] = {
        { "Example Inkdesk 210 series", "GenericVIP", { 0.125, 0.125, 0.1667, 0.125 }, { 0.125, 0.125, 0.1667, 0.125 } },
        { "Example Photoline 3", "NBAlder", { 0, 0, 0, 0 }, { 0.0625, 0, 0.0625, 0 } },
        { "Example Laserline 5", "Mono Laser", { 0.1667, 0.1667, 0.1667, 0.1667 }, { 0.1667, 0.1667, 0.1667, 0.1667 } },
        { "Example Workline 40 series", "ColorLaser", { 0.1667, 0.1667, 0.1667, 0.1667 }, { 0.1667, 0.1667, 0.1667, 0.1667 } },
        { "Steward Demo Printer 100 series", "GenericVIP", { 0.125, 0.125, 0.125, 0.125 }, { 0.125, 0.125, 0.125, 0.125 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = manager.modelInfoForName(std::string(c.name));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->TRUXFamilyName(), std::string(c.family));
        // The kit keeps margins in single precision.
        const auto near = [](const platform::EdgeInsets& a, const platform::EdgeInsets& b) {
            // 0.125 is exact in single precision but 0.1667 is not; it is off by less than 1e-8,
            // which the tolerance of 1e-6 absorbs.
            EXPECT_NEAR(a.top, b.top, 1e-6);
            EXPECT_NEAR(a.left, b.left, 1e-6);
            EXPECT_NEAR(a.bottom, b.bottom, 1e-6);
            EXPECT_NEAR(a.right, b.right, 1e-6);
        };
        near(info->presetMargins(), c.multiSheet);
        near(info->presetMarginsWithTrayType(3), c.roll);
        EXPECT_TRUE(info->deviceCapabilities()["SupportedSourceTrays"].isArray());
    }
    EXPECT_FALSE(manager.modelInfoForName(std::string("Example Inkdesk 310 series")));
}

TEST(ModelInfoManager, PatternOrMakeAndModelMustCoverTheName)
{
    auto& manager = GBModelInfoManager::defaultManager();
    // Here text follows the alternation. For "Example JetPro 5" the first choice "Jet" fails at
    // the "P" where a space is due, so the expression goes back and takes "JetPro".
    platform::Value byPattern = platform::Value::dictionary({ { "NameMatchingPattern", "Example (Jet|JetPro) \\d+" } });
    EXPECT_TRUE(manager.modelInfo(byPattern, std::string("example jet 5")));
    EXPECT_TRUE(manager.modelInfo(byPattern, std::string("Example JetPro 5")));
    // The match covers 13 of the 18 characters, so it does not count.
    EXPECT_FALSE(manager.modelInfo(byPattern, std::string("Example Jet 5 plus")));
    platform::Value byName = platform::Value::dictionary({ { "MakeAndModelName", "Example Jet 5" } });
    EXPECT_TRUE(manager.modelInfo(byName, std::string("Example Jet 5")));
    EXPECT_FALSE(manager.modelInfo(byName, std::nullopt));
    // An entry with neither a pattern nor a make-and-model name matches nothing.
    EXPECT_FALSE(manager.modelInfo(platform::Value::dictionary(), std::string("x")));
}

} // namespace gb_model_info_manager_test
