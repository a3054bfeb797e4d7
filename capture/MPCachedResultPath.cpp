/*
 * Builds a path in the caches folder that depends on the document's whole path, so documents of
 * the same name in different folders do not share a result.
 */
#include "capture/MPCachedResultPath.h"

#include <filesystem>

#include "platform/foundation/Container.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/FileManager.h"

std::string MPCachedResultPathForDocument(const std::string& folderName, const std::string& documentPath, bool preparingLocation)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path absolute = fs::absolute(fs::path(documentPath), ec);
    if (ec)
        absolute = fs::path(documentPath);
    // Normalising first gives "/a/b/../x.pdf" and "/a/x.pdf" the same digest; 16 hex digits keep
    // 64 of its bits.
    const std::string digest
        = platform::Digest::hex(platform::Digest::Algorithm::SHA256, absolute.lexically_normal().string()).substr(0, 16);
    const fs::path name(platform::FileManager::lastPathComponent(documentPath));
    // "report.pdf" becomes "report-", the 16 digits and ".pdf", so the extension stays last.
    const std::string fileName = name.stem().string() + "-" + digest + name.extension().string();
    const std::string folder
        = platform::FileManager::appendingPathComponent(platform::Container::cachesDirectory(), folderName);
    const std::string destination = platform::FileManager::appendingPathComponent(folder, fileName);
    // Only on request are the folder made and an earlier result deleted; otherwise the disk is
    // left unchanged.
    if (preparingLocation) {
        if (!platform::FileManager::isDirectory(folder))
            platform::FileManager::createDirectory(folder, true).ignore("a folder that cannot be made fails the write");
        if (platform::FileManager::fileExists(destination))
            platform::FileManager::removeItem(destination).ignore("the write replaces it or fails");
    }
    return destination;
}
