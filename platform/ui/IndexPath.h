#pragma once
// A row (or item) in a section.
// A value: copies may go to any thread; one instance is not changed on
// one thread while another uses it.

#include <compare>
#include <cstddef>
#include <iosfwd>
#include <vector>

namespace platform {

struct IndexPath {
    int section { 0 };
    int row { 0 };
    int item() const { return row; }
    static IndexPath forRow(int row, int section) { return { section, row }; }
    static IndexPath forItem(int item, int section) { return { section, item }; }
    // The paths of these rows of one section, in their order.
    static std::vector<IndexPath> forRows(const std::vector<std::size_t>& rows, int section)
    {
        std::vector<IndexPath> paths;
        paths.reserve(rows.size());
        for (auto row : rows)
            paths.push_back(forRow(static_cast<int>(row), section));
        return paths;
    }
    auto operator<=>(const IndexPath&) const = default;
};

std::ostream& operator<<(std::ostream&, const IndexPath&);

} // namespace platform
