#pragma once
// File operations several subsystems share: free names in a folder
// (prefix, prefix_1, prefix_2 ...), temporary copies of a file with bytes
// before and after its contents, recursive copy and move, copies that pick
// a new name on a clash, and folder creation that accepts what is already
// there. Paths are plain strings; every call runs synchronously on the
// calling thread and reports failures as values, never by throwing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Status.h"

namespace NSFileManager_MPExtension {

// Candidate names: "prefix" for index 0, then "prefix_<i>" (format 0) or
// "prefix (<i>)" (format 1), with ".extension" when one is given.
enum class IndexFormat { Underscore = 0, Parenthesised = 1 };

// The first candidate path in `folder` at which nothing exists, starting
// at *startIndex (0 when null); *startIndex then holds the index after the
// one used. Nothing when the prefix is empty, ".", "..", holds a "/", or
// when the series runs out.
std::optional<std::string> uniquePathInFolder(std::string_view folder, std::string_view prefix,
    unsigned* startIndex, std::string_view extension, IndexFormat format = IndexFormat::Underscore);

struct TemporaryCopy {
    std::string path;   // the copy; it belongs to the caller
    std::uint64_t size; // bytes written: prefix + contents + suffix
};

// Copies the file at `sourcePath` into a new folder of its own inside the
// application's temporary folder (".<milliseconds since 2001>", with a
// random tail when another copy took that name in the same millisecond),
// under the same file name, with `prefix` written before and `suffix`
// after the contents. The contents are copied by the kernel where it can,
// else streamed in 512 KiB chunks; never held in memory whole. Errors (domain NSPOSIXErrorDomain): 260 no
// source file, 512 the copy cannot be created, 256 a failed read, 640 a
// failed write; nothing of a failed copy is left behind.
platform::Result<TemporaryCopy> createTemporaryFile(std::string_view sourcePath,
    const std::optional<platform::Data>& prefix = std::nullopt,
    const std::optional<platform::Data>& suffix = std::nullopt);

// The same as createTemporaryFile for a file that its owner is about to
// remove (a finished download): the file is linked into the new folder
// where the file system allows, so no byte is copied, and copied
// otherwise. Later changes through the owner's name would show in the
// link: only for files nobody writes again.
platform::Result<TemporaryCopy> takeOverTemporaryFile(std::string_view sourcePath);

// Copies (or, with `removeSourceItem`, moves) an item to `destination`,
// replacing what stands there. A file is copied beside the destination and
// renamed over it, so a copy that fails leaves the old one in place. A
// folder is merged item by item (hidden items skipped, the source folder
// itself stays, also when moving); a failing item makes the answer false
// and the walk goes on. Nothing at the source is success with nothing
// done. A folder that cannot be listed is a failure, and so is an item
// copied onto itself (under any path) or a folder into itself. `error`,
// when given, receives the first failure.
[[nodiscard]] bool coordinatedCopyRecursively(std::string_view source, std::string_view destination,
    bool removeSourceItem, std::optional<platform::Error>* error = nullptr);

// Copies or moves the item; when the destination exists, tries again with
// "_1" appended to its base name (report.pdf, report_1.pdf,
// report_1_1.pdf ...). Any other failure is false.
bool copyItemRenamingIfExists(std::string_view source, std::string_view destination, bool shouldDeleteSourceItem = false);
bool moveItemRenamingIfExists(std::string_view source, std::string_view destination);

// Makes the folder (not its parents); true also when something, a file
// included, already stands there.
bool createDirectoryIfAbsent(std::string_view path);

// Moves `item` to `destination` (into or out of the synchronised
// storage); where the destination already holds the item, the newer one
// wins: two files by modification date (an equally old destination stays,
// the item is removed; a newer item is renamed over the destination), two
// folders item by item. A file against a folder, or a missing item, fails
// with the move's error; an item and itself (under any path) fails too.
platform::Status setUbiquitousByPrioritizingLastModificationDate(bool ubiquitous, std::string_view item,
    std::string_view destination);
// The same for every item of a folder, in listing order; stops at the
// first failure. A folder that cannot be listed is an error.
platform::Status makeUbiquitousSubitemsOfDirectory(bool ubiquitous, std::string_view folder,
    std::string_view destinationFolder);

} // namespace NSFileManager_MPExtension
