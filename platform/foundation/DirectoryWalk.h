#pragma once
// Walks a folder, or the whole tree below it, with each folder open while
// it is read: an entry's kind comes from the listing where the file system
// gives it there, and its attributes are read relative to the open folder,
// so no look-up starts again from the top of the tree. Entries come in the
// listing's order, a folder's contents straight after the folder (depth
// first). Links to folders are reported, never followed into. Dates asked
// for are read many at a time (DateReader), not one look-up each in turn.
// Thread-safe: every walk works on handles of its own.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Status.h"

namespace platform {

class DateReader;

class DirectoryWalk {
    class Walker;

public:
    enum class Kind { File, Directory, Link, Other };

    // One entry, valid only during the call that reports it.
    class Entry {
    public:
        [[nodiscard]] std::string_view name() const { return m_name; }
        [[nodiscard]] Kind kind() const { return m_kind; }
        // How deep below the walked folder: 0 for its own entries.
        [[nodiscard]] int depth() const { return m_depth; }
        // The walked folder's path as given, then the folders down to the entry.
        [[nodiscard]] std::string path() const;
        // The path of the folder the entry is in, valid only during the
        // call: path() is folderPath() and name() joined by joinPath.
        [[nodiscard]] std::string_view folderPath() const { return *m_folderPath; }
        // The attributes of the entry, or of what a link leads to (an error
        // for a link that leads nowhere), read from the open folder.
        [[nodiscard]] Result<FileAttributes> attributes() const;
        // Asks for the modification date of the entry (of what a link leads
        // to), read together with others' while the walk goes on: the
        // walk's `dated` hears it with `tag`, at the latest before the
        // entry's folder closes, possibly during this call.
        void requestModificationDate(std::size_t tag) const;

    private:
        friend class Walker;
        DateReader* m_dates { nullptr };
        int m_folder { -1 };
        const std::string* m_folderPath { nullptr };
        std::string_view m_name;
        Kind m_kind { Kind::Other };
        int m_depth { 0 };
    };

    enum class Step { Continue, SkipDescendants };

    // Puts into `out` (replacing what it held, keeping its memory) an
    // entry's path from its folder's and its name, as Entry::path makes it.
    static void joinPath(std::string& out, std::string_view folder, std::string_view name);

    // Calls `visit` for every entry but "." and ".."; below a folder only
    // when `recursive` and `visit` answered Continue for it. A folder below
    // the walked one that cannot be opened (no permission, gone meanwhile)
    // is passed over; the walked folder itself is an error.
    [[nodiscard]] static Status walk(std::string_view folder, bool recursive, const std::function<Step(const Entry&)>& visit);
    // As above; `dated` hears the dates entries asked for, nothing for one
    // that cannot be read (gone, or a link that leads nowhere).
    [[nodiscard]] static Status walk(std::string_view folder, bool recursive, const std::function<Step(const Entry&)>& visit,
        const std::function<void(std::size_t tag, std::optional<Date> date)>& dated);
};

} // namespace platform
