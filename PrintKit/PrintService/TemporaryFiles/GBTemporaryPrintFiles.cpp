/*
 * Hands out file URLs inside one folder and deletes that folder again. The URL methods get the
 * folder from temporaryFolderPath, which finds or makes it once and keeps its path in
 * m_folderPath. removeTemporaryFiles clears that path, so the next request makes the folder anew.
 * Caller-given names reach a URL only through singleFileName, and no method here creates a file.
 */
#include "PrintKit/PrintService/TemporaryFiles/GBTemporaryPrintFiles.h"

#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"

namespace gb_temporary_print_files_detail {

// The last path component of `name`, or none when nothing usable is left.
std::optional<std::string> singleFileName(std::string_view name)
{
    auto slash = name.find_last_of('/');
    std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    // "a/" leaves an empty piece, while "." and ".." would name a folder instead of a file in it.
    if (last.empty() || last == "." || last == "..")
        return std::nullopt;
    return std::string(last);
}

} // namespace gb_temporary_print_files_detail

GBTemporaryPrintFiles::GBTemporaryPrintFiles(std::string parent)
    : m_parent(std::move(parent))
{
}

std::optional<std::string> GBTemporaryPrintFiles::temporaryFolderPath()
{
    if (m_folderPath)
        return m_folderPath;
    std::string parent = m_parent.empty() ? platform::Container::temporaryDirectory() : m_parent;
    std::string path = parent + "/" + std::string(kFolderName);
    if (!platform::FileManager::isDirectory(path)) {
        if (auto failure = platform::FileManager::createDirectory(path, true))
            return std::nullopt;
    }
    // Set only after success, so a failed attempt leaves it unset and the next call starts over.
    m_folderPath = path;
    return m_folderPath;
}

std::optional<platform::URL> GBTemporaryPrintFiles::uniqueTemporaryURLForSuggestedFileName(
    const std::optional<std::string>& name)
{
    auto folder = temporaryFolderPath();
    if (!folder)
        return std::nullopt;
    std::string fileName = "tmp_" + NSString_MPExtension::generateUUID();
    if (name) {
        // A name such as ".." adds nothing here; the UUID alone still makes a usable file name.
        if (auto single = gb_temporary_print_files_detail::singleFileName(*name))
            fileName += "_" + *single;
    }
    return platform::URL::fileURLWithPath(*folder + "/" + fileName);
}

std::optional<platform::URL> GBTemporaryPrintFiles::uniqueTemporaryFileURL()
{
    return uniqueTemporaryURLForSuggestedFileName(std::nullopt);
}

std::optional<platform::URL> GBTemporaryPrintFiles::temporaryURLForSuggestedFileName(const std::string& name)
{
    // Checked before the folder is asked for, so an unusable name does not create it.
    auto single = gb_temporary_print_files_detail::singleFileName(name);
    if (!single)
        return std::nullopt;
    auto folder = temporaryFolderPath();
    if (!folder)
        return std::nullopt;
    return platform::URL::fileURLWithPath(*folder + "/" + *single);
}

void GBTemporaryPrintFiles::removeTemporaryFiles()
{
    if (!m_folderPath)
        return;
    platform::FileManager::removeItem(*m_folderPath).ignore("a folder that cannot be deleted is forgotten all the same");
    m_folderPath.reset();
}
