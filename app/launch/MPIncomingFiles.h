#pragma once
// What the platform does with a file another program opens in this one: it
// copies the file into the "Inbox" folder of the Documents folder and hands
// the copy's URL to the application. The original is never touched. A
// folder, a file that cannot be read, or anything that is no regular file
// is refused. Main thread only.

#include <string>

#include "platform/foundation/Application.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Status.h"
#include "platform/foundation/URL.h"

inline constexpr const char* kMPIncomingFilesErrorDomain = "MPIncomingFilesErrorDomain";

enum MPIncomingFilesErrorCode : int {
    kMPIncomingFileIsNotARegularFile = 1,
    kMPIncomingFileIsUnreadable = 2,
    kMPIncomingFileCopyFailed = 3,
    kMPIncomingRequestNotTaken = 4,
};

// The folder the platform copies opened files into: "Inbox" in the
// Documents folder. Files there are the application's to move.
[[nodiscard]] std::string MPPlatformInboxPath();
// Whether the path, links and ".." resolved, lies inside that folder.
[[nodiscard]] bool MPIsInPlatformInbox(const std::string& path);

// The URL of the copy in the platform's inbox (a free name is chosen: "a.pdf",
// "a-1.pdf", ...).
[[nodiscard]] platform::Result<platform::URL> MPCopyIntoPlatformInbox(const std::string& path);

// An argument of the command line as a URL: a URL with a scheme (a "file:"
// URL too, also one with unescaped spaces) stays as it is; anything else is
// a file path (made absolute against `directory`).
[[nodiscard]] std::string MPRequestFromArgument(const std::string& argument, const std::string& directory);

// Hands a request of the command line or of a later instance (a URL, or a
// file's absolute path) to the application as the platform would: a file,
// named by its path or by a "file:" URL, is copied into the platform's
// inbox and the copy's URL is handed over, so the file itself stays where
// it is. Fails with the codes above when the file cannot be taken, and with
// kMPIncomingRequestNotTaken when the application refuses the request.
[[nodiscard]] platform::Status MPOpenRequest(platform::Application& application, const std::string& request);
