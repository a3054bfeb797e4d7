// The media-size name table, case by case from its own table.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Capabilities/MPTOVANameMatcher.h"

namespace tova_name_matcher_test {

// A data-model name and the paper name expected for it.
struct NameCase {
    const char* tovaName;
    const char* paperName;
};

// The whole table: 16 data-model names and the paper each stands for.
constexpr NameCase kTable[] = {
    { "na-letter", "na-letter" },
    { "na_letter_8.5x11in", "na-letter" },
    { "letter", "na-letter" },
    { "a4", "iso-a4" },
    { "iso-a4", "iso-a4" },
    { "iso_a4_210x297mm", "iso-a4" },
    { "legal", "na-legal" },
    { "na-legal", "na-legal" },
    { "na_legal_8.5x14in", "na-legal" },
    { "na_index-4x6_4x6in", "photo-4x6-10x15" },
    { "index-4x6", "photo-4x6-10x15" },
    { "5x7", "photo-5x7-13x18" },
    { "na_5x7_5x7in", "photo-5x7-13x18" },
    { "om_photo_89x127mm", "photo-l-35x5" },
    { "unknown", "unknown" },
    { "any", "unknown" },
};

TEST(MPTOVANameMatcher, EveryDataModelNameGivesItsPaper)
{
    const auto& matcher = MPTOVANameMatcher::sharedNameMatcher();
    // The loop below only covers rows listed here; the size check also catches a row added to the
    // matcher alone.
    EXPECT_EQ(matcher.paperMatch().size(), std::size(kTable));
    for (const auto& entry : kTable)
        EXPECT_EQ(matcher.matchedPaperForTOVAPaper(entry.tovaName), std::optional<std::string>(entry.paperName)) << entry.tovaName;
}

TEST(MPTOVANameMatcher, NamesThatAreNotInTheTableGiveNothing)
{
    const auto& matcher = MPTOVANameMatcher::sharedNameMatcher();
    // Near misses of real rows: different case, a trailing space, an added suffix. They show that
    // names are compared whole, with no trimming or case folding.
    for (const char* name : { "Letter", "A4", "iso_a4_210x297mm ", "na-letter-borderless", "iso-a5", "" })
        EXPECT_EQ(matcher.matchedPaperForTOVAPaper(name), std::nullopt) << name;
}

TEST(MPTOVANameMatcher, EachPaperGivesEveryDataModelNameOfIt)
{
    const auto& matcher = MPTOVANameMatcher::sharedNameMatcher();
    // The set folds repeated papers, so the 16 rows give 7 papers and each is checked once.
    std::set<std::string> papers;
    for (const auto& entry : kTable)
        papers.insert(entry.paperName);
    for (const auto& paper : papers) {
        // A multiset ignores the order of the names but still notices one returned twice.
        std::multiset<std::string> expected;
        for (const auto& entry : kTable) {
            if (paper == entry.paperName)
                expected.insert(entry.tovaName);
        }
        const auto names = matcher.matchedTOVAPapersForPaper(paper);
        EXPECT_EQ(std::multiset<std::string>(names.begin(), names.end()), expected) << paper;
        // The single answer is one of them, the last one listed.
        ASSERT_TRUE(matcher.matchedTOVAPaperForPaper(paper)) << paper;
        // Order matters for this one: it ties the single answer to the end of the list, which the
        // comparison above leaves open.
        EXPECT_EQ(*matcher.matchedTOVAPaperForPaper(paper), names.back()) << paper;
    }
    // Written out by hand, so one paper is also checked without relying on the filtering loop
    // above.
    const auto letter = matcher.matchedTOVAPapersForPaper("na-letter");
    EXPECT_EQ(std::multiset<std::string>(letter.begin(), letter.end()),
        (std::multiset<std::string> { "na-letter", "na_letter_8.5x11in", "letter" }));
}

TEST(MPTOVANameMatcher, PapersWithoutDataModelNamesGiveNone)
{
    const auto& matcher = MPTOVANameMatcher::sharedNameMatcher();
    // Some of these begin with a paper name that is in the table, such as "photo-4x6-10x15"; a
    // prefix must not count as a match.
    for (const char* paper : { "iso-a5", "na-letter-borderless", "photo-4x6-10x15-borderless", "iso-a4-borderless", "Letter" }) {
        EXPECT_TRUE(matcher.matchedTOVAPapersForPaper(paper).empty()) << paper;
        EXPECT_EQ(matcher.matchedTOVAPaperForPaper(paper), std::nullopt) << paper;
    }
}

TEST(MPTOVANameMatcher, IsOneSharedInstanceForEveryThread)
{
    // Threads that ask first at the same time all get the one matcher.
    std::vector<const MPTOVANameMatcher*> seen(4, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, and the vector already has its full size, so the slots
    // need no lock and the references stay valid.
    for (auto& slot : seen)
        threads.emplace_back([&slot] { slot = &MPTOVANameMatcher::sharedNameMatcher(); });
    // Joining first makes the threads' writes visible here before the slots are read.
    for (auto& thread : threads)
        thread.join();
    // Comparing addresses, not contents, is what shows that no thread got a second matcher.
    for (const auto* matcher : seen)
        EXPECT_EQ(matcher, &MPTOVANameMatcher::sharedNameMatcher());
}

} // namespace tova_name_matcher_test
