#include "core/values/NSMutableArray+AddingObjects.h"

#include <gtest/gtest.h>

TEST(SmallValues, SortedInsertionKeepsNewestFirst)
{
    // Newest first: the new value belongs before an element when it is larger.
    std::function<int(const int&, const int&)> newestFirst = [](const int& n, const int& e) {
        return n > e ? 1 : n < e ? -1 : 0;
    };
    std::vector<int> list;
    NSMutableArray_AddingObjects::insertObject(list, 5, newestFirst);
    EXPECT_EQ(list, std::vector<int> { 5 });
    for (int value : { 9, 1, 7, 3, 8, 2, 6, 4, 10, 0 })
        NSMutableArray_AddingObjects::insertObject(list, value, newestFirst);
    EXPECT_EQ(list, (std::vector<int> { 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 }));

    // Ties go to the end when equal to the last, to the front when equal to the first.
    using Item = std::pair<int, char>;
    std::function<int(const Item&, const Item&)> byKey = [](const Item& n, const Item& e) {
        return n.first > e.first ? 1 : n.first < e.first ? -1 : 0;
    };
    std::vector<Item> items { { 3, 'a' }, { 2, 'b' }, { 1, 'c' } };
    NSMutableArray_AddingObjects::insertObject(items, Item { 1, 'z' }, byKey);
    NSMutableArray_AddingObjects::insertObject(items, Item { 3, 'y' }, byKey);
    EXPECT_EQ(items.back(), (Item { 1, 'z' }));
    EXPECT_EQ(items.front(), (Item { 3, 'y' }));
}
