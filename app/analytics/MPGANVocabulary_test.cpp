/*
 * Pins the analytics text table by size, group boundaries, repeats and chosen spellings. The
 * groups lie one after another in a single table, so a text's index depends on the sizes of the
 * groups before it, and adding or removing an entry shifts the groups that follow.
 */
#include "app/analytics/MPGANVocabulary.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>

#include <gtest/gtest.h>

namespace mpgan_vocabulary_test {

// A new entry has to change its group's size and the total together, since the 14 sizes must add
// up to 471.
TEST(AnalyticsVocabulary, HasEveryEntryInItsGroups)
{
    EXPECT_EQ(MPGANVocabulary().size(), 471u);
    const std::array<std::size_t, 14> groupSizes { 3, 10, 21, 6, 41, 19, 28, 34, 30, 31, 20, 50, 67, 111 };
    EXPECT_EQ(kMPGANVocabularyGroupSizes, groupSizes);
    EXPECT_EQ(std::accumulate(groupSizes.begin(), groupSizes.end(), std::size_t { 0 }), MPGANVocabulary().size());
}

TEST(AnalyticsVocabulary, GroupBoundariesFallOnTheirFirstAndLastTexts)
{
    struct Boundary {
        // Written out, not summed from the sizes, so a wrong group size shows up as a mismatch.
        std::size_t groupStart;
        const char* first;
        const char* last;
    };
    // The first and last text of each group, in table order.
    const std::vector<Boundary> boundaries {
        { 0, "Capture", "Print" },
        { 3, "OS version", "App goes background on %@" },
        { 13, "Wendra white-list requested", "Setup new printer started" },
        { 34, "Home", "App-used-to-send" },
        { 40, "Request preview for printer", "CloudStorageType" },
        { 81, "Scan", "Supply Info is dropped to" },
        { 100, "Enable to use WebDAV server", "Search used" },
        { 128, "Non-ZIZUR Printer Selection", "Wireless-Setup-Connect-Printer" },
        { 162, "Hit the Device Status alert button", "Fail-step-%d" },
        { 192, "Setup", "Printer-connected" },
        { 223, "Copies", "Printers-setup" },
        { 243, "Success", "From-notification-after-1.5-minutes" },
        { 293, "Custom page size", "Wireless-Direct" },
        { 360, "/zizur/welcome", "/send-feedback" },
    };
    const auto& table = MPGANVocabulary();
    for (std::size_t group = 0; group < boundaries.size(); ++group) {
        SCOPED_TRACE(group + 1);
        const auto& boundary = boundaries[group];
        EXPECT_EQ(table[boundary.groupStart], boundary.first);
        // The last index is start + size - 1: the second group starts at 3 with 10 entries, so it
        // ends at 12 and the third starts at 13.
        EXPECT_EQ(table[boundary.groupStart + kMPGANVocabularyGroupSizes[group] - 1], boundary.last);
    }
}

TEST(AnalyticsVocabulary, RepeatedTextsAreEntriesOfTheirOwn)
{
    struct Repeat {
        const char* text;
        long count;
    };
    const std::vector<Repeat> repeats { { "Scan", 2 }, { "Printers-status", 2 }, { "Cloud", 2 }, { "Exit", 2 },
        { "Success", 3 }, { "Fail", 2 }, { "Cancel", 2 }, { "Wi-Fi", 2 } };
    const auto& table = MPGANVocabulary();
    for (const auto& repeat : repeats)
        EXPECT_EQ(std::count(table.begin(), table.end(), std::string_view(repeat.text)), repeat.count) << repeat.text;
    // Nothing else repeats.
    std::vector<std::string_view> sorted(table.begin(), table.end());
    // std::unique drops only equal neighbours, so equal texts have to be sorted together first.
    std::sort(sorted.begin(), sorted.end());
    const auto distinct = std::unique(sorted.begin(), sorted.end()) - sorted.begin();
    // A text found n times accounts for n - 1 surplus entries: "Success" gives 2 and the other
    // seven give 1 each, so 471 - 9 = 462 distinct texts remain. A further repeat would lower the
    // count.
    EXPECT_EQ(distinct, 471 - (1 + 1 + 1 + 1 + 2 + 1 + 1 + 1));
}

// Odd blanks and wording are part of the texts, so they are compared exactly. Scan2 is a second
// entry with the same text as another, and its number must not show in the text.
TEST(AnalyticsVocabulary, TextsKeepTheirBlanksSpellingAndQueries)
{
    EXPECT_EQ(MPGANVocabularyText(MPGANText::PrinterPath), " Printer path");
    EXPECT_EQ(MPGANVocabularyText(MPGANText::PrintPreviewRequestFailedFor), "Print  preview request failed for");
    EXPECT_EQ(MPGANVocabularyText(MPGANText::CrashWasHappened), "Crash was happened");
    EXPECT_EQ(MPGANVocabularyText(MPGANText::ScreenZizurSetupSuccessSkippedZrv), "/zizur/setup-success?skipped-zrv");
    EXPECT_EQ(MPGANVocabularyText(MPGANText::ScreenNotificationsDetailHelpError), "/notifications/detail/help?error=");
    EXPECT_EQ(MPGANVocabularyText(MPGANText::Scan2), "Scan");
    EXPECT_EQ(MPGANVocabularyText(MPGANText::SendFeedback), "Send-feedback");
    for (auto text : MPGANVocabulary())
        EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; })) << text;
}

TEST(AnalyticsVocabulary, BackgroundTimeShowsSixDecimals)
{
    // A string_view need not end in a null character, so it is copied into a string before
    // snprintf reads it as a format.
    const std::string format(MPGANVocabularyText(MPGANText::BackgroundTimeNumS));
    char text[64];
    std::snprintf(text, sizeof text, format.c_str(), 90.0);
    EXPECT_STREQ(text, "background time = 90.000000 s");
}

} // namespace mpgan_vocabulary_test
