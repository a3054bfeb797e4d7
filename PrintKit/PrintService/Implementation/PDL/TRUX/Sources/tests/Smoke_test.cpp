/*
 * Calls the family list once, so the kit must link.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXKit.h"

#include <gtest/gtest.h>

TEST(TRUXKitSmoke, LinksAndListsFamilies)
{
    EXPECT_GE(truxCopySupportedFamilies().size(), 0u);
}
