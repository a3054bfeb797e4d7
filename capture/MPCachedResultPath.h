#pragma once
// Where a file made from a document (a crop, a PDF preview) is kept:
// Caches/<folder>/<name>-<digest>.<extension>, the document's file name with
// the first 16 hexadecimal digits of the SHA-256 of its absolute path. Two
// documents of the same name in different folders so never share a result,
// while one document always gets the same one.
// Thread-safe: no shared state.

#include <string>

// `folderName` is a folder inside the caches folder. When preparing, that
// folder is made and an earlier file at the answer is removed.
[[nodiscard]] std::string MPCachedResultPathForDocument(
    const std::string& folderName, const std::string& documentPath, bool preparingLocation);
