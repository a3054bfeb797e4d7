#pragma once
// Where files opened in the application are kept: the folder "DQ-Inbox" in
// the application's temporary folder, one UUID-named folder per file.
// Safe from any thread.

#include <string>

#include "platform/foundation/URL.h"

[[nodiscard]] std::string MPInboxFolderPath();
// Whether the URL is a file URL whose resolved path lies inside the inbox folder.
[[nodiscard]] bool MPIsInboxFileURL(const platform::URL& url);
// Whether `path` lies inside `folder` (not the folder itself), judged on
// resolved paths: "..", "." and links cannot lead out of the folder while
// the text still starts with its name.
[[nodiscard]] bool MPIsPathInsideFolder(const std::string& path, const std::string& folder);
