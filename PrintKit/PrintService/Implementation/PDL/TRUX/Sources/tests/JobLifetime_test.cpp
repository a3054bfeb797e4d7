// A printer outlives its jobs: whatever a family remembers of one job (its
// compressor) must not be reached by the next job, nor by a job that ends
// before it built its pipeline. Driven through the entry functions only, so
// that the address sanitizer sees what the application would do.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/KitTypes.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXKit.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/CapturingConsumer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace trux;
using namespace trux::testing;

namespace job_lifetime_test {

// Services and a context on one family, released in the entry layer's order.
class Session {
public:
    explicit Session(const char* family)
    {
        EXPECT_EQ(truxServicesCreate(&services, &consumer), 0);
        EXPECT_EQ(truxContextCreate(&ctx, services, 0, 0, 3), 0);
        selected = truxContextSelectModel(ctx, family);
    }
    ~Session()
    {
        truxContextDestroy(ctx);
        truxServicesDestroy(services);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // One row of the context's input width, a grey ramp.
    std::vector<uint8_t> Row() const
    {
        std::vector<uint8_t> row(size_t(truxContextGetInputRowWidth(ctx)) * 3);
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<uint8_t>(i * 7);
        return row;
    }

    // A whole job of one page with `rows` rows of the ramp.
    void PrintPage(int rows)
    {
        TRUXJobRef job = nullptr;
        ASSERT_LE(truxJobCreate(&job, ctx), 0);
        std::vector<uint8_t> row = Row();
        for (int y = 0; y < rows; ++y)
            ASSERT_EQ(truxJobSendRow(job, row.data(), row.size()), 0);
        ASSERT_LE(truxJobFinishPage(job), 0);
        truxJobDestroy(job);
    }

    CapturingConsumer consumer;
    TRUXServicesRef services = nullptr;
    TRUXContextRef ctx = nullptr;
    int32_t selected = -100;
};

// A colour laser job leaves its delta-row compressor behind when it ends; a
// black-only job after it has none, so a blank row there moves the position
// (ESC *p1Y) and flushes no delta-row seed (ESC *b0Y).
TEST(JobLifetime, ColorLaserBlackOnlyJobAfterColorJobFlushesNoOldCompressor)
{
    for (const char* family : { "ColorLaser", "PCL5Heptor" }) {
        SCOPED_TRACE(family);
        Session session(family);
        ASSERT_EQ(session.selected, 0);
        ASSERT_EQ(truxContextSelectPrintMode(session.ctx, qualityNormal, mediaPlain, colorColor, 0), 0);
        session.PrintPage(3);

        ASSERT_EQ(truxContextSelectPrintMode(session.ctx, qualityNormal, mediaPlain, colorBlackOnly, 0), 0);
        TRUXJobRef job = nullptr;
        ASSERT_EQ(truxJobCreate(&job, session.ctx), 0);
        size_t jobStart = session.consumer.data.size();
        std::vector<uint8_t> row = session.Row();
        EXPECT_EQ(truxJobSendRow(job, nullptr, 0), 0);
        EXPECT_EQ(truxJobSendRow(job, row.data(), row.size()), 0);
        std::string bytes = session.consumer.data.substr(jobStart);
        EXPECT_EQ(bytes.rfind("\033*p1Y", 0), 0u) << "the blank row is skipped first";
        EXPECT_EQ(bytes.find("\033*b0Y"), std::string::npos);
        EXPECT_EQ(truxJobFinishPage(job), 0);
        truxJobDestroy(job);
    }
}

// The reverse order too: a colour job after a black-only one makes its own
// delta-row compressor, and its skipped rows flush that one.
TEST(JobLifetime, ColorLaserColorJobAfterBlackOnlyJobFlushesItsOwnCompressor)
{
    Session session("ColorLaser");
    ASSERT_EQ(session.selected, 0);
    ASSERT_EQ(truxContextSelectPrintMode(session.ctx, qualityNormal, mediaPlain, colorBlackOnly, 0), 0);
    session.PrintPage(2);
    ASSERT_EQ(truxContextSelectPrintMode(session.ctx, qualityNormal, mediaPlain, colorColor, 0), 0);
    TRUXJobRef job = nullptr;
    ASSERT_EQ(truxJobCreate(&job, session.ctx), 0);
    std::vector<uint8_t> row = session.Row();
    ASSERT_EQ(truxJobSendRow(job, row.data(), row.size()), 0);
    size_t before = session.consumer.data.size();
    ASSERT_EQ(truxJobSendRow(job, nullptr, 0), 0);
    ASSERT_EQ(truxJobSendRow(job, row.data(), row.size()), 0);
    // One row sent, one skipped: the seed of this job's compressor is
    // flushed, then the position moves to row 2.
    EXPECT_EQ(session.consumer.data.compare(before, 10, "\033*b0Y\033*p2Y"), 0);
    truxJobDestroy(job);
}

class PostScriptImageFamilies : public ::testing::TestWithParam<const char*> { };

// The user cancels while the job header is being sent: the job answers 1
// and is destroyed at once, before it ever made a compressor. On a first
// job there is no compressor at all.
TEST_P(PostScriptImageFamilies, CancelAtStartOfFirstJobIsSafe)
{
    Session session(GetParam());
    ASSERT_EQ(session.selected, 0);
    session.consumer.cancelling = true;
    TRUXJobRef job = nullptr;
    EXPECT_EQ(truxJobCreate(&job, session.ctx), 1);
    truxJobDestroy(job);
    // The first piece of the header went out whole; nothing after it.
    EXPECT_EQ(session.consumer.data, "%!PS\n/in {300 mul} def\n/tr {translate} def\n");
}

// The same after a finished job whose compressor is gone: the cancelled job
// must not finish (or send) an image of the previous one.
TEST_P(PostScriptImageFamilies, CancelAtStartAfterAFinishedJobIsSafe)
{
    Session session(GetParam());
    ASSERT_EQ(session.selected, 0);
    session.PrintPage(20); // one image of 16 rows and one of 4
    size_t before = session.consumer.data.size();
    session.consumer.cancelling = true;
    TRUXJobRef job = nullptr;
    EXPECT_EQ(truxJobCreate(&job, session.ctx), 1);
    truxJobDestroy(job);
    EXPECT_EQ(session.consumer.data.substr(before), "%!PS\n/in {300 mul} def\n/tr {translate} def\n");
}

// And a job after a finished one that is not cancelled still draws its own
// images: 20 rows are an image of 16 rows and, at the job's end, one of 4.
TEST_P(PostScriptImageFamilies, SecondJobDrawsItsOwnImages)
{
    Session session(GetParam());
    ASSERT_EQ(session.selected, 0);
    session.PrintPage(20);
    size_t before = session.consumer.data.size();
    session.PrintPage(20);
    std::string second = session.consumer.data.substr(before);
    EXPECT_NE(second.find("/Height 16\n"), std::string::npos);
    EXPECT_NE(second.find("/Height 4\n"), std::string::npos);
    EXPECT_EQ(second.find("/Height 16\n", second.find("/Height 16\n") + 1), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Families, PostScriptImageFamilies, ::testing::Values("PostScriptRLE", "PostScriptFlate"));

} // namespace job_lifetime_test
