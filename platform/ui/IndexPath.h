#pragma once
// A row (or item) in a section.
// A value: copies may go to any thread; one instance is not changed on
// one thread while another uses it.

#include <compare>
#include <iosfwd>

namespace platform {

struct IndexPath {
    int section { 0 };
    int row { 0 };
    int item() const { return row; }
    static IndexPath forRow(int row, int section) { return { section, row }; }
    static IndexPath forItem(int item, int section) { return { section, item }; }
    auto operator<=>(const IndexPath&) const = default;
};

std::ostream& operator<<(std::ostream&, const IndexPath&);

} // namespace platform
