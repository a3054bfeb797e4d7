#pragma once
// Puts a copy of an item (or the item itself) in the place of another
// without a moment in which neither exists: the new item is made complete
// under a hidden name beside the destination and then renamed over it. A
// copy or move that fails leaves the destination as it was.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Error.h"
#include "platform/foundation/Status.h"

namespace MPItemReplacement {

// An error (kCocoaErrorDomain, 512) when `source` and `destination` are one
// item, also when reached by different paths (hard or symbolic links,
// ".."), or when `destination` lies inside the folder `source`: copying an
// item onto itself would destroy it, and into itself would never end.
// Nothing when they are different items or the source is missing.
platform::Status sameItemError(std::string_view source, std::string_view destination);

// A hidden folder beside a destination in which its replacement is built;
// whatever is left in it is removed with it. Lives on one thread.
class Staging {
public:
    [[nodiscard]] static platform::Result<Staging> beside(std::string_view destination);
    Staging(Staging&& other) noexcept;
    Staging& operator=(Staging&&) = delete;
    ~Staging();

    // Where the new item is to be made.
    const std::string& itemPath() const { return m_item; }
    // Renames the new item over the destination (or swaps the two when
    // either is a folder, and then removes the old one).
    platform::Status install();
    // Leaves the folder and what it holds in place (it holds the only
    // copy of something).
    void keep() { m_folder.clear(); }

private:
    Staging(std::string destination, std::string folder);
    std::string m_destination;
    std::string m_folder;
    std::string m_item;
};

// Copies (or, with `move`, moves) `source` to `destination`, replacing
// whatever stands there, a file or a folder. A move within one file system
// is a rename; across file systems the source is removed only once the
// copy is in place. Refuses one item onto itself (see sameItemError).
platform::Status replaceItem(std::string_view source, std::string_view destination,
    bool move);

} // namespace MPItemReplacement
