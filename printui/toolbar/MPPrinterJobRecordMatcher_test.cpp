// How our job's record is told apart in the printer's job list: records
// listed at the start, followed before, of another category or state, or
// two new ones at once are not taken.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printui/toolbar/MPPrinterJobRecordMatcher.h"
#include "tova/resources/MPTOVAJob.h"

namespace printer_job_record_matcher_test {

// The parts of a job record that the matcher looks at.
struct Record {
    const char* URL; // null: a record without path
    int category;
    int state;
};

// Makes new job objects at each call, so a record seen at the start and again later can be matched
// only by its path, not by its address.
MPDeviceJobList::JobList listOf(const std::vector<Record>& records)
{
    MPDeviceJobList::JobList jobs;
    for (const auto& r : records) {
        // A null path has to become an empty optional, since a std::string must not be built from
        // a null pointer.
        std::optional<std::string> URL;
        if (r.URL)
            URL = r.URL;
        jobs.push_back(std::make_shared<MPTOVAJob>(URL, r.category, r.state, std::nullopt, 0));
    }
    return jobs;
}

constexpr int kPrint = MPDeviceJobCategoryPrint;
constexpr int kScan = MPDeviceJobCategoryScan;
constexpr int kProcessing = MPDeviceJobStateProcessing;
constexpr int kCompleted = MPDeviceJobStateCompleted;

// The lists are fed to the matcher in the order of the fields: listed at the start, followed
// before, then searched.
struct Case {
    const char* name;
    std::vector<Record> atStart;
    std::vector<Record> followedBefore;
    std::vector<Record> later;
    const char* expected; // null: none
};

TEST(MPPrinterJobRecordMatcher, TakesOnlyTheOneNewPrintJobInProcessing)
{
    // In the first case both jobs are processing, but /j/5 was there at the start, which leaves
    // /j/6. In the last one /j/5 is refused although its state has changed, because a path once
    // listed stays foreign.
    const Case cases[] = {
        { "a new job beside another client's", { { "/j/5", kPrint, kProcessing } }, {},
            { { "/j/5", kPrint, kProcessing }, { "/j/6", kPrint, kProcessing } }, "/j/6" },
        { "only another client's job", { { "/j/5", kPrint, kProcessing } }, {}, { { "/j/5", kPrint, kProcessing } }, nullptr },
        { "two new jobs cannot be told apart", {}, {}, { { "/j/6", kPrint, kProcessing }, { "/j/7", kPrint, kProcessing } }, nullptr },
        { "one of two new ones has ended", {}, {}, { { "/j/6", kPrint, kCompleted }, { "/j/7", kPrint, kProcessing } }, "/j/7" },
        { "a scan is no print job", {}, {}, { { "/j/6", kScan, kProcessing } }, nullptr },
        { "an ended job is not ours", {}, {}, { { "/j/6", kPrint, kCompleted } }, nullptr },
        { "the record of an earlier job of the run", {}, { { "/j/6", kPrint, kProcessing } },
            { { "/j/6", kPrint, kProcessing }, { "/j/7", kPrint, kProcessing } }, "/j/7" },
        { "a record without path", {}, {}, { { nullptr, kPrint, kProcessing } }, nullptr },
        { "a job that was listed ended at the start", { { "/j/5", kPrint, kCompleted } }, {}, { { "/j/5", kPrint, kProcessing } },
            nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new one for each case, since its set of paths only grows.
        MPPrinterJobRecordMatcher matcher;
        matcher.noteJobsListedAtStart(listOf(c.atStart));
        for (const auto& job : listOf(c.followedBefore))
            matcher.noteFollowed(*job);
        auto found = matcher.ourJob(listOf(c.later));
        if (!c.expected) {
            EXPECT_FALSE(found);
        } else {
            // Stops the test here when nothing was found, as the next line reads the result.
            ASSERT_TRUE(found);
            EXPECT_EQ(found->URL(), std::string(c.expected));
        }
    }
}

TEST(MPPrinterJobRecordMatcher, StartListsOfLaterJobsAddUp)
{
    MPPrinterJobRecordMatcher matcher;
    matcher.noteJobsListedAtStart(listOf({ { "/j/5", kPrint, kProcessing } }));
    matcher.noteJobsListedAtStart(listOf({ { "/j/8", kPrint, kProcessing } }));
    EXPECT_TRUE(matcher.isKnownForeign("/j/5"));
    EXPECT_TRUE(matcher.isKnownForeign("/j/8"));
    // If the second list replaced the first, /j/5 would be the only new job and would be returned.
    EXPECT_FALSE(matcher.ourJob(listOf({ { "/j/5", kPrint, kProcessing }, { "/j/8", kPrint, kProcessing } })));
}

} // namespace printer_job_record_matcher_test
