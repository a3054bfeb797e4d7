/*
 * Settles what a command-line argument means and hands it to the application, with files replaced
 * by copies. MPRequestFromArgument decides between URL and path; MPOpenRequest then sends a local
 * file through MPCopyIntoPlatformInbox and passes on the copy's URL, while other URLs go through
 * unchanged. A failure at one step ends the request with a code from kMPIncomingFilesErrorDomain.
 * The inbox path is asked for on each call and not kept here.
 */
#include "app/launch/MPIncomingFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <optional>

#include "app/tasks/MPInboxFolder.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"

std::string MPPlatformInboxPath()
{
    return platform::FileManager::appendingPathComponent(platform::Container::documentsDirectory(), "Inbox");
}

bool MPIsInPlatformInbox(const std::string& path) { return MPIsPathInsideFolder(path, MPPlatformInboxPath()); }

platform::Result<platform::URL> MPCopyIntoPlatformInbox(const std::string& path)
{
    struct stat info {};
    // stat follows links, so a link to a regular file is accepted. A missing file gets the same
    // code as a folder or a device.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return platform::Error(kMPIncomingFilesErrorDomain, kMPIncomingFileIsNotARegularFile);
    if (::access(path.c_str(), R_OK) != 0)
        return platform::Error(kMPIncomingFilesErrorDomain, kMPIncomingFileIsUnreadable);
    const auto inbox = MPPlatformInboxPath();
    if (!platform::FileManager::createDirectory(inbox, true).ok())
        return platform::Error(kMPIncomingFilesErrorDomain, kMPIncomingFileCopyFailed);
    const auto name = platform::FileManager::lastPathComponent(path);
    const auto extension = platform::FileManager::pathExtension(name);
    // The extra 1 drops the dot: "report.pdf" has 10 characters and an extension of 3, which
    // leaves the first 6, "report".
    const auto stem = extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
    std::string destination = platform::FileManager::appendingPathComponent(inbox, name);
    // Each try starts again from the stem, so the names run "a-1.pdf", "a-2.pdf" and not
    // "a-1-2.pdf"; without an extension "notes" becomes "notes-1".
    for (int n = 1; platform::FileManager::fileExists(destination); ++n)
        destination = platform::FileManager::appendingPathComponent(inbox,
            stem + "-" + std::to_string(n) + (extension.empty() ? "" : "." + extension));
    if (!platform::FileManager::copyItem(path, destination).ok())
        return platform::Error(kMPIncomingFilesErrorDomain, kMPIncomingFileCopyFailed);
    return platform::URL::fileURLWithPath(destination);
}

std::string MPRequestFromArgument(const std::string& argument, const std::string& directory)
{
    // Comes before the scheme check, so a file URL with raw spaces is kept whatever URL::parse
    // makes of it.
    if (platform::URL::localPathOfFileURL(argument))
        return argument;
    // "scheme:" with a scheme of letters, digits, "+", "-" and "." after a letter.
    const auto colon = argument.find(':');
    // A leading digit rules a scheme out: "2024:report.pdf" is a file name. The cast matters
    // because isalpha is undefined for negative char values.
    bool hasScheme = colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(argument[0]));
    for (std::size_t i = 0; hasScheme && i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(argument[i]);
        hasScheme = std::isalnum(c) || c == '+' || c == '-' || c == '.';
    }
    if (hasScheme && platform::URL::parse(argument))
        return argument;
    if (!argument.empty() && argument.front() == '/')
        return argument;
    return platform::FileManager::appendingPathComponent(directory, argument);
}

platform::Status MPOpenRequest(platform::Application& application, const std::string& request)
{
    std::optional<std::string> path = platform::URL::localPathOfFileURL(request);
    if (!path && !request.empty() && request.front() == '/')
        path = request;
    // A file URL that names no local file (another host, an escaped "/")
    // names nothing this application can open.
    if (auto url = platform::URL::parse(request); !path && url && url->isFileURL())
        return platform::Error(kMPIncomingFilesErrorDomain, kMPIncomingFileIsNotARegularFile);
    // Stays word for word as requested unless a local file was named.
    std::string handed = request;
    if (path) {
        auto copy = MPCopyIntoPlatformInbox(*path);
        if (!copy.ok())
            return copy.error();
        handed = copy->absoluteString();
    }
    if (!application.handleOpenURL(handed, "steward"))
        return platform::Error(kMPIncomingFilesErrorDomain, kMPIncomingRequestNotTaken);
    return std::nullopt;
}
