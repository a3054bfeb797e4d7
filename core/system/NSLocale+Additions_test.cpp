/*
 * Checks the choice of language code together with list helpers from core/values: finding an
 * error, filtering one list by another and looking up positions.
 */
#include "core/system/NSLocale+Additions.h"

#include <gtest/gtest.h>

#include "core/values/NSArray+DerivingNewArray.h"
#include "core/values/NSArray+ErrorTracking.h"

TEST(SmallValues, LanguageCodesAndListLookups)
{
    EXPECT_EQ(NSLocale_Additions::deviceLanguageCode("en-GB", "en"), "en");
    EXPECT_EQ(NSLocale_Additions::deviceLanguageCode("fr-CA", "en"), "fr-CA");
    EXPECT_EQ(NSLocale_Additions::deviceLanguageCode("de", ""), "de");
    EXPECT_FALSE(NSLocale_Additions::deviceLanguageCode().empty());

    std::vector<platform::Error> errors { platform::Error("A", 1), platform::Error("B", 2), platform::Error("B", 2, "x") };
    ASSERT_TRUE(NSArray_ErrorTracking::errorWithErrorDomain(errors, "B", 2));
    // The second and third errors both match; comparing addresses shows that the first match is
    // returned, as an element of the list itself.
    EXPECT_EQ(NSArray_ErrorTracking::errorWithErrorDomain(errors, "B", 2), &errors[1]);
    EXPECT_FALSE(NSArray_ErrorTracking::errorWithErrorDomain(errors, "A", 2));

    std::vector<int> list { 1, 2, 3, 2, 4 };
    // The filter keeps what the second list contains, with order and duplicates preserved: the 1
    // and the 3 drop out.
    EXPECT_EQ(NSArray_DerivingNewArray::arrayByFilteringObjectsFromArray(list, std::optional(std::vector<int> { 2, 4 })),
        (std::vector<int> { 2, 2, 4 }));
    EXPECT_EQ(NSArray_DerivingNewArray::arrayByFilteringObjectsFromArray(list, std::nullopt), list);
    // The 2 stands at positions 1 and 3 but only the first is reported, and the absent 9 adds
    // nothing.
    EXPECT_EQ(NSArray_DerivingNewArray::indexesOfObjects(list, { 2, 9, 4 }), (std::set<std::size_t> { 1, 4 }));
}
