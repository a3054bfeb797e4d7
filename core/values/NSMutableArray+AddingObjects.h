#pragma once
// Inserting into a list kept in the order of a comparison function, where
// compare(new, element) is 1 when the new object belongs before the element,
// -1 when after, 0 when equal.

#include <cstddef>
#include <functional>
#include <vector>

namespace NSMutableArray_AddingObjects {

template <class T>
void insertObject(std::vector<T>& list, T object, const std::function<int(const T&, const T&)>& compare)
{
    auto insertAt = [&](std::size_t index) { list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(object)); };
    if (list.empty())
        return insertAt(0);
    int last = compare(object, list.back());
    if (last <= 0)
        return list.push_back(std::move(object));
    int first = compare(object, list.front());
    if (first >= 0)
        return insertAt(0);
    // compare(first) is -1 and compare(last) is 1: halve until adjacent.
    std::size_t lo = 0, hi = list.size() - 1;
    while (hi - lo > 1) {
        std::size_t mid = (lo + hi) / 2;
        int order = compare(object, list[mid]);
        if (order == 0)
            return insertAt(mid + 1);
        if (order > 0)
            hi = mid;
        else
            lo = mid;
    }
    insertAt(hi);
}

} // namespace NSMutableArray_AddingObjects
