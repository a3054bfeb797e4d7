/*
 * Checks that overwriting a value keeps the key's place, that allValues follows the key order, and
 * that an absent key yields null.
 */
#include "core/values/MPOrderedDictionary.h"

#include <gtest/gtest.h>

TEST(SmallValues, OrderedDictionaryKeepsFirstInsertionOrder)
{
    MPOrderedDictionary<std::string, int> dictionary;
    dictionary.setObject(1, "a");
    dictionary.setObject(2, "b");
    dictionary.setObject(3, "c");
    dictionary.setObject(20, "b");
    EXPECT_EQ(dictionary.keys(), (std::vector<std::string> { "a", "b", "c" }));
    EXPECT_EQ(*dictionary.objectForKey("b"), 20);
    dictionary.removeObjectForKey("b");
    // Removal forgets the old place, so adding "b" again puts it after "c".
    dictionary.setObject(4, "b");
    EXPECT_EQ(dictionary.keys(), (std::vector<std::string> { "a", "c", "b" }));
    EXPECT_EQ(dictionary.allValues(), (std::vector<int> { 1, 3, 4 }));
    EXPECT_EQ(dictionary.count(), 3u);
    EXPECT_EQ(dictionary.objectForKey("zz"), nullptr);
}
