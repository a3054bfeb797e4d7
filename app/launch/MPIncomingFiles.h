#pragma once
// What the platform does with a file another program opens in this one: it
// copies the file into the "Inbox" folder of the Documents folder and hands
// the copy's URL to the application. The original is never touched. A
// folder, a file that cannot be read, or anything that is no regular file
// is refused. Main thread only.

#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"

inline constexpr const char* kMPIncomingFilesErrorDomain = "MPIncomingFilesErrorDomain";

enum MPIncomingFilesErrorCode : int {
    kMPIncomingFileIsNotARegularFile = 1,
    kMPIncomingFileIsUnreadable = 2,
    kMPIncomingFileCopyFailed = 3,
};

// The URL of the copy in the platform's inbox (a free name is chosen: "a.pdf",
// "a-1.pdf", ...).
[[nodiscard]] platform::Result<platform::URL> MPCopyIntoPlatformInbox(const std::string& path);

// An argument of the command line as a URL: a URL with a scheme stays as
// it is; anything else is a file path (made absolute against `directory`).
[[nodiscard]] std::string MPRequestFromArgument(const std::string& argument, const std::string& directory);
