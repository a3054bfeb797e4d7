/*
 * Checks that repeated requests yield one shared instance and that both memory figures come out
 * above zero.
 */
#include "core/system/GBMemoryInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(MemoryInfo, FiguresAreReadable)
{
    auto info = GBMemoryInfo::sharedMemoryInfo();
    EXPECT_EQ(info, GBMemoryInfo::sharedMemoryInfo());
    EXPECT_GT(info->amountOfFreeMemory(), 0u);
    EXPECT_GT(info->amountOfMemoryUsedByCurrentTask(), 0u);
}

} // namespace
