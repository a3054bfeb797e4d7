#pragma once
// The name an Evernote item shows and uses as its URL's last component,
// made from a notebook's name, a note's title or an attachment's file
// name as the service sends them: a "/" or NUL becomes "_", and "." or
// ".." becomes "_" (so a name never adds, leaves or climbs a folder).
// Thread-safe (a pure function).

#include <string>
#include <string_view>

[[nodiscard]] std::string MPEvernoteItemName(std::string_view text);
