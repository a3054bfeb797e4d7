#pragma once
// New lists derived from a list by equality with the elements of another.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <set>
#include <type_traits>
#include <vector>

namespace NSArray_DerivingNewArray {

// The elements of `list`, in its order and with its duplicates, that
// `filter` contains; all of `list` without a filter.
template <class T>
std::vector<T> arrayByFilteringObjectsFromArray(const std::vector<T>& list,
    const std::optional<std::vector<std::type_identity_t<T>>>& filter)
{
    if (!filter)
        return list;
    std::vector<T> result;
    for (const T& element : list)
        if (std::find(filter->begin(), filter->end(), element) != filter->end())
            result.push_back(element);
    return result;
}

// For each object that `list` contains, the index of its first equal element.
template <class T>
std::set<std::size_t> indexesOfObjects(const std::vector<T>& list, const std::vector<T>& objects)
{
    std::set<std::size_t> indexes;
    for (const T& object : objects) {
        auto found = std::find(list.begin(), list.end(), object);
        if (found != list.end())
            indexes.insert(static_cast<std::size_t>(found - list.begin()));
    }
    return indexes;
}

} // namespace NSArray_DerivingNewArray
