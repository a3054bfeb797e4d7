#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXKit.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/CapturingConsumer.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/TestPages.h"

#include <gtest/gtest.h>

using namespace trux::testing;

namespace {

struct KitRun {
    CapturingConsumer consumer;
    TRUXServicesRef services = nullptr;
    TRUXContextRef ctx = nullptr;

    explicit KitRun(const char* model, int32_t paper = 0)
    {
        EXPECT_EQ(truxServicesCreate(&services, &consumer), 0);
        EXPECT_EQ(truxContextCreate(&ctx, services, 0, 0, 3), 0);
        selectResult = truxContextSelectModel(ctx, model);
        paperResult = truxContextSetPaper(ctx, paper, 0);
    }
    ~KitRun()
    {
        truxContextDestroy(ctx);
        truxServicesDestroy(services);
    }
    int32_t selectResult = 0;
    int32_t paperResult = 0;
};

} // namespace

TEST(TRUXFamilies, EveryFamilyPrintsASmallPage)
{
    for (const std::string& family : truxCopySupportedFamilies()) {
        SCOPED_TRACE(family);
        KitRun run(family.c_str());
        ASSERT_EQ(run.selectResult, 0);
        uint32_t width = truxContextGetInputRowWidth(run.ctx);
        ASSERT_GT(width, 0u);
        RGBPage page = PhotoPage(width, 40);
        TRUXJobRef job = nullptr;
        int32_t r = truxJobCreate(&job, run.ctx);
        ASSERT_EQ(r, 0);
        for (uint32_t y = 0; y < page.height; ++y)
            ASSERT_EQ(truxJobSendRow(job, page.Row(y), size_t(width) * 3), 0);
        EXPECT_EQ(truxJobFinishPage(job), 0);
        truxJobDestroy(job);
        EXPECT_GT(run.consumer.data.size(), 1000u);
    }
}
