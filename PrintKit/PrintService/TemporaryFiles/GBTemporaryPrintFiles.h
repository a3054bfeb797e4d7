#pragma once
// The printing environment's folder of temporary files ("Printing" in the
// platform's temporary directory): unique file URLs in it, and the removal
// of the whole folder when the application terminates. The printing
// environment owns one and answers its temporary-file operations with it.
//
// A suggested name is used as a single file name: only its last path
// component counts, so a name from outside (a downloaded file's name, a
// request body's) cannot point outside the folder.
//
// Lives on the main thread; no lock.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/URL.h"

class GBTemporaryPrintFiles {
public:
    static constexpr std::string_view kFolderName = "Printing";

    // The folder is made inside `parent`; empty: the platform's temporary directory.
    explicit GBTemporaryPrintFiles(std::string parent = {});

    // The folder's path, made with any missing folders on first use; none
    // when it can neither be found nor made (the next call tries again).
    [[nodiscard]] std::optional<std::string> temporaryFolderPath();
    // "tmp_" + a new UUID (+ "_" + the name when one is given); the file is not made.
    [[nodiscard]] std::optional<platform::URL> uniqueTemporaryURLForSuggestedFileName(
        const std::optional<std::string>& name);
    [[nodiscard]] std::optional<platform::URL> uniqueTemporaryFileURL();
    // The name itself in the folder; such a file may exist already. None for
    // a name without a usable last component.
    [[nodiscard]] std::optional<platform::URL> temporaryURLForSuggestedFileName(const std::string& name);
    // Deletes the folder with everything in it and forgets it; nothing when
    // no folder was had yet.
    void removeTemporaryFiles();

private:
    std::string m_parent;
    std::optional<std::string> m_folderPath;
};
